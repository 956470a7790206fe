// Shows rows of wide characters, marks and emoji on the real terminal through the terminal
// console, each character on a background colour of its own, and writes for each row the
// colour every cell has, so that a test can compare the terminal's window with the cells.
// Usage: tome-wide-rows CELLS-FILE; q ends it.
#include "platform/terminal/terminal_console.h"
#include "screen/keyboard.h"
#include "screen/text_screen.h"
#include "support/char_width.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace tome;

// Backgrounds with the same foreground, so a glyph (or a font's lack of one) does not show.
constexpr std::uint8_t Blue = 0x11, Green = 0x22, Red = 0x44;

struct TestRow {
    int Row, Column, Width, Offset;
    std::vector<const char*> Characters; // each in the other colour of the two
};

const TestRow Rows[] = {
    {3, 1, 80, 0, {"中", "文", "字", "符", "a", "測", "試"}},                     // CJK
    {5, 1, 80, 0, {"\U0001F600", "\U0001F601", "x", "\U0001F602", "\U0001F923"}}, // emoji
    {7, 1, 80, 0, {"e\u0301", "a\u0308", "o\u0302", "\u4E2D", "n\u0303"}},        // marks
    {9, 1, 80, 0, {"\U0001F468\u200D", "\U0001F469", "!"}},                       // a joiner
    {11, 3, 5, 0, {"中文字"}},             // cut by the right edge: a blank in the last column
    {13, 3, 5, 1, {"中文字"}},             // a sideways offset of 1: a blank in the first
    {15, 75, 80, 0, {"ab", "中文", "字"}}, // the screen's right edge cuts the last one
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: tome-wide-rows CELLS-FILE\n", stderr);
        return 2;
    }
    TerminalConsole terminal;
    if (terminal.Open() != OpenStatus::Opened)
        return 1;
    ScreenState screen;
    DetectVideo(screen, terminal);
    CursorOff(screen);
    for (const TestRow& row : Rows) {
        int column = row.Column, left = row.Width, offset = row.Offset;
        std::uint8_t attr = Blue;
        for (const char* text : row.Characters) {
            int shown = WriteText(screen, column, row.Row, left, offset, attr, text);
            offset = std::max(0, offset - TextColumns(text));
            column += shown;
            left -= shown;
            attr = attr == Blue ? Green : Blue;
        }
        if (column <= screen.Columns)
            WriteAt(screen, column, row.Row, Red, " ");
    }
    PresentScreen(screen);
    std::FILE* out = std::fopen(argv[1], "w");
    if (!out)
        return 1;
    for (const TestRow& row : Rows) {
        std::string colours;
        for (int column = 1; column <= screen.Columns; ++column) {
            std::uint8_t attr = ScreenAttrAt(screen, column, row.Row);
            colours += attr == Blue ? 'b' : attr == Green ? 'g' : attr == Red ? 'r' : '.';
        }
        std::fprintf(out, "%d %s\n", row.Row, colours.c_str());
    }
    std::fclose(out);
    for (;;) {
        Key key = GetKey(screen);
        if (key == EndKey || (!key.Extended && (key.Code == 'q' || key.Code == 'Q')))
            break;
    }
    terminal.Close();
    return 0;
}
