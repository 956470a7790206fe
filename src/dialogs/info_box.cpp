// The info box: the document's info lines in a framed box that leaves no trace.
#include "dialogs/info_box.h"

#include "dialogs/lines_box.h"
#include "support/char_width.h"
#include "support/cp437.h"
#include "support/text_cut.h"
#include "support/text_encoding.h"
#include "support/whole_number.h"

#include <algorithm>
#include <string_view>
#include <utility>

namespace tome {

namespace {

// The classic box's room: 61 columns by 10 lines, a blank row above the lines and two below.
constexpr int ClassicTextColumns = 61;
constexpr int ClassicLines = 10;
constexpr int RowsAroundLines = 5;
constexpr std::uint8_t MoreAbove = 0x1E, MoreBelow = 0x1F; // code page 437's ▲ and ▼

void ClassicInfoBox(Page& page) {
    const BoxColours colours = LinesBoxColours(page.Screen);
    // Centred left to right on a screen wider than 80 columns; after a new screen size the
    // rows under the box show the same lines.
    ShowUntilKey(page, [&] {
        const int shift = CentringShift(page.Screen);
        OpenLinesBox(page, 8 + shift, 6, 72 + shift, 20, colours);
        std::uint8_t count = InfoCount(page.Image);
        for (std::size_t i = 1; i <= count; ++i)
            CentreColours(page.Screen, 10 + shift, 70 + shift, static_cast<int>(7 + i),
                          colours.Foreground, colours.Background, InfoLine(page.Image, i));
    });
}

// The room of a fact's label: the longest, "Lines folded", and two blanks.
constexpr std::size_t FactLabelColumns = 14;

std::string KindName(DocumentKind kind) {
    switch (kind) {
    case DocumentKind::PackedReader:
        return "packed reader";
    case DocumentKind::Image:
        return "image";
    case DocumentKind::TomeSource:
        return "tome source";
    case DocumentKind::Markdown:
        return "Markdown";
    case DocumentKind::PlainText:
        return "plain text";
    }
    return {};
}

// A text is read as UTF-8, a byte that is none as Windows-1252; an image holds code page 437
// (classic) or UTF-8 (wide).
std::string EncodingText(const Page& page) {
    const DocumentKind kind = page.Facts->Kind;
    if (kind == DocumentKind::PackedReader || kind == DocumentKind::Image)
        return IsWide(page) ? "UTF-8" : "code page 437";
    const std::size_t bytes = page.Facts->Windows1252Bytes;
    if (bytes == 0)
        return "UTF-8";
    return "UTF-8 with " + GroupedNumber(bytes) + (bytes == 1 ? " byte" : " bytes") +
           " read as Windows-1252";
}

// Code page 437 text as the glyphs the classic box shows for it, in UTF-8.
std::string GlyphsOf(std::string_view text) {
    std::string out;
    for (char c : text)
        AppendUtf8(out, Cp437Glyphs[static_cast<std::uint8_t>(c)]);
    return out;
}

} // namespace

WideInfoLayout LayOutWideInfo(const std::vector<std::string>& lines, int columns, int rows) {
    int widest = 0;
    for (const std::string& line : lines)
        widest = std::max(widest, TextColumns(line));
    const int count = static_cast<int>(lines.size());
    WideInfoLayout layout;
    // The frame stands one column in from the box's sides, the text one more.
    layout.TextWidth = std::clamp(widest, ClassicTextColumns, std::max(1, columns - 6));
    const int boxWidth = layout.TextWidth + 4;
    layout.Left = 1 + (columns - boxWidth) / 2;
    layout.Right = layout.Left + boxWidth - 1;
    // The bars stay in sight where the lines are too many for the rows between them.
    const int height = std::clamp(std::max(count, ClassicLines) + RowsAroundLines,
                                  RowsAroundLines + 1, std::max(RowsAroundLines + 1, rows - 2));
    layout.Top = std::max(1, 1 + (rows - height) / 2);
    layout.Bottom = layout.Top + height - 1;
    layout.Rows = height - RowsAroundLines;
    return layout;
}

int ScrollWideInfo(int top, int count, int rows, std::uint8_t code) {
    const int last = std::max(1, count - rows + 1);
    switch (code) {
    case scan::Up:
        return std::max(1, top - 1);
    case scan::Down:
        return std::min(last, top + 1);
    case scan::PgUp:
        return std::max(1, top - rows);
    case scan::PgDn:
        return std::min(last, top + rows);
    case scan::Home:
        return 1;
    case scan::End:
        return last;
    default:
        return 0;
    }
}

std::vector<std::string> FactLines(const Page& page) {
    if (!page.Facts)
        return {};
    const DocumentFacts& facts = *page.Facts;
    std::vector<std::pair<std::string_view, std::string>> rows;
    rows.emplace_back("File", facts.StandardInput ? std::string("standard input")
                                                  : PrintableText(facts.Name, TextEncoding::Utf8,
                                                                  TextEncoding::Utf8));
    rows.emplace_back("Kind", KindName(facts.Kind));
    rows.emplace_back("Encoding", EncodingText(page));
    rows.emplace_back("Lines",
                      GroupedNumber(LineCount(page)) + (LinesCounted(page) ? "" : " so far"));
    rows.emplace_back("Sections", GroupedNumber(PageSectionCount(page)));
    if (facts.FoldedLines)
        rows.emplace_back("Lines folded", GroupedNumber(*facts.FoldedLines));
    rows.emplace_back("Image", IsWide(page) ? "wide" : "classic");
    // Padded to one width, the centred lines stand as one block, their values in a column.
    std::vector<std::string> lines;
    std::size_t widest = 0;
    for (const auto& [label, value] : rows) {
        std::string line(label);
        line.resize(FactLabelColumns, ' ');
        line += value;
        widest = std::max(widest, static_cast<std::size_t>(TextColumns(line)));
        lines.push_back(std::move(line));
    }
    for (std::string& line : lines)
        line.append(widest - static_cast<std::size_t>(TextColumns(line)), ' ');
    return lines;
}

std::vector<std::string> InfoBoxLines(const Page& page) {
    std::vector<std::string> lines;
    if (IsWide(page)) {
        lines = page.Wide->Fields.Info;
    } else {
        const std::uint8_t count = InfoCount(page.Image);
        for (std::size_t i = 1; i <= count; ++i)
            lines.push_back(GlyphsOf(InfoLine(page.Image, i)));
    }
    std::vector<std::string> facts = FactLines(page);
    if (!lines.empty() && !facts.empty())
        lines.emplace_back();
    lines.insert(lines.end(), facts.begin(), facts.end());
    return lines;
}

void InfoBox(Page& page) {
    // A classic document the reader carries has only its stored lines, in the classic box.
    if (!IsWide(page) && !page.Facts) {
        ClassicInfoBox(page);
        return;
    }
    ScreenState& screen = page.Screen;
    const BoxColours colours = LinesBoxColours(screen);
    const std::uint8_t attr = MakeAttr(colours.Foreground, colours.Background);
    const std::vector<std::string> lines = InfoBoxLines(page);
    const int count = static_cast<int>(lines.size());
    WideInfoLayout layout;
    int top = 1; // the first line shown
    // The shown lines, each centred in the text's columns and cut with "…" where it is wider;
    // a mark above and below them tells of lines scrolled out.
    auto writeLines = [&] {
        const int left = layout.Left + 2;
        const int firstRow = layout.Top + 2;
        for (int k = 0; k < layout.Rows; ++k) {
            const int row = firstRow + k;
            WriteAt(screen, left, row, attr,
                    Replicate(' ', static_cast<std::size_t>(layout.TextWidth)));
            const int i = top + k;
            if (i > count)
                continue;
            std::string line =
                CutToColumns(lines[static_cast<std::size_t>(i - 1)], layout.TextWidth);
            const int columns = TextColumns(line);
            WriteText(screen, left + (layout.TextWidth - columns) / 2, row, columns, 0, attr, line);
        }
        const int middle = left + layout.TextWidth / 2;
        WriteAt(screen, middle, layout.Top + 1, attr, top > 1 ? ByteText(MoreAbove) : " ");
        WriteAt(screen, middle, firstRow + layout.Rows, attr,
                top + layout.Rows <= count ? ByteText(MoreBelow) : " ");
    };
    ShowUntilOtherKey(
        page,
        [&] {
            layout = LayOutWideInfo(lines, screen.Columns, ScreenRows(page));
            top = std::clamp(top, 1, std::max(1, count - layout.Rows + 1));
            OpenLinesBox(page, layout.Left, layout.Top, layout.Right, layout.Bottom, colours);
            writeLines();
        },
        [&](Key key) {
            // The moving keys scroll lines that do not all fit; any other key closes.
            if (!key.Extended || key.Char != 0 || count <= layout.Rows)
                return false;
            const int moved = ScrollWideInfo(top, count, layout.Rows, key.Code);
            if (moved == 0)
                return false;
            top = moved;
            writeLines();
            return true;
        });
}

} // namespace tome
