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

std::string Padded(std::string text, const std::string& rest) {
    return text + rest.substr(text.size());
}

DocumentPlan Lines(int count, std::vector<std::uint16_t> sections = {}) {
    DocumentPlan plan;
    for (int i = 1; i <= count; ++i)
        plan.lines.push_back("L" + std::to_string(i));
    plan.sections = std::move(sections);
    return plan;
}

std::string FileOf(int first, int last) {
    std::string text = "\r\n\r\n";
    for (int i = first; i <= last; ++i)
        text += "L" + std::to_string(i) + "\r\n";
    return text;
}

struct Command {
    explicit Command(const DocumentPlan& plan) : t(plan) {
        EXPECT_TRUE(t.Start());
        bar = t.RowText(Bottom);
    }
    // Puts line `line` on the first text row, with the bars to match.
    void At(int line) {
        t.reader.view.FirstShownLine = static_cast<std::uint16_t>(line);
        RedrawText(t.reader);
        DrawTopBar(t.reader);
        bar = t.RowText(Bottom);
    }
    // Keeps the key tests between lines from taking keys meant for a later question.
    void KeysOnlyForQuestions() { t.console.keyDelayPolls = 100000; }
    void Send(std::string_view script) {
        PushKeys(t.console, script);
        SendToFile(t.reader, t.reader.output, t.reader.chosenLines);
        Done(script);
    }
    void Print(std::string_view script) {
        PushKeys(t.console, script);
        PrintDocument(t.reader, t.reader.output, t.reader.chosenLines);
        Done(script);
    }
    void Done(std::string_view script) {
        EXPECT_EQ(t.console.readsPastEnd, 0u) << "read more keys than " << script;
        EXPECT_TRUE(t.console.keys.empty()) << "left keys of " << script;
        EXPECT_EQ(t.RowText(Bottom), bar) << "the bars come back after " << script;
        EXPECT_EQ(t.reader.screen.CurrentAttr, t.reader.view.TextColour);
    }
    TestReader t;
    std::string bar;
};

TEST(SendToFileCommand, TFromTheKeyLoopWritesTheChosenRange) {
    Command c(Lines(100, {1, 40, 70}));
    c.t.reader.view.FirstShownLine = 45;
    PushKeys(c.t.console, "tssection.txt<Enter>");
    c.t.console.keyDelayPolls = 1000; // the key tests while writing leave the closing q
    c.t.RunKeys();
    EXPECT_EQ(c.t.files.Text("section.txt"), FileOf(40, 69));
    EXPECT_EQ(c.t.reader.chosenLines.first, 40);
    EXPECT_EQ(c.t.reader.output.LastFileName, "section.txt");
}

TEST(SendToFileCommand, RangeChoices) {
    struct Case {
        const char* keys;
        int first, last;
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
        c.Send(std::string(k.keys) + "f<Enter>");
        EXPECT_EQ(c.t.files.Text("f"), FileOf(k.first, k.last)) << k.keys;
    }
}

TEST(SendToFileCommand, EscAtEitherQuestionWritesNothing) {
    Command c(Lines(5));
    c.t.reader.chosenLines = {7, 9};
    c.Send("<Esc>");
    EXPECT_EQ(c.t.reader.chosenLines.first, 7) << "Esc leaves the range alone";
    c.t.reader.output.LastFileName.Assign("kept.txt");
    c.Send("wother.txt<Esc>");
    EXPECT_EQ(c.t.reader.output.LastFileName, "kept.txt");
    EXPECT_TRUE(c.t.files.files.empty());
}

TEST(SendToFileCommand, NextTimeOffersTheLastName) {
    Command c(Lines(3));
    c.Send("wfirst.txt<Enter>");
    c.t.files.files.clear();
    c.Send("w<Enter>");
    EXPECT_EQ(c.t.files.Text("first.txt"), FileOf(1, 3));
}

TEST(SendToFileCommand, OverwriteQuestion) {
    struct Case {
        const char* answer;
        bool overwritten;
    };
    const Case cases[] = {{"<Enter>", true},
                          {"y", true},
                          {"Y", true},
                          {"n", false},
                          {"N", false},
                          {"<Esc>", false},
                          {"<ShiftF6>x<Enter>", true}};
    for (const Case& k : cases) {
        Command c(Lines(3));
        c.t.files.files["old.txt"] = {'o', 'l', 'd'};
        PushKeys(c.t.console, "wold.txt<Enter>");
        // The question is on the bottom row when the answer is read.
        PushKeys(c.t.console, k.answer);
        SendToFile(c.t.reader, c.t.reader.output, c.t.reader.chosenLines);
        c.Done(k.answer);
        EXPECT_EQ(c.t.files.Text("old.txt"), k.overwritten ? FileOf(1, 3) : "old") << k.answer;
    }
    Command c(Lines(3));
    c.t.files.files["old.txt"] = {'o', 'l', 'd'};
    PushKeys(c.t.console, "wold.txt<Enter><Esc>");
    SendToFile(c.t.reader, c.t.reader.output, c.t.reader.chosenLines);
    EXPECT_EQ(c.t.ShownRowText(Bottom), Padded(" File already exists, Overwrite? (Y/N) Y ", c.bar));
}

TEST(SendToFileCommand, ReadOnlyFileHasItsOwnQuestionThatDefaultsToNo) {
    struct Case {
        const char* answer;
        bool overwritten;
    };
    const Case cases[] = {{"<Enter>", false}, {"n", false}, {"<Esc>", false}, {"y", true}};
    for (const Case& k : cases) {
        Command c(Lines(3));
        c.t.files.files["ro.txt"] = {'o', 'l', 'd'};
        c.t.files.writeProtected.insert("ro.txt");
        c.Send(std::string("wro.txt<Enter>") + k.answer);
        EXPECT_EQ(c.t.files.Text("ro.txt"), k.overwritten ? FileOf(1, 3) : "old") << k.answer;
    }
    Command c(Lines(3));
    c.t.files.files["ro.txt"] = {'o', 'l', 'd'};
    c.t.files.writeProtected.insert("ro.txt");
    PushKeys(c.t.console, "wro.txt<Enter><Esc>");
    SendToFile(c.t.reader, c.t.reader.output, c.t.reader.chosenLines);
    EXPECT_EQ(c.t.ShownRowText(Bottom), Padded(" File is read-only, Overwrite? (Y/N) N ", c.bar));
}

TEST(SendToFileCommand, OldFileThatCannotBeReplacedIsRefusedAndKept) {
    Command c(Lines(3));
    c.t.files.files["old.txt"] = {'o', 'l', 'd'};
    c.t.files.folderFull = true;
    c.Send("wold.txt<Enter>yx<Esc>");
    EXPECT_EQ(c.t.ShownRowText(Bottom),
              Padded("  Cannot replace the file in this folder.  Press Esc.  ", c.bar));
    EXPECT_EQ(c.t.files.Text("old.txt"), "old");
}

TEST(SendToFileCommand, CannotCreateShowsTheNameAsTyped) {
    Command c(Lines(3));
    c.t.files.readOnly.insert("Locked.Txt");
    c.Send("wLocked.Txt<Enter><Enter>x<Esc>");
    EXPECT_EQ(c.t.ShownRowText(Bottom), Padded("  Cannot create Locked.Txt.  Press Esc.  ", c.bar));
    EXPECT_FALSE(c.t.files.Exists("Locked.Txt"));
}

TEST(SendToFileCommand, WriteErrorShowsTheMessage) {
    for (std::size_t space : {std::size_t{0}, std::size_t{2}, std::size_t{2000}}) {
        Command c(Lines(400));
        c.t.files.spaceLeft = space;
        c.KeysOnlyForQuestions();
        c.Send("wfull.txt<Enter><Esc>");
        EXPECT_EQ(c.t.ShownRowText(Bottom), Padded("  File write error.  Press Esc.  ", c.bar))
            << space;
        EXPECT_EQ(c.t.files.openFiles, 0);
    }
    // The last bytes reach the file system only when it is closed.
    Command c(Lines(3));
    c.t.files.spaceLeft = 5;
    c.KeysOnlyForQuestions();
    c.Send("wshort.txt<Enter><Esc>");
    EXPECT_EQ(c.t.ShownRowText(Bottom), Padded("  File write error.  Press Esc.  ", c.bar));
}

TEST(SendToFileCommand, EscWhileWritingRedrawsTheText) {
    Command c(Lines(3000));
    std::string row2 = c.t.RowText(2);
    c.t.console.keyDelayPolls = 100;
    c.Send("wlong.txt<Enter>a<AltEsc><Esc>");
    EXPECT_FALSE(c.t.files.Exists("long.txt"));
    EXPECT_EQ(c.t.RowText(2), row2);
}

// The page of a short job on the dot matrix kind: the page-length command, the header,
// the lines, and the fill to 66 lines.
std::string DotMatrixJob(int lines, int length = 66) {
    std::string bytes = "\x1b"
                        "C";
    bytes += static_cast<char>(length);
    bytes += std::string(72, ' ') + "1.\r\n\r\n\r\n\r\n\r\n\r\n";
    for (int i = 1; i <= lines; ++i)
        bytes += "L" + std::to_string(i) + "\r\n";
    for (int n = lines + 1; n <= length - 6; ++n)
        bytes += "\r\n";
    return bytes;
}

TEST(PrintCommand, PFromTheKeyLoopPrintsOneJob) {
    Command c(Lines(3));
    PushKeys(c.t.console, "p<Enter>w<Enter>n");
    c.t.console.keyDelayPolls = 1000;
    c.t.RunKeys();
    ASSERT_EQ(c.t.printer.jobs.size(), 1u);
    EXPECT_EQ(c.t.printer.jobs[0], DotMatrixJob(3));
    EXPECT_EQ(c.t.printer.titles[0], "Test");
    EXPECT_FALSE(c.t.printer.inJob);
    EXPECT_EQ(c.t.console.bells, 0u);
}

TEST(PrintCommand, LaserKindAndItsPageLengthCommand) {
    Command c(Lines(1));
    c.Print("hw40<Enter>n");
    ASSERT_EQ(c.t.printer.jobs.size(), 1u);
    EXPECT_EQ(c.t.printer.jobs[0].substr(0, 6), "\x1b&l40P");
    EXPECT_EQ(c.t.printer.jobs[0].size(), 6u + 86 + 4 + 2 * (40 - 6 - 1));
}

TEST(PrintCommand, NotReady) {
    Command c(Lines(3));
    c.t.printer.ready = false;
    c.Print("x<Enter><Esc>");
    EXPECT_EQ(c.t.console.bells, 1u);
    EXPECT_EQ(c.t.ShownRowText(Bottom), Padded("  Printer not ready.  Press Esc.  ", c.bar));
    EXPECT_TRUE(c.t.printer.jobs.empty());
    EXPECT_EQ(c.t.printer.writes, 0u);
}

TEST(PrintCommand, EscAtAnyQuestionSendsNothing) {
    for (const char* keys : {"<Esc>", "e<Esc>", "ew<Esc>", "<Up><Esc>"}) {
        Command c(Lines(3));
        c.Print(keys);
        EXPECT_TRUE(c.t.printer.jobs.empty()) << keys;
        EXPECT_EQ(c.t.printer.writes, 0u) << keys;
    }
}

TEST(PrintCommand, PageLengthReplies) {
    struct Simple {
        const char* keys;
        int length;
    };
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
        c.Print(k.keys);
        ASSERT_EQ(c.t.printer.jobs.size(), 1u) << k.keys;
        EXPECT_EQ(c.t.printer.jobs[0].substr(0, 3), std::string("\x1b"
                                                                "C") +
                                                        static_cast<char>(k.length))
            << k.keys;
    }
}

TEST(PrintCommand, RefusedNumberComesBackAsTheDefault) {
    struct Case {
        const char* keys;
        const char* shown;
    };
    const Case cases[] = {
        {"ew-5<Enter>w<Esc>", "65531"},
        {"ew12<Enter>w<Esc>", "12"},
        {"ewabc<Enter>w<Esc>", "66"},
        {"ew12<Enter>w99999999<Enter>w<Esc>", "12"}, // too large: asked again as it was
    };
    for (const Case& k : cases) {
        Command c(Lines(1));
        c.Print(k.keys);
        std::string prompt = std::string(" Printing page length: ") + k.shown;
        EXPECT_EQ(c.t.ShownRowText(Bottom).substr(0, prompt.size() + 1), prompt + " ") << k.keys;
        EXPECT_TRUE(c.t.printer.jobs.empty());
    }
}

TEST(PrintCommand, PauseAfterEachPage) {
    Command c(Lines(110));
    // The key tests before each line must not take the answers meant for the questions.
    c.t.console.keyDelayPolls = 110;
    c.Print("ew<Enter>yyy");
    std::string expected = "\x1b"
                           "C\x42";
    for (int page = 1; page <= 3; ++page) {
        expected += std::string(72, ' ') + std::to_string(page) + ".\r\n\r\n\r\n\r\n\r\n\r\n";
        for (int i = 54 * (page - 1) + 1; i <= std::min(54 * page, 110); ++i)
            expected += "L" + std::to_string(i) + "\r\n";
        if (page < 3)
            expected += "\f";
    }
    for (int n = 3; n <= 60; ++n)
        expected += "\r\n";
    ASSERT_EQ(c.t.printer.jobs.size(), 1u);
    EXPECT_EQ(c.t.printer.jobs[0], expected);
}

TEST(PrintCommand, NoToContinueStopsTheJob) {
    Command c(Lines(110));
    c.t.console.keyDelayPolls = 110;
    c.Print("ew<Enter>yn");
    ASSERT_EQ(c.t.printer.jobs.size(), 1u);
    const std::string& job = c.t.printer.jobs[0];
    EXPECT_EQ(job.find(std::string(72, ' ') + "2."), std::string::npos);
    EXPECT_EQ(job.back(), '\f');
    EXPECT_FALSE(c.t.printer.inJob) << "the job is ended, so the printer keeps its bytes";
}

TEST(PrintCommand, FailedWritesAreReportedWhenTheJobEnds) {
    Command c(Lines(5));
    c.t.printer.failAfter = 10;
    c.KeysOnlyForQuestions();
    c.Print("ew<Enter>n<Esc>");
    EXPECT_EQ(c.t.console.bells, 1u);
    EXPECT_EQ(c.t.ShownRowText(Bottom), Padded("  Printer write error.  Press Esc.  ", c.bar));
    Command whole(Lines(5));
    whole.Print("ew<Enter>n");
    EXPECT_EQ(c.t.printer.writes, whole.t.printer.writes) << "printing went on to the end";
}

} // namespace
} // namespace tome::test
