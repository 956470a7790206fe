/*
 * Expands a document line by line into encoded plain text and hands it to a callback in pieces,
 * each ending on a whole line.
 */
#include "output/plain_text.h"

#include "document/line_access.h"

namespace tome {

void AppendPlainLine(const DocumentImage& image, std::uint16_t n, TextEncoding encoding,
                     std::string& out) {
    LineBuffer line;
    ExpandLine(image, n, line, false);
    for (std::size_t i = 0; i < line.Size(); ++i)
        AppendEncoded(out, line[i], encoding);
}

bool WriteDocumentText(const DocumentImage& image, TextEncoding encoding,
                       const std::function<bool(std::string_view)>& write) {
    constexpr std::size_t PieceSize = 16384;
    std::string piece;
    // Leaves room for one more full line, at four bytes a character, after a piece just under the
    // limit.
    piece.reserve(PieceSize + 4 * LineCapacity + 1);
    for (std::size_t n = 1; n <= LineCount(image); ++n) {
        AppendPlainLine(image, static_cast<std::uint16_t>(n), encoding, piece);
        piece += '\n';
        if (piece.size() >= PieceSize) {
            if (!write(piece))
                return false;
            piece.clear();
        }
    }
    // An empty document never calls write and counts as success.
    return piece.empty() || write(piece);
}

} // namespace tome
