// A large Markdown text cut into pieces that cmark-gfm parses one at a time, so that only one
// piece's tree is held at once. Each cut is at a line that starts a new block at the top
// level whatever stood before it, so that the pieces parse as the whole text does.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace tome::markdown {

// Texts up to this size are parsed whole. A piece's tree and laid-out lines take up to about
// 250 bytes for each of its bytes (a paragraph node and a text node for a short line).
constexpr std::size_t PieceSize = std::size_t{1} << 18;

// The link reference definitions of a text cut in pieces, which the whole text shares.
struct Definition {
    std::size_t Begin = 0, End = 0;          // the bytes of its lines, from a line start
    std::size_t FirstLine = 0, LastLine = 0; // its source lines
};

struct Pieces {
    std::vector<std::size_t> Starts; // where each piece starts, 0 first
    // The blocks of definitions at the top level, each after a blank line: read before each
    // piece, so that a link resolves to a definition in any other.
    std::vector<Definition> Definitions;
};

// The pieces of text: cut at the first place after each piece has pieceSize bytes. A text no
// larger than pieceSize is one piece, and so is one with a footnote definition (footnotes go
// to the end of the whole text), with "]:" outside the blocks taken for definitions, or with a
// line that a carriage return alone ends.
Pieces CutPieces(std::string_view text, std::size_t pieceSize);

} // namespace tome::markdown
