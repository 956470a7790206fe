#include "fixture/test_reader.h"
#include "output/send_to_file.h"

#include <gtest/gtest.h>

namespace tome::test {
namespace {

constexpr char Name[] = "out.txt";

// A started reader whose range is the whole document and whose file name is Name.
struct SendFixture {
    explicit SendFixture(const DocumentPlan& plan) : t(plan) {
        EXPECT_TRUE(t.Start());
        t.reader.chosenLines = {1, LineCount(t.reader)};
        t.reader.output.LastFileName.Assign(Name);
    }
    TestReader t;
};

DocumentPlan ManyLines(int count) {
    std::vector<std::string> lines;
    for (int i = 1; i <= count; ++i)
        lines.push_back("Line " + std::to_string(i));
    return UnpackedLines(lines);
}

std::string ExpectedMany(int count) {
    std::string text = "\r\n\r\n";
    for (int i = 1; i <= count; ++i)
        text += "Line " + std::to_string(i) + "\r\n";
    return text;
}

TEST(WriteRangeToFile, FileFormat) {
    SendFixture f(UnpackedLines({"A\x06"
                                 "B\x05",
                                 "", "x~y", "\x03u\x04\x10i\x11", "\xc9\xcd\xbb\xb3\x80\tz"},
                                2));
    WriteRangeToFile(f.t.reader, f.t.reader.output, f.t.reader.chosenLines, NameKind::Free);
    EXPECT_EQ(f.t.files.Text(Name), "\r\n\r\n"
                                    "  A<B>\r\n"
                                    "  \r\n"
                                    "  xy\r\n"
                                    "  <u><i>\r\n"
                                    "  \xc9\xcd\xbb\xb3\x80        z\r\n");
    EXPECT_EQ(f.t.files.openFiles, 0);
}

// The same document in the two encodings, byte for byte: code page 437 with CR LF, or
// UTF-8 with LF; the layout (two empty lines, margin, < and >) is the same in both.
TEST(WriteRangeToFile, FileFormatFollowsTheEncoding) {
    const DocumentPlan plan = UnpackedLines({"A\x06"
                                             "B\x05 x~y",
                                             "", "\xc9\xcd\xbb \x80t\x82 \x01\x7f\xff|\tz"},
                                            2);
    struct Case {
        TextEncoding encoding;
        std::string expected;
    };
    const Case cases[] = {
        {TextEncoding::Cp437, "\r\n\r\n  A<B> xy\r\n  \r\n"
                              "  \xc9\xcd\xbb \x80t\x82 \x01\x7f\xff|        z\r\n"},
        {TextEncoding::Utf8, "\n\n  A<B> xy\n  \n  ╔═╗ Çté ☺⌂\u00A0|        z\n"},
    };
    for (const Case& c : cases) {
        SendFixture f(plan);
        f.t.reader.output.FileEncoding = c.encoding;
        WriteRangeToFile(f.t.reader, f.t.reader.output, f.t.reader.chosenLines, NameKind::Free);
        EXPECT_EQ(f.t.files.Text(Name), c.expected);
    }
}

TEST(WriteRangeToFile, EmptyRangeGivesTwoLineEnds) {
    SendFixture f(UnpackedLines({"a", "b"}));
    f.t.reader.chosenLines = {2, 1};
    WriteRangeToFile(f.t.reader, f.t.reader.output, f.t.reader.chosenLines, NameKind::Free);
    EXPECT_EQ(f.t.files.Text(Name), "\r\n\r\n");
}

TEST(WriteRangeToFile, LongLineWrittenOnceWhole) {
    SendFixture f(UnpackedLines({std::string(250, 'q')}, 5));
    WriteRangeToFile(f.t.reader, f.t.reader.output, f.t.reader.chosenLines, NameKind::Free);
    EXPECT_EQ(f.t.files.Text(Name), "\r\n\r\n     " + std::string(250, 'q') + "\r\n");
}

TEST(WriteRangeToFile, FileSystemSeesFullBuffersOnly) {
    SendFixture f(ManyLines(400));
    WriteRangeToFile(f.t.reader, f.t.reader.output, f.t.reader.chosenLines, NameKind::Free);
    std::string expected = ExpectedMany(400);
    ASSERT_EQ(f.t.files.Text(Name), expected);
    const std::vector<std::size_t>& sizes = f.t.files.writeSizes;
    ASSERT_EQ(sizes.size(), expected.size() / FileBufferSize + 1);
    for (std::size_t i = 0; i + 1 < sizes.size(); ++i)
        EXPECT_EQ(sizes[i], FileBufferSize);
    EXPECT_EQ(sizes.back(), expected.size() % FileBufferSize);
}

TEST(WriteRangeToFile, NoticeShowsTheNameInCapitalsWhileLinesAreWritten) {
    SendFixture f(ManyLines(3));
    f.t.reader.output.LastFileName.Assign("notes.txt");
    std::string barBefore = f.t.RowText(25);
    WriteRangeToFile(f.t.reader, f.t.reader.output, f.t.reader.chosenLines, NameKind::Free);
    // The notice reaches the console with the first line: the last frame it got is the one
    // the reader saw while the text was written.
    const std::vector<Cell>& frame = f.t.console.lastFrame;
    std::string bottom;
    for (int column = 0; column < 80; ++column)
        bottom += static_cast<char>(frame[static_cast<std::size_t>(24 * 80 + column)].ch);
    std::string notice = " . . . sending text to NOTES.TXT ";
    EXPECT_EQ(bottom, notice + barBefore.substr(notice.size()));
    EXPECT_EQ(frame[24 * 80].attr, f.t.reader.view.PromptColour);
    EXPECT_EQ(f.t.RowText(25), barBefore) << "the bars come back at the end";
}

// Nothing on the screen changes while lines are written, so the console gets the notice once,
// and once more on the new bottom row when the window changes size during the job.
TEST(WriteRangeToFile, TheNoticeIsOneFrameAndOneMoreAfterAResize) {
    for (bool resize : {false, true}) {
        SendFixture f(ManyLines(300));
        f.t.console.presents = 0;
        if (resize) {
            f.t.console.keyDelayPolls = 100; // the window changes while line 101 is written
            f.t.console.PushResize(30);
        }
        WriteRangeToFile(f.t.reader, f.t.reader.output, f.t.reader.chosenLines, NameKind::Free);
        EXPECT_EQ(f.t.files.Text(Name), ExpectedMany(300));
        // The notice; after a resize, the frame read with the size and the notice again.
        EXPECT_EQ(f.t.console.presents, resize ? 3u : 1u) << "resize " << resize;
        if (resize) {
            EXPECT_EQ(f.t.console.lastFrameInfo.rows, 30);
            EXPECT_EQ(f.t.ShownRowText(30).substr(0, 23), " . . . sending text to ");
        }
    }
}

TEST(WriteRangeToFile, EscDeletesANewFileAndKeepsAReplacedOne) {
    for (bool existed : {false, true}) {
        SendFixture f(ManyLines(2000));
        if (existed)
            f.t.files.files[Name] = {'o', 'l', 'd'};
        f.t.console.keyDelayPolls = 500;
        f.t.console.PushChar('x'); // read and dropped
        f.t.console.PushChar(KeyEsc);
        WriteRangeToFile(f.t.reader, f.t.reader.output, f.t.reader.chosenLines,
                         existed ? NameKind::File : NameKind::Free);
        EXPECT_TRUE(f.t.console.keys.empty());
        EXPECT_EQ(f.t.files.openFiles, 0);
        if (existed) {
            EXPECT_EQ(f.t.files.Text(Name), "old");
        } else {
            EXPECT_FALSE(f.t.files.Exists(Name));
        }
    }
}

TEST(WriteRangeToFile, ExtendedEscScanCodeDoesNotStop) {
    SendFixture f(ManyLines(50));
    f.t.console.PushScan(KeyEsc);
    WriteRangeToFile(f.t.reader, f.t.reader.output, f.t.reader.chosenLines, NameKind::Free);
    EXPECT_EQ(f.t.files.Text(Name), ExpectedMany(50));
}

TEST(WriteRangeToFile, WriteErrorKeepsWhatWasWrittenOrTheOldFile) {
    for (bool existed : {false, true}) {
        SendFixture f(ManyLines(400));
        if (existed)
            f.t.files.files[Name] = {'o', 'l', 'd'};
        f.t.files.spaceLeft = 2 * FileBufferSize;
        WriteRangeToFile(f.t.reader, f.t.reader.output, f.t.reader.chosenLines,
                         existed ? NameKind::File : NameKind::Free);
        EXPECT_EQ(f.t.files.openFiles, 0);
        if (existed) {
            EXPECT_EQ(f.t.files.Text(Name), "old");
        } else {
            EXPECT_EQ(f.t.files.Text(Name), ExpectedMany(400).substr(0, 2 * FileBufferSize));
        }
    }
}

TEST(WriteRangeToFile, ErrorOnTheLastBufferIsCaughtAtClose) {
    SendFixture f(ManyLines(3));
    f.t.files.files[Name] = {'o', 'l', 'd'};
    f.t.files.spaceLeft = 10;
    WriteRangeToFile(f.t.reader, f.t.reader.output, f.t.reader.chosenLines, NameKind::File);
    EXPECT_EQ(f.t.files.Text(Name), "old");
}

TEST(WriteRangeToFile, ReplacesTheOldFileOnlyWhenDone) {
    SendFixture f(ManyLines(3));
    f.t.files.files[Name] = std::vector<std::uint8_t>(5000, 'o');
    WriteRangeToFile(f.t.reader, f.t.reader.output, f.t.reader.chosenLines, NameKind::File);
    EXPECT_EQ(f.t.files.Text(Name), ExpectedMany(3));
}

TEST(WriteRangeToFile, RefusesAnOldFileWhereNoStandInFits) {
    for (NameKind kind : {NameKind::File, NameKind::ReadOnlyFile}) {
        SendFixture f(ManyLines(3));
        f.t.files.files[Name] = {'o', 'l', 'd'};
        f.t.files.folderFull = true;
        f.t.console.PushChar(KeyEsc); // leaves the message
        WriteRangeToFile(f.t.reader, f.t.reader.output, f.t.reader.chosenLines, kind);
        EXPECT_EQ(f.t.files.Text(Name), "old");
        EXPECT_TRUE(f.t.files.writeSizes.empty());
        EXPECT_EQ(f.t.files.openFiles, 0);
        EXPECT_TRUE(f.t.console.keys.empty());
    }
}

TEST(WriteRangeToFile, DeviceIsWrittenWhereItIsAndNeverDeleted) {
    SendFixture f(ManyLines(2000));
    f.t.files.devices.insert(Name);
    f.t.console.keyDelayPolls = 500;
    f.t.console.PushChar(KeyEsc);
    WriteRangeToFile(f.t.reader, f.t.reader.output, f.t.reader.chosenLines, NameKind::Other);
    EXPECT_EQ(f.t.files.Text(Name).substr(0, 12), "\r\n\r\nLine 1\r\n");
    EXPECT_EQ(f.t.files.openFiles, 0);
}

TEST(WriteRangeToFile, CannotCreateWritesNothing) {
    SendFixture f(ManyLines(3));
    f.t.files.readOnly.insert(Name);
    f.t.console.PushChar(KeyEsc);
    WriteRangeToFile(f.t.reader, f.t.reader.output, f.t.reader.chosenLines, NameKind::Free);
    EXPECT_FALSE(f.t.files.Exists(Name));
    EXPECT_TRUE(f.t.files.writeSizes.empty());
}

} // namespace
} // namespace tome::test
