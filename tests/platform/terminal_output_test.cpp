#include "platform/terminal/terminal_output.h"

#include "platform/terminal/terminfo.h"
#include "screen/text_screen.h"
#include "support/char_width.h"
#include "support/cp437.h"
#include "vt_screen.h"

#include <gtest/gtest.h>

#include <bit>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace tome::test {
namespace {

// The database's entry where there is one, else the built-in description of that name.
TerminalAbilities AbilitiesOf(const char* term, int rows, int columns) {
    std::optional<TerminalEntry> entry = LoadTerminfoFor(term);
    EXPECT_TRUE(entry) << "no terminfo entry for " << term;
    return ReadTerminalAbilities(entry ? *entry : TerminalEntry{FindBuiltInTerminal(term)}, rows,
                                 columns, true);
}

// A built-in description, whatever the database holds.
TerminalAbilities BuiltInAbilitiesOf(const char* term, int rows, int columns) {
    const BuiltInTerminal* builtIn = FindBuiltInTerminal(term);
    EXPECT_NE(builtIn, nullptr) << term;
    return ReadTerminalAbilities(TerminalEntry{builtIn}, rows, columns, true);
}

// A frame writer feeding a VtScreen, with a frame the test changes.
class Writer {
  public:
    // Frames of `width` columns: 80, or the terminal's own width as the console sends them.
    Writer(const TerminalAbilities& abilities, int rows, int frameWidth = ScreenColumns)
        : Vt(abilities.Lines, abilities.Columns, abilities.AutoMargin, abilities.EatNewlineGlitch,
             abilities.BackColourErase),
          Width(frameWidth) {
        Screen.Abilities = abilities;
        for (int c = 0; c < 256; ++c) {
            auto code = static_cast<std::uint8_t>(c);
            Screen.Glyphs[code] = Utf8Of(GlyphFor(code, [](char32_t) { return true; }));
        }
        StartTerminalScreen(Screen, rows, Width);
        Cells.assign(static_cast<std::size_t>(rows * Width), Cell{' ', 0x07});
        Shown.Rows = static_cast<std::uint8_t>(rows);
        Shown.Columns = static_cast<std::uint8_t>(Width);
        Shown.Cells = &Cells;
        Shown.BlinkOff = true;
        Shown.CursorStart = 14; // hidden
        Shown.CursorEnd = 0;
        ComposeClear(Screen);
        Send();
    }

    std::size_t Present() {
        ComposeFrame(Screen, Shown);
        return Send();
    }
    std::size_t Send() {
        Vt.Feed(Screen.Out);
        std::size_t n = Screen.Out.size();
        Last = Screen.Out;
        Screen.Out.clear();
        return n;
    }
    Cell& At(int row, int column) {
        return Cells[static_cast<std::size_t>((row - 1) * Width + column - 1)];
    }
    void WriteRow(int row, const std::string& text, std::uint8_t attr) {
        for (int c = 1; c <= Width; ++c) {
            std::size_t i = static_cast<std::size_t>(c - 1);
            At(row, c) =
                Cp437Cell(static_cast<std::uint8_t>(i < text.size() ? text[i] : ' '), attr);
        }
    }
    // Rows top..bottom move down (a blank comes in at top) or up, as the console's insert
    // and delete line move them, and the writer is told.
    void Scroll(int top, int bottom, bool down) {
        if (down) {
            for (int r = bottom; r > top; --r)
                for (int c = 1; c <= Width; ++c)
                    At(r, c) = At(r - 1, c);
            WriteRow(top, "", 0x07);
        } else {
            for (int r = top; r < bottom; ++r)
                for (int c = 1; c <= Width; ++c)
                    At(r, c) = At(r + 1, c);
            WriteRow(bottom, "", 0x07);
        }
        QueueScroll(Screen, top, bottom, down);
    }

    // The terminal shows the frame: every glyph, its colours and attributes (the foreground
    // of a blank does not show), and nothing right of the frame's last column was painted.
    ::testing::AssertionResult Shows() const {
        const TerminalAbilities& a = Screen.Abilities;
        if (!Vt.Unknown().empty())
            return ::testing::AssertionFailure() << "sent what no terminal knows: " << Vt.Unknown();
        for (int r = 0; r < std::min(int(Shown.Rows), a.Lines); ++r) {
            for (int c = 0; c < a.Columns; ++c) {
                const VtCell& got = Vt.At(r, c);
                if (c >= Width) {
                    if (got.Ch != U' ' || got.Background != -1)
                        return ::testing::AssertionFailure() << "painted right of the frame";
                    continue;
                }
                const Cell& cell = Cells[static_cast<std::size_t>(r * Width + c)];
                char32_t glyph = GlyphFor(Cp437Of(cell), [](char32_t) { return true; });
                CellLook look = LookOfAttribute(cell.Attr, Shown.BlinkOff, a.Depth);
                bool blank = glyph == U' ';
                bool same = got.Ch == glyph && got.Background == look.Background &&
                            got.Underline == look.Underline && got.Reverse == look.Reverse &&
                            (blank || (got.Foreground == look.Foreground && got.Bold == look.Bold &&
                                       got.Blink == look.Blink));
                if (!same) {
                    std::ostringstream why;
                    why << "row " << r + 1 << " column " << c + 1 << ": wanted code "
                        << int(Cp437Of(cell)) << " attribute " << int(cell.Attr) << ", shows U+"
                        << std::hex << unsigned(got.Ch) << std::dec << " fg " << got.Foreground
                        << " bg " << got.Background << (got.Bold ? " bold" : "")
                        << (got.Reverse ? " reverse" : "") << (got.Underline ? " underline" : "");
                    return ::testing::AssertionFailure() << why.str();
                }
            }
        }
        return ::testing::AssertionSuccess();
    }

    TerminalScreen Screen;
    VtScreen Vt;
    int Width;
    std::vector<Cell> Cells;
    Frame Shown;
    std::string Last;
};

std::string RandomText(std::mt19937& random, int length) {
    static const std::string words[] = {"the ",  "reader ",   "scrolls ", "a ",
                                        "page ", "of ",       "text ",    "\xC4\xC4\xC4",
                                        "\x15 ", "\x18\x19 ", "caf\x82 "};
    std::string text;
    while (static_cast<int>(text.size()) < length)
        text += words[random() % std::size(words)];
    return text.substr(0, static_cast<std::size_t>(length));
}

// Random screens, scrolls, page moves, scheme changes and cursor moves on terminals of every
// kind: after each update the terminal shows exactly the frame.
void RandomWalkOn(TerminalAbilities abilities, const char* term, int rows, bool delayedWrap,
                  int width = ScreenColumns) {
    int columns = abilities.Columns;
    abilities.EatNewlineGlitch = abilities.EatNewlineGlitch && delayedWrap;
    Writer w(abilities, rows, width);
    const auto across = static_cast<unsigned>(width);
    std::mt19937 random(7);
    const std::uint8_t attrs[] = {0x07, 0x0E, 0x70, 0x1F, 0x9F, 0x80, 0x4F, 0x01, 0x09, 0x71, 0xF0};
    auto attr = [&] { return attrs[random() % std::size(attrs)]; };
    auto text = [&] { return RandomText(random, int(random() % (across + 1))); };
    for (int r = 1; r <= rows; ++r)
        w.WriteRow(r, text(), r == 1 || r == rows ? 0x70 : 0x07);
    w.Present();
    ASSERT_TRUE(w.Shows()) << term;
    for (int step = 0; step < 400; ++step) {
        int edits = 1 + int(random() % 3);
        for (int e = 0; e < edits; ++e) {
            switch (random() % 9) {
            case 0: // a few cells, any code at all
                for (int k = int(random() % 10); k >= 0; --k)
                    w.At(1 + int(random() % unsigned(rows)), 1 + int(random() % across)) =
                        Cp437Cell(static_cast<std::uint8_t>(random() % 256), attr());
                break;
            case 1:
                w.WriteRow(1 + int(random() % unsigned(rows)), text(), attr());
                break;
            case 2: // Down, and the new bottom line
                w.Scroll(2, rows - 1, false);
                w.WriteRow(rows - 1, text(), 0x07);
                if (random() % 4 == 0) { // some other window scrolls too, either way
                    int top = 1 + int(random() % unsigned(rows - 1));
                    int bottom = top + 1 + int(random() % unsigned(rows - top));
                    w.Scroll(top, bottom, random() % 2 == 0);
                }
                break;
            case 3: // Up
                w.Scroll(2, rows - 1, true);
                w.WriteRow(2, text(), 0x07);
                break;
            case 4: { // a page move: the rows of the text area shift by k
                int k = int(random() % unsigned(2 * (rows - 2))) - (rows - 2);
                std::vector<Cell> before = w.Cells;
                for (int r = 2; r <= rows - 1; ++r) {
                    int from = r + k;
                    if (from >= 2 && from <= rows - 1)
                        for (int c = 1; c <= width; ++c)
                            w.At(r, c) =
                                before[static_cast<std::size_t>((from - 1) * width + c - 1)];
                    else
                        w.WriteRow(r, text(), 0x07);
                }
                break;
            }
            case 5: { // another colour scheme: every attribute changes
                std::uint8_t shift = attr();
                for (Cell& cell : w.Cells)
                    cell.Attr = static_cast<std::uint8_t>(cell.Attr ^ shift);
                break;
            }
            case 6:
                w.Shown.CursorStart = random() % 2 ? 6 : 14;
                w.Shown.CursorEnd = w.Shown.CursorStart == 6 ? 7 : 0;
                w.Shown.CursorRow = static_cast<std::uint8_t>(1 + random() % unsigned(rows));
                w.Shown.CursorColumn = static_cast<std::uint8_t>(1 + random() % across);
                break;
            case 7:
                if (random() % 8 == 0)
                    w.Shown.BlinkOff = !w.Shown.BlinkOff;
                break;
            default: // a line of blanks in one attribute, as a short line ends
                w.WriteRow(1 + int(random() % unsigned(rows)), "", attr());
                break;
            }
        }
        w.Present();
        ASSERT_TRUE(w.Shows()) << term << " " << columns << "x" << rows << " step " << step;
        if (w.Shown.CursorStart <= w.Shown.CursorEnd) {
            ASSERT_EQ(w.Vt.Row(), w.Shown.CursorRow - 1) << "step " << step;
            ASSERT_EQ(w.Vt.Column(), w.Shown.CursorColumn - 1) << "step " << step;
        }
    }
}

void RandomWalk(const char* term, int rows, int columns, bool delayedWrap = true,
                int width = ScreenColumns) {
    RandomWalkOn(AbilitiesOf(term, rows, columns), term, rows, delayedWrap, width);
}

// The writer takes a row's cells as they lie in memory on a little-endian machine: each cell's
// bits must be its CellValueOf, for every kind, the highest character and attribute included.
TEST(CellValueOf, IsHowACellLiesInMemory) {
    struct Case {
        char32_t Ch;
        std::uint8_t Attr;
        CellKind Kind;
    } cases[] = {{U' ', 0x07, CellKind::Narrow},
                 {U'\0', 0x00, CellKind::Narrow},
                 {U'\u2554', 0x1F, CellKind::Narrow},
                 {U'\u4E00', 0x70, CellKind::Wide},
                 {U'\u4E00', 0x70, CellKind::Tail},
                 {FirstClusterCh + MaxClusters - 1, 0xFF, CellKind::Tail},
                 {U'\U0010FFFF', 0x80, CellKind::Wide}};
    for (const Case& c : cases) {
        Cell cell{c.Ch & CellChMask, c.Attr, c.Kind};
        EXPECT_EQ(cell.Ch, c.Ch);
        EXPECT_EQ(cell.Attr, c.Attr);
        EXPECT_EQ(cell.Kind, c.Kind);
        if constexpr (std::endian::native == std::endian::little) {
            EXPECT_EQ(std::bit_cast<std::uint32_t>(cell), CellValueOf(c.Ch, c.Attr, c.Kind))
                << std::hex << static_cast<std::uint32_t>(c.Ch);
        }
        EXPECT_NE(CellValueOf(c.Ch, c.Attr, c.Kind), UnknownCell);
    }
}

TEST(ComposeFrame, TheTerminalShowsEveryFrameExactly) {
    for (const char* term : {"xterm-256color", "xterm", "screen", "linux", "vt100"}) {
        SCOPED_TRACE(term);
        RandomWalk(term, 25, 80);
        RandomWalk(term, 30, 100); // wider and taller: the columns right of 80 stay blank
        RandomWalk(term, 30, 132, true, 132); // frames as wide as the terminal
    }
    // Frames narrower than a very wide terminal (the layout stops at 255 columns).
    RandomWalk("xterm-256color", 25, 300, true, 255);
    RandomWalk("xterm-256color", 50, 80);
    // A terminal that wraps as soon as the last column is written (no delayed wrap): the
    // bottom-right cell must not scroll the screen.
    RandomWalk("xterm-256color", 25, 80, false);
    // The built-in descriptions, as on a machine without a terminfo database.
    for (const char* term : {"tmux-256color", "screen-256color", "vt100"}) {
        SCOPED_TRACE(std::string("built-in ") + term);
        RandomWalkOn(BuiltInAbilitiesOf(term, 25, 80), term, 25, true);
    }
}

// The frame writer on a terminal that measures characters as a UTF-8 xterm does (or shows
// code page 437's look-alikes and '?'), with Unicode text written as the screen writes it.
struct WideWriter {
    WideWriter(const TerminalAbilities& abilities, bool utf8, int rows, int width = ScreenColumns)
        : W(abilities, rows, width) {
        W.Screen.Utf8 = utf8;
        if (utf8) {
            W.Vt.MeasureWidths();
        } else {
            for (int c = 0; c < 256; ++c) {
                auto code = static_cast<std::uint8_t>(c);
                W.Screen.Glyphs[code] = std::string(1, AsciiLookAlike(code));
            }
        }
        Model.Rows = static_cast<std::uint8_t>(rows);
        Model.Columns = static_cast<std::uint8_t>(width);
        W.Shown.Clusters = &Model.Clusters;
    }
    void Write(int row, int column, int width, int offset, std::uint8_t attr,
               std::string_view text) {
        Model.Cells = W.Cells;
        WriteText(Model, column, row, width, offset, attr, text);
        W.Cells = Model.Cells;
    }
    void WriteBytes(int row, int column, std::uint8_t attr, std::string_view bytes) {
        Model.Cells = W.Cells;
        WriteAt(Model, column, row, attr, bytes);
        W.Cells = Model.Cells;
    }
    // On a UTF-8 terminal every cell shows its characters, a wide one over both its cells,
    // in the cell's colours (the foreground of a blank does not show).
    ::testing::AssertionResult Shows() const {
        const TerminalAbilities& a = W.Screen.Abilities;
        if (!W.Vt.Unknown().empty())
            return ::testing::AssertionFailure()
                   << "sent what no terminal knows: " << W.Vt.Unknown();
        for (int r = 0; r < std::min(int(W.Shown.Rows), a.Lines); ++r) {
            for (int c = 0; c < W.Width; ++c) {
                const VtCell& got = W.Vt.At(r, c);
                const Cell& cell = W.Cells[static_cast<std::size_t>(r * W.Width + c)];
                const char32_t ch = cell.Ch;
                std::u32string_view points = CellPoints(ch, &Model.Clusters);
                bool pairedTail = cell.Kind == CellKind::Tail && got.Tail;
                bool sameChars =
                    cell.Kind == CellKind::Tail ||
                    (got.Ch == (points[0] == 0 ? U' ' : points[0]) &&
                     got.Marks == points.substr(1) && got.Wide == (cell.Kind == CellKind::Wide));
                CellLook look = LookOfAttribute(cell.Attr, W.Shown.BlinkOff, a.Depth);
                bool blank = got.Ch == U' ' && cell.Kind == CellKind::Narrow;
                bool sameLook =
                    got.Background == look.Background &&
                    (blank || (got.Foreground == look.Foreground && got.Bold == look.Bold));
                if (!(sameChars && (pairedTail || cell.Kind != CellKind::Tail)) ||
                    (!pairedTail && !sameLook)) {
                    std::string want;
                    for (char32_t u : points)
                        AppendUtf8(want, u);
                    return ::testing::AssertionFailure()
                           << "row " << r + 1 << " column " << c + 1 << ": wanted " << want
                           << " kind " << int(cell.Kind) << " attribute " << int(cell.Attr)
                           << ", shows U+" << std::hex << unsigned(got.Ch) << std::dec
                           << (got.Wide ? " wide" : "") << (got.Tail ? " tail" : "") << " fg "
                           << got.Foreground << " bg " << got.Background;
                }
            }
        }
        return ::testing::AssertionSuccess();
    }
    Writer W;
    ScreenState Model;
};

// What a row of Unicode text sends, in a UTF-8 locale and in another: a wide character goes
// out once and the next character follows it with no cursor move; elsewhere a character
// shows as code page 437 content does where code page 437 has it, else as '?' ("??" wide).
TEST(ComposeFrame, UnicodeTextInEachLocale) {
    struct Case {
        const char* Text;
        std::string_view Utf8, Other;
    } cases[] = {
        {"a中b", "a中b", "a??b"},
        {"e\u0301x", "e\u0301x", "ex"},
        {"\U0001F468\u200D\U0001F469!", "\U0001F468\u200D\U0001F469!", "?\?\?\?!"},
        {"ő╔é", "ő╔é", "?+e"},
        {"╔═╗", "╔═╗", "+=+"},
        // A look-alike shows as itself where the terminal has it, as the glyph elsewhere.
        {"αβγ µ", "αβγ µ", "aB? u"},
    };
    for (const Case& c : cases) {
        for (bool utf8 : {true, false}) {
            SCOPED_TRACE(std::string(c.Text) + (utf8 ? " in UTF-8" : " elsewhere"));
            WideWriter w(AbilitiesOf("xterm-256color", 25, 80), utf8, 25);
            w.Write(3, 5, 80, 0, 0x07, c.Text);
            w.Write(3, 30, 80, 0, 0x07, "end");
            w.W.Present();
            EXPECT_NE(w.W.Last.find(std::string(utf8 ? c.Utf8 : c.Other)), std::string::npos)
                << w.W.Last;
            if (utf8) {
                EXPECT_TRUE(w.Shows());
            }
            // A change right of the text: the cursor's bookkeeping puts it where it belongs.
            w.Write(3, 30, 80, 0, 0x07, "END");
            w.W.Present();
            EXPECT_TRUE(w.W.Last.ends_with("\x1b[3;30HEND") || w.W.Last.ends_with("END"));
            if (utf8) {
                EXPECT_TRUE(w.Shows());
            }
            EXPECT_EQ(w.W.Vt.At(2, 29).Ch, U'E');
        }
    }
    // A cell holding a control never reaches the terminal as one.
    for (bool utf8 : {true, false}) {
        WideWriter w(AbilitiesOf("xterm-256color", 25, 80), utf8, 25);
        w.W.At(2, 2) = Cell{U'\u0085', 0x07};
        w.W.At(2, 3) = Cell{U'\u009B', 0x07};
        w.W.Present();
        EXPECT_NE(w.W.Last.find("??"), std::string::npos);
        EXPECT_EQ(w.W.Last.find("\xC2\x85"), std::string::npos);
        EXPECT_EQ(w.W.Last.find("\xC2\x9B"), std::string::npos);
    }
}

std::string RandomUnicode(std::mt19937& random, int length) {
    static const char* const words[] = {
        "the ", "中文 ", "字", "e\u0301 ", "\U0001F600", "\U0001F468\u200D\U0001F469 ",
        "a",    "été ",  "и ", "╔═",       "  "};
    std::string text;
    while (TextColumns(text) < length)
        text += words[random() % std::size(words)];
    return text;
}

// Wide characters, marks, bytes over halves of them, scrolls and colour changes on a UTF-8
// terminal: after each update it shows exactly the frame, the cursor where it belongs.
TEST(ComposeFrame, WideTextShowsExactlyOnAUtf8Terminal) {
    struct Case {
        const char* Term;
        int Columns;
        bool DelayedWrap;
    } cases[] = {{"xterm-256color", 80, true},
                 {"xterm-256color", 80, false},
                 {"xterm-256color", 100, true},
                 {"screen", 80, true},
                 {"vt100", 80, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Term) + " " + std::to_string(c.Columns) +
                     (c.DelayedWrap ? "" : ", wrapping at once"));
        TerminalAbilities abilities = AbilitiesOf(c.Term, 25, c.Columns);
        abilities.EatNewlineGlitch = abilities.EatNewlineGlitch && c.DelayedWrap;
        const int rows = 25;
        WideWriter w(abilities, true, rows, c.Columns);
        std::mt19937 random(5);
        const std::uint8_t attrs[] = {0x07, 0x1E, 0x70, 0x4F, 0x9F};
        auto attr = [&] { return attrs[random() % std::size(attrs)]; };
        auto row = [&] { return 1 + int(random() % unsigned(rows)); };
        auto column = [&] { return 1 + int(random() % unsigned(c.Columns)); };
        for (int step = 0; step < 300; ++step) {
            for (int e = 1 + int(random() % 3); e > 0; --e) {
                switch (random() % 6) {
                case 0: // a whole line from a sideways offset
                    w.Write(row(), 1, c.Columns, int(random() % 3), attr(),
                            RandomUnicode(random, c.Columns + 2));
                    break;
                case 1: // a few characters anywhere, cut by the row's end
                    w.Write(row(), column(), int(random() % 12), int(random() % 2), attr(),
                            RandomUnicode(random, 10));
                    break;
                case 2: // code page 437 bytes over whatever is there
                    w.WriteBytes(row(), column(), attr(), std::string(1 + random() % 3, '\xC4'));
                    break;
                case 3:
                    w.W.Scroll(2, rows - 1, random() % 2 == 0);
                    break;
                case 4: { // another colour for a few cells, half a wide character included
                    int r = row(), from = column();
                    for (int k = from; k < std::min(c.Columns, from + 3); ++k)
                        w.W.At(r, k).Attr = attr();
                    break;
                }
                default:
                    w.W.Shown.CursorStart = 6;
                    w.W.Shown.CursorEnd = 7;
                    w.W.Shown.CursorRow = static_cast<std::uint8_t>(row());
                    w.W.Shown.CursorColumn = static_cast<std::uint8_t>(column());
                    break;
                }
            }
            w.W.Present();
            ASSERT_TRUE(w.Shows()) << "step " << step;
            if (w.W.Shown.CursorStart <= w.W.Shown.CursorEnd) {
                ASSERT_EQ(w.W.Vt.Row(), w.W.Shown.CursorRow - 1) << "step " << step;
                ASSERT_EQ(w.W.Vt.Column(), w.W.Shown.CursorColumn - 1) << "step " << step;
            }
        }
    }
}

// A page of text lines under and over the two bars, as the viewer draws it.
void DrawPage(Writer& w, std::mt19937& random, int rows) {
    w.WriteRow(1, "A document title                                                 <I>nfo", 0x70);
    for (int r = 2; r < rows; ++r)
        w.WriteRow(r, RandomText(random, 60 + int(random() % 15)), 0x07);
    w.WriteRow(rows, " L:   23   2% \x18/\x19, PgUp/Dn,Hm,End, <F>ind, <R>epeat, <Q>uit", 0x70);
}

TEST(ComposeFrame, ADownLetsTheTerminalScroll) {
    Writer w(AbilitiesOf("xterm-256color", 25, 80), 25);
    std::mt19937 random(3);
    DrawPage(w, random, 25);
    w.Present();
    ASSERT_TRUE(w.Shows());
    for (int i = 0; i < 20; ++i) {
        w.Scroll(2, 24, false);
        w.WriteRow(24, RandomText(random, 70), 0x07);
        w.At(25, 8) = Cp437Cell(static_cast<std::uint8_t>('0' + i % 10), 0x70);
        w.Present();
        ASSERT_TRUE(w.Shows());
        EXPECT_EQ(w.Vt.Scrolls(), i + 1);
        // The region is set by the first Down and kept; colours go in one sequence each,
        // and the cursor takes the short way: back up from the bottom bar, and down to it.
        EXPECT_EQ(w.Last.find("\x1b[2;24r") != std::string::npos, i == 0) << "Down " << i;
        EXPECT_EQ(w.Last.find("\x1b[1;25r"), std::string::npos) << "Down " << i;
        if (i > 0) {
            EXPECT_EQ(w.Last.substr(0, 13), "\x1b[37;40m\r\x1b[A\n") << "Down " << i;
            std::string digit(1, static_cast<char>('0' + i % 10));
            EXPECT_TRUE(w.Last.ends_with("\x1b[25;8H\x1b[30;47m" + digit)) << w.Last;
        }
    }
}

// A change of look goes out as one select-graphic-rendition sequence, also after the reset
// that xterm's sgr0 (ESC ( B ESC [ m) ends with.
TEST(ComposeFrame, ALookChangeIsOneSequence) {
    struct Case {
        const char* Name;
        std::uint8_t From, To;
        std::string_view Sent; // after the cursor's step back, before the character
    };
    const Case cases[] = {
        {"both colours", 0x07, 0x1E, "\x1b[93;44m"},
        {"blinking added", 0x1E, 0x9E, "\x1b[5m"},
        {"blinking taken away: a reset, then the colours", 0x9E, 0x1E, "\x1b(B\x1b[0;93;44m"},
        {"the background only", 0x1E, 0x4E, "\x1b[41m"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Writer w(AbilitiesOf("xterm-256color", 25, 80), 25);
        w.Shown.BlinkOff = false;
        w.Present(); // every cell drawn: only the changed one goes out from now on
        w.At(3, 5) = Cell{'a', c.From};
        w.Present();
        w.At(3, 5) = Cell{'b', c.To};
        w.Present();
        ASSERT_TRUE(w.Shows());
        std::size_t start = w.Last.find('\x1b');
        ASSERT_NE(start, std::string::npos) << w.Last;
        EXPECT_EQ(w.Last.substr(start, w.Last.find('b', start) - start), c.Sent) << w.Last;
    }
}

TEST(ComposeFrame, APageDownScrollsTheLineItKeeps) {
    Writer w(AbilitiesOf("xterm-256color", 25, 80), 25);
    std::mt19937 random(4);
    DrawPage(w, random, 25);
    w.Present();
    std::vector<Cell> lastLine(w.Cells.begin() + 23 * 80, w.Cells.begin() + 24 * 80);
    DrawPage(w, random, 25);
    std::copy(lastLine.begin(), lastLine.end(), w.Cells.begin() + 80);
    w.Present();
    ASSERT_TRUE(w.Shows());
    EXPECT_EQ(w.Vt.Scrolls(), 1);
    EXPECT_NE(w.Last.find("\x1b[2;24r"), std::string::npos);
    // Otherwise only changed cells go out: drawing the same frame again sends nothing.
    EXPECT_EQ(w.Present(), 0u);
}

TEST(ComposeFrame, RowsEndWithOneEraseOnlyWhereItErasesInTheirColour) {
    // xterm erases in the current background, screen's entry does not.
    for (auto [term, erases] : {std::pair{"xterm-256color", true}, std::pair{"screen", false}}) {
        Writer w(AbilitiesOf(term, 25, 80), 25);
        w.WriteRow(5, "short", 0x1F);
        w.Present();
        ASSERT_TRUE(w.Shows()) << term;
        EXPECT_EQ(w.Last.find("\x1b[K") != std::string::npos, erases) << term;
    }
}

TEST(ComposeFrame, CursorShownAsAnUnderlineAndHidden) {
    Writer w(AbilitiesOf("xterm-256color", 25, 80), 25);
    w.Shown.CursorStart = 6;
    w.Shown.CursorEnd = 7;
    w.Shown.CursorRow = 25;
    w.Shown.CursorColumn = 17;
    w.Present();
    EXPECT_TRUE(w.Vt.CursorVisible());
    EXPECT_EQ(w.Vt.CursorShape(), 4); // steady underline
    EXPECT_TRUE(w.Screen.ShapeSent);
    EXPECT_EQ(w.Vt.Row(), 24);
    EXPECT_EQ(w.Vt.Column(), 16);
    w.Shown.CursorStart = 14;
    w.Shown.CursorEnd = 0;
    w.Present();
    EXPECT_FALSE(w.Vt.CursorVisible());
}

// The setaf and setab used where the description has 8 colours: the dark half as SGR 30-37
// and 40-47, the bright half as 90-97 and 100-107.
TEST(BrightColours, SixteenColoursInTheAixtermCodes) {
    for (int colour = 0; colour < 16; ++colour) {
        std::string dark = std::to_string(colour);
        std::string bright = std::to_string(colour - 8);
        EXPECT_EQ(ExpandCapability(std::string(BrightForeground), colour, 0),
                  colour < 8 ? "\x1b[3" + dark + "m" : "\x1b[9" + bright + "m");
        EXPECT_EQ(ExpandCapability(std::string(BrightBackground), colour, 0),
                  colour < 8 ? "\x1b[4" + dark + "m" : "\x1b[10" + bright + "m");
    }
}

TEST(WithoutPadding, TerminfoDelaysAreDropped) {
    EXPECT_EQ(WithoutPadding("\x1b[H$<5>"), "\x1b[H");
    EXPECT_EQ(WithoutPadding("\x1b[K$<3/>x$<2.5*>"), "\x1b[Kx");
    EXPECT_EQ(WithoutPadding("cost $<5 dollars>"), "cost $<5 dollars>");
    EXPECT_EQ(WithoutPadding("$"), "$");
}

} // namespace
} // namespace tome::test
