/*
 * Runs WriteRangeToFile against a fake file system and checks the file's bytes, the sizes of the
 * writes, the notice on the bottom row and what remains after Esc or an error. SendFixture starts
 * a reader and sets the range and the file name; a test then prepares the fake files, the free
 * space and the keys, because the call carries out the whole job. The NameKind passed in has to
 * match what the test put on the fake disk: Free for a new name, File for an existing file, Other
 * for a device. The tests share one rule about existing files: the old contents stay until the new
 * text is complete.
 */
#include "fixture/test_reader.h"
#include "output/send_to_file.h"

#include <gtest/gtest.h>

namespace tome::test {
namespace {

// Serves both as the reader's file name and as the key into the fake file system, so the two sides
// speak of the same file.
constexpr char Name[] = "out.txt";

// A started reader whose range is the whole document and whose file name is Name.
struct SendFixture {
    // The file encoding keeps its starting value; tests that do not set it expect code page bytes
    // and CR LF.
    explicit SendFixture(const DocumentPlan& plan) : T(plan) {
        EXPECT_TRUE(T.Start());
        T.Session.ChosenLines = {1, LineCount(T.Session)};
        T.Session.Output.LastFileName.Assign(Name);
    }
    TestReader T;
};

DocumentPlan ManyLines(int count) {
    std::vector<std::string> lines;
    for (int i = 1; i <= count; ++i)
        lines.push_back("Line " + std::to_string(i));
    return UnpackedLines(lines);
}

// The two line ends at the front belong to the file format and come even before an empty range.
// Three lines give 4 + 3 * 8 = 28 bytes.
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
    WriteRangeToFile(f.T.Session, f.T.Session.Output, f.T.Session.ChosenLines, NameKind::Free);
    // The margin is written on the empty line too. Bold, underline and italics all turn into < and
    // >, the tilde is dropped and the tab becomes eight spaces. Unlike on a printer, box drawing
    // bytes stay as they are.
    EXPECT_EQ(f.T.Files.Text(Name), "\r\n\r\n"
                                    "  A<B>\r\n"
                                    "  \r\n"
                                    "  xy\r\n"
                                    "  <u><i>\r\n"
                                    "  \xc9\xcd\xbb\xb3\x80        z\r\n");
    EXPECT_EQ(f.T.Files.OpenFiles, 0);
}

// The same document in the two encodings, byte for byte: code page 437 with CR LF, or
// UTF-8 with LF; the layout (two empty lines, margin, < and >) is the same in both.
TEST(WriteRangeToFile, FileFormatFollowsTheEncoding) {
    const DocumentPlan plan = UnpackedLines({"A\x06"
                                             "B\x05 x~y",
                                             "", "\xc9\xcd\xbb \x80t\x82 \x01\x7f\xff|\tz"},
                                            2);
    struct Case {
        TextEncoding Encoding;
        std::string Expected;
    };
    // In code page 437 the bytes go out as stored. In UTF-8 even 01, 7F and FF become the
    // characters the code page shows for them: a face, a house and a no-break space.
    const Case cases[] = {
        {TextEncoding::Cp437, "\r\n\r\n  A<B> xy\r\n  \r\n"
                              "  \xc9\xcd\xbb \x80t\x82 \x01\x7f\xff|        z\r\n"},
        {TextEncoding::Utf8, "\n\n  A<B> xy\n  \n  ╔═╗ Çté ☺⌂\u00A0|        z\n"},
    };
    for (const Case& c : cases) {
        // A new fixture for each case gives an empty fake disk, as NameKind::Free requires.
        SendFixture f(plan);
        f.T.Session.Output.FileEncoding = c.Encoding;
        WriteRangeToFile(f.T.Session, f.T.Session.Output, f.T.Session.ChosenLines, NameKind::Free);
        EXPECT_EQ(f.T.Files.Text(Name), c.Expected);
    }
}

TEST(WriteRangeToFile, EmptyRangeGivesTwoLineEnds) {
    SendFixture f(UnpackedLines({"a", "b"}));
    // First past last makes the range empty, yet the file is still created with its opening line
    // ends.
    f.T.Session.ChosenLines = {2, 1};
    WriteRangeToFile(f.T.Session, f.T.Session.Output, f.T.Session.ChosenLines, NameKind::Free);
    EXPECT_EQ(f.T.Files.Text(Name), "\r\n\r\n");
}

// Margin and text come to 5 + 250 = 255 characters, which must stay on one line without a cut or a
// second copy.
TEST(WriteRangeToFile, LongLineWrittenOnceWhole) {
    SendFixture f(UnpackedLines({std::string(250, 'q')}, 5));
    WriteRangeToFile(f.T.Session, f.T.Session.Output, f.T.Session.ChosenLines, NameKind::Free);
    EXPECT_EQ(f.T.Files.Text(Name), "\r\n\r\n     " + std::string(250, 'q') + "\r\n");
}

TEST(WriteRangeToFile, FileSystemSeesFullBuffersOnly) {
    SendFixture f(ManyLines(400));
    WriteRangeToFile(f.T.Session, f.T.Session.Output, f.T.Session.ChosenLines, NameKind::Free);
    std::string expected = ExpectedMany(400);
    ASSERT_EQ(f.T.Files.Text(Name), expected);
    const std::vector<std::size_t>& sizes = f.T.Files.WriteSizes;
    // The division counts the full buffers and the 1 is for the remainder written at the end.
    // Stopping here on a mismatch also keeps sizes.back() below from being called on an empty
    // vector.
    ASSERT_EQ(sizes.size(), expected.size() / FileBufferSize + 1);
    // Written as i + 1 < size because size() - 1 would wrap round to a huge number for an empty
    // vector.
    for (std::size_t i = 0; i + 1 < sizes.size(); ++i)
        EXPECT_EQ(sizes[i], FileBufferSize);
    EXPECT_EQ(sizes.back(), expected.size() % FileBufferSize);
}

TEST(WriteRangeToFile, NoticeShowsTheNameInCapitalsWhileLinesAreWritten) {
    SendFixture f(ManyLines(3));
    f.T.Session.Output.LastFileName.Assign("notes.txt");
    // Read before the job, since the notice covers the left part of the bar and the rest must
    // still show beside it.
    std::string barBefore = f.T.RowText(25);
    WriteRangeToFile(f.T.Session, f.T.Session.Output, f.T.Session.ChosenLines, NameKind::Free);
    // The notice reaches the console with the first line: the last frame it got is the one
    // the reader saw while the text was written.
    const std::vector<Cell>& frame = f.T.Console.LastFrame;
    std::string bottom;
    for (int column = 0; column < 80; ++column)
        bottom += static_cast<char>(Cp437Of(frame[static_cast<std::size_t>(24 * 80 + column)]));
    std::string notice = " . . . sending text to NOTES.TXT ";
    EXPECT_EQ(bottom, notice + barBefore.substr(notice.size()));
    // Index 24 * 80 is the first cell of row 25, as the frame is stored row by row with 80 cells
    // each.
    EXPECT_EQ(frame[24 * 80].Attr, f.T.Session.View.PromptColour);
    EXPECT_EQ(f.T.RowText(25), barBefore) << "the bars come back at the end";
}

// Nothing on the screen changes while lines are written, so the console gets the notice once,
// and once more on the new bottom row when the window changes size during the job.
TEST(WriteRangeToFile, TheNoticeIsOneFrameAndOneMoreAfterAResize) {
    for (bool resize : {false, true}) {
        SendFixture f(ManyLines(300));
        f.T.Console.Presents = 0;
        if (resize) {
            f.T.Console.KeyDelayPolls = 100; // the window changes while line 101 is written
            f.T.Console.PushResize(30);
        }
        WriteRangeToFile(f.T.Session, f.T.Session.Output, f.T.Session.ChosenLines, NameKind::Free);
        // A resize arrives through the same queue as the keys, but it must neither stop the job
        // nor lose a line.
        EXPECT_EQ(f.T.Files.Text(Name), ExpectedMany(300));
        // The notice; after a resize, the frame read with the size and the notice again.
        EXPECT_EQ(f.T.Console.Presents, resize ? 3u : 1u) << "resize " << resize;
        if (resize) {
            EXPECT_EQ(f.T.Console.LastFrameInfo.Rows, 30);
            // The 23 characters end just before the file name.
            EXPECT_EQ(f.T.ShownRowText(30).substr(0, 23), " . . . sending text to ");
        }
    }
}

// Esc has two outcomes: a file the job created is removed, while a file that was there before
// keeps its old contents.
TEST(WriteRangeToFile, EscDeletesANewFileAndKeepsAReplacedOne) {
    for (bool existed : {false, true}) {
        SendFixture f(ManyLines(2000));
        if (existed)
            f.T.Files.Files[Name] = {'o', 'l', 'd'};
        // Of 2000 lines about 500 are written before the first key arrives, so Esc falls well
        // inside the job.
        f.T.Console.KeyDelayPolls = 500;
        f.T.Console.PushChar('x'); // read and dropped
        f.T.Console.PushChar(KeyEsc);
        WriteRangeToFile(f.T.Session, f.T.Session.Output, f.T.Session.ChosenLines,
                         existed ? NameKind::File : NameKind::Free);
        EXPECT_TRUE(f.T.Console.Keys.empty());
        EXPECT_EQ(f.T.Files.OpenFiles, 0);
        if (existed) {
            EXPECT_EQ(f.T.Files.Text(Name), "old");
        } else {
            EXPECT_FALSE(f.T.Files.Exists(Name));
        }
    }
}

TEST(WriteRangeToFile, ExtendedEscScanCodeDoesNotStop) {
    SendFixture f(ManyLines(50));
    // An extended key with the same number as Esc must be told apart from Esc itself, so the file
    // comes out whole.
    f.T.Console.PushScan(KeyEsc);
    WriteRangeToFile(f.T.Session, f.T.Session.Output, f.T.Session.ChosenLines, NameKind::Free);
    EXPECT_EQ(f.T.Files.Text(Name), ExpectedMany(50));
}

// Unlike Esc, a full disk does not remove a new file: the two buffers that fitted remain. An
// existing file is left as it was.
TEST(WriteRangeToFile, WriteErrorKeepsWhatWasWrittenOrTheOldFile) {
    for (bool existed : {false, true}) {
        SendFixture f(ManyLines(400));
        if (existed)
            f.T.Files.Files[Name] = {'o', 'l', 'd'};
        f.T.Files.SpaceLeft = 2 * FileBufferSize;
        WriteRangeToFile(f.T.Session, f.T.Session.Output, f.T.Session.ChosenLines,
                         existed ? NameKind::File : NameKind::Free);
        EXPECT_EQ(f.T.Files.OpenFiles, 0);
        if (existed) {
            EXPECT_EQ(f.T.Files.Text(Name), "old");
        } else {
            EXPECT_EQ(f.T.Files.Text(Name), ExpectedMany(400).substr(0, 2 * FileBufferSize));
        }
    }
}

// The 28 bytes of text stay in the buffer until the file is closed, so the lack of space shows
// only then. The old file may be replaced only after the close has succeeded.
TEST(WriteRangeToFile, ErrorOnTheLastBufferIsCaughtAtClose) {
    SendFixture f(ManyLines(3));
    f.T.Files.Files[Name] = {'o', 'l', 'd'};
    f.T.Files.SpaceLeft = 10;
    WriteRangeToFile(f.T.Session, f.T.Session.Output, f.T.Session.ChosenLines, NameKind::File);
    EXPECT_EQ(f.T.Files.Text(Name), "old");
}

TEST(WriteRangeToFile, ReplacesTheOldFileOnlyWhenDone) {
    SendFixture f(ManyLines(3));
    // The old file is far longer than the 28 new bytes, so writing over it without cutting it off
    // would leave a tail of o.
    f.T.Files.Files[Name] = std::vector<std::uint8_t>(5000, 'o');
    WriteRangeToFile(f.T.Session, f.T.Session.Output, f.T.Session.ChosenLines, NameKind::File);
    EXPECT_EQ(f.T.Files.Text(Name), ExpectedMany(3));
}

// When no temporary file can be made beside the old one, the job is refused before a byte is
// written, instead of risking the old text.
TEST(WriteRangeToFile, RefusesAnOldFileWhereNoStandInFits) {
    for (NameKind kind : {NameKind::File, NameKind::ReadOnlyFile}) {
        SendFixture f(ManyLines(3));
        f.T.Files.Files[Name] = {'o', 'l', 'd'};
        f.T.Files.FolderFull = true;
        f.T.Console.PushChar(KeyEsc); // leaves the message
        WriteRangeToFile(f.T.Session, f.T.Session.Output, f.T.Session.ChosenLines, kind);
        EXPECT_EQ(f.T.Files.Text(Name), "old");
        EXPECT_TRUE(f.T.Files.WriteSizes.empty());
        EXPECT_EQ(f.T.Files.OpenFiles, 0);
        EXPECT_TRUE(f.T.Console.Keys.empty());
    }
}

// A device has no old contents to protect, so the text goes straight to it. After Esc, what it
// received is still there, where a new file would be gone.
TEST(WriteRangeToFile, DeviceIsWrittenWhereItIsAndNeverDeleted) {
    SendFixture f(ManyLines(2000));
    f.T.Files.Devices.insert(Name);
    f.T.Console.KeyDelayPolls = 500;
    f.T.Console.PushChar(KeyEsc);
    WriteRangeToFile(f.T.Session, f.T.Session.Output, f.T.Session.ChosenLines, NameKind::Other);
    // The first 12 characters are enough: two line ends and the first line. How far the job got
    // before Esc is not the point.
    EXPECT_EQ(f.T.Files.Text(Name).substr(0, 12), "\r\n\r\nLine 1\r\n");
    EXPECT_EQ(f.T.Files.OpenFiles, 0);
}

TEST(WriteRangeToFile, CannotCreateWritesNothing) {
    SendFixture f(ManyLines(3));
    f.T.Files.ReadOnly.insert(Name);
    // Esc answers the message about the failed creation.
    f.T.Console.PushChar(KeyEsc);
    WriteRangeToFile(f.T.Session, f.T.Session.Output, f.T.Session.ChosenLines, NameKind::Free);
    EXPECT_FALSE(f.T.Files.Exists(Name));
    EXPECT_TRUE(f.T.Files.WriteSizes.empty());
}

} // namespace
} // namespace tome::test
