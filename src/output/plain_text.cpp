/*
 * Turns a document's lines into encoded text and hands it to a write callback in pieces, stopping
 * at the first piece the callback refuses. Each piece holds whole lines, since its size is tested
 * only after a line and its line feed were added. A wide text may still be uncounted, so its loop
 * alternates between counting further and writing what is known.
 */
#include "output/plain_text.h"

#include "document/line_access.h"
#include "output/wide_output.h"
#include "support/char_width.h"

#include <algorithm>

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
    // An empty document succeeds without write being called.
    return piece.empty() || write(piece);
}

WideTextWritten WriteWideDocumentText(WideText& text, TextEncoding encoding,
                                      const std::function<bool(std::string_view)>& write) {
    constexpr std::size_t PieceSize = 16384;
    WideTextWritten result;
    std::string piece;
    std::string plain;
    WideLines& lines = *text.Lines;
    for (std::uint32_t n = 1;; ++n) {
        // Counting goes on only until line n is known, the text is fully counted or it is waiting;
        // if n is still out of reach then, the output ends.
        while (n > lines.LineCount() && !lines.Counted() && !lines.Waiting())
            lines.CountMore(1u << 20);
        if (n > lines.LineCount())
            break;
        WideLineLookup found = lines.Line(n);
        plain.clear();
        // A line that cannot be given is replaced by its problem's message, and the lines after it
        // still follow.
        if (found.Problem)
            plain = WideProblemMessage(*found.Problem);
        else
            AppendWidePlainText(found.Line, plain);
        result.Replaced += AppendInEncoding(piece, plain, encoding);
        piece += '\n';
        if (piece.size() >= PieceSize) {
            if (!write(piece))
                return result;
            piece.clear();
        }
    }
    result.Written = piece.empty() || write(piece);
    return result;
}

} // namespace tome
