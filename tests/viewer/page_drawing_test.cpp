#include "fixture/test_reader.h"
#include "page/page_drawing.h"
#include "viewer/startup.h"

#include <gtest/gtest.h>

namespace tome::test {
namespace {

// Draws line 1 of a one-line document on row 2 and gives the row's text.
struct LineCase {
    const char* What;
    std::string Line;
    std::uint8_t Margin;
    std::uint8_t Offset;
    std::string Expected; // the row's first characters; the rest must be blank
};

std::string Padded(std::string text) {
    text.resize(80, ' ');
    return text;
}

TEST(DrawLine, MarginOffsetTabsPhrasesAndTildes) {
    const LineCase cases[] = {
        {"margin", "abc", 3, 0, "   abc"},
        {"offset 1 hides one column", "abc", 0, 1, "bc"},
        {"offset 2", "abc", 0, 2, "c"},
        {"offset 3 leaves nothing", "abc", 0, 3, ""},
        {"margin 4 offset 2", "abc", 4, 2, "  abc"},
        {"tab at column 72", std::string(71, 'x') + "\ty", 0, 0,
         std::string(71, 'x') + std::string(8, ' ') + "y"},
        {"tab at column 73 is cut at the edge", std::string(72, 'x') + "\ty", 0, 0,
         std::string(72, 'x')},
        {"tab across the left edge", "\tz", 0, 3, "     z"},
        {"phrase cut at the right edge",
         std::string(76, 'x') + "\x7f"
                                "y",
         0, 0, std::string(76, 'x') + "abcd"},
        {"phrase that just fits", std::string(75, 'x') + "\x7f", 0, 0,
         std::string(75, 'x') + "abcde"},
        {"tilde takes no column", "a~b", 0, 0, "ab"},
        {"tilde in the hidden part", "a~bc", 0, 1, "bc"},
        {"phrase cut at the left edge",
         "\x7f"
         "z",
         0, 2, "cdez"},
        {"element at the first visible column shows", "abcd", 0, 1, "bcd"},
        {"empty line scrolled", "", 0, 5, ""},
    };
    for (const LineCase& c : cases) {
        DocumentPlan plan;
        plan.Phrases = {"abcde"};
        plan.Margin = c.Margin;
        plan.Lines = {c.Line};
        TestReader t(plan);
        ASSERT_TRUE(t.Start());
        t.Session.View.ColumnOffset = c.Offset;
        DrawLine(t.Session, 1, 2);
        EXPECT_EQ(t.RowText(2), Padded(c.Expected)) << c.What;
        EXPECT_EQ(t.RowText(3), Padded("")) << c.What << ": nothing beyond the row";
    }
}

// A line written out whole: each display column's character and whether a style is on there.
struct WrittenOut {
    std::string Chars;
    std::vector<bool> Styled;
};

// Writes out an unpacked line independently of the drawing: the margin, tabs as eight
// blanks, hidden marks taking no column, the style on from each On code to the next Off.
WrittenOut WriteOut(const std::string& bytes, int margin) {
    WrittenOut out{std::string(static_cast<std::size_t>(margin), ' '),
                   std::vector<bool>(static_cast<std::size_t>(margin), false)};
    bool on = false;
    for (char c : bytes) {
        switch (static_cast<std::uint8_t>(c)) {
        case BoldOn:
        case ItalicOn:
        case UnderlineOn:
            on = true;
            break;
        case BoldOff:
        case ItalicOff:
        case UnderlineOff:
            on = false;
            break;
        case Tilde:
            break;
        case TabByte:
            out.Chars.append(8, ' ');
            out.Styled.insert(out.Styled.end(), 8, on);
            break;
        default:
            out.Chars += c;
            out.Styled.push_back(on);
        }
    }
    return out;
}

// The stored line with every phrase code written out as its phrase.
std::string Unpacked(const std::string& packed, const std::vector<std::string>& phrases) {
    std::string out;
    for (char c : packed) {
        auto b = static_cast<std::uint8_t>(c);
        out += b >= FirstPhraseCode ? phrases[b - FirstPhraseCode] : std::string(1, c);
    }
    return out;
}

// Every row shows exactly the display columns ColumnOffset to ColumnOffset + 79 of the line
// written out whole, and a packed line draws exactly like the same line unpacked.
TEST(DrawLine, ShowsTheColumnsOfTheLineWrittenOut) {
    const std::vector<std::string> phrases = {"file: ", " of ", "w00", "reader", "ab"};
    std::string words; // w001 w002 ... with the "w00" phrase, 254 characters unpacked
    for (int i = 1; words.size() + 5 <= 250; ++i)
        words += std::string("\x81") + static_cast<char>('0' + i % 10) + ' ';
    const std::string lines[] = {
        words,
        "\x7frun it\x80"
        "the \x82 and more",
        "ab\tcd\t\t" + std::string(60, '.') + "\tx\ty\tz",
        "plain \x06\x7f"
        "bold\x80\x05 text \x10\x83\x11\t~tail\x03" +
            std::string(70, '-'),
        "\x06" + std::string(90, 'i') + "\x7f\x05" + std::string(80, 'o'),
        "~~\x83~\x83\x83\t\x82",
    };
    const std::uint8_t offsets[] = {0, 1, 2, 3, 5, 6, 7, 8, 9, 13, 40, 72, 79, 80, 81, 150, 193};
    const std::uint8_t margins[] = {0, 3};
    for (std::uint8_t margin : margins) {
        for (std::size_t i = 0; i < std::size(lines); ++i) {
            DocumentPlan packed;
            packed.Margin = margin;
            packed.Phrases = phrases;
            packed.Lines = {lines[i]};
            DocumentPlan unpacked = packed;
            unpacked.Packing = 0;
            unpacked.Phrases = {};
            unpacked.Lines = {Unpacked(lines[i], phrases)};
            TestReader p(packed), u(unpacked);
            ASSERT_TRUE(p.Start());
            ASSERT_TRUE(u.Start());
            const WrittenOut whole = WriteOut(unpacked.Lines[0], margin);
            for (std::uint8_t offset : offsets) {
                SCOPED_TRACE("line " + std::to_string(i) + ", margin " + std::to_string(margin) +
                             ", offset " + std::to_string(offset));
                for (TestReader* t : {&p, &u}) {
                    t->Session.View.ColumnOffset = offset;
                    DrawLine(t->Session, 1, 2);
                }
                std::string expected =
                    offset < whole.Chars.size() ? whole.Chars.substr(offset, 80) : "";
                EXPECT_EQ(p.RowText(2), Padded(expected));
                EXPECT_EQ(u.RowText(2), p.RowText(2));
                for (int col = 1; col <= 80; ++col) {
                    EXPECT_EQ(p.AttrAt(col, 2), u.AttrAt(col, 2)) << "column " << col;
                    std::size_t d = offset + static_cast<std::size_t>(col) - 1;
                    if (d < whole.Styled.size()) {
                        EXPECT_EQ(p.AttrAt(col, 2), whole.Styled[d] ? p.Session.View.StyleColour
                                                                    : p.Session.View.TextColour)
                            << "column " << col;
                    }
                }
            }
        }
    }
}

TEST(DrawLine, StyleColours) {
    DocumentPlan plan;
    plan.Lines = {"a\x06"
                  "b\x05"
                  "c",
                  "\x10xyz", "p\x03q\x04r\x06"};
    TestReader t(plan);
    ASSERT_TRUE(t.Start());
    const ViewState& v = t.Session.View;
    EXPECT_EQ(t.AttrAt(1, 2), v.TextColour);
    EXPECT_EQ(t.AttrAt(2, 2), v.StyleColour);
    EXPECT_EQ(t.AttrAt(3, 2), v.TextColour);
    EXPECT_EQ(t.RowText(2).substr(0, 4), "abc ");
    // A style switched on in the hidden part colours the visible part.
    t.Session.View.ColumnOffset = 1;
    DrawLine(t.Session, 2, 3);
    EXPECT_EQ(t.CharAt(1, 3), 'y');
    EXPECT_EQ(t.AttrAt(1, 3), v.StyleColour);
    // A line ending with a style on leaves the rest of its row in the style colour.
    t.Session.View.ColumnOffset = 0;
    DrawLine(t.Session, 3, 4);
    EXPECT_EQ(t.AttrAt(2, 4), v.StyleColour);
    EXPECT_EQ(t.AttrAt(3, 4), v.TextColour);
    EXPECT_EQ(t.AttrAt(80, 4), v.StyleColour);
    // A line of a style alone: its margin in the text colour, the rest in the style colour.
    DocumentPlan margined;
    margined.Margin = 3;
    margined.Lines = {"\x06"};
    TestReader m(margined);
    ASSERT_TRUE(m.Start());
    EXPECT_EQ(m.AttrAt(3, 2), m.Session.View.TextColour);
    EXPECT_EQ(m.AttrAt(4, 2), m.Session.View.StyleColour);
    EXPECT_EQ(m.AttrAt(80, 2), m.Session.View.StyleColour);
}

TEST(DrawLine, LiteralLinesShowTheirBytes) {
    DocumentPlan plan;
    plan.Phrases = {"xyz"};
    plan.Lines = {"\x01\x7f\xc4", "\x7f"};
    TestReader t(plan);
    ASSERT_TRUE(t.Start());
    EXPECT_EQ(t.RowText(2).substr(0, 3), "\x7f\xc4 ");
    EXPECT_EQ(t.RowText(3).substr(0, 4), "xyz ");
    EXPECT_EQ(t.RowText(4), Padded("")); // past the last line
}

TEST(Bars, TopAndBottom) {
    DocumentPlan plan;
    plan.Title = "Guide";
    plan.OutputRights = 1;
    for (int i = 1; i <= 40; ++i)
        plan.Lines.push_back("line");
    TestReader t(plan);
    ASSERT_TRUE(t.Start());
    EXPECT_EQ(t.RowText(1), Padded("Guide").substr(0, 64) + "         <I>nfo ");
    std::string bottom = " L:   23  58% \x18/\x19, PgUp/Dn,Hm,End, <F>ind, <R>epeat, <P>rint,"
                         "            <Q>uit ";
    EXPECT_EQ(t.RowText(25), bottom);
    EXPECT_EQ(t.AttrAt(1, 25), t.Session.View.BarColour);
    EXPECT_EQ(t.AttrAt(80, 1), t.Session.View.BarColour);
}

TEST(Bars, OutputWordsAndPercentRounding) {
    struct Case {
        std::uint8_t Rights;
        const char* Words;
    } cases[] = {
        {0, "                   "}, {2, "<T>o file,         "}, {3, "<P>rint, <T>o file,"}};
    for (const Case& c : cases) {
        DocumentPlan plan;
        plan.OutputRights = c.Rights;
        plan.Lines = {"a"};
        TestReader t(plan);
        ASSERT_TRUE(t.Start());
        EXPECT_EQ(t.RowText(25).substr(53, 19), c.Words);
        EXPECT_EQ(t.RowText(25).substr(3, 10), "    1 100%");
    }
    // 23 of 46 lines is exactly half: 50%; 23 of 200 is 11.5%, rounded up to 12%.
    TestReader half(NumberedLines(46));
    ASSERT_TRUE(half.Start());
    EXPECT_EQ(half.RowText(25).substr(3, 10), "   23  50%");
    TestReader twelve(NumberedLines(200));
    ASSERT_TRUE(twelve.Start());
    EXPECT_EQ(twelve.RowText(25).substr(3, 10), "   23  12%");
}

TEST(Bars, SectionLabelFollowsThePosition) {
    DocumentPlan plan;
    plan.Title = std::string(30, 'T');
    for (int i = 1; i <= 60; ++i)
        plan.Lines.push_back("x");
    plan.Sections = {5, 30};
    plan.Labels = {"Intro", std::string(40, 'L')};
    TestReader t(plan);
    ASSERT_TRUE(t.Start()); // two entries open the menu; the stub menu keeps the page
    DrawTopBar(t.Session);
    std::string top = t.RowText(1);
    EXPECT_EQ(top.substr(64), " <I>nfo, <M>enu ");
    // Every label is padded to 40, so "\x15-" plus the label covers columns 23 to 64.
    EXPECT_EQ(top.substr(22, 42), "\x15-Intro" + std::string(35, ' '));
    t.Session.View.FirstShownLine = 30;
    DrawBottomBar(t.Session);
    EXPECT_EQ(t.RowText(1).substr(22, 42), "\x15-" + std::string(40, 'L'));
}

TEST(NumberText, RightAlignedNeverCut) {
    EXPECT_EQ(NumberText(7, 3), "  7");
    EXPECT_EQ(NumberText(12345, 3), "12345");
    EXPECT_EQ(NumberText(66, 1), "66");
}

} // namespace
} // namespace tome::test
