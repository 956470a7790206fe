#include "platform/terminal/terminal_display.h"

#include "support/cp437.h"
#include "viewer/startup.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cwchar>
#include <string>

namespace tome::test {
namespace {

// The terminal's colour numbers by name: ANSI order, the bright half from 8.
namespace ansi {
constexpr int Black = 0, Red = 1, Green = 2, Yellow = 3, Blue = 4, Magenta = 5, Cyan = 6, White = 7,
              Bright = 8;
} // namespace ansi

// Each of the PC's sixteen colours, as a foreground and as a (bright) background, shows as
// the terminal colour of the same name; the PC's brown is the terminal's dark yellow.
TEST(LookOfAttribute, EachPcColourShowsAsTheTerminalColourOfItsName) {
    using namespace ansi;
    struct Case {
        const char* Name;
        int Terminal;
    };
    const Case pcColours[16] = {
        {"black", Black},
        {"blue", Blue},
        {"green", Green},
        {"cyan", Cyan},
        {"red", Red},
        {"magenta", Magenta},
        {"brown", Yellow},
        {"light grey", White},
        {"dark grey", Bright + Black},
        {"light blue", Bright + Blue},
        {"light green", Bright + Green},
        {"light cyan", Bright + Cyan},
        {"light red", Bright + Red},
        {"light magenta", Bright + Magenta},
        {"yellow", Bright + Yellow},
        {"white", Bright + White},
    };
    for (int pc = 0; pc < 16; ++pc) {
        const Case& c = pcColours[pc];
        auto asForeground = static_cast<std::uint8_t>(pc);
        auto asBackground = static_cast<std::uint8_t>(pc << 4);
        EXPECT_EQ(LookOfAttribute(asForeground, true, ColourDepth::Sixteen).Foreground, c.Terminal)
            << c.Name;
        EXPECT_EQ(LookOfAttribute(asBackground, true, ColourDepth::Sixteen).Background, c.Terminal)
            << c.Name;
    }
}

struct LookCase {
    std::uint8_t Attr;
    bool BlinkOff;
    ColourDepth Depth;
    CellLook Look;
};

CellLook Colours(int fg, int bg, bool bold = false, bool blink = false) {
    CellLook look;
    look.Foreground = fg;
    look.Background = bg;
    look.Bold = bold;
    look.Blink = blink;
    return look;
}

CellLook Plain(bool bold, bool underline, bool reverse, bool blink = false) {
    CellLook look;
    look.Bold = bold;
    look.Underline = underline;
    look.Reverse = reverse;
    look.Blink = blink;
    return look;
}

TEST(LookOfAttribute, ColoursBlinkAndMonochrome) {
    using enum ColourDepth;
    const LookCase cases[] = {
        {0x1F, true, Sixteen, Colours(15, 4)},               // white on blue
        {0x4F, true, Sixteen, Colours(15, 1)},               // white on red
        {0x6E, true, Sixteen, Colours(11, 3)},               // yellow on brown
        {0x9F, true, Sixteen, Colours(15, 12)},              // bit 7: light blue background
        {0x80, true, Sixteen, Colours(0, 8)},                // black on dark grey
        {0x9F, false, Sixteen, Colours(15, 4, false, true)}, // bit 7 blinks after BlinkOn
        {0x0E, true, Eight, Colours(3, 0, true)},            // bright foreground: bold dark one
        {0x9F, true, Eight, Colours(7, 4, true)},            // bright background: the dark one
        {0x8F, true, Eight, Colours(7, 0, true)},
        {0x80, true, Eight, Colours(0, 7)}, // black on dark grey: not on black
        {0x08, true, Eight, Colours(7, 0)}, // dark grey on black: grey
        {0xF7, true, Eight, Colours(7, 0)}, // grey on white
        {0x07, true, Mono, Plain(false, false, false)},
        {0x0F, true, Mono, Plain(true, false, false)}, // bright foreground: bold
        {0x70, true, Mono, Plain(false, false, true)}, // light grey background: reverse
        {0x71, true, Mono, Plain(false, false, true)}, // reverse, not underlined
        {0x01, true, Mono, Plain(false, true, false)}, // foreground 1: underline
        {0x09, true, Mono, Plain(true, true, false)},
        {0x1F, true, Mono, Plain(true, false, false)}, // other backgrounds show as black
        {0x87, false, Mono, Plain(false, false, false, true)},
    };
    for (const LookCase& c : cases) {
        CellLook look = LookOfAttribute(c.Attr, c.BlinkOff, c.Depth);
        EXPECT_EQ(look, c.Look) << "attribute " << int(c.Attr) << " depth " << int(c.Depth);
    }
}

// In each scheme the text, the styled text and the bars can be read, and the bars stand
// out from the text, on 16- and 8-colour terminals alike.
TEST(LookOfAttribute, EverySchemeStaysReadable) {
    for (std::uint8_t n = 0; n <= LastScheme; ++n) {
        SchemeColours scheme = SchemeColoursOf(n);
        for (ColourDepth depth : {ColourDepth::Sixteen, ColourDepth::Eight}) {
            for (std::uint8_t attr : {scheme.Text, scheme.Style, scheme.Bar}) {
                CellLook look = LookOfAttribute(attr, true, depth);
                EXPECT_NE(look.Foreground, look.Background)
                    << "scheme " << int(n) << " attribute " << int(attr);
            }
            EXPECT_NE(LookOfAttribute(scheme.Text, true, depth),
                      LookOfAttribute(scheme.Bar, true, depth))
                << "scheme " << int(n);
        }
    }
    SchemeColours mono = SchemeColoursOf(0);
    EXPECT_NE(LookOfAttribute(mono.Text, false, ColourDepth::Mono),
              LookOfAttribute(mono.Bar, false, ColourDepth::Mono));
    EXPECT_NE(LookOfAttribute(mono.Text, false, ColourDepth::Mono),
              LookOfAttribute(mono.Style, false, ColourDepth::Mono));
}

// Which terminals get the bright colours and xterm's modes whatever their description says.
TEST(XtermCompatible, TermColortermAndVte) {
    struct Case {
        const char* Term;
        bool ColorTerm, Vte, Expected;
    };
    const Case cases[] = {
        {"xterm", false, false, true},         {"xterm-256color", false, false, true},
        {"rxvt-unicode", false, false, true},  {"screen", false, false, true},
        {"tmux-256color", false, false, true}, {"vt100", true, false, true},
        {"dumb", false, true, true},           {"vt100", false, false, false},
        {"ansi", false, false, false},         {"", false, false, false},
        {"linux", false, false, false},        {"linux", true, true, false},
        {"xter", false, false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(XtermCompatible(c.Term, c.ColorTerm, c.Vte), c.Expected)
            << c.Term << " COLORTERM " << c.ColorTerm << " VTE " << c.Vte;
}

// The notice of a window too small fits whatever cells there are and keeps the last column
// free; what it says is the same at every width that holds it.
TEST(SizeNotice, WrapsToTheWindow) {
    for (int columns : {79, 40, 12, 5, 1}) {
        SCOPED_TRACE(columns);
        const std::string whole = "This document needs a window of at least 80 x 24; this one is " +
                                  std::to_string(columns) +
                                  " x 30. Make it larger, or press q to quit.";
        std::vector<std::string> lines = SizeNotice(columns, 30);
        std::string joined;
        for (const std::string& line : lines) {
            EXPECT_LE(static_cast<int>(line.size()), std::max(1, columns - 1)) << line;
            joined += (joined.empty() ? "" : " ") + line;
        }
        if (columns >= 12) { // every word fits whole
            EXPECT_EQ(joined, whole);
        }
    }
    EXPECT_EQ(SizeNotice(79, 30).size(), 2u);
    EXPECT_EQ(SizeNotice(20, 2).size(), 2u); // cut to the rows there are
    EXPECT_TRUE(SizeNotice(20, 0).empty());
}

TEST(GlyphFor, CodePage437GlyphsControlCodesIncluded) {
    auto all = [](char32_t) { return true; };
    EXPECT_EQ(GlyphFor(0, all), U' ');
    EXPECT_EQ(GlyphFor('A', all), U'A');
    EXPECT_EQ(GlyphFor(1, all), U'☺');
    EXPECT_EQ(GlyphFor(21, all), U'§');
    EXPECT_EQ(GlyphFor(24, all), U'↑');
    EXPECT_EQ(GlyphFor(25, all), U'↓');
    EXPECT_EQ(GlyphFor(0x7F, all), U'⌂');
    EXPECT_EQ(GlyphFor(0xC4, all), U'─');
    EXPECT_EQ(GlyphFor(0xC9, all), U'╔');
    EXPECT_EQ(GlyphFor(0xDB, all), U'█');
    for (int c = 1; c < 256; ++c)
        EXPECT_EQ(GlyphFor(static_cast<std::uint8_t>(c), all),
                  c >= 0x20 && c < 0x7F ? char32_t(c)
                                        : Cp437ToUnicode(static_cast<std::uint8_t>(c)));
}

TEST(GlyphFor, AsciiLookAlikesWhereTheTerminalCannotShowAGlyph) {
    auto none = [](char32_t) { return false; };
    EXPECT_EQ(GlyphFor(0xC4, none), U'-');
    EXPECT_EQ(GlyphFor(0xCD, none), U'=');
    EXPECT_EQ(GlyphFor(0xB3, none), U'|');
    EXPECT_EQ(GlyphFor(0xC9, none), U'+');
    EXPECT_EQ(GlyphFor(24, none), U'^');
    EXPECT_EQ(GlyphFor(25, none), U'v');
    EXPECT_EQ(GlyphFor(21, none), U'S');
    EXPECT_EQ(GlyphFor(0x82, none), U'e');
    EXPECT_EQ(GlyphFor(0x9A, none), U'U');
    for (int c = 0; c < 256; ++c) {
        char32_t g = GlyphFor(static_cast<std::uint8_t>(c), none);
        EXPECT_TRUE(g >= 0x20 && g < 0x7F) << "code " << c;
    }
}

// The terminal backend falls back to look-alikes for a glyph the locale cannot write in one
// column; in a UTF-8 locale that must never happen.
TEST(GlyphFor, EveryGlyphIsOneColumnWideInAUtf8Locale) {
    std::string saved = std::setlocale(LC_CTYPE, nullptr);
    if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr)
        GTEST_SKIP() << "the C.UTF-8 locale is not installed";
    for (int c = 1; c < 256; ++c) {
        char32_t g = Cp437ToUnicode(static_cast<std::uint8_t>(c));
        EXPECT_EQ(wcwidth(static_cast<wchar_t>(g)), 1) << "code " << c;
    }
    std::setlocale(LC_CTYPE, saved.c_str());
}

} // namespace
} // namespace tome::test
