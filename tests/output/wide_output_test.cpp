// A wide document's T file, printer stream and standard output: its characters in UTF-8 or
// code page 437, its styles, and the message that counts the characters written otherwise.
#include "fixture/key_script.h"
#include "fixture/test_reader.h"
#include "fixture/wide_element.h"
#include "output/output_range.h"
#include "output/plain_text.h"
#include "output/printing.h"
#include "output/send_to_file.h"
#include "output/wide_output.h"

#include <gtest/gtest.h>

namespace tome::test {
namespace {

// The row that holds the bar and, while one is up, a message.
constexpr int Bottom = 25;
constexpr char Name[] = "out.txt";

// Start and end marks come as a pair here; tests for an open or nested style add a lone start mark
// themselves.
std::string Bold(std::string_view text) {
    return Element(WideKind::BoldStart) + std::string(text) + Element(WideKind::BoldEnd);
}

// Takes a string rather than a char because a box drawing character is several bytes in UTF-8.
std::string Repeated(std::string_view text, int count) {
    std::string out;
    for (int k = 0; k < count; ++k)
        out += text;
    return out;
}

// Replaced counts source characters, not the bytes written for them: one euro sign becomes the
// three letters EUR and counts once.
struct Cp437Case {
    const char* What;
    std::string Text;
    Cp437Target Target;
    std::string Expected;
    std::size_t Replaced;
};

TEST(AppendCp437, CodesPlainFormsAndQuestionMarks) {
    using enum Cp437Target;
    // A two-column character gives two question marks but counts once, so the row with three of
    // them writes six and expects 3. The four refused glyphs have the code page's numbers 13, 10,
    // 9 and 27, which a reader of the file would take for line ends, a tab and an escape. For a
    // printer no glyph below 32 is sent as its code.
    const Cp437Case cases[] = {
        {"letters the code page has", "été ÄÖ αβ", File, "\x82t\x82 \x8e\x99 \xe0\xe1", 0},
        {"box drawing", "╔═╗", File, "\xc9\xcd\xbb", 0},
        {"Cyrillic", "привет", File, "??????", 6},
        {"typographic plain forms", "a—b “c” 5€", File, "a-b \"c\" 5EUR", 4},
        {"two-column characters as two ?", "中文x😀", File, "????x??", 3},
        {"a mark that does not compose is dropped", "q\u0323", File, "q", 1},
        {"glyphs below 32 in a file as their codes", "☺→", File, "\x01\x1a", 0},
        {"but never one read as layout or escape", "♪◙○←", File, "????", 4},
        {"a plain form below 32 in a file", "\u2794", File, "\x1a", 1},
        {"no glyph below 32 to a printer", "☺→\u2794", Printer, "???", 3},
        {"a printer takes the code page's upper half", "é╔", Printer, "\x82\xc9", 0},
    };
    for (const Cp437Case& c : cases) {
        // Text already in the string must survive, which shows that the function appends.
        std::string out = "<";
        EXPECT_EQ(AppendCp437(out, c.Text, c.Target), c.Replaced) << c.What;
        EXPECT_EQ(out, "<" + c.Expected) << c.What;
    }
    // UTF-8 can hold any of these characters, so the text passes unchanged and the count is 0.
    std::string utf8;
    EXPECT_EQ(AppendInEncoding(utf8, "привет 中", TextEncoding::Utf8), 0u);
    EXPECT_EQ(utf8, "привет 中");
}

// A started reader of a wide document, its whole range chosen, writing to Name.
struct WideFixture {
    // As the rights tests show, 1 permits printing, 2 permits sending to a file, and the default 3
    // permits both.
    WideFixture(std::vector<std::string> lines, std::uint8_t margin = 0, std::uint8_t rights = 3)
        : T(Fields(margin, rights), std::move(lines)) {
        EXPECT_TRUE(T.Start());
        T.Session.ChosenLines = {1, LineCount(T.Session)};
        T.Session.Output.LastFileName.Assign(Name);
        // Keys reach only the questions and messages, never the test for Esc between lines.
        T.Console.KeyDelayPolls = 100000;
        // Kept so that a test can check that the bar is back once a message has been left.
        Bar = T.RowText(Bottom);
    }
    // Static because the constructor calls it while T is still being built. The title mixes a
    // letter the code page has, a dash with a plain form and a two-column character with neither.
    static WideFields Fields(std::uint8_t margin, std::uint8_t rights) {
        WideFields fields;
        fields.Title = "Café — 中";
        fields.Margin = margin;
        fields.OutputRights = rights;
        return fields;
    }
    // The bottom row as last shown, cut to the message's length.
    std::string Message(std::size_t length) const {
        // Looks at the last frame the console got, which still holds a message after the reader's
        // own row has gone back to the bar.
        return T.ShownRowText(Bottom).substr(0, length);
    }
    TestReader T;
    std::string Bar;
};

// The full wording around a message as it stands on the bottom row. Callers also use its size as
// the length to compare.
std::string Shown(const std::string& message) {
    return "  " + message + ".  Press Esc.  ";
}

// Message does two jobs: it is the expected text, and when it is not empty the test supplies the
// Esc that leaves it.
struct FileCase {
    const char* What;
    TextEncoding Encoding;
    std::uint8_t Margin;
    std::vector<std::string> Lines;
    std::string Expected;
    std::string Message; // empty: none
};

TEST(WideSendToFile, EncodingsStylesAndTheReplacedCount) {
    using enum TextEncoding;
    // One letter for each style, so every mark in the output can be traced to its source. The
    // link's address must not appear in the text.
    const std::string styled =
        Bold("b") + Element(WideKind::ItalicStart) + "i" + Element(WideKind::ItalicEnd) +
        Element(WideKind::UnderlineStart) + "u" + Element(WideKind::UnderlineEnd) +
        Element(WideKind::LinkStart, "https://x") + "l" + Element(WideKind::LinkEnd) +
        Element(WideKind::CodeStart) + "c" + Element(WideKind::CodeEnd) +
        Element(WideKind::StrikeStart) + "s" + Element(WideKind::StrikeEnd);
    // The count covers the whole range: 6 + 3 = 9 for the two Cyrillic lines, with margins and
    // line ends left out. A bold start inside bold adds no second <, and the inner end does not
    // close the outer style; a style still open gets its > at the end of its line. A tilde is
    // ordinary text here, while in a classic document it is a hidden mark. The rule line has 78
    // characters because the margin of 2 brings it to 80.
    const FileCase cases[] = {
        {"Cyrillic in UTF-8", Utf8, 2, {"привет", "", "мир"}, "\n\n  привет\n  \n  мир\n", ""},
        {"Cyrillic in code page 437",
         Cp437,
         2,
         {"привет", "", "мир"},
         "\r\n\r\n  ??????\r\n  \r\n  ???\r\n",
         "9 characters written as plain forms or ?"},
        {"plain forms",
         Cp437,
         0,
         {"—“€"},
         "\r\n\r\n-\"EUR\r\n",
         "3 characters written as plain forms or ?"},
        {"one wide character",
         Cp437,
         0,
         {"中x"},
         "\r\n\r\n??x\r\n",
         "1 character written as a plain form or ?"},
        {"nothing replaced, no message",
         Cp437,
         0,
         {"été ╔═╗"},
         "\r\n\r\n\x82t\x82 \xc9\xcd\xbb\r\n",
         ""},
        {"styles as < and >, code and strike plain", Utf8, 0, {styled}, "\n\n<b><i><u><l>cs\n", ""},
        {"a style nested in itself and one left open",
         Utf8,
         0,
         {Element(WideKind::BoldStart) + Bold("x") + "y", Element(WideKind::ItalicStart) + "z"},
         "\n\n<xy>\n<z>\n",
         ""},
        {"tab, hidden mark and tilde",
         Utf8,
         1,
         {"a" + Element(WideKind::Tab) + "b" + Element(WideKind::HiddenMark) + "~"},
         "\n\n a        b~\n",
         ""},
        {"a rule line's own characters",
         Utf8,
         2,
         {Element(WideKind::RuleLine) + Repeated("─", 78)},
         "\n\n  " + Repeated("─", 78) + "\n",
         ""},
        {"a rule line in code page 437",
         Cp437,
         0,
         {Element(WideKind::RuleLine) + Repeated("═", 5) + Repeated("─", 75)},
         "\r\n\r\n" + std::string(5, '\xcd') + std::string(75, '\xc4') + "\r\n",
         ""},
        {"a line past the longest classic line",
         Utf8,
         0,
         {std::string(300, 'w')},
         "\n\n" + std::string(300, 'w') + "\n",
         ""},
    };
    for (const FileCase& c : cases) {
        WideFixture f(c.Lines, c.Margin);
        f.T.Session.Output.FileEncoding = c.Encoding;
        // Without an expected message no key is supplied, so an unexpected one would read from an
        // empty queue.
        if (!c.Message.empty())
            PushKeys(f.T.Console, "<Esc>");
        WriteRangeToFile(f.T.Session, f.T.Session.Output, f.T.Session.ChosenLines, NameKind::Free);
        EXPECT_EQ(f.T.Files.Text(Name), c.Expected) << c.What;
        // The two key checks work as a pair: a read past the end reveals an extra message, and a
        // key left over reveals a missing one.
        EXPECT_EQ(f.T.Console.ReadsPastEnd, 0u) << c.What << ": a message nobody expected";
        EXPECT_TRUE(f.T.Console.Keys.empty()) << c.What << ": no message";
        if (!c.Message.empty()) {
            EXPECT_EQ(f.Message(Shown(c.Message).size()), Shown(c.Message)) << c.What;
        }
        // The reader's own row must show the bar again, whether or not a message came up.
        EXPECT_EQ(f.T.RowText(Bottom), f.Bar) << c.What;
        EXPECT_EQ(f.T.Files.OpenFiles, 0) << c.What;
    }
}

// The questions, the ranges and the error paths are the classic document's.
TEST(WideSendToFile, RangesQuestionsAndErrors) {
    std::vector<std::string> lines;
    for (int n = 1; n <= 60; ++n)
        lines.push_back("строка " + std::to_string(n));
    WideFixture f(lines);
    f.T.Session.View.FirstShownLine = 10;
    // The c picks the lines on the screen, Enter accepts the name already set, and Esc leaves the
    // message with the count.
    PushKeys(f.T.Console, "c<Enter><Esc>");
    SendToFile(f.T.Session, f.T.Session.Output, f.T.Session.ChosenLines);
    std::string screen = "\r\n\r\n";
    for (int n = 10; n <= 32; ++n)
        screen += "?????? " + std::to_string(n) + "\r\n";
    EXPECT_EQ(f.T.Files.Text(Name), screen);
    // 23 lines with six Cyrillic letters each make 138; the digits and the space are not counted.
    std::string count = Shown("138 characters written as plain forms or ?");
    EXPECT_EQ(f.Message(count.size()), count);

    // The file exists now: the question, then the whole text in UTF-8, with no message.
    f.T.Session.Output.FileEncoding = TextEncoding::Utf8;
    // The y agrees to replace the file written above. UTF-8 replaces no character, so no Esc is
    // supplied.
    PushKeys(f.T.Console, "w<Enter>y");
    SendToFile(f.T.Session, f.T.Session.Output, f.T.Session.ChosenLines);
    std::string whole = "\n\n";
    for (const std::string& line : lines)
        whole += line + "\n";
    EXPECT_EQ(f.T.Files.Text(Name), whole);
    EXPECT_EQ(f.T.Console.ReadsPastEnd, 0u);
    EXPECT_TRUE(f.T.Console.Keys.empty());

    WideFixture full(lines);
    // The ten bytes of space make the write fail. These lines would also have produced a count,
    // but the single Esc covers the error message alone.
    full.T.Files.SpaceLeft = 10;
    PushKeys(full.T.Console, "w<Enter><Esc>");
    SendToFile(full.T.Session, full.T.Session.Output, full.T.Session.ChosenLines);
    std::string error = Shown(std::string(FileWriteErrorMessage));
    EXPECT_EQ(full.Message(error.size()), error) << "the error, and no count after it";
    EXPECT_TRUE(full.T.Console.Keys.empty());
    EXPECT_EQ(full.T.Console.ReadsPastEnd, 0u);
    EXPECT_EQ(full.T.Files.OpenFiles, 0);

    std::vector<std::string> many(3000, "строка");
    WideFixture stopped(many);
    // With no name set, the keys have to type one before Enter.
    stopped.T.Session.Output.LastFileName.Clear();
    // Replaces the fixture's very long delay, so that the remaining keys reach the test between
    // lines. There the a and the extended AltEsc are dropped, and the plain Esc stops the job.
    stopped.T.Console.KeyDelayPolls = 100;
    PushKeys(stopped.T.Console, "wlong.txt<Enter>a<AltEsc><Esc>");
    SendToFile(stopped.T.Session, stopped.T.Session.Output, stopped.T.Session.ChosenLines);
    EXPECT_FALSE(stopped.T.Files.Exists("long.txt")) << "Esc while writing removes the new file";
    EXPECT_TRUE(stopped.T.Console.Keys.empty());
    EXPECT_EQ(stopped.T.Console.ReadsPastEnd, 0u) << "no count after Esc";
}

// A source whose length is found out bit by bit: three lines are known at first and each step adds
// seven, up to the total. For 50 lines the count runs 3, 10, 17, 24, 31, 38, 45 and then 50, where
// the minimum cuts off the last step. Code that trusts LineCount before Counted is true would stop
// too early.
struct LazyLines final : WideLines {
    explicit LazyLines(std::uint32_t total) : Total(total) {}
    std::uint32_t LineCount() const override { return Known; }
    bool Counted() const override { return Known == Total; }
    bool CountMore(std::size_t) override {
        Known = std::min(Total, Known + 7);
        ++Steps;
        return Counted();
    }
    // Answers for any number, counted or not; Text is overwritten by the next call.
    WideLineLookup Line(std::uint32_t n) override {
        Text = "line " + std::to_string(n);
        return {Text, std::nullopt};
    }
    std::uint32_t Total;
    std::uint32_t Known = 3;
    int Steps = 0;
    std::string Text;
};

TEST(WideOutputRange, TheWholeTextIsCountedBeforeARangeToItsEnd) {
    WideFixture f({"x"});
    // Swapped in after the start, so the reader itself has not yet moved the count along.
    f.T.Wide.Lines = std::make_unique<LazyLines>(50);
    LineRange range;
    SetOutputRange(f.T.Session, range, 'C');
    // Still the three lines known at the beginning, so the source was not asked to count further.
    EXPECT_EQ(range.Last, 3u) << "the screen range needs no count";
    SetOutputRange(f.T.Session, range, 'W');
    EXPECT_EQ(range.First, 1u);
    // The last line number is right only if the counting was carried through to the end first.
    EXPECT_EQ(range.Last, 50u);
}

// The output rights hold for a wide document as for a classic one: no question, no output.
TEST(WideOutputRights, CommandsTheDocumentForbidsDoNothing) {
    WideFixture printOnly({"x"}, 0, 1);
    // No keys are queued, so a question asked before the rights are tested would show up as a read
    // past the end.
    SendToFile(printOnly.T.Session, printOnly.T.Session.Output, printOnly.T.Session.ChosenLines);
    EXPECT_FALSE(printOnly.T.Files.Exists(Name));
    EXPECT_EQ(printOnly.T.Console.ReadsPastEnd, 0u);
    WideFixture sendOnly({"x"}, 0, 2);
    PrintDocument(sendOnly.T.Session, sendOnly.T.Session.Output, sendOnly.T.Session.ChosenLines);
    EXPECT_TRUE(sendOnly.T.Printer.Jobs.empty());
    EXPECT_EQ(sendOnly.T.Console.ReadsPastEnd, 0u);
}

// One page of a job: the page-length command, the header, the lines and the fill to 66.
std::string OnePage(bool laser, const std::vector<std::string>& lines) {
    // The escape byte stands in a literal of its own because the C after it would be taken as
    // another hex digit.
    std::string bytes = laser ? "\x1b&l66P" : std::string("\x1b") + "C\x42";
    bytes += std::string(72, ' ') + "1.\r\n\r\n\r\n\r\n\r\n\r\n";
    for (const std::string& line : lines)
        bytes += line + "\r\n";
    // Of 66 lines the header takes 6, and the text and empty lines share the other 60: two text
    // lines are followed by 58 line ends. The lines passed in must fit on one page, as no page
    // break is built here.
    for (std::size_t n = lines.size() + 1; n <= 60; ++n)
        bytes += "\r\n";
    return bytes;
}

struct PrintCase {
    const char* What;
    bool Laser;
    std::vector<std::string> Lines;
    std::vector<std::string> Printed;
};

TEST(WidePrintRange, CodePage437StylesAndColumns) {
    const std::string styled =
        Bold("b") + Element(WideKind::ItalicStart) + "i" + Element(WideKind::ItalicEnd) +
        Element(WideKind::UnderlineStart) + "u" + Element(WideKind::UnderlineEnd) +
        Element(WideKind::LinkStart, "https://x") + "l" + Element(WideKind::LinkEnd) +
        Element(WideKind::CodeStart) + "c" + Element(WideKind::CodeEnd) +
        Element(WideKind::StrikeStart) + "s" + Element(WideKind::StrikeEnd);
    // A link prints as underlined text, while code and strike have no printer code and come out
    // plain. The explicit length of 7 keeps the zero byte that ends the underline-off command. A
    // style left open is switched off at the end of its line and does not reach the next one. Two
    // question marks for each two-column character keep the bar after them in its column, and box
    // drawing becomes the same plain |, - and spaces as in a classic document.
    const PrintCase cases[] = {
        {"ESC/P styles",
         false,
         {styled},
         {"\x1b"
          "Eb\x1b"
          "F\x1b"
          "4i\x1b"
          "5" +
          std::string("\x1b-\x01u\x1b-\x00", 7) + std::string("\x1b-\x01l\x1b-\x00", 7) + "cs"}},
        {"PCL styles",
         true,
         {styled},
         {"\x1b(s5Bb\x1b(s0B\x1b(s1Si\x1b(s0S\x1b&dDu\x1b&d@\x1b&dDl\x1b&d@cs"}},
        {"a style left open ends with its line",
         true,
         {Element(WideKind::BoldStart) + "x", "y"},
         {"\x1b(s5Bx\x1b(s0B", "y"}},
        {"characters in code page 437, columns kept",
         false,
         {"été привет", "中文|x", "—“€", "╔═╗║☺"},
         {"\x82t\x82 ??????", "????|x", "-\"EUR", " - |?"}},
        {"tab and a rule line",
         false,
         {"a" + Element(WideKind::Tab) + "b", Element(WideKind::RuleLine) + Repeated("─", 80)},
         {"a        b", std::string(80, '-')}},
    };
    for (const PrintCase& c : cases) {
        WideFixture f(c.Lines);
        PrintJob job;
        f.T.Session.Output.LaserPrinter = c.Laser;
        SetPrinterCodes(f.T.Session.Output, job);
        // PrintRange is called directly, without the questions and messages of PrintDocument, so
        // no keys are needed.
        PrintRange(f.T.Session, f.T.Session.Output, f.T.Session.ChosenLines, job);
        EXPECT_EQ(f.T.Printer.Bytes, OnePage(c.Laser, c.Printed)) << c.What;
    }
}

// The margin, the title in code page 437, and the count after the job, only when needed.
TEST(WidePrintDocument, MarginTitleAndTheReplacedCount) {
    struct Case {
        std::vector<std::string> Lines;
        std::vector<std::string> Printed;
        std::string Message; // empty: none
    };
    // One two-column character and three letters make 4. The title has replaced characters in both
    // cases, yet the first expects no message, so the title does not enter the count.
    const Case cases[] = {
        {{"ab", "été"}, {"   ab", "   \x82t\x82"}, ""},
        {{"中", "мир"}, {"   ??", "   ???"}, "4 characters written as plain forms or ?"},
    };
    for (const Case& c : cases) {
        WideFixture f(c.Lines, 3);
        // The answers are the same for both cases; the closing Esc is there just for the message
        // with the count.
        PushKeys(f.T.Console, c.Message.empty() ? "<Enter>w<Enter>n" : "<Enter>w<Enter>n<Esc>");
        PrintDocument(f.T.Session, f.T.Session.Output, f.T.Session.ChosenLines);
        // Stops the test if no job was recorded, because the lines below read element 0.
        ASSERT_EQ(f.T.Printer.Jobs.size(), 1u);
        EXPECT_EQ(f.T.Printer.Jobs[0], OnePage(false, c.Printed));
        // The accented letter has its own code, the dash its plain form, and the last character
        // takes two question marks.
        EXPECT_EQ(f.T.Printer.Titles[0], "Caf\x82 - ??");
        EXPECT_EQ(f.T.Console.ReadsPastEnd, 0u) << "a message nobody expected";
        EXPECT_TRUE(f.T.Console.Keys.empty()) << "no message";
        if (!c.Message.empty()) {
            EXPECT_EQ(f.Message(Shown(c.Message).size()), Shown(c.Message));
        }
    }
}

// Here the number of replaced characters comes back in the result, so it is compared directly and
// not read from the screen.
struct PipeCase {
    const char* What;
    TextEncoding Encoding;
    std::vector<std::string> Lines;
    std::string Expected;
    std::size_t Replaced;
};

TEST(WriteWideDocumentText, PlainLinesInEitherEncoding) {
    using enum TextEncoding;
    const std::vector<std::string> lines = {
        "привет " + Bold("мир"),
        "a" + Element(WideKind::Tab) + "—€" + Element(WideKind::HiddenMark), "", "中x",
        Element(WideKind::RuleLine) + Repeated("─", 80)};
    // Piped text has no opening empty lines, no margin and no < or >, and its lines end in LF even
    // in code page 437. The count is 6 + 3 for the Cyrillic, 2 for the dash and the euro sign and
    // 1 for the two-column character, 12 in all. The rule's characters exist in the code page and
    // add nothing.
    const PipeCase cases[] = {
        {"UTF-8", Utf8, lines, "привет мир\na        —€\n\n中x\n" + Repeated("─", 80) + "\n", 0},
        {"code page 437", Cp437, lines,
         "?????? ???\na        -EUR\n\n??x\n" + std::string(80, '\xc4') + "\n", 12},
    };
    for (const PipeCase& c : cases) {
        // The lines alone are enough for this call; it needs no started reader and no screen.
        WideText text;
        text.Lines = std::make_unique<MemoryWideLines>(c.Lines);
        std::string written;
        WideTextWritten result =
            WriteWideDocumentText(text, c.Encoding, [&](std::string_view piece) {
                written += piece;
                return true;
            });
        EXPECT_TRUE(result.Written) << c.What;
        EXPECT_EQ(written, c.Expected) << c.What;
        EXPECT_EQ(result.Replaced, c.Replaced) << c.What;
    }
}

// Lines still being counted are all written; a failed write stops at once.
TEST(WriteWideDocumentText, CountsAsItGoesAndStopsAtAFailedWrite) {
    WideText text;
    // Just three lines are known at the start, so the writer has to keep asking for more until the
    // source says it is counted.
    text.Lines = std::make_unique<LazyLines>(5000);
    std::string written;
    WideTextWritten result =
        WriteWideDocumentText(text, TextEncoding::Utf8, [&](std::string_view piece) {
            written += piece;
            return true;
        });
    EXPECT_TRUE(result.Written);
    std::string expected;
    for (int n = 1; n <= 5000; ++n)
        expected += "line " + std::to_string(n) + "\n";
    EXPECT_EQ(written, expected);
    int calls = 0;
    // A fresh source, because the first run has already counted the old one to its end and the
    // failure should meet one still being counted.
    text.Lines = std::make_unique<LazyLines>(5000);
    EXPECT_FALSE(WriteWideDocumentText(text, TextEncoding::Utf8, [&](std::string_view) {
                     ++calls;
                     return false;
                 }).Written);
    // After the refused piece no other may be offered, although most of the 5000 lines are still
    // to come.
    EXPECT_EQ(calls, 1);
}

} // namespace
} // namespace tome::test
