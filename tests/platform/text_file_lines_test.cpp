/*
 * Checks the line reader over an open file descriptor, and the two functions that decide whether a
 * text opens through such a reader at all. The reader's tests write a scratch file, open it and
 * drive the count by hand with CountMore until it returns true, then compare single lines. The
 * tests of OpenLargeText and OpenLargeTextWithin run tables of names and bytes, where an empty
 * result means that the text is not opened this way. Whatever does open is checked further through
 * its title and its line count.
 */
#include "fixture/compressed.h"
#include "platform/files/text_file_lines.h"
#include "scratch.h"

#include <gtest/gtest.h>

#include <fcntl.h>

namespace tome::test {
namespace {

std::unique_ptr<TextFileLines> Open(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info {};
    fstat(fd, &info);
    // The size is taken once, here, so a file that shrinks later leaves the reader holding the old
    // size.
    return std::make_unique<TextFileLines>(fd, static_cast<std::uint64_t>(info.st_size));
}

std::string LineOf(WideLines& lines, std::uint32_t n) {
    WideLineLookup found = lines.Line(n);
    // An ASSERT cannot stand here, as gtest allows it only in functions that return void; a fault
    // is recorded and the test goes on.
    EXPECT_FALSE(found.Problem) << n;
    return std::string(found.Line);
}

TEST(TextFileLines, LinesAreCountedInStepsAndReadAsTheyAreAsked) {
    ScratchFolder folder;
    std::string text;
    for (int k = 1; k <= 300'000; ++k)
        text += "line " + std::to_string(k) + (k % 2 ? "\r\n" : "\n");
    text += "last, without a line feed";
    WriteWhole(folder.Path("t.txt"), text);
    auto lines = Open(folder.Path("t.txt"));
    EXPECT_EQ(lines->LineCount(), 0u);
    // False means that the end is not reached: the file has about 3.6 MB, and the bounds below
    // require that one step counts some of its lines but not all.
    EXPECT_FALSE(lines->CountMore(1)); // one chunk of the file at a time
    std::uint32_t first = lines->LineCount();
    EXPECT_GT(first, 0u);
    EXPECT_LT(first, 300'000u);
    EXPECT_EQ(LineOf(*lines, 1), "line 1");
    EXPECT_EQ(LineOf(*lines, 2), "line 2");
    // A line past the count is counted up to when it is asked for.
    EXPECT_EQ(LineOf(*lines, 250'000), "line 250000");
    while (!lines->CountMore(1)) {
    }
    EXPECT_EQ(lines->LineCount(), 300'001u);
    EXPECT_EQ(LineOf(*lines, 300'001), "last, without a line feed");
    EXPECT_EQ(LineOf(*lines, 3), "line 3");
    EXPECT_TRUE(lines->Line(300'002).Line.empty());
}

TEST(TextFileLines, AFileCutShortAfterItWasOpenedEndsWhereItEndsNow) {
    ScratchFolder folder;
    std::string text;
    for (int k = 1; k <= 1000; ++k)
        text += "line " + std::to_string(k) + "\n";
    WriteWhole(folder.Path("t.txt"), text);
    auto lines = Open(folder.Path("t.txt"));
    // The reader was given 8893 bytes, the size before the cut, so it has to find the new end
    // while it reads.
    ASSERT_EQ(truncate(folder.Path("t.txt").c_str(), 60), 0);
    while (!lines->CountMore(1)) {
    }
    // Eight whole lines of 7 bytes, then 4 bytes of the ninth, its last line now.
    EXPECT_EQ(lines->LineCount(), 9u);
    EXPECT_EQ(LineOf(*lines, 8), "line 8");
    EXPECT_EQ(LineOf(*lines, 9), "line");
}

// A text that cannot be read on ends its count there, its last line the fault, so that a
// command that counts every line ends and shows why.
TEST(TextFileLines, ATextThatCannotBeReadEndsWithTheFault) {
    ScratchFolder folder;
    int fd = open(folder.Root.c_str(), O_RDONLY | O_CLOEXEC); // pread of a folder fails
    ASSERT_GE(fd, 0);
    // The size is made up; it promises bytes, so that there is something to read and the read can
    // fail.
    TextFileLines lines(fd, 1000);
    EXPECT_TRUE(lines.CountMore(1));
    EXPECT_TRUE(lines.Counted());
    ASSERT_EQ(lines.LineCount(), 1u);
    WideLineLookup last = lines.Line(1);
    // ASSERT, because the next line dereferences Problem.
    ASSERT_TRUE(last.Problem);
    EXPECT_NE(last.Problem->What.find("cannot be read"), std::string::npos) << last.Problem->What;
    EXPECT_FALSE(lines.Line(2).Problem);
}

TEST(OpenLargeText, OnlyLargeTextThatIsNoProgramOrImage) {
    ScratchFolder folder;
    // Each full line is 79 letters and a line feed, 80 bytes in all.
    std::string large(LargeTextBytes, 'x');
    for (std::size_t at = 79; at < large.size(); at += 80)
        large[at] = '\n';
    struct Case {
        const char* What;
        std::string Name;
        std::string Bytes;
        bool Opens;
    };
    // Just over PlainTextBytes, so that what a case adds decides the outcome. The cases that
    // append a directive put a line feed before it, since this cut need not fall at the end of a
    // line.
    std::string medium = large.substr(0, PlainTextBytes + 80);
    // The name counts as well as the bytes: "{b}" before the same text is refused in a .tome file
    // and accepted in a .txt file. "\x7F" and "ELF" are separate literals because E would
    // otherwise be read as another hex digit, and the zero byte is built by count because a
    // literal would end at it.
    const Case cases[] = {
        {"large text", "big.txt", large, true},
        {"a large text's @ lines are only looked at in its first bytes", "big.txt",
         large + "\n@title Late\n", true},
        {"plain text too large for a classic image", "big.txt", medium, true},
        {"one with a directive reads as a source", "dir.txt", medium + "\n@title T\n", false},
        {"one with a style mark reads as a source", "mark.tome", "{b}" + medium, false},
        {"a plain text's braces and @ lines are as written", "as.txt",
         "{b}\n@@ -1 +1 @@\n" + medium, true},
        {"a large text named as a source", "big.tome", large, false},
        {"a form feed makes a rule line", "feed.txt", medium + "\f\n", false},
        {"a lone CR ends a line", "cr.txt", medium + "a\rb\n", false},
        {"CR LF ends a line as a line feed does", "crlf.txt", medium + "a\r\nb\n", true},
        {"SGR makes styles", "sgr.txt", medium + "\x1B[1mb\x1B[0m\n", false},
        {"overstrike makes styles", "over.txt", medium + "b\bb\n", false},
        {"a byte that is no UTF-8 is read as Windows-1252", "latin1.txt", medium + "\xF6\n", false},
        {"UTF-8 reads as it is", "utf8.txt", medium + "\xC3\xB6\n", true},
        {"one that begins with a directive", "first.txt", "@title T\n" + medium, false},
        {"small text", "small.txt", large.substr(0, PlainTextBytes - 1), false},
        {"Markdown is read whole", "big.md", large, false},
        {"a program", "prog",
         "\x7F"
         "ELF" +
             large,
         false},
        {"a wide image", "img", "TOMEWIDE" + large, false},
        {"binary data", "data.bin", std::string(1, '\0') + large, false},
        {"a compressed file is decompressed, not read as it is", "skip.zst",
         "\x50\x2A\x4D\x18\x01\x01\x01\x01" + large, false},
    };
    for (const Case& c : cases) {
        // Several cases share a name and so overwrite one file; the text opened from it before is
        // already gone, as it lives for one round of the loop.
        WriteWhole(folder.Path(c.Name), c.Bytes);
        std::optional<WideText> text = OpenLargeText(folder.Path(c.Name));
        EXPECT_EQ(text.has_value(), c.Opens) << c.What;
        if (text) {
            EXPECT_EQ(text->Fields.Title, c.Name.substr(0, c.Name.find('.'))) << c.What;
            EXPECT_GT(text->Lines->LineCount(), 20u) << c.What; // the first page at once
        }
    }
    // Lines of 100 KB: the first chunks read at once still hold a first page of them.
    std::string wide;
    // 90 lines of 100'001 bytes make about 9 MB, of which some 6 MB must be counted on opening to
    // reach the 60 lines expected below.
    for (int k = 0; k < 90; ++k)
        wide += std::string(100'000, 'w') + "\n";
    WriteWhole(folder.Path("wide.txt"), wide);
    std::optional<WideText> text = OpenLargeText(folder.Path("wide.txt"));
    ASSERT_TRUE(text);
    EXPECT_GE(text->Lines->LineCount(), 60u);
    EXPECT_FALSE(OpenLargeText(folder.Path("missing")));
    EXPECT_FALSE(OpenLargeText(folder.Root));
}

TEST(OpenLargeTextWithin, ACompressedTextOpensAsItIsWhereTheFileWould) {
    std::string medium;
    // Whole lines are added until the size is reached, so the text ends in a line feed and an
    // appended "@title T" starts its own line.
    for (int k = 1; medium.size() < PlainTextBytes + 80; ++k)
        medium += "line " + std::to_string(k) + " of a compressed log\n";
    struct Case {
        const char* What;
        std::string Name;
        std::string Bytes;
        bool Opens;
    };
    const Case cases[] = {
        {"plain text too large for a classic image", "log.txt.gz", Gzipped(medium), true},
        {"a style mark is plain text's own", "log.txt.gz", Gzipped("{b}" + medium), true},
        {"one with a directive", "log.txt.gz", Gzipped(medium + "@title T\n"), false},
        {"small text", "log.txt.gz", Gzipped("a few lines\n"), false},
        {"Markdown by the name within", "log.md.gz", Gzipped(medium), false},
        {"no compressed file", "log.txt", medium, false},
        {"cut short, for the whole reading to report", "log.txt.gz",
         Gzipped(medium).substr(0, 1000), false},
        {"compressed twice", "log.txt.gz", Gzipped(Gzipped(medium)), false},
    };
    for (const Case& c : cases) {
        std::optional<WideText> text = OpenLargeTextWithin(c.Name, c.Bytes);
        EXPECT_EQ(text.has_value(), c.Opens) << c.What;
        if (!text)
            continue;
        EXPECT_EQ(text->Fields.Title, "log") << c.What; // titled as the file within
        // Counted is asked first, since opening may already have reached the end.
        while (!text->Lines->Counted())
            text->Lines->CountMore(1u << 20);
        // Line feeds in medium give the expected count for both cases that open, because the "{b}"
        // put before one of them adds no line.
        EXPECT_EQ(text->Lines->LineCount(), std::count(medium.begin(), medium.end(), '\n'));
        // A text that fails partway carries its fault in its last line, so this shows that
        // decompression ran to the end.
        WideLineLookup last = text->Lines->Line(text->Lines->LineCount());
        EXPECT_FALSE(last.Problem);
    }
}

} // namespace
} // namespace tome::test
