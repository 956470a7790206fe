#include "support/search_fold.h"

#include "support/char_width.h"
#include "support/text_encoding.h"

#include <utf8proc.h>

#include <algorithm>
#include <cstring>

namespace tome {

namespace {

constexpr std::uint64_t Ones = 0x0101010101010101u;
constexpr std::uint64_t HighBits = 0x8080808080808080u;

// The letters of eight ASCII bytes (none at 0x80 or above) in lower case: a byte's high bit
// is set by the first sum when it is at least 'A', by the second when it is past 'Z'.
std::uint64_t LowerAscii(std::uint64_t bytes) {
    std::uint64_t atLeastA = bytes + Ones * (0x80 - 'A');
    std::uint64_t pastZ = bytes + Ones * (0x80 - 'Z' - 1);
    return bytes | ((atLeastA & ~pastZ & HighBits) >> 2);
}

char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

// Lower-cases the ASCII bytes from text[at] into out until the first byte of 0x80 or above;
// gives where that run ends.
std::size_t CopyAsciiRun(std::string_view text, std::size_t at, char* out) {
    std::size_t i = at;
    while (i + 8 <= text.size()) {
        std::uint64_t bytes;
        std::memcpy(&bytes, text.data() + i, 8);
        if (bytes & HighBits)
            break;
        bytes = LowerAscii(bytes);
        std::memcpy(out + (i - at), &bytes, 8);
        i += 8;
    }
    while (i < text.size() && static_cast<unsigned char>(text[i]) < 0x80) {
        out[i - at] = LowerAscii(text[i]);
        ++i;
    }
    return i;
}

constexpr utf8proc_option_t FoldOptions =
    static_cast<utf8proc_option_t>(UTF8PROC_COMPOSE | UTF8PROC_CASEFOLD);

std::uint8_t CombiningClass(std::int32_t u) {
    return static_cast<std::uint8_t>(utf8proc_get_property(u)->combining_class);
}

// Appends the full case folding of u, canonically decomposed, to work.
void AppendDecomposed(char32_t u, std::vector<std::int32_t>& work) {
    constexpr std::size_t Guess = 4;
    std::size_t old = work.size();
    work.resize(old + Guess);
    int boundClass = 0;
    auto code = static_cast<utf8proc_int32_t>(u);
    utf8proc_ssize_t got =
        utf8proc_decompose_char(code, work.data() + old, Guess, FoldOptions, &boundClass);
    if (got > static_cast<utf8proc_ssize_t>(Guess)) {
        work.resize(old + static_cast<std::size_t>(got));
        got = utf8proc_decompose_char(code, work.data() + old, got, FoldOptions, &boundClass);
    }
    if (got < 0) {
        work[old] = code;
        got = 1;
    }
    work.resize(old + static_cast<std::size_t>(got));
}

// Puts each run of marks in canonical order (a stable sort by combining class), as NFC needs
// before composing; a run already in order, the usual case, is left as it is.
void OrderMarks(std::vector<std::int32_t>& work) {
    auto byClass = [](std::int32_t a, std::int32_t b) {
        return CombiningClass(a) < CombiningClass(b);
    };
    for (std::size_t i = 0; i < work.size();) {
        if (CombiningClass(work[i]) == 0) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < work.size() && CombiningClass(work[end]) != 0)
            ++end;
        auto first = work.begin() + static_cast<std::ptrdiff_t>(i);
        auto last = work.begin() + static_cast<std::ptrdiff_t>(end);
        if (!std::is_sorted(first, last, byClass))
            std::stable_sort(first, last, byClass);
        i = end;
    }
}

// A combining mark that the screen keeps with the character before it. Variation selectors
// and joiners stay with it too but only pick a glyph or join two, so a match may end before one.
bool IsCombiningMark(char32_t u) {
    if ((u >= 0xFE00 && u <= 0xFE0F) || (u >= 0xE0100 && u <= 0xE01EF) ||
        (u >= 0x180B && u <= 0x180D) || CharWidth(u) != 0)
        return false;
    utf8proc_category_t category = utf8proc_category(static_cast<utf8proc_int32_t>(u));
    return category == UTF8PROC_CATEGORY_MN || category == UTF8PROC_CATEGORY_MC ||
           category == UTF8PROC_CATEGORY_ME;
}

// Whether a match may begin or end at byte at of folded text: where a character of the
// original begins, or inside one's folded form before a code point that is no combining mark.
bool IsMatchBoundary(const FoldedText& folded, std::size_t at) {
    std::string_view text = folded.Text;
    if (at == 0 || at >= text.size() || static_cast<unsigned char>(text[at]) < 0x80)
        return true;
    auto after = std::upper_bound(folded.Pieces.begin(), folded.Pieces.end(), at,
                                  [](std::size_t f, const FoldPiece& p) { return f < p.Folded; });
    if (after == folded.Pieces.begin() || (after - 1)->Folded == at)
        return true;
    char32_t u = 0;
    return DecodeUtf8(text, at, u) == 0 || !IsCombiningMark(u);
}

// The original bytes of the character that folded byte at belongs to.
ByteRange CharacterOf(const FoldedText& folded, std::size_t at) {
    auto after = std::upper_bound(folded.Pieces.begin(), folded.Pieces.end(), at,
                                  [](std::size_t f, const FoldPiece& p) { return f < p.Folded; });
    if (after == folded.Pieces.begin())
        return {at, at + 1};
    const FoldPiece& piece = *(after - 1);
    if (at < std::size_t{piece.Folded} + piece.FoldedSize)
        return {piece.Original, std::size_t{piece.Original} + piece.OriginalSize};
    std::size_t original =
        std::size_t{piece.Original} + piece.OriginalSize + (at - piece.Folded - piece.FoldedSize);
    return {original, original + 1};
}

// Records the character at original bytes begin..end, folded to bytes start..folded.
void AddPiece(FoldedText& out, std::size_t start, std::size_t folded, std::size_t begin,
              std::size_t end) {
    if (end - begin == 1 && folded - start == 1)
        return; // a one-byte character folded to one byte maps without a piece
    out.Pieces.push_back(
        {static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(folded - start),
         static_cast<std::uint32_t>(begin), static_cast<std::uint32_t>(end - begin)});
}

// The code point at text[at] (U+FFFD for a byte that is no UTF-8) and its length.
std::size_t DecodeAt(std::string_view text, std::size_t at, char32_t& u) {
    std::size_t length = DecodeUtf8(text, at, u);
    if (length != 0)
        return length;
    u = 0xFFFD;
    return 1;
}

// Makes room in out.Text for bytes more after folded.
void Reserve(FoldedText& out, std::size_t folded, std::size_t bytes) {
    if (out.Text.size() < folded + bytes)
        out.Text.resize(std::max(folded + bytes, 2 * out.Text.size()));
}

// Appends the fold of code point u at folded when it is one code point; false when it is more,
// which the general path composes.
bool FoldAlone(char32_t u, FoldedText& out, std::size_t& folded, std::size_t rest) {
    utf8proc_int32_t single[4];
    int boundClass = 0;
    if (utf8proc_decompose_char(static_cast<utf8proc_int32_t>(u), single, 4, FoldOptions,
                                &boundClass) != 1)
        return false;
    Reserve(out, folded, 4 + rest);
    auto* to = reinterpret_cast<utf8proc_uint8_t*>(out.Text.data() + folded);
    folded += static_cast<std::size_t>(utf8proc_encode_char(single[0], to));
    return true;
}

// Folds the character (the cluster) at utf8[begin] the general way: every code point
// decomposed and folded, marks ordered, composed again. Gives where the character ends.
std::size_t FoldCluster(std::string_view utf8, std::size_t begin, FoldedText& out,
                        std::size_t& folded) {
    std::size_t end = std::max(NextCluster(utf8, begin).End, begin + 1);
    // Canonical order reaches over a whole run of marks, also where the screen begins a
    // character inside it (a wide tone mark), so the fold takes the characters of the run.
    while (end < utf8.size()) {
        char32_t v = 0;
        std::size_t length = DecodeAt(utf8, end, v);
        if (CombiningClass(static_cast<std::int32_t>(v)) == 0)
            break;
        end = std::max(NextCluster(utf8, end).End, end + length);
    }
    out.Work.clear();
    for (std::size_t i = begin; i < end;) {
        char32_t u = 0;
        i += DecodeAt(utf8, i, u);
        AppendDecomposed(u, out.Work);
    }
    // One code point is in order and composes with nothing.
    std::size_t points = out.Work.size();
    if (points > 1) {
        OrderMarks(out.Work);
        points = static_cast<std::size_t>(utf8proc_normalize_utf32(
            out.Work.data(), static_cast<utf8proc_ssize_t>(points), FoldOptions));
    }
    Reserve(out, folded, 4 * points + (utf8.size() - end));
    std::size_t start = folded;
    for (std::size_t k = 0; k < points; ++k) {
        auto* to = reinterpret_cast<utf8proc_uint8_t*>(out.Text.data() + folded);
        folded += static_cast<std::size_t>(utf8proc_encode_char(out.Work[k], to));
    }
    AddPiece(out, start, folded, begin, end);
    return end;
}

} // namespace

void FoldForSearch(std::string_view utf8, FoldedText& out) {
    const std::size_t size = utf8.size();
    out.Pieces.clear();
    // Every step keeps room for the rest of the text as ASCII; a character that folds longer
    // makes more.
    Reserve(out, 0, size);
    std::size_t folded = 0;
    std::size_t at = 0;
    while (at < size) {
        std::size_t run = CopyAsciiRun(utf8, at, out.Text.data() + folded);
        if (run == size) {
            folded += run - at;
            break;
        }
        // An ASCII byte before a byte of 0x80 or above may take marks: from it on, the text
        // is folded a code point at a time up to the next ASCII byte.
        std::size_t begin = run > at ? run - 1 : run;
        folded += begin - at;
        char32_t u = 0;
        std::size_t length = DecodeAt(utf8, begin, u);
        bool starts = !StaysWithCharacterBefore(u);
        for (;;) {
            // A code point that begins a character and takes nothing after it is a character
            // of its own, and usually folds to one code point.
            std::size_t next = begin + length;
            char32_t v = 0;
            std::size_t nextLength = 0; // 0: ASCII or the end follows
            bool nextStarts = true;
            if (next < size && static_cast<unsigned char>(utf8[next]) >= 0x80) {
                nextLength = DecodeAt(utf8, next, v);
                nextStarts = !StaysWithCharacterBefore(v) &&
                             CombiningClass(static_cast<std::int32_t>(v)) == 0;
            }
            std::size_t start = folded;
            if (!starts || !nextStarts || !FoldAlone(u, out, folded, size - next)) {
                begin = FoldCluster(utf8, begin, out, folded);
                break;
            }
            AddPiece(out, start, folded, begin, next);
            begin = next;
            if (nextLength == 0)
                break;
            u = v;
            length = nextLength;
            starts = nextStarts;
        }
        at = begin;
    }
    out.Text.resize(folded);
}

ByteRange OriginalRange(const FoldedText& folded, ByteRange in) {
    return {CharacterOf(folded, in.Begin).Begin, CharacterOf(folded, in.End - 1).End};
}

std::size_t FoldedOffset(const FoldedText& folded, std::size_t original) {
    auto after = std::upper_bound(folded.Pieces.begin(), folded.Pieces.end(), original,
                                  [](std::size_t o, const FoldPiece& p) { return o < p.Original; });
    std::size_t offset = original;
    if (after != folded.Pieces.begin()) {
        const FoldPiece& piece = *(after - 1);
        std::size_t pieceEnd = std::size_t{piece.Original} + piece.OriginalSize;
        offset = original < pieceEnd
                     ? piece.Folded
                     : std::size_t{piece.Folded} + piece.FoldedSize + (original - pieceEnd);
    }
    return std::min(offset, folded.Text.size());
}

std::optional<ByteRange> FindFolded(std::string_view line, const FoldedText& key,
                                    FoldedText& scratch, std::size_t from) {
    if (key.Text.empty())
        return std::nullopt;
    FoldForSearch(line, scratch);
    std::string_view text = scratch.Text;
    std::string_view k = key.Text;
    for (std::size_t at = FoldedOffset(scratch, from); at + k.size() <= text.size();) {
        const void* hit = memmem(text.data() + at, text.size() - at, k.data(), k.size());
        if (hit == nullptr)
            return std::nullopt;
        std::size_t found = static_cast<std::size_t>(static_cast<const char*>(hit) - text.data());
        if (IsMatchBoundary(scratch, found) && IsMatchBoundary(scratch, found + k.size())) {
            ByteRange range = OriginalRange(scratch, {found, found + k.size()});
            if (range.Begin >= from)
                return range;
        }
        at = found + 1;
    }
    return std::nullopt;
}

} // namespace tome
