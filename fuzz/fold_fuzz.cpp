// Folding for search and finding a folded key: the first byte is the key's length, the next
// three pick where a search starts and a part of the line to search for; the rest is the key,
// then the line.
#include "support/char_width.h"
#include "support/search_fold.h"
#include "support/text_encoding.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

using namespace tome;

namespace {

// Aborts, naming the line of the check, when holds is false.
void Check(bool holds, int line) {
    if (!holds) {
        std::fprintf(stderr, "fold_fuzz.cpp:%d: check failed\n", line);
        std::abort();
    }
}

// Where the characters of text begin and end, as the screen reads them; bidirectional
// controls that begin the text belong to its first character.
std::vector<bool> Boundaries(std::string_view text) {
    std::vector<bool> at(text.size() + 1, false);
    at[0] = at[text.size()] = true;
    for (std::size_t i = 0; i < text.size();) {
        TextCluster cluster = NextCluster(text, i);
        at[cluster.End] = true;
        if (cluster.PointCount == 0 || cluster.End <= i)
            break;
        i = cluster.End;
    }
    return at;
}

bool IsUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        char32_t u = 0;
        std::size_t length = DecodeUtf8(text, i, u);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

// Folded, valid UTF-8, and the same when folded again.
void CheckFolding(std::string_view text, FoldedText& folded, FoldedText& again) {
    FoldForSearch(text, folded);
    Check(IsUtf8(folded.Text), __LINE__);
    FoldForSearch(folded.Text, again);
    Check(again.Text == folded.Text, __LINE__);
}

// A match lies within the line, begins no earlier than asked, on the line's character
// boundaries, and the folded form of the characters it covers holds the key.
void CheckMatch(std::string_view line, const FoldedText& key, const std::vector<bool>& boundaries,
                std::size_t from, const ByteRange& range, FoldedText& scratch) {
    Check(range.Begin < range.End && range.End <= line.size() && range.Begin >= from, __LINE__);
    Check(boundaries[range.Begin] && boundaries[range.End], __LINE__);
    FoldForSearch(line.substr(range.Begin, range.End - range.Begin), scratch);
    Check(scratch.Text.find(key.Text) != std::string::npos, __LINE__);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4)
        return 0;
    std::size_t keySize = std::min<std::size_t>(data[0], size - 4);
    std::string_view bytes(reinterpret_cast<const char*>(data) + 4, size - 4);
    std::string_view keyText = bytes.substr(0, keySize);
    std::string_view line = bytes.substr(keySize);

    FoldedText key, folded, again, scratch;
    CheckFolding(keyText, key, again);
    CheckFolding(line, folded, again);
    std::vector<bool> boundaries = Boundaries(line);

    // Every folded byte maps to one whole character of the line, in order.
    std::size_t last = 0;
    for (std::size_t i = 0; i < folded.Text.size(); ++i) {
        ByteRange character = OriginalRange(folded, {i, i + 1});
        Check(character.Begin < character.End && character.End <= line.size(), __LINE__);
        Check(boundaries[character.Begin] && boundaries[character.End], __LINE__);
        Check(character.Begin >= last, __LINE__);
        last = character.Begin;
        Check(FoldedOffset(folded, character.Begin) <= i, __LINE__);
    }

    std::size_t from = line.empty() ? 0 : data[1] % (line.size() + 1);
    while (from > 0 && !boundaries[from])
        --from;
    // Canonical order may move a mark across a character the screen shows (after a wide
    // tone mark), and the fold then keeps the run as one: a part is cut where the fold cuts.
    auto foldBoundary = [&](std::size_t at) {
        if (at == 0 || at >= line.size())
            return true;
        std::size_t offset = FoldedOffset(folded, at);
        return offset < folded.Text.size() &&
               OriginalRange(folded, {offset, offset + 1}).Begin == at;
    };
    std::optional<ByteRange> found = FindFolded(line, key, scratch, from);
    if (found) {
        CheckMatch(line, key, boundaries, from, *found, scratch);
        Check(FindFolded(line, key, scratch, found->Begin) == found, __LINE__);
    }
    const std::size_t literal = line.find(keyText);
    Check(key.Text.empty() || found || from > 0 || literal == std::string::npos ||
              !boundaries[literal] || !boundaries[literal + keyText.size()] ||
              !foldBoundary(literal) || !foldBoundary(literal + keyText.size()),
          __LINE__);

    // A part of the line made of whole characters is found, no later than where it is.
    std::size_t a = line.empty() ? 0 : data[2] % (line.size() + 1);
    std::size_t b = line.empty() ? 0 : data[3] % (line.size() + 1);
    if (a > b)
        std::swap(a, b);
    while (a > 0 && !boundaries[a])
        --a;
    while (b < line.size() && !boundaries[b])
        ++b;
    if (a < b && foldBoundary(a) && foldBoundary(b)) {
        FoldedText part;
        FoldForSearch(line.substr(a, b - a), part);
        std::optional<ByteRange> partFound = FindFolded(line, part, scratch);
        Check(partFound.has_value() && partFound->Begin <= a, __LINE__);
        CheckMatch(line, part, boundaries, 0, *partFound, scratch);
    }
    return 0;
}
