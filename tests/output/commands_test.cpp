// T and P as the reader drives them: keys in, files, printer bytes and the bottom row out.
#include "fixture/key_script.h"
#include "fixture/test_reader.h"
#include "output/printing.h"
#include "output/send_to_file.h"
#include "page/page_drawing.h"

#include <gtest/gtest.h>

namespace tome::test {
namespace {

constexpr int Bottom = 25;

// The bottom row with text written over the start of rest, whose tail stays visible. Text must not
// be longer than rest, since substr throws for a start beyond the end.
std::string Padded(std::string text, const std::string& rest) {
    return text + rest.substr(text.size());
}

// Line n reads "Ln", so the output alone tells which range was written. sections holds the first
// line of each section: {1, 40, 70} makes the second one 40 to 69.
DocumentPlan Lines(int count, std::vector<std::uint16_t> sections = {}) {
    DocumentPlan plan;
    for (int i = 1; i <= count; ++i)
        plan.Lines.push_back("L" + std::to_string(i));
    plan.Sections = std::move(sections);
    return plan;
}

// A file starts with two blank lines and ends each line with CR LF. FileOf(1, 3) is 16 bytes: 4
// for the blank lines and 4 for each of L1 to L3.
std::string FileOf(int first, int last) {
    std::string text = "\r\n\r\n";
    for (int i = first; i <= last; ++i)
        text += "L" + std::to_string(i) + "\r\n";
    return text;
}

// Runs one command against a started reader and checks afterwards that it tidied up. Keys are
// queued before the command starts, because it reads them while it runs. Bar holds the bottom row
// as it stood before, which Done expects back.
struct Command {
    explicit Command(const DocumentPlan& plan) : T(plan) {
        EXPECT_TRUE(T.Start());
        Bar = T.RowText(Bottom);
    }
    // Puts line `line` on the first text row, with the bars to match.
    void At(int line) {
        T.Session.View.FirstShownLine = static_cast<std::uint16_t>(line);
        RedrawText(T.Session);
        DrawTopBar(T.Session);
        Bar = T.RowText(Bottom);
    }
    // Keeps the key tests between lines from taking keys meant for a later question.
    void KeysOnlyForQuestions() { T.Console.KeyDelayPolls = 100000; }
    void Send(std::string_view script) {
        PushKeys(T.Console, script);
        SendToFile(T.Session, T.Session.Output, T.Session.ChosenLines);
        Done(script);
    }
    void Print(std::string_view script) {
        PushKeys(T.Console, script);
        PrintDocument(T.Session, T.Session.Output, T.Session.ChosenLines);
        Done(script);
    }
    void Done(std::string_view script) {
        // The script must fit exactly: reading too many keys or leaving some means that a question
        // was added, dropped or answered at the wrong moment.
        EXPECT_EQ(T.Console.ReadsPastEnd, 0u) << "read more keys than " << script;
        EXPECT_TRUE(T.Console.Keys.empty()) << "left keys of " << script;
        EXPECT_EQ(T.RowText(Bottom), Bar) << "the bars come back after " << script;
        EXPECT_EQ(T.Session.Screen.CurrentAttr, T.Session.View.TextColour);
    }
    TestReader T;
    std::string Bar;
};

TEST(SendToFileCommand, TFromTheKeyLoopWritesTheChosenRange) {
    Command c(Lines(100, {1, 40, 70}));
    c.T.Session.View.FirstShownLine = 45;
    PushKeys(c.T.Console, "tssection.txt<Enter>");
    c.T.Console.KeyDelayPolls = 1000; // the key tests while writing leave the closing q
    c.T.RunKeys();
    EXPECT_EQ(c.T.Files.Text("section.txt"), FileOf(40, 69));
    EXPECT_EQ(c.T.Session.ChosenLines.First, 40);
    EXPECT_EQ(c.T.Session.Output.LastFileName, "section.txt");
}

TEST(SendToFileCommand, RangeChoices) {
    struct Case {
        const char* Keys;
        int First, Last;
    };
    const Case cases[] = {
        {"w", 1, 100},
        {"W", 1, 100},
        {"c", 45, 67},
        {"C", 45, 67},
        {"s", 40, 69},
        {"<Enter>", 40, 69},
        {"<Del><ShiftF4><F9>x?c", 45, 67},
    };
    for (const Case& k : cases) {
        Command c(Lines(100, {1, 40, 70}));
        c.At(45);
        c.Send(std::string(k.Keys) + "f<Enter>");
        EXPECT_EQ(c.T.Files.Text("f"), FileOf(k.First, k.Last)) << k.Keys;
    }
}

TEST(SendToFileCommand, EscAtEitherQuestionWritesNothing) {
    Command c(Lines(5));
    // These lines lie outside the five-line document, so a 7 that is still there shows that no new
    // range was stored.
    c.T.Session.ChosenLines = {7, 9};
    c.Send("<Esc>");
    EXPECT_EQ(c.T.Session.ChosenLines.First, 7) << "Esc leaves the range alone";
    c.T.Session.Output.LastFileName.Assign("kept.txt");
    c.Send("wother.txt<Esc>");
    EXPECT_EQ(c.T.Session.Output.LastFileName, "kept.txt");
    EXPECT_TRUE(c.T.Files.Files.empty());
}

TEST(SendToFileCommand, NextTimeOffersTheLastName) {
    Command c(Lines(3));
    c.Send("wfirst.txt<Enter>");
    // With first.txt gone no overwrite question comes up, and finding the file again proves that
    // the second run wrote it.
    c.T.Files.Files.clear();
    c.Send("w<Enter>");
    EXPECT_EQ(c.T.Files.Text("first.txt"), FileOf(1, 3));
}

TEST(SendToFileCommand, OverwriteQuestion) {
    struct Case {
        const char* Answer;
        bool Overwritten;
    };
    // Enter means yes here and Esc means no. <ShiftF6> and x are no answers, so the question waits
    // on.
    const Case cases[] = {{"<Enter>", true},
                          {"y", true},
                          {"Y", true},
                          {"n", false},
                          {"N", false},
                          {"<Esc>", false},
                          {"<ShiftF6>x<Enter>", true}};
    for (const Case& k : cases) {
        Command c(Lines(3));
        c.T.Files.Files["old.txt"] = {'o', 'l', 'd'};
        PushKeys(c.T.Console, "wold.txt<Enter>");
        // The question is on the bottom row when the answer is read.
        PushKeys(c.T.Console, k.Answer);
        SendToFile(c.T.Session, c.T.Session.Output, c.T.Session.ChosenLines);
        c.Done(k.Answer);
        EXPECT_EQ(c.T.Files.Text("old.txt"), k.Overwritten ? FileOf(1, 3) : "old") << k.Answer;
    }
    Command c(Lines(3));
    c.T.Files.Files["old.txt"] = {'o', 'l', 'd'};
    PushKeys(c.T.Console, "wold.txt<Enter><Esc>");
    SendToFile(c.T.Session, c.T.Session.Output, c.T.Session.ChosenLines);
    // The cells that RowText reads have the bar back once the command returns, while ShownRowText
    // still gives the message. That is how these tests see a question that is already over.
    EXPECT_EQ(c.T.ShownRowText(Bottom), Padded(" File already exists, Overwrite? (Y/N) Y ", c.Bar));
}

TEST(SendToFileCommand, ReadOnlyFileHasItsOwnQuestionThatDefaultsToNo) {
    struct Case {
        const char* Answer;
        bool Overwritten;
    };
    // The default is the opposite of the plain overwrite question: Enter keeps the file, and of
    // these answers only y replaces it.
    const Case cases[] = {{"<Enter>", false}, {"n", false}, {"<Esc>", false}, {"y", true}};
    for (const Case& k : cases) {
        Command c(Lines(3));
        c.T.Files.Files["ro.txt"] = {'o', 'l', 'd'};
        c.T.Files.WriteProtected.insert("ro.txt");
        c.Send(std::string("wro.txt<Enter>") + k.Answer);
        EXPECT_EQ(c.T.Files.Text("ro.txt"), k.Overwritten ? FileOf(1, 3) : "old") << k.Answer;
    }
    Command c(Lines(3));
    c.T.Files.Files["ro.txt"] = {'o', 'l', 'd'};
    c.T.Files.WriteProtected.insert("ro.txt");
    PushKeys(c.T.Console, "wro.txt<Enter><Esc>");
    SendToFile(c.T.Session, c.T.Session.Output, c.T.Session.ChosenLines);
    EXPECT_EQ(c.T.ShownRowText(Bottom), Padded(" File is read-only, Overwrite? (Y/N) N ", c.Bar));
}

TEST(SendToFileCommand, OldFileThatCannotBeReplacedIsRefusedAndKept) {
    Command c(Lines(3));
    c.T.Files.Files["old.txt"] = {'o', 'l', 'd'};
    c.T.Files.FolderFull = true;
    c.Send("wold.txt<Enter>yx<Esc>");
    EXPECT_EQ(c.T.ShownRowText(Bottom),
              Padded("  Cannot replace the file in this folder.  Press Esc.  ", c.Bar));
    EXPECT_EQ(c.T.Files.Text("old.txt"), "old");
}

TEST(SendToFileCommand, CannotCreateShowsTheNameAsTyped) {
    Command c(Lines(3));
    c.T.Files.ReadOnly.insert("Locked.Txt");
    // The first Enter ends the name. The second and the x are ignored by the message, which waits
    // for Esc.
    c.Send("wLocked.Txt<Enter><Enter>x<Esc>");
    EXPECT_EQ(c.T.ShownRowText(Bottom), Padded("  Cannot create Locked.Txt.  Press Esc.  ", c.Bar));
    EXPECT_FALSE(c.T.Files.Exists("Locked.Txt"));
}

TEST(SendToFileCommand, WriteErrorShowsTheMessage) {
    // The space runs out before the first byte, inside the opening blank lines, and well into the
    // text, as 400 lines make 2,296 bytes.
    for (std::size_t space : {std::size_t{0}, std::size_t{2}, std::size_t{2000}}) {
        Command c(Lines(400));
        c.T.Files.SpaceLeft = space;
        // Otherwise the key tests during the writing could take the Esc that is meant to close the
        // message.
        c.KeysOnlyForQuestions();
        c.Send("wfull.txt<Enter><Esc>");
        EXPECT_EQ(c.T.ShownRowText(Bottom), Padded("  File write error.  Press Esc.  ", c.Bar))
            << space;
        EXPECT_EQ(c.T.Files.OpenFiles, 0);
    }
    // The last bytes reach the file system only when it is closed.
    Command c(Lines(3));
    c.T.Files.SpaceLeft = 5;
    c.KeysOnlyForQuestions();
    c.Send("wshort.txt<Enter><Esc>");
    EXPECT_EQ(c.T.ShownRowText(Bottom), Padded("  File write error.  Press Esc.  ", c.Bar));
}

TEST(SendToFileCommand, EscWhileWritingRedrawsTheText) {
    Command c(Lines(3000));
    std::string row2 = c.T.RowText(2);
    // The first 100 key tests find nothing, so writing is under way when the keys arrive. a and
    // <AltEsc> do not stop it; Esc does, and no partial file stays behind.
    c.T.Console.KeyDelayPolls = 100;
    c.Send("wlong.txt<Enter>a<AltEsc><Esc>");
    EXPECT_FALSE(c.T.Files.Exists("long.txt"));
    EXPECT_EQ(c.T.RowText(2), row2);
}

// The page of a short job on the dot matrix kind: the page-length command, the header,
// the lines, and the fill to 66 lines.
std::string DotMatrixJob(int lines, int length = 66) {
    // Escape and C are separate literals because C is a hex digit and would be read as part of
    // \x1b.
    std::string bytes = "\x1b"
                        "C";
    bytes += static_cast<char>(length);
    bytes += std::string(72, ' ') + "1.\r\n\r\n\r\n\r\n\r\n\r\n";
    for (int i = 1; i <= lines; ++i)
        bytes += "L" + std::to_string(i) + "\r\n";
    // The header above takes six lines, which leaves length - 6 for the body. Three lines at
    // length 66 need 57 empty ones (4 to 60): a short page is filled with line ends, not closed by
    // a form feed.
    for (int n = lines + 1; n <= length - 6; ++n)
        bytes += "\r\n";
    return bytes;
}

TEST(PrintCommand, PFromTheKeyLoopPrintsOneJob) {
    Command c(Lines(3));
    // After the command p, Enter takes the dot matrix kind, w the whole document, the next Enter a
    // length of 66, and n declines the pause.
    PushKeys(c.T.Console, "p<Enter>w<Enter>n");
    c.T.Console.KeyDelayPolls = 1000;
    c.T.RunKeys();
    ASSERT_EQ(c.T.Printer.Jobs.size(), 1u);
    EXPECT_EQ(c.T.Printer.Jobs[0], DotMatrixJob(3));
    EXPECT_EQ(c.T.Printer.Titles[0], "Test");
    EXPECT_FALSE(c.T.Printer.InJob);
    EXPECT_EQ(c.T.Console.Bells, 0u);
}

TEST(PrintCommand, LaserKindAndItsPageLengthCommand) {
    Command c(Lines(1));
    c.Print("hw40<Enter>n");
    ASSERT_EQ(c.T.Printer.Jobs.size(), 1u);
    EXPECT_EQ(c.T.Printer.Jobs[0].substr(0, 6), "\x1b&l40P");
    // 6 bytes of command, 86 of header (72 blanks, "1." and six line ends), 4 for L1 and 33 empty
    // lines of 2 bytes: 162 in all.
    EXPECT_EQ(c.T.Printer.Jobs[0].size(), 6u + 86 + 4 + 2 * (40 - 6 - 1));
}

TEST(PrintCommand, NotReady) {
    Command c(Lines(3));
    c.T.Printer.Online = false;
    // Readiness is tested before the questions, so x and Enter reach the message, which ignores
    // them until Esc.
    c.Print("x<Enter><Esc>");
    EXPECT_EQ(c.T.Console.Bells, 1u);
    EXPECT_EQ(c.T.ShownRowText(Bottom), Padded("  Printer not ready.  Press Esc.  ", c.Bar));
    EXPECT_TRUE(c.T.Printer.Jobs.empty());
    EXPECT_EQ(c.T.Printer.Writes, 0u);
}

TEST(PrintCommand, EscAtAnyQuestionSendsNothing) {
    for (const char* keys : {"<Esc>", "e<Esc>", "ew<Esc>", "<Up><Esc>"}) {
        Command c(Lines(3));
        c.Print(keys);
        EXPECT_TRUE(c.T.Printer.Jobs.empty()) << keys;
        EXPECT_EQ(c.T.Printer.Writes, 0u) << keys;
    }
}

TEST(PrintCommand, PageLengthReplies) {
    struct Simple {
        const char* Keys;
        int Length;
    };
    // 13 and 199 are taken, 12 and 200 refused, and w has to be given again before the next
    // length. $ marks a hex number, so $1A is 26. Text that is not a number brings back 66.
    const Simple simple[] = {
        {"ew<Enter>n", 66},
        {"ew13<Enter>n", 13},
        {"ew199<Enter>n", 199},
        {"ew   20<Enter>n", 20},
        {"ew+$1A<Enter>n", 26},
        {"ew12<Enter>w20<Enter>n", 20},
        {"ew200<Enter>w20<Enter>n", 20},
        {"ew-5<Enter>w<Enter>w20<Enter>n", 20}, // 65531 offered and refused again
        {"ewabc<Enter>w<Enter>n", 66},
        {"ew12<Enter>w200<Enter>wxyz<Enter>w<Enter>n", 66},
        {"ew99999999<Enter>w<Enter>n", 66},
        {"ew12<Enter>w99999999<Enter>w20<Enter>n", 20},
    };
    for (const Simple& k : simple) {
        Command c(Lines(1));
        c.Print(k.Keys);
        ASSERT_EQ(c.T.Printer.Jobs.size(), 1u) << k.Keys;
        EXPECT_EQ(c.T.Printer.Jobs[0].substr(0, 3), std::string("\x1b"
                                                                "C") +
                                                        static_cast<char>(k.Length))
            << k.Keys;
    }
}

TEST(PrintCommand, RefusedNumberComesBackAsTheDefault) {
    struct Case {
        const char* Keys;
        const char* Shown;
    };
    // The reply is kept in 16 bits, so -5 wraps around to 65,536 - 5 = 65,531. It is out of range
    // but still offered as the next default, just like 12.
    const Case cases[] = {
        {"ew-5<Enter>w<Esc>", "65531"},
        {"ew12<Enter>w<Esc>", "12"},
        {"ewabc<Enter>w<Esc>", "66"},
        {"ew12<Enter>w99999999<Enter>w<Esc>", "12"}, // too large: asked again as it was
    };
    for (const Case& k : cases) {
        Command c(Lines(1));
        c.Print(k.Keys);
        std::string prompt = std::string(" Printing page length: ") + k.Shown;
        // The blank after the number makes sure that it ends there; without it 12 would also match
        // 120.
        EXPECT_EQ(c.T.ShownRowText(Bottom).substr(0, prompt.size() + 1), prompt + " ") << k.Keys;
        EXPECT_TRUE(c.T.Printer.Jobs.empty());
    }
}

TEST(PrintCommand, PauseAfterEachPage) {
    Command c(Lines(110));
    // The key tests before each line must not take the answers meant for the questions.
    c.T.Console.KeyDelayPolls = 110;
    // The first y turns the pause on; the other two answer the question after pages 1 and 2. None
    // is asked after the last page.
    c.Print("ew<Enter>yyy");
    std::string expected = "\x1b"
                           "C\x42";
    for (int page = 1; page <= 3; ++page) {
        expected += std::string(72, ' ') + std::to_string(page) + ".\r\n\r\n\r\n\r\n\r\n\r\n";
        // A full page holds 54 lines: 1 to 54, 55 to 108, then 109 and 110 on the third.
        for (int i = 54 * (page - 1) + 1; i <= std::min(54 * page, 110); ++i)
            expected += "L" + std::to_string(i) + "\r\n";
        if (page < 3)
            expected += "\f";
    }
    // The last page gets no form feed but is filled up: 6 header lines, 2 of text and 58 empty
    // ones make 66.
    for (int n = 3; n <= 60; ++n)
        expected += "\r\n";
    ASSERT_EQ(c.T.Printer.Jobs.size(), 1u);
    EXPECT_EQ(c.T.Printer.Jobs[0], expected);
}

TEST(PrintCommand, NoToContinueStopsTheJob) {
    Command c(Lines(110));
    c.T.Console.KeyDelayPolls = 110;
    c.Print("ew<Enter>yn");
    ASSERT_EQ(c.T.Printer.Jobs.size(), 1u);
    const std::string& job = c.T.Printer.Jobs[0];
    EXPECT_EQ(job.find(std::string(72, ' ') + "2."), std::string::npos);
    // The form feed of page 1 goes out before the question, so a no leaves it as the last byte.
    EXPECT_EQ(job.back(), '\f');
    EXPECT_FALSE(c.T.Printer.InJob) << "the job is ended, so the printer keeps its bytes";
}

TEST(PrintCommand, FailedWritesAreReportedWhenTheJobEnds) {
    Command c(Lines(5));
    c.T.Printer.FailAfter = 10;
    c.KeysOnlyForQuestions();
    c.Print("ew<Enter>n<Esc>");
    EXPECT_EQ(c.T.Console.Bells, 1u);
    EXPECT_EQ(c.T.ShownRowText(Bottom), Padded("  Printer write error.  Press Esc.  ", c.Bar));
    // The same job on a working printer gives the number of writes to expect, since a failure does
    // not cut the job short.
    Command whole(Lines(5));
    whole.Print("ew<Enter>n");
    EXPECT_EQ(c.T.Printer.Writes, whole.T.Printer.Writes) << "printing went on to the end";
}

// A new size while the spooler is asked whether the printer is ready: the page is laid out
// again at once and the wait goes on (here to "not ready").
TEST(PrintCommand, ResizeWhileTheSpoolerIsAskedLaysThePageOut) {
    Command c(Lines(60));
    c.T.Printer.Online = false;
    c.T.Printer.WaitPolls = 3;
    c.T.Console.PushResize(40);
    // Esc is timed for later because a key that is already there could be taken by the wait and
    // end it.
    c.T.Console.PushAt(Key{false, KeyEsc}, c.T.Console.ClockMs + 1000); // at the message
    PrintDocument(c.T.Session, c.T.Session.Output, c.T.Session.ChosenLines);
    EXPECT_EQ(c.T.Printer.Asked, 3u) << "the wait went on after the new size";
    EXPECT_EQ(c.T.Session.Screen.Rows, 40);
    EXPECT_EQ(c.T.ShownRowText(39).substr(0, 3), "L38");
    EXPECT_EQ(c.T.ShownRowText(40), Padded("  Printer not ready.  Press Esc.  ", c.Bar));
}

// A new size while lp hands the job over: the page and the PRINTING bar at the new size.
TEST(PrintCommand, ResizeWhileTheJobIsHandedOverShowsTheBarAgain) {
    Command c(Lines(3));
    c.T.Printer.WaitPolls = 3;
    PushKeys(c.T.Console, "ew<Enter>n");
    // Queued behind the answers, so the new size is met only after the last question.
    c.T.Console.PushResize(30);
    c.T.Console.KeyDelayPolls = 6; // the key tests before lp has the job find nothing
    PrintDocument(c.T.Session, c.T.Session.Output, c.T.Session.ChosenLines);
    EXPECT_TRUE(c.T.Console.Keys.empty());
    EXPECT_EQ(c.T.Session.Screen.Rows, 30);
    EXPECT_EQ(c.T.ShownRowText(2).substr(0, 3), "L1 ");
    EXPECT_EQ(c.T.ShownRowText(30).substr(0, PrintingBar.size()), PrintingBar);
    ASSERT_EQ(c.T.Printer.Jobs.size(), 1u);
    EXPECT_EQ(c.T.Printer.Asked, 6u) << "both waits (status, handover) went on to the end";
    EXPECT_EQ(c.T.Console.Bells, 0u);
}

// Esc while the printer or T's file takes no bytes ends the write: the printer's job stops
// with its write error, T's new file goes with the file's write error.
TEST(OutputCommands, EscEndsAStalledWrite) {
    Command p(Lines(3));
    // Byte 10 falls inside the page header, so no line of text has gone out yet. The first Esc
    // ends the stalled write and the second closes the message.
    p.T.Printer.StallAt = 10;
    // The first write stalls, before any key test between lines.
    p.Print("ew<Enter>n<Esc><Esc>");
    EXPECT_LT(p.T.Printer.Asked, p.T.Printer.StallPolls) << "Esc ended the wait";
    EXPECT_EQ(p.T.Printer.Bytes.find("L1"), std::string::npos) << "no line after Esc";
    EXPECT_EQ(p.T.Console.Bells, 1u);
    EXPECT_EQ(p.T.ShownRowText(Bottom), Padded("  Printer write error.  Press Esc.  ", p.Bar));

    Command t(Lines(3));
    // Stalls before the first byte. Here Esc must also leave the file closed and gone.
    t.T.Files.StallAt = 0;
    t.T.Console.KeyDelayPolls = 3;
    t.Send("wnew.txt<Enter><Esc><Esc>");
    EXPECT_LT(t.T.Files.Asked, t.T.Files.StallPolls) << "Esc ended the wait";
    EXPECT_FALSE(t.T.Files.Exists("new.txt"));
    EXPECT_EQ(t.T.Files.OpenFiles, 0);
    EXPECT_EQ(t.T.ShownRowText(Bottom), Padded("  File write error.  Press Esc.  ", t.Bar));
}

} // namespace
} // namespace tome::test
