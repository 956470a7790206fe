// Ctrl-Break and the end of input wherever a key is awaited: the viewer unwinds and ends,
// showing nothing more, and what a command was writing ends as the program's end leaves it.
#include "fixture/test_reader.h"
#include "screen/keyboard.h"
#include "viewer/startup.h"

#include <gtest/gtest.h>

#include <functional>

namespace tome::test {
namespace {

// Two sections and a menu: the viewer opens with the menu.
DocumentPlan MenuDocument() {
    DocumentPlan plan;
    plan.Labels = {"First", "Second"};
    plan.Sections = {1, 3};
    for (int n = 1; n <= 6; ++n)
        plan.Lines.push_back("Text line " + std::to_string(n));
    return plan;
}

DocumentPlan ManyLines(int count) {
    DocumentPlan plan;
    for (int n = 1; n <= count; ++n)
        plan.Lines.push_back("Line " + std::to_string(n));
    return plan;
}

std::vector<std::uint8_t> Bytes(std::string_view text) {
    return {text.begin(), text.end()};
}

struct Place {
    const char* Name;
    DocumentPlan Plan;
    std::string Keys; // typed before the end (\r is Enter, \x1b Esc)
    std::vector<std::uint8_t> Scans = {};
    unsigned KeyDelayPolls = 0; // keeps the end from a long command's polls for Esc this long
    std::function<void(TestReader&)> Prepare = {};
    std::function<void(TestReader&)> Check = {};
};

TEST(ConsoleEnd, EveryWaitForAKeyUnwindsAndShowsNothingMore) {
    const Place places[] = {
        {"the page", ManyLines(40), ""},
        {"the contents menu", MenuDocument(), ""},
        {"the quit question", ManyLines(40), "\x1b"},
        {"the search's text field", ManyLines(40), "F"},
        {"the help box", ManyLines(40), "", {scan::F1}},
        {"the info box", ManyLines(40), "I"},
        {"a search in progress",
         ManyLines(2000),
         "Fzzz\r\r",
         {},
         2,
         {},
         [](TestReader& t) { EXPECT_EQ(t.Session.Search.FoundLine, 0); }},
        {"the pause question before printing",
         ManyLines(200),
         "PHW\r",
         {},
         0,
         {},
         [](TestReader& t) { EXPECT_TRUE(t.Printer.Titles.empty()) << "no job begun"; }},
        {"the printing pause after a page",
         ManyLines(200),
         "PHW\rY",
         {},
         55, // the polls of the first 55 lines see no key
         {},
         [](TestReader& t) {
             ASSERT_EQ(t.Printer.Jobs.size(), 1u);
             EXPECT_FALSE(t.Printer.InJob);
             // The first page and its end, no page after it and no fill.
             EXPECT_TRUE(t.Printer.Jobs[0].ends_with("\r\n\r\n\r\n\r\n\r\n\r\n"));
             EXPECT_EQ(t.Printer.Jobs[0].find("Line 55"), std::string::npos);
         }},
        {"a new file being written",
         ManyLines(200),
         "TWout.txt\r",
         {},
         3,
         {},
         [](TestReader& t) {
             EXPECT_FALSE(t.Files.Exists("out.txt"));
             EXPECT_EQ(t.Files.OpenFiles, 0);
         }},
        {"a file being replaced",
         ManyLines(200),
         "TWold.txt\rY",
         {},
         3,
         [](TestReader& t) { t.Files.Files["old.txt"] = Bytes("old"); },
         [](TestReader& t) {
             EXPECT_EQ(t.Files.Text("old.txt"), "old");
             EXPECT_EQ(t.Files.Files.size(), 1u);
             EXPECT_EQ(t.Files.OpenFiles, 0);
         }},
        {"the write error of a new file",
         ManyLines(400),
         "TWout.txt\r",
         {},
         1000000, // the end comes at the message
         [](TestReader& t) { t.Files.SpaceLeft = 1500; },
         [](TestReader& t) {
             EXPECT_FALSE(t.Files.Exists("out.txt")) << "a half-written file goes";
             EXPECT_EQ(t.Files.OpenFiles, 0);
         }},
    };
    struct Ending {
        const char* Name;
        ConsoleEnd End;
        ViewerEnd Returned;
    };
    const Ending endings[] = {
        {"Ctrl-Break", ConsoleEnd::Break, ViewerEnd::Break},
        {"the end of input", ConsoleEnd::EndOfInput, ViewerEnd::EndOfInput},
    };
    for (const Ending& ending : endings) {
        for (const Place& place : places) {
            SCOPED_TRACE(std::string(ending.Name) + " at " + place.Name);
            TestReader t(place.Plan);
            if (place.Prepare)
                place.Prepare(t);
            for (std::uint8_t code : place.Scans)
                t.Scan(code);
            t.Type(place.Keys);
            if (ending.End == ConsoleEnd::Break)
                t.Char(KeyCtrlBreak);
            else
                t.Console.PushEndOfInput();
            t.Char('j'); // never read
            t.Console.KeyDelayPolls = place.KeyDelayPolls;

            EXPECT_EQ(RunViewer(t.Session, {}), ending.Returned);
            EXPECT_EQ(t.Console.End, ending.End);
            EXPECT_EQ(t.Console.Keys.size(), 1u);
            EXPECT_EQ(t.Console.ReadsPastEnd, 0u);
            EXPECT_GT(t.Console.PresentsAtEnd, 0u);
            EXPECT_EQ(t.Console.Presents, t.Console.PresentsAtEnd) << "a frame after the end";
            if (place.Check)
                place.Check(t);
        }
    }
}

TEST(ConsoleEnd, ExitStatus) {
    EXPECT_EQ(ExitStatus(ViewerEnd::Quit), 0);
    EXPECT_EQ(ExitStatus(ViewerEnd::BadColourArgument), 0);
    EXPECT_EQ(ExitStatus(ViewerEnd::Break), 255);
    EXPECT_EQ(ExitStatus(ViewerEnd::EndOfInput), 0);
}

} // namespace
} // namespace tome::test
