// The folded form a search compares: NFC with Unicode full case folding (utf8proc's), made
// character by character so that a match maps back to the whole characters of the text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tome {

// Bytes Begin..End of a text.
struct ByteRange {
    std::size_t Begin = 0, End = 0;
    friend bool operator==(const ByteRange&, const ByteRange&) = default;
};

// One character (a cluster as NextCluster reads it) whose folded form is not its own single
// byte: its bytes in the folded text and in the original (a text, a line, under 4 GiB).
struct FoldPiece {
    std::uint32_t Folded = 0, FoldedSize = 0;
    std::uint32_t Original = 0, OriginalSize = 0;
};

// A text folded for search. Between pieces every folded byte is the one-byte character at the
// same distance from the last piece in the original, so ASCII text has no pieces at all.
struct FoldedText {
    std::string Text;
    std::vector<FoldPiece> Pieces;  // in the order of the text
    std::vector<std::int32_t> Work; // code points of the character being folded
};

// Folds utf8 into out, reusing out's buffers: each character's bytes decomposed, case folded
// (full folding: ß as ss, final sigma as sigma), its marks put in canonical order and composed
// again. ASCII letters fold to lower case without utf8proc. A byte that is no UTF-8 folds as
// U+FFFD; controls and every other character that folding leaves alone stay as they are.
void FoldForSearch(std::string_view utf8, FoldedText& out);

// The original bytes of the whole characters that the folded bytes in cover (in non-empty).
ByteRange OriginalRange(const FoldedText& folded, ByteRange in);

// Where in the folded text the original character at byte original (a character's first
// byte, or the text's end) begins.
std::size_t FoldedOffset(const FoldedText& folded, std::size_t original);

// The first match of key (folded by FoldForSearch) in line whose characters begin at or after
// byte from of line, as the whole characters of line it covers. A match begins and ends where
// a character of line does, or inside one character's folded form where no combining mark
// follows: "s" finds the ß of "Straße" (folded "ss"), "f" the ligature "ﬁ" ("fi"), but "e"
// finds no "é" and "i" no "İ" (folded i and a combining dot), as "a" finds no "á". An empty
// key finds nothing. line is folded into scratch, whose buffers are reused from line to line.
std::optional<ByteRange> FindFolded(std::string_view line, const FoldedText& key,
                                    FoldedText& scratch, std::size_t from = 0);

} // namespace tome
