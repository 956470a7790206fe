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

// Where the pieces of text start: 0 first, then each cut at the first place after the piece
// before has pieceSize bytes. A text no larger than pieceSize, or one with a link reference
// or footnote definition anywhere ("]:"), which the whole document shares, is one piece.
std::vector<std::size_t> PieceStarts(std::string_view text, std::size_t pieceSize);

} // namespace tome::markdown
