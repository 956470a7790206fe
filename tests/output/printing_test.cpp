/*
 * Compares the raw bytes a print job sends, and the screen it leaves, with expectations built from
 * page arithmetic. PrintFixture starts a reader, lets SetPrinterCodes fill the job for the chosen
 * printer kind, then sets the page length and the range; Print runs PrintRange and hands back what
 * the fake printer collected. A test that needs keys, a failing printer or another range must set
 * them between building the fixture and calling Print, since the whole job runs inside that one
 * call. Expected pages are put together from Header and Crlf. The remaining tests check the
 * printer's readiness, the bar and the reading of a typed page length without running a job.
 */
#include "fixture/test_reader.h"
#include "output/ports.h"
#include "output/printing.h"

#include <gtest/gtest.h>

namespace tome::test {
namespace {

// A count of 0 gives an empty string, so a computed fill may come out as nothing.
std::string Crlf(int count) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "\r\n";
    return text;
}

// The six header lines of page n (n below 10).
std::string Header(int n) {
    // The first of the six line ends closes the number's own line and the other five are empty
    // lines. That makes 72 + 2 + 12 = 86 bytes for a one-digit page.
    return std::string(72, ' ') + std::to_string(n) + "." + Crlf(6);
}

// Numbered lines let a missing, repeated or misplaced line show up in the byte comparison.
DocumentPlan ManyLines(int count) {
    std::vector<std::string> lines;
    for (int i = 1; i <= count; ++i)
        lines.push_back("L" + std::to_string(i));
    return UnpackedLines(lines);
}

// A started reader set up for one job of the given kind and page length, over its
// whole document.
struct PrintFixture {
    // The page length is stored after SetPrinterCodes, because that call can put a length back to
    // 66. EXPECT_TRUE is used since the ASSERT macros return from the function and cannot stand in
    // a constructor.
    PrintFixture(const DocumentPlan& plan, bool laser, int pageLength = 66) : T(plan) {
        EXPECT_TRUE(T.Start());
        T.Session.Output.LaserPrinter = laser;
        SetPrinterCodes(T.Session.Output, Job);
        T.Session.Output.PageLength = static_cast<std::int16_t>(pageLength);
        T.Session.ChosenLines = {1, LineCount(T.Session)};
    }
    std::string Print() {
        PrintRange(T.Session, T.Session.Output, T.Session.ChosenLines, Job);
        return T.Printer.Bytes;
    }
    TestReader T;
    PrintJob Job;
};

// The dot matrix literals are split after the escape byte: C, E and F are hex digits, and "\x1bC"
// would be read as one overlong escape.
TEST(PrintRange, ShortJobOnTheDotMatrixKind) {
    PrintFixture f(UnpackedLines({"A",
                                  "\x06"
                                  "B\x05",
                                  ""}),
                   false);
    std::string expected = "\x1b"
                           "C\x42" +
                           Header(1) +
                           "A\r\n"
                           "\x1b"
                           "EB\x1b"
                           "F\r\n"
                           "\r\n" +
                           Crlf(66 - 6 - 3);
    EXPECT_EQ(f.Print(), expected);
    // Counted independently of the string above: 3 command bytes, 66 line ends of 2 bytes, 72
    // spaces, the 2 characters of "1.", the letters A and B, and 2 bytes for bold on and 2 for
    // bold off, 215 in all.
    EXPECT_EQ(f.T.Printer.Bytes.size(), 3u + 66 * 2 + 72 + 2 + 2 + 2 + 2);
}

TEST(PrintRange, ShortJobOnTheLaserKind) {
    PrintFixture f(UnpackedLines({"\x03u\x04 \x10i\x11 \x06"
                                  "b\x05"},
                                 2),
                   true);
    // The margin of 2 is sent before the first style code, so the spaces are not underlined.
    std::string expected = "\x1b&l66P" + Header(1) +
                           "  \x1b&dDu\x1b&d@ \x1b(s1Si\x1b(s0S \x1b(s5Bb\x1b(s0B\r\n" +
                           Crlf(66 - 6 - 1);
    EXPECT_EQ(f.Print(), expected);
}

TEST(PrintRange, EmptyRangePrintsOnePage) {
    for (bool laser : {false, true}) {
        PrintFixture f(ManyLines(3), laser);
        // A first line past the last means no lines. The page is still sent: 66 less 6 header
        // lines leaves 60 line ends.
        f.T.Session.ChosenLines = {3, 2};
        std::string code = laser ? std::string("\x1b&l66P")
                                 : std::string("\x1b"
                                               "C\x42");
        EXPECT_EQ(f.Print(), code + Header(1) + Crlf(60)) << laser;
    }
}

TEST(PrintRange, FiftyFifthLineStartsPageTwo) {
    for (bool laser : {false, true}) {
        PrintFixture f(ManyLines(55), laser);
        std::string expected = laser ? "\x1b&l66P"
                                     : "\x1b"
                                       "C\x42";
        expected += Header(1);
        for (int i = 1; i <= 54; ++i)
            expected += "L" + std::to_string(i) + "\r\n";
        // Between pages the laser kind gets the six foot lines as line ends, the other kind a form
        // feed.
        expected += laser ? Crlf(6) : std::string("\f");
        // The last page is filled with line ends on both kinds: 6 + 1 + 59 = 66.
        expected += Header(2) + "L55\r\n" + Crlf(59);
        EXPECT_EQ(f.Print(), expected) << laser;
        EXPECT_EQ(f.T.Session.Output.PageNumber, 2);
    }
}

// The page break waits for a further line. With 54 lines there is none, so no second header
// follows the 6 closing line ends.
TEST(PrintRange, ExactlyFullLastPageGetsOnlyTheFill) {
    PrintFixture f(ManyLines(54), true);
    std::string expected = "\x1b&l66P" + Header(1);
    for (int i = 1; i <= 54; ++i)
        expected += "L" + std::to_string(i) + "\r\n";
    expected += Crlf(6);
    EXPECT_EQ(f.Print(), expected);
}

// 13 less 6 for the header and 6 for the foot leaves one text line. The last page ends with 13 - 6
// - 1 = 6 line ends.
TEST(PrintRange, PageLengthThirteenHoldsOneLinePerPage) {
    PrintFixture f(ManyLines(2), false, 13);
    std::string expected = "\x1b"
                           "C\x0d" +
                           Header(1) + "L1\r\n" + "\f" + Header(2) + "L2\r\n" + Crlf(6);
    EXPECT_EQ(f.Print(), expected);
}

// The laser command spells the length in decimal digits, while the dot matrix command carries it
// as a single byte, 0xC7 = 199, which must survive being above 127.
TEST(PrintRange, PageLengthCommandOfBothKinds) {
    PrintFixture laser(UnpackedLines({}), true, 199);
    EXPECT_EQ(laser.Print().substr(0, 7), "\x1b&l199P");
    PrintFixture dot(UnpackedLines({}), false, 199);
    EXPECT_EQ(dot.Print().substr(0, 3), "\x1b"
                                        "C\xc7");
}

TEST(PrintChar, Translation) {
    std::string stored = "a\tb~c\xb3\xba\xc4\xcd\xbf\xbb\xda\xc9\xc0\xc8\xd9\xbc\xc5\xce";
    // The length is given because the zero byte would otherwise end the literal at once.
    stored += std::string("\x00\x1a", 2);
    PrintFixture f(UnpackedLines({stored}), false);
    std::string printed = f.Print();
    // The tab becomes eight spaces whatever its column, the tilde vanishes, single and double bars
    // become | and -, and the eight corners become spaces. The two crosses and the control bytes
    // pass through unchanged.
    std::string line = "a        bc||--        \xc5\xce" + std::string("\x00\x1a", 2) + "\r\n";
    EXPECT_EQ(printed.substr(3 + Header(1).size(), line.size()), line);
}

TEST(PrintRange, EscStopsAtALineBoundaryWithoutFill) {
    PrintFixture f(ManyLines(10), false);
    f.T.Console.PushChar('x');    // dropped
    f.T.Console.PushScan(KeyEsc); // an extended key never stops the job
    f.T.Console.PushChar(KeyEsc);
    f.T.Console.KeyDelayPolls = 2;
    // Polls before lines 1 and 2 find nothing; x, the scan code and Esc come before 3, 4, 5.
    EXPECT_EQ(f.Print(), "\x1b"
                         "C\x42" +
                             Header(1) + "L1\r\nL2\r\nL3\r\nL4\r\n");
    // An empty queue shows that x and the scan code were read and dropped, not left waiting in
    // front of Esc.
    EXPECT_TRUE(f.T.Console.Keys.empty());
}

// Nothing on the screen changes while lines are printed, so the console gets the bar once,
// and once more on the new bottom row when the window changes size during the job.
TEST(PrintRange, TheBarIsOneFrameAndOneMoreAfterAResize) {
    for (bool resize : {false, true}) {
        PrintFixture f(ManyLines(300), true);
        f.T.Console.Presents = 0;
        ShowPrintingBar(f.T.Session);
        if (resize) {
            // The empty key tests hold the resize back until lines are already being printed.
            f.T.Console.KeyDelayPolls = 100;
            f.T.Console.PushResize(30);
        }
        f.Print();
        EXPECT_EQ(f.T.Console.Presents, resize ? 3u : 1u) << "resize " << resize;
        if (resize) {
            EXPECT_EQ(f.T.Console.LastFrameInfo.Rows, 30);
            EXPECT_EQ(f.T.ShownRowText(30).substr(0, PrintingBar.size()), PrintingBar);
        }
    }
}

// The pause question comes after the page's closing line ends and before the next header, so an n
// leaves a complete first page and nothing of the second.
TEST(PrintRange, NoToThePauseQuestionStopsAfterThePageBreak) {
    PrintFixture f(ManyLines(60), true);
    f.T.Session.Output.PauseEachPage = true;
    f.T.Console.PushChar('n');
    f.T.Console.KeyDelayPolls = 55; // the key tests before lines 1 to 55 find nothing
    std::string expected = "\x1b&l66P" + Header(1);
    for (int i = 1; i <= 54; ++i)
        expected += "L" + std::to_string(i) + "\r\n";
    expected += Crlf(6);
    EXPECT_EQ(f.Print(), expected);
}

TEST(PrintRange, FailedWritesAreCountedAndTheJobGoesOn) {
    PrintFixture f(ManyLines(5), false);
    f.T.Printer.FailAfter = 10;
    f.Print();
    PrintFixture whole(ManyLines(5), false);
    whole.Print();
    EXPECT_TRUE(f.Job.AnyWriteFailed);
    EXPECT_FALSE(whole.Job.AnyWriteFailed);
    // Equal write counts show that a failure neither skips the later writes nor makes the job
    // repeat one.
    EXPECT_EQ(f.T.Printer.Writes, whole.T.Printer.Writes);
}

TEST(PrinterReady, ThePortsAnswerAndNoPrinterAtAll) {
    for (bool ready : {true, false}) {
        TestReader t(NumberedLines(1));
        t.Printer.Online = ready;
        EXPECT_EQ(PrinterReady(t.Session.Output, {}), ready);
    }
    TestReader none(NumberedLines(1));
    // A null printer must give the answer "not ready" rather than be used.
    none.Session.Output.Printer = nullptr;
    EXPECT_FALSE(PrinterReady(none.Session.Output, {}));
}

// Underline, italics and bold in one line, printed by each kind of printer after
// SetPrinterCodes, which also puts a page length of 20 back to 66.
TEST(PrintRange, EveryStyleCodeOfBothKindsAndTheDefaultLength) {
    using namespace std::string_literals;
    struct Case {
        bool Laser;
        std::string Expected;
    };
    // The s suffix keeps the zero byte in the underline-off code; a plain literal would stop there
    // and lose the rest of the line.
    const Case cases[] = {
        {false, "\x1b"
                "C\x42"s +
                    Header(1) +
                    "\x1b-\x01u\x1b-\x00 \x1b"
                    "4i\x1b"
                    "5 \x1b"
                    "Eb\x1b"
                    "F\r\n"s +
                    Crlf(66 - 6 - 1)},
        {true, "\x1b&l66P"s + Header(1) +
                   "\x1b&dDu\x1b&d@ \x1b(s1Si\x1b(s0S \x1b(s5Bb\x1b(s0B\r\n" + Crlf(66 - 6 - 1)},
    };
    for (const Case& c : cases) {
        PrintFixture f(UnpackedLines({"\x03u\x04 \x10i\x11 \x06"
                                      "b\x05"}),
                       c.Laser, 20);
        // The fixture stored 20 after its own call, so a second call is needed to see the length
        // corrected.
        SetPrinterCodes(f.T.Session.Output, f.Job);
        EXPECT_EQ(f.T.Session.Output.PageLength, 66) << c.Laser;
        EXPECT_EQ(f.Print(), c.Expected) << c.Laser;
    }
}

TEST(ShowPrintingBar, CoversOnlyItsColumns) {
    TestReader t(NumberedLines(3));
    ASSERT_TRUE(t.Start());
    std::string bar = t.RowText(25);
    ShowPrintingBar(t.Session);
    // The bar is 34 characters wide, so the old row must continue from index 34, which is column
    // 35.
    EXPECT_EQ(t.RowText(25), "  PRINTING (press Esc to cancel)  " + bar.substr(34));
    EXPECT_EQ(t.AttrAt(1, 25), 0x1E);
    EXPECT_EQ(t.AttrAt(34, 25), 0x1E);
    EXPECT_NE(t.AttrAt(35, 25), 0x1E);
}

TEST(ReadPageLength, Replies) {
    using K = PageLengthReply;
    struct Case {
        const char* Reply;
        K::Kind What;
        int Value;
    };
    // A number is taken from -32768 to 65535 and wrapped to 16 signed bits: 65531 - 65536 = -5. A
    // $ starts hexadecimal, so $42 is 66. Leading spaces are accepted, trailing ones are not. Zero
    // and negative numbers still count as numbers here.
    const Case cases[] = {
        {"66", K::Number, 66},        {"   13", K::Number, 13},      {"+199", K::Number, 199},
        {"-5", K::Number, -5},        {"$42", K::Number, 66},        {"$c7", K::Number, 199},
        {"0", K::Number, 0},          {"65531", K::Number, -5},      {"65535", K::Number, -1},
        {"32768", K::Number, -32768}, {"-32768", K::Number, -32768}, {"65536", K::TooLarge, 0},
        {"-32769", K::TooLarge, 0},   {"99999999", K::TooLarge, 0},  {"$FFFFFFF", K::TooLarge, 0},
        {"", K::NotANumber, 0},       {"   ", K::NotANumber, 0},     {"abc", K::NotANumber, 0},
        {"6 6", K::NotANumber, 0},    {"66 ", K::NotANumber, 0},     {"$", K::NotANumber, 0},
        {"-", K::NotANumber, 0},      {"$g", K::NotANumber, 0},      {"12.5", K::NotANumber, 0},
    };
    for (const Case& c : cases) {
        PageLengthReply r = ReadPageLength(c.Reply);
        EXPECT_EQ(r.What, c.What) << '"' << c.Reply << '"';
        // The value is compared for numbers alone; the 0 in the other rows is a filler.
        if (c.What == K::Number) {
            EXPECT_EQ(r.Value, c.Value) << '"' << c.Reply << '"';
        }
    }
}

} // namespace
} // namespace tome::test
