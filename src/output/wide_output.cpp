// Code page 437 for a wide document's output, and its lines split at the style marks.
#include "output/wide_output.h"

#include "support/char_width.h"
#include "support/cp437.h"
#include "support/plain_form.h"

#include <algorithm>
#include <array>

namespace tome {

namespace {

// Turns a wide document's UTF-8 into what the output commands send. One path cuts a line into
// pieces: it starts with the margin, walks the line's elements, gathers text, and closes the
// gathered piece whenever a style really starts or stops. The other path converts text to code
// page 437, trying a direct code, then a plain form, then question marks, with the target deciding
// which byte values may pass. It also counts the replacements, from which the closing message is
// made.
bool Takes(Cp437Target target, std::uint8_t c) {
    if (target == Cp437Target::Printer)
        return c >= 32 && c != 127;
    return c != 0 && c != 9 && c != 10 && c != 12 && c != 13 && c != 27;
}

// The code page 437 bytes of one character, when the target takes them all.
std::optional<std::string> Cp437Bytes(char32_t u, Cp437Target target, bool& replaced) {
    // The flag reports a replacement even when nothing is returned, so the caller also counts
    // characters that end up as question marks.
    replaced = false;
    if (std::optional<std::uint8_t> code = UnicodeToCp437(u); code && Takes(target, *code))
        return std::string(1, static_cast<char>(*code));
    replaced = true;
    std::optional<std::string> plain = PlainForm(u);
    // A plain form is used whole or not at all: one byte the target refuses rejects all of it.
    if (plain && std::all_of(plain->begin(), plain->end(), [target](char c) {
            return Takes(target, static_cast<std::uint8_t>(c));
        }))
        return plain;
    return std::nullopt;
}

} // namespace

std::size_t AppendCp437(std::string& out, std::string_view utf8, Cp437Target target) {
    std::size_t replaced = 0;
    for (std::size_t at = 0; at < utf8.size();) {
        TextCluster cluster = NextCluster(utf8, at);
        // An empty cluster would leave the position where it is, so the loop must end here.
        if (cluster.PointCount == 0)
            break;
        at = cluster.End;
        bool plain = false;
        // Only the first code point is converted. For e followed by U+0301, "e" is written and the
        // dropped mark makes the count 1.
        if (std::optional<std::string> bytes = Cp437Bytes(cluster.Points[0], target, plain))
            out += *bytes;
        else
            out.append(static_cast<std::size_t>(cluster.Width), '?');
        if (plain || cluster.PointCount > 1)
            ++replaced;
    }
    return replaced;
}

std::size_t AppendInEncoding(std::string& out, std::string_view utf8, TextEncoding encoding) {
    if (encoding == TextEncoding::Utf8) {
        out.append(utf8);
        return 0;
    }
    return AppendCp437(out, utf8, Cp437Target::File);
}

std::vector<OutputPiece> WideOutputLine(const Page& page, std::uint32_t n) {
    std::vector<OutputPiece> pieces;
    const int margin = PageMargin(page);
    std::string text(static_cast<std::size_t>(margin), ' ');
    if (n == 0 || n > LineCount(page))
        return {{OutputMark::Text, text}};
    WideLineLookup found = page.Wide->Lines->Line(n);
    if (found.Problem)
        return {{OutputMark::Text, text + WideProblemMessage(*found.Problem)}};

    // How deep each style is: bold, italic, underline.
    std::array<int, 3> depth{};
    constexpr std::array<OutputMark, 3> OnMarks = {OutputMark::BoldStart, OutputMark::ItalicStart,
                                                   OutputMark::UnderlineStart};
    constexpr std::array<OutputMark, 3> OffMarks = {OutputMark::BoldEnd, OutputMark::ItalicEnd,
                                                    OutputMark::UnderlineEnd};
    auto mark = [&](OutputMark m) {
        if (!text.empty())
            pieces.push_back({OutputMark::Text, std::move(text)});
        // A moved-from string has unspecified contents, so it is emptied before more text is
        // gathered.
        text.clear();
        pieces.push_back({m, {}});
    };
    auto begin = [&](std::size_t style) {
        // Only the step from 0 to 1 emits a mark: two nested bold starts and their two ends give
        // one BoldStart and one BoldEnd.
        if (depth[style]++ == 0)
            mark(OnMarks[style]);
    };
    auto end = [&](std::size_t style) {
        // An end without a start is ignored, which keeps the depth from going below zero.
        if (depth[style] > 0 && --depth[style] == 0)
            mark(OffMarks[style]);
    };
    // Nothing else advances the loop, so NextWideElement must shorten rest on each call.
    for (std::string_view rest = found.Line; !rest.empty();) {
        WideElement element = NextWideElement(rest);
        switch (element.Kind) {
        case WideKind::Text:
            text.append(element.Text);
            break;
        case WideKind::Tab:
            text.append(8, ' ');
            break;
        case WideKind::BoldStart:
            begin(0);
            break;
        case WideKind::BoldEnd:
            end(0);
            break;
        case WideKind::ItalicStart:
            begin(1);
            break;
        case WideKind::ItalicEnd:
            end(1);
            break;
        case WideKind::UnderlineStart:
        // Links share the underline depth, so a link inside underlined text adds no second pair of
        // marks.
        case WideKind::LinkStart:
            begin(2);
            break;
        case WideKind::UnderlineEnd:
        case WideKind::LinkEnd:
            end(2);
            break;
        default:
            break;
        }
    }
    // Styles still open close in index order, whatever order they began in, with one mark each
    // however deep.
    for (std::size_t style = 0; style < depth.size(); ++style) {
        if (depth[style] > 0)
            mark(OffMarks[style]);
    }
    // An empty line without a margin still yields one empty text piece, so the result is never
    // empty.
    if (!text.empty() || pieces.empty())
        pieces.push_back({OutputMark::Text, std::move(text)});
    return pieces;
}

std::string ReplacedMessage(std::size_t count) {
    return std::to_string(count) + (count == 1 ? " character written as a plain form or ?"
                                               : " characters written as plain forms or ?");
}

} // namespace tome
