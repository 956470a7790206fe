/*
 * Runs the tome-pack command inside the test process and checks what it leaves behind: the exit
 * status, the text on both streams and the files in a folder. A fixture gives a test its own
 * folder with a fake reader in it; Pack writes a source there and hands over to Run, which clears
 * the two captured streams before it calls RunTomePack, so a result must be copied before the next
 * call. Helpers then cut the packed image out of the output file and read it back. Named pipes
 * need a second thread, and signals or a changed standard output need a forked child. The fake
 * reader will do for classic images; a wide image needs an ELF program, which the later tests
 * build or take from the build folder.
 */
#include "command_line.h"
#include "document/document_image.h"
#include "fixture/compressed.h"
#include "fixture/control_bytes.h"
#include "fixture/elf_builder.h"
#include "fixture/image_builder.h"
#include "fixture/wide_element.h"
#include "pack_files.h"
#include "packing/reader_file.h"
#include "packing/wide_image_writer.h"
#include "packing/wide_reader_file.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace tome {
namespace {

namespace fs = std::filesystem;
using test::Gzipped;

// Gives an empty string where the file cannot be opened, so a comparison fails rather than the
// read itself. On a named pipe it waits for a writer and then reads until the last writer has
// closed, which the pipe tests use from a thread.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The stream is a temporary, destroyed at the end of the statement, so the bytes are flushed and
// the file is closed when this returns. An existing file is truncated and keeps its mode, which
// lets a test put other bytes into the reader "tome" without setting 0755 again; a symbolic link
// is followed. A failed open is not reported here.
void WriteFile(const fs::path& path, std::string_view bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Built from a pointer and a length, so the string holds exactly ImageMarkerSize bytes, whatever
// values they have, and does not depend on a terminating zero.
std::string Marker() {
    return {ImageMarker, ImageMarkerSize};
}

// A folder of its own for each test, with a fake reader: some program bytes, the marker with
// a placeholder image behind it, and more program bytes.
class TomePack : public ::testing::Test {
  protected:
    // The process id and the test's name together make the folder's name, so tests run in parallel
    // by several processes do not meet. A folder left by an earlier process that had the same id
    // is removed first, since many tests compare the full list of names in it.
    void SetUp() override {
        Folder = fs::temp_directory_path() /
                 ("tome-pack-test-" + std::to_string(getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(Folder);
        fs::create_directories(Folder);
        // A fixed mask makes the modes of files created later the same on every machine: a 0755
        // asked for at creation stays 0755 under 022, while a stricter mask from the user's shell
        // would change what the permission checks see.
        umask(022);
        test::DocumentPlan placeholder;
        placeholder.Lines = {"placeholder"};
        test::TestImage image = test::BuildImage(placeholder);
        PlaceholderImage.assign(reinterpret_cast<const char*>(image.Raw.get()), RawImageSize);
        // The literal is split because E is a hex digit: written in one piece, the escape would
        // read on as \x7FE, which does not fit a char. The bytes have the ELF magic but no real
        // header behind it, and ArchChecksTheReadersMachineType expects this file to count as no
        // ELF program.
        ReaderBytes = "\x7F"
                      "ELF program start" +
                      Marker() + PlaceholderImage + "program end";
        WriteFile(Path("tome"), ReaderBytes);
        fs::permissions(Path("tome"), fs::perms(0755));
    }
    void TearDown() override { fs::remove_all(Folder); }

    std::string Path(const std::string& name) const { return (Folder / name).string(); }

    // Calls the command's entry point directly, without a shell or a new process. Both streams are
    // emptied first, so what a test finds in Out and Err belongs to the latest call only; a text
    // needed after another Run, such as an unpacked source, has to be copied or written to a file
    // before it. The default encoding is UTF-8, so only tests about the terminal's encoding pass
    // one.
    int Run(std::vector<std::string> args, TextEncoding encoding = TextEncoding::Utf8) {
        Out.str("");
        Err.str("");
        return RunTomePack(args, Out, Err, encoding);
    }
    // Writes the source over doc.tome and packs it into "out" with the folder's "tome" as reader;
    // the further options go behind these. Neither file is removed afterwards: doc.tome shows up
    // in later FolderNames lists, and an "out" from an earlier call is still there unless the test
    // removes it.
    int Pack(const std::string& source, std::vector<std::string> more = {}) {
        WriteFile(Path("doc.tome"), source);
        std::vector<std::string> args = {Path("doc.tome"), "-o", Path("out"), "--reader",
                                         Path("tome")};
        args.insert(args.end(), more.begin(), more.end());
        return Run(args);
    }
    // Sorted, because a directory is listed in no set order and the tests compare whole vectors.
    // Names that begin with a dot are included, so a temporary file left behind makes the
    // comparison fail. Folders are listed by name but not entered.
    std::vector<std::string> FolderNames() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(Folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path Folder;
    // The raw image the fake reader holds before packing, RawImageSize bytes. Tests compare a dump
    // with it to tell whether the image was really replaced, since a new classic image has the
    // same size.
    std::string PlaceholderImage;
    // The whole fake reader as SetUp wrote it. A classic image is written over the old one, so a
    // packed output has exactly this size, and only the image's bytes may differ.
    std::string ReaderBytes;
    std::ostringstream Out, Err;
};

TEST_F(TomePack, WritesTheReaderWithTheNewImageInPlace) {
    ASSERT_EQ(Pack("@title Hello\n@section A\nfirst line\n@section B\nsecond line\n"), 0)
        << Err.str();
    std::string output = ReadFile(Path("out"));
    ASSERT_EQ(output.size(), ReaderBytes.size());
    // The offset of the first byte behind the marker, where the image starts. The marker itself
    // belongs to the part that must stay unchanged, as must everything from at + RawImageSize on.
    std::size_t at = ReaderBytes.find(Marker()) + ImageMarkerSize;
    EXPECT_EQ(output.substr(0, at), ReaderBytes.substr(0, at));
    EXPECT_EQ(output.substr(at + RawImageSize), "program end");
    std::vector<std::uint8_t> raw(output.begin() + static_cast<std::ptrdiff_t>(at),
                                  output.begin() + static_cast<std::ptrdiff_t>(at + RawImageSize));
    WritableImage image = BindRawImage(raw.data());
    EXPECT_EQ(Title(image), "Hello");
    EXPECT_EQ(LineCount(image), 2);
    EXPECT_EQ(fs::status(Path("out")).permissions(), fs::perms(0755));
    // Measures the used part of the body as the bytes before the first two spaces in a row. That
    // works for this document because neither of its lines holds two spaces together and the
    // unused rest of the body is filled with spaces.
    std::size_t used = 0;
    while (image.Body[used] != ' ' || image.Body[used + 1] != ' ')
        ++used;
    // The unpacked size is 23: "first line" has 10 characters and "second line" 11, with one more
    // byte for each line. Adding 11, half of 23 rounded down, before dividing rounds the
    // percentage to the nearest whole number: 2 bytes saved give (200 + 11) / 23 = 9, where 200 /
    // 23 alone would give 8.
    EXPECT_EQ(Out.str(), Path("out") + ": 2 lines, 2 sections, " + std::to_string(used) +
                             " of 64,512 body bytes used, packing saved " +
                             std::to_string(23 - used) + " bytes (" +
                             std::to_string(((23 - used) * 100 + 11) / 23) + "%)\n");
    EXPECT_EQ(Err.str(), "");
    EXPECT_EQ(FolderNames(), (std::vector<std::string>{"doc.tome", "out", "tome"}));

    // The dumped image is the one written, and it packs again as a raw image.
    ASSERT_EQ(Run({"--dump-image", Path("out")}), 0);
    EXPECT_EQ(Out.str(), std::string(raw.begin(), raw.end()));
    // Saved to a file before the next call, because Run empties Out. Packing this image into the
    // same reader must then give the same file byte for byte.
    WriteFile(Path("image.raw"), Out.str());
    ASSERT_EQ(
        Run({"--from-image", Path("image.raw"), "-o", Path("again"), "--reader", Path("tome")}), 0)
        << Err.str();
    EXPECT_EQ(ReadFile(Path("again")), output);
}

// Hostile text in a name or a source: a source named Name holding Source, packed into Output
// with More options.
struct HostileCase {
    const char* Label;
    std::string Name, Source, Output;
    std::vector<std::string> More;
};

// Every message and the summary show control characters as visible escapes, in either
// locale's encoding: nothing from a file name, an option or a source acts on the terminal.
TEST_F(TomePack, HostileTextReachesNoTerminalRaw) {
    // ESC ]0; followed by a text and BEL is the sequence by which terminals such as xterm set
    // their window title. A raw copy in a message would therefore act on the terminal instead of
    // being shown.
    const std::string title = "\x1b]0;HACKED\x07";
    // The bytes C2 9B are U+009B in UTF-8, a single control character that means the same as ESC
    // [. One such literal is split because the 1 after it is a hex digit and would join the
    // escape. In code page 437 the bytes 9B and 9D are ordinary characters, the cent and yen
    // signs, so that source differs from the UTF-8 ones in how its argument is decoded.
    const std::vector<HostileCase> cases = {
        {"DirectiveArgument", "doc.tome", "@output ←]0;HACKED•\nx\n", "out", {}},
        {"UnknownDirective", "doc.tome", "@" + title + "\nx\n", "out", {}},
        {"CsiArgument", "doc.tome", "@margin \x1b[2J\nx\n", "out", {}},
        {"C1InUtf8",
         "doc.tome",
         "@scheme \xc2\x9b"
         "1m\nx\n",
         "out",
         {}},
        {"C1InUtf8Lossy", "doc.tome", "@scheme \xc2\x9b\nx\n", "out", {"--lossy"}},
        {"Cp437Source", "doc.tome", "@scheme \x9b\x9d\x1b\nx\n", "out", {"--encoding", "cp437"}},
        {"Del", "doc.tome", "@output \x7f\nx\n", "out", {}},
        {"SourceName", "doc" + title + ".tome", "@nonsense\n", "out", {}},
        {"NoUtf8Name", "doc\x9b\xff.tome", "x\n@scheme 99\n", "out", {}},
        {"OutputName", "doc.tome", "x\n", "out" + title + "\xc2\x9b", {}},
        {"ReaderName", "doc.tome", "x\n", "out", {"--reader", "tome" + title}},
        {"UnknownOption", "doc.tome", "x\n", "out", {"--\x1b[2J"}},
    };
    for (const HostileCase& c : cases) {
        WriteFile(Path(c.Name), c.Source);
        std::vector<std::string> args = {Path(c.Name), "-o", Path(c.Output), "--reader",
                                         Path("tome")};
        args.insert(args.end(), c.More.begin(), c.More.end());
        for (TextEncoding encoding : {TextEncoding::Utf8, TextEncoding::Cp437}) {
            // The exit status is not checked, because this loop asks only what reaches the
            // terminal. The check that something was printed keeps a case from passing on two
            // empty streams.
            Run(args, encoding);
            EXPECT_NE(Out.str() + Err.str(), "") << c.Label;
            EXPECT_EQ(test::FirstControl(Out.str(), encoding), std::nullopt)
                << c.Label << ": " << Out.str();
            EXPECT_EQ(test::FirstControl(Err.str(), encoding), std::nullopt)
                << c.Label << ": " << Err.str();
        }
        // Removes the source and any output under the names of this case, so the next case starts
        // without an OUTPUT. fs::remove on a file that was never made returns false and does not
        // throw.
        fs::remove(Path(c.Name));
        fs::remove(Path(c.Output));
    }

    // The argument as the source writes it: its own characters in UTF-8, escapes elsewhere.
    const std::string message = Path("doc.tome") + ":1: @output takes print, file, both or none, ";
    WriteFile(Path("doc.tome"), "@output ←]0;HACKED•\nx\n");
    std::vector<std::string> args = {Path("doc.tome"), "-o", Path("out"), "--reader", Path("tome")};
    EXPECT_EQ(Run(args, TextEncoding::Utf8), 1);
    EXPECT_EQ(Err.str(), message + "not '←]0;HACKED•'\n");
    // Code page 437 has the arrow at byte 1B and the bullet at byte 07. Sent in that encoding they
    // would be ESC and BEL, and the argument would turn into the title sequence above, so here
    // they are expected as ^[ and ^G although they are harmless characters in UTF-8.
    EXPECT_EQ(Run(args, TextEncoding::Cp437), 1);
    EXPECT_EQ(Err.str(), message + "not '^[]0;HACKED^G'\n");
    WriteFile(Path("doc.tome"), "@scheme ñ\nx\n");
    EXPECT_EQ(Run(args, TextEncoding::Utf8), 1);
    EXPECT_EQ(Err.str(), Path("doc.tome") + ":1: @scheme takes a number from 0 to 18, not 'ñ'\n");
    // Not every character outside ASCII is escaped for code page 437: ñ has the ordinary byte A4
    // there, so the message must carry that single byte and not an escape or the two bytes of
    // UTF-8.
    EXPECT_EQ(Run(args, TextEncoding::Cp437), 1);
    EXPECT_EQ(Err.str(),
              Path("doc.tome") + ":1: @scheme takes a number from 0 to 18, not '\xa4'\n");
    // The summary names the output in visible form.
    WriteFile(Path("doc.tome"), "x\n");
    // The third argument is the value of -o. The file really gets the name with ESC in it; only
    // the summary shows that byte as ^[, so the name printed differs from the one on disk.
    args[2] = Path("out\x1b[2J");
    ASSERT_EQ(Run(args), 0) << Err.str();
    EXPECT_TRUE(Out.str().starts_with(Path("out^[[2J") + ": 1 line, ")) << Out.str();
}

TEST_F(TomePack, AnErrorLeavesNoOutput) {
    EXPECT_EQ(Pack("fine\n@nonsense\n"), 1);
    EXPECT_EQ(Err.str(), Path("doc.tome") + ":2: unknown directive @nonsense (write @@ for a "
                                            "text line that begins with @)\n");
    EXPECT_EQ(Out.str(), "");
    EXPECT_EQ(FolderNames(), (std::vector<std::string>{"doc.tome", "tome"}));

    // An OUTPUT that exists already stays as it was.
    WriteFile(Path("out"), "old contents");
    // The option --classic is what makes this an error. Without it a line of 300 characters leads
    // to a wide image, as KindChoiceOnTheCommandLine shows, and there would be no refusal to test
    // here.
    EXPECT_EQ(Pack(std::string(300, 'x') + "\n", {"--classic"}), 1);
    EXPECT_NE(Err.str().find("doc.tome:1: the line is 300 characters wide"), std::string::npos);
    EXPECT_EQ(ReadFile(Path("out")), "old contents");
    EXPECT_EQ(FolderNames(), (std::vector<std::string>{"doc.tome", "out", "tome"}));
}

TEST_F(TomePack, ReplacesAnExistingOutputWhole) {
    WriteFile(Path("out"), "old contents");
    // An unusual mode on the old file shows whose mode the output ends up with: 0600 must not
    // survive, and the result has 0755, the mode SetUp gave the reader.
    fs::permissions(Path("out"), fs::perms(0600));
    ASSERT_EQ(Pack("text\n"), 0) << Err.str();
    EXPECT_EQ(ReadFile(Path("out")).size(), ReaderBytes.size());
    EXPECT_EQ(fs::status(Path("out")).permissions(), fs::perms(0755));
}

TEST_F(TomePack, WarningsAndSourceOptions) {
    // Without phrases a visible tilde cannot be stored: an error, or "-" with --lossy.
    EXPECT_EQ(Pack("x\na~b\n", {"--no-pack", "--classic"}), 1);
    EXPECT_NE(Err.str().find("doc.tome:2: ~ is stored through a phrase slot"), std::string::npos)
        << Err.str();
    // With --lossy the same tilde no longer stops the packing, and neither does a Chinese
    // character that code page 437 lacks. Nothing is printed on the error stream, and the summary
    // ends in "not packed" because --no-pack leaves no saving to report.
    ASSERT_EQ(Pack("a~b\n中\n", {"--lossy", "--no-pack", "--classic"}), 0);
    EXPECT_EQ(Err.str(), "");
    EXPECT_NE(Out.str().find(", not packed\n"), std::string::npos) << Out.str();
    // Plain forms are counted in the summary; --strict refuses them.
    ASSERT_EQ(Pack("\u201Cquoted\u201D \u00A9 2024\n", {"--classic"}), 0) << Err.str();
    EXPECT_NE(Out.str().find(" used, 3 characters in plain form, packing saved"), std::string::npos)
        << Out.str();
    EXPECT_EQ(Pack("\u201Cquoted\u201D\n", {"--strict", "--classic"}), 1);
    EXPECT_NE(Err.str().find("doc.tome:1: column 1: '\u201C' (U+201C) is not in code page 437"),
              std::string::npos)
        << Err.str();
    // Byte 82 is é in code page 437, so this source reads "été". In UTF-8 a byte from 80 to BF can
    // only continue a character, never begin one, so the same bytes without the option are refused
    // in the next line.
    ASSERT_EQ(Pack("\x82t\x82\n", {"--encoding=cp437"}), 0) << Err.str();
    EXPECT_EQ(Pack("\x82t\x82\n"), 1);
}

TEST_F(TomePack, ACompressedSourceIsPackedAsTheTextWithin) {
    const std::string markdown = "# Title\n\nA *styled* paragraph.\n\n## Next\n\nMore.\n";
    WriteFile(Path("README.md"), markdown);
    ASSERT_EQ(Run({Path("README.md"), "-o", Path("plain"), "--reader", Path("tome")}), 0)
        << Err.str();
    WriteFile(Path("README.md.gz"), Gzipped(markdown));
    ASSERT_EQ(Run({Path("README.md.gz"), "-o", Path("out"), "--reader", Path("tome")}), 0)
        << Err.str();
    EXPECT_EQ(ReadFile(Path("out")), ReadFile(Path("plain")));
    // The first 20 bytes keep the magic by which gzip data is known but not the end of the stream.
    // The fault must therefore speak of damaged gzip data, and the bytes must not be packed as if
    // they were a text.
    WriteFile(Path("cut.gz"), Gzipped(markdown).substr(0, 20));
    EXPECT_EQ(Run({Path("cut.gz"), "-o", Path("cut"), "--reader", Path("tome")}), 1);
    EXPECT_EQ(Err.str(), "tome-pack: " + Path("cut.gz") +
                             ": the gzip data is damaged: it ends before the data does\n");
}

TEST_F(TomePack, RawImagesAreCheckedAsTheReaderChecksItsOwn) {
    WriteFile(Path("short.raw"), "too short");
    EXPECT_EQ(Run({"--from-image", Path("short.raw"), "-o", Path("out"), "--reader", Path("tome")}),
              1);
    // The 9 is the length of "too short", which WriteFile stores without a line end or a
    // terminating zero.
    EXPECT_EQ(Err.str(), "tome-pack: " + Path("short.raw") +
                             ": a raw image has 102,418 bytes; this file has 9\n");

    test::DocumentPlan plan;
    plan.Lines = {"one", "two"};
    test::TestImage damaged = test::BuildImage(plan);
    // The classic body has 64,512 bytes, so a line start of 64,600 lies behind its end. The file
    // still has the right size, so it passes the size check above and only a look at the image's
    // contents can refuse it.
    SetHeaderWord(damaged.Image, LineStartOffset(2), 64600);
    WriteFile(Path("damaged.raw"),
              std::string_view(reinterpret_cast<const char*>(damaged.Raw.get()), RawImageSize));
    EXPECT_EQ(
        Run({"--from-image", Path("damaged.raw"), "-o", Path("out"), "--reader", Path("tome")}), 1);
    EXPECT_EQ(Err.str(), "tome-pack: " + Path("damaged.raw") +
                             ": the document image is damaged: line 2 starts outside the text\n");
    EXPECT_FALSE(fs::exists(Path("out")));
}

TEST_F(TomePack, TheReaderMustHoldExactlyOneMarker) {
    struct Case {
        std::string Reader;
        std::string Fault;
    };
    // The three faults are no marker, two markers each with a full image, and one marker with too
    // little behind it: "cut" gives the 3 bytes of the 102,418 an image needs. Packing and dumping
    // must name the same fault, which the loop checks with both commands.
    const std::vector<Case> cases = {
        {"no marker here", "it holds no document image marker"},
        {Marker() + PlaceholderImage + Marker() + PlaceholderImage,
         "it holds the document image marker 2 times"},
        {"x" + Marker() + "cut", "cut short: 3 bytes of 102418"},
    };
    for (const Case& c : cases) {
        WriteFile(Path("reader"), c.Reader);
        WriteFile(Path("doc.tome"), "text\n");
        EXPECT_EQ(Run({Path("doc.tome"), "-o", Path("out"), "--reader", Path("reader")}), 1);
        // Calling rfind with position 0 can only match at the very start, so a result of 0 means
        // that the message begins with this text. The same form is used for prefixes in other
        // tests here.
        EXPECT_EQ(Err.str().rfind("tome-pack: " + Path("reader") + ": ", 0), 0u) << Err.str();
        EXPECT_NE(Err.str().find(c.Fault), std::string::npos) << Err.str();
        EXPECT_EQ(Run({"--dump-image", Path("reader")}), 1);
        EXPECT_NE(Err.str().find(c.Fault), std::string::npos) << Err.str();
        EXPECT_FALSE(fs::exists(Path("out")));
    }
}

using test::ElfWithWritableSegment;
constexpr std::uint16_t X86_64 = test::X86_64Machine, Aarch64 = test::Aarch64Machine,
                        Arm32 = test::Arm32Machine;

TEST_F(TomePack, InAnElfProgramOnlyWritableDataHoldsTheImage) {
    // Debug information after the data holds another copy of the marker's value.
    WriteFile(Path("reader"), ElfWithWritableSegment("data" + Marker() + PlaceholderImage,
                                                     "debug info " + Marker() + "more"));
    WriteFile(Path("doc.tome"), "text\n");
    ASSERT_EQ(Run({Path("doc.tome"), "-o", Path("out"), "--reader", Path("reader")}), 0)
        << Err.str();
    ASSERT_EQ(Run({"--dump-image", Path("out")}), 0);
    // The size alone would not show that the marker in the debug information was passed over, so
    // the dump must also differ from the placeholder that the segment held before.
    EXPECT_NE(Out.str(), PlaceholderImage);
    EXPECT_EQ(Out.str().size(), RawImageSize);

    // An image that runs past the end of its segment is refused.
    WriteFile(Path("reader"),
              ElfWithWritableSegment("data" + Marker() + "short", PlaceholderImage));
    // The file as a whole has bytes enough behind the marker, because the placeholder image
    // follows the segment. Only the 5 bytes of "short" lie within the segment, and the count in
    // the message must be that 5.
    EXPECT_EQ(Run({Path("doc.tome"), "-o", Path("out2"), "--reader", Path("reader")}), 1);
    EXPECT_NE(Err.str().find("cut short: 5 bytes of 102418"), std::string::npos) << Err.str();
}

// The reader's ELF machine type names its architecture in the summary, or stands there as a
// number for any other machine; --arch refuses a reader of another one and leaves no output.
TEST_F(TomePack, ArchChecksTheReadersMachineType) {
    struct Case {
        std::string Name;
        std::string Reader;
        std::vector<std::string> Arch;
        std::string Result; // the summary's start, or the fault after the reader's path
    };
    std::string image = "data" + Marker() + PlaceholderImage;
    std::string x86 = ElfWithWritableSegment(image, "", X86_64);
    std::string arm = ElfWithWritableSegment(image, "", Aarch64);
    // A big-endian program for machine type 22 (s390), its header otherwise as above.
    std::string bigEndian = ElfWithWritableSegment(image, "", 22 << 8);
    // Byte 5 of an ELF file gives its byte order, 2 for big-endian. The machine type passed as 22
    // << 8 is 0x1600, stored low byte first as 00 16; read in big-endian order those bytes are
    // 0x0016, which is 22.
    bigEndian[5] = 2;
    const std::vector<Case> cases = {
        {"x86_64", x86, {"--arch=x86_64"}, "x86_64 reader, 1 line,"},
        {"aarch64", arm, {"--arch", "aarch64"}, "aarch64 reader, 1 line,"},
        {"arm64 is aarch64", arm, {"--arch=arm64"}, "aarch64 reader, 1 line,"},
        {"amd64 is x86_64", x86, {"--arch=amd64"}, "x86_64 reader, 1 line,"},
        {"any reader without --arch", arm, {}, "aarch64 reader, 1 line,"},
        {"an unknown machine without --arch",
         ElfWithWritableSegment(image, "", Arm32),
         {},
         "ELF machine type 40 reader, 1 line,"},
        {"a big-endian program without --arch",
         bigEndian,
         {},
         "big-endian ELF machine type 22 reader, 1 line,"},
        {"x86_64 for aarch64",
         x86,
         {"--arch=aarch64"},
         "it is a reader for x86_64, not aarch64 (--arch=aarch64); name a reader for aarch64 "
         "with --reader\n"},
        {"aarch64 for x86_64",
         arm,
         {"--arch=x86_64"},
         "it is a reader for aarch64, not x86_64 (--arch=x86_64)"},
        {"32-bit Arm for aarch64",
         ElfWithWritableSegment(image, "", Arm32),
         {"--arch=aarch64"},
         "it is a program for ELF machine type 40, not aarch64"},
        {"big-endian for x86_64",
         bigEndian,
         {"--arch=x86_64"},
         "it is a big-endian program for ELF machine type 22, not x86_64 (--arch=x86_64)"},
        {"no ELF program", ReaderBytes, {"--arch=x86_64"}, "it is no ELF program, not x86_64"},
    };
    WriteFile(Path("doc.tome"), "text\n");
    for (const Case& c : cases) {
        WriteFile(Path("reader"), c.Reader);
        std::vector<std::string> args = {Path("doc.tome"), "-o", Path("out"), "--reader",
                                         Path("reader")};
        args.insert(args.end(), c.Arch.begin(), c.Arch.end());
        // Whether a case expects a refusal is taken from its text: the faults in the table all
        // begin with "it is", and the summaries begin with the reader's machine. A new case must
        // keep to this, or it is checked against the wrong stream and the wrong status.
        bool refused = c.Result.starts_with("it is");
        EXPECT_EQ(Run(args), refused ? 1 : 0) << c.Name << ": " << Err.str();
        if (refused) {
            EXPECT_EQ(Err.str().rfind("tome-pack: " + Path("reader") + ": " + c.Result, 0), 0u)
                << c.Name << ": " << Err.str();
            EXPECT_FALSE(fs::exists(Path("out"))) << c.Name;
        } else {
            EXPECT_EQ(Out.str().rfind(Path("out") + ": " + c.Result, 0), 0u)
                << c.Name << ": " << Out.str();
            // The image of a reader of either architecture is found and read back.
            ASSERT_EQ(Run({"--dump-image", Path("out")}), 0) << c.Name << ": " << Err.str();
            EXPECT_EQ(Out.str().size(), RawImageSize) << c.Name;
            EXPECT_NE(Out.str(), PlaceholderImage) << c.Name;
            // Removed so that a refused case after this one can show that no output exists; a file
            // left from here would make that check fail.
            fs::remove(Path("out"));
        }
    }
}

// An ELF header cut short after its first bytes once made the search read past the file.
TEST_F(TomePack, ElfHeaderCutShortIsSearchedWhole) {
    // A 64-bit ELF header has 64 bytes, so each of these files ends inside it. Size 6 stops right
    // after the class and byte order, 20 right after the machine type at bytes 18 and 19, 52 is
    // the size of a 32-bit header, and 63 lacks only the last byte. The architecture stays unknown
    // for all four.
    for (std::size_t size : {6u, 20u, 52u, 63u}) {
        std::string file = "\x7F"
                           "ELF\x02\x01";
        file.resize(size, '\0');
        std::vector<std::uint8_t> raw;
        std::optional<std::string> fault = ExtractImage(file, raw);
        ASSERT_TRUE(fault) << size;
        EXPECT_NE(fault->find("no document image marker"), std::string::npos) << *fault;
        EXPECT_EQ(ReaderArchitecture(file), Architecture::Unknown) << size;
    }
}

// Each kind of OUTPUT: an ordinary file is replaced whole, through any links, which stay; a
// pipe, named pipe or /dev/null is written as a stream, "-" is standard output; a terminal,
// a socket, any other device, a folder and a link to nothing are refused and left as they are.
TEST_F(TomePack, EachKindOfOutput) {
    WriteFile(Path("doc.tome"), "text\n");
    fs::create_directory(Path("other"));
    fs::create_directory(Path("folder"));
    WriteFile(Path("other/target"), "old");
    fs::create_symlink(Path("other/target"), Path("link"));
    fs::create_symlink(Path("link"), Path("link-to-link"));
    fs::create_symlink(Path("nowhere"), Path("dangling"));
    ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0644), 0);
    int socketFd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::string socketPath = Path("socket");
    // The path goes into a fixed array inside the address, so the test stops here if the temporary
    // folder's path is too long for it. The strict comparison leaves room for the terminating
    // zero, which the copy below takes along with its + 1.
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    ASSERT_EQ(bind(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // Makes a pseudo-terminal, so the test has a real terminal even where none is attached.
    // O_NOCTTY keeps it from becoming the test's controlling terminal; grantpt and unlockpt must
    // come before its other end can be opened. The descriptor stays open until the end of the test
    // because the name in pty lasts only as long as this side does.
    int terminal = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    ASSERT_EQ(grantpt(terminal), 0);
    ASSERT_EQ(unlockpt(terminal), 0);
    // ptsname returns a pointer to storage it may reuse, so the name is copied into a string at
    // once.
    std::string pty = ptsname(terminal);

    struct Case {
        std::string Output;
        std::string Refused; // what the message names it, empty where it is written
        std::string Written; // the file that holds the reader afterwards, if any
    };
    const std::vector<Case> cases = {
        {Path("out"), "", Path("out")},
        {Path("link"), "", Path("other/target")},
        {Path("link-to-link"), "", Path("other/target")},
        {Path("fifo"), "", ""},
        {"/dev/null", "", ""},
        {"-", "", ""},
        {pty, "a terminal", ""},
        {"/dev/zero", "a character device", ""},
        {socketPath, "a socket", ""},
        {Path("folder"), "a folder", ""},
    };
    for (const Case& c : cases) {
        // Resets the file behind both links before each case. A case that writes through a link
        // must change it, and a case that writes elsewhere must leave it "old", which can be told
        // apart only if no earlier case's bytes remain.
        WriteFile(Path("other/target"), "old");
        std::string fromFifo;
        std::thread reader;
        // Opening a named pipe waits for the other side, so the reading has to run beside Run in a
        // thread of its own. The string it fills may be looked at only after the join.
        if (c.Output == Path("fifo"))
            reader = std::thread([&] { fromFifo = ReadFile(Path("fifo")); });
        int status = Run({Path("doc.tome"), "-o", c.Output, "--reader", Path("tome")});
        // If the thread has already read to the end, the pipe has no reader left and the
        // non-blocking open fails at once; close then gets -1 and does nothing but report an
        // error. If the thread still waits for a writer, this open lets it go on, so the join
        // cannot hang.
        if (reader.joinable()) {
            // A writer that comes and goes ends the read, had tome-pack written nothing.
            close(open(Path("fifo").c_str(), O_WRONLY | O_NONBLOCK));
            reader.join();
        }
        if (!c.Refused.empty()) {
            EXPECT_EQ(status, 1) << c.Output;
            EXPECT_EQ(Err.str(), "tome-pack: OUTPUT " + c.Output + " is " + c.Refused +
                                     ", not an ordinary file, a pipe or /dev/null; it is left "
                                     "as it is\n");
            continue;
        }
        ASSERT_EQ(status, 0) << c.Output << ": " << Err.str();
        // Picks where the written bytes can be found: the captured stream for "-", the thread's
        // string for the named pipe, and otherwise the named file. What goes into /dev/null cannot
        // be read back, so that case is given the reader's own bytes and the size check has
        // nothing to say there; its status and summary are still checked.
        std::string written = c.Output == "-"            ? Out.str()
                              : c.Output == Path("fifo") ? fromFifo
                              : c.Written.empty()        ? ReaderBytes
                                                         : ReadFile(c.Written);
        EXPECT_EQ(written.size(), ReaderBytes.size()) << c.Output;
        EXPECT_EQ(written.substr(0, 4), "\x7F"
                                        "ELF")
            << c.Output;
        // The summary goes where the reader does not.
        EXPECT_NE((c.Output == "-" ? Err : Out).str().find("body bytes used"), std::string::npos)
            << c.Output;
        if (c.Written.empty()) {
            EXPECT_EQ(ReadFile(Path("other/target")), "old") << c.Output;
        }
    }
    EXPECT_TRUE(fs::is_symlink(Path("link")));
    EXPECT_TRUE(fs::is_symlink(Path("link-to-link")));
    EXPECT_EQ(fs::read_symlink(Path("link-to-link")), Path("link"));
    EXPECT_TRUE(fs::is_fifo(Path("fifo")));
    EXPECT_TRUE(fs::is_socket(socketPath));
    EXPECT_EQ((std::vector<std::string>{"target"}), [&] {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(Path("other")))
            names.push_back(entry.path().filename().string());
        return names;
    }()) << "no temporary file is left beside the link's target";

    EXPECT_EQ(Run({Path("doc.tome"), "-o", Path("dangling"), "--reader", Path("tome")}), 1);
    EXPECT_EQ(Err.str(), "tome-pack: OUTPUT " + Path("dangling") +
                             " is a symbolic link that leads nowhere; it is left as it is\n");
    EXPECT_TRUE(fs::is_symlink(Path("dangling")));
    EXPECT_FALSE(fs::exists(Path("nowhere")));

    // --unpack -o takes the same kinds.
    ASSERT_EQ(Run({Path("doc.tome"), "-o", Path("out"), "--reader", Path("tome")}), 0);
    ASSERT_EQ(Run({"--unpack", Path("out"), "-o", "-"}), 0) << Err.str();
    EXPECT_NE(Out.str().find("\ntext\n"), std::string::npos);
    ASSERT_EQ(Run({"--unpack", Path("out"), "-o", Path("link")}), 0) << Err.str();
    EXPECT_TRUE(fs::is_symlink(Path("link")));
    // The file behind the link now starts with the first directive of an unpacked source, where
    // the reader's bytes or "old" stood before. That shows that the text went through the link
    // while the link itself stayed.
    EXPECT_EQ(ReadFile(Path("other/target")).substr(0, 7), "@title ");
    EXPECT_EQ(Run({"--unpack", Path("out"), "-o", pty}), 1);
    EXPECT_NE(Err.str().find("is a terminal"), std::string::npos) << Err.str();
    close(terminal);
    close(socketFd);
}

// -o /dev/stdout writes into whatever standard output is, a file behind it written there and
// never replaced: the file keeps its inode, /dev/stdout stays a link.
TEST_F(TomePack, OutputThatIsStandardOutput) {
    WriteFile(Path("doc.tome"), "text\n");
    for (const char* kind : {"file", "pipe", "null"}) {
        int pipeFds[2] = {-1, -1};
        int fd = -1;
        if (std::string(kind) == "file")
            fd = open(Path("standard").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        else if (std::string(kind) == "null")
            fd = open("/dev/null", O_WRONLY);
        else if (pipe(pipeFds) == 0)
            fd = pipeFds[1];
        ASSERT_GE(fd, 0) << kind;
        // Notes the inode before the child runs. A file replaced by way of a temporary one would
        // have the same name but another inode, which is what the comparison further down looks
        // for.
        struct stat before {};
        fstat(fd, &before);
        // Text still waiting in a stdio buffer would be copied into the child by fork. The child
        // flushes its standard output after pointing it at fd, so the test's own messages could
        // land among the reader's bytes.
        std::fflush(nullptr);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // On Linux /dev/stdout leads to the process's descriptor 1, so from here on that name
            // means the file, pipe or null device of this round. It is done in a child because the
            // test's own standard output must stay as it is.
            dup2(fd, STDOUT_FILENO);
            std::ostringstream err;
            int status =
                RunTomePack({Path("doc.tome"), "-o", "/dev/stdout", "--reader", Path("tome")},
                            std::cout, err, TextEncoding::Utf8);
            std::cout.flush();
            // Ends the child at once, without running the exit handlers or the fixture's TearDown,
            // which would remove the folder while the parent still works in it. cout has to be
            // flushed before this, since _exit writes out no buffers.
            _exit(status);
        }
        // The parent must give up its copy of the pipe's writing end before it reads. While that
        // copy is open, read would wait for more data after the child is done instead of returning
        // 0.
        close(fd);
        std::string written;
        if (pipeFds[0] >= 0) {
            char buffer[65536];
            // The pipe is emptied before waitpid is called. A reader with its image is larger than
            // 102,418 bytes, more than the 65,536 a Linux pipe holds by default, so a parent that
            // waited first would leave the child stuck in its write and both would hang.
            for (ssize_t got; (got = read(pipeFds[0], buffer, sizeof buffer)) > 0;)
                written.append(buffer, static_cast<std::size_t>(got));
            close(pipeFds[0]);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << kind;
        if (std::string(kind) == "file") {
            written = ReadFile(Path("standard"));
            struct stat after {};
            ASSERT_EQ(stat(Path("standard").c_str(), &after), 0);
            EXPECT_EQ(after.st_ino, before.st_ino) << "written where it is, never replaced";
        }
        if (std::string(kind) != "null") {
            // An equal size also shows that the summary did not follow the reader into standard
            // output: one more byte there would spoil the program.
            EXPECT_EQ(written.size(), ReaderBytes.size()) << kind << ": the reader alone";
        }
        struct stat link {};
        EXPECT_TRUE(lstat("/dev/stdout", &link) == 0 && S_ISLNK(link.st_mode));
    }
    EXPECT_EQ(FolderNames(), (std::vector<std::string>{"doc.tome", "standard", "tome"}));
}

// Any name the folder takes can be OUTPUT, a new one or one replaced, the longest too.
TEST_F(TomePack, LongestOutputNames) {
    WriteFile(Path("doc.tome"), "text\n");
    const std::size_t most = static_cast<std::size_t>(pathconf(Folder.c_str(), _PC_NAME_MAX));
    // A temporary name formed as in SignalRemovesTheTemporaryFile, with a dot before the name and
    // seven characters after it, is 8 longer than the name. With a limit of 255, a name of 248
    // would make it 256, one too many, so most - 7 is the shortest length at which that form no
    // longer fits.
    for (std::size_t length : {most - 7, most - 1, most}) {
        std::string output = Path(std::string(length, 'n'));
        // The first round creates the file and the second replaces it, since it is removed only
        // after both.
        for (int time = 0; time < 2; ++time) {
            ASSERT_EQ(Run({Path("doc.tome"), "-o", output, "--reader", Path("tome")}), 0)
                << length << ": " << Err.str();
            EXPECT_EQ(ReadFile(output).size(), ReaderBytes.size()) << length;
        }
        fs::remove(output);
        EXPECT_EQ(FolderNames(), (std::vector<std::string>{"doc.tome", "tome"})) << length;
    }
}

TEST_F(TomePack, OutputThatIsTheReaderItCopiesIsRefused) {
    WriteFile(Path("doc.tome"), "text\n");
    // A hard link is the same file under a second path, with nothing in its name that shows it.
    // The refusal must therefore rest on the file's identity and not on comparing paths.
    ASSERT_EQ(link(Path("tome").c_str(), Path("hard-link").c_str()), 0);
    for (const std::string& output : {Path("tome"), Path("hard-link")}) {
        EXPECT_EQ(Run({Path("doc.tome"), "-o", output, "--reader", Path("tome")}), 1);
        EXPECT_NE(Err.str().find("is the reader being copied"), std::string::npos) << Err.str();
    }
    EXPECT_EQ(ReadFile(Path("tome")), ReaderBytes);
    // The running program itself, by another name in the same file system.
    char self[4096];
    // readlink does not add a terminating zero, so the string below is built with the returned
    // length. The command runs inside the test program here, so /proc/self/exe, the program that
    // "tome-pack itself" stands for, is the test's own executable.
    ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(length, 0);
    std::string program(self, static_cast<std::size_t>(length));
    // A hard link cannot cross file systems and may be forbidden by the system's settings. Where
    // it fails, this part is passed over instead of counting as a failure.
    if (link(program.c_str(), Path("self").c_str()) == 0) {
        EXPECT_EQ(Run({Path("doc.tome"), "-o", Path("self"), "--reader", Path("tome")}), 1);
        EXPECT_NE(Err.str().find("is tome-pack itself"), std::string::npos) << Err.str();
    }
}

// What tome-pack reads is bounded: an ordinary file by its size before reading, a pipe or
// device by what it gives.
TEST_F(TomePack, InputsLargerThanAnyDocumentAreRefused) {
    // Extending an empty file with truncate gives it a large size without writing the bytes, so on
    // file systems that allow holes these inputs take almost no room. Reading them would still
    // cost time and memory, which a check by size avoids.
    auto sparse = [&](const std::string& name, off_t size) {
        WriteFile(Path(name), "");
        EXPECT_EQ(truncate(Path(name).c_str(), size), 0);
        return Path(name);
    };
    std::string bigSource = sparse("big.tome", (64 << 20) + 1);
    std::string bigReader = sparse("big-reader", (64 << 20) + 1);
    std::string bigImage = sparse("big.raw", static_cast<off_t>(RawImageSize) + 1);
    WriteFile(Path("doc.tome"), "text\n");
    struct Case {
        std::vector<std::string> Args;
        std::string Message;
    };
    // An ordinary file can be measured, so its message gives the exact size, such as 67,108,865
    // for 64 MiB and one byte. /dev/zero reports no useful size and never ends, so reading has to
    // stop once the limit is passed and the message can only say "more than". It appears twice as
    // a source to check both halves of one message.
    const std::vector<Case> cases = {
        {{bigSource, "-o", Path("out"), "--reader", Path("tome")},
         bigSource + ": a source is at most 64 MiB (67,108,864 bytes), far more than 16,800 "
                     "lines of 255 characters take; this file has 67,108,865 bytes"},
        {{"/dev/zero", "-o", Path("out"), "--reader", Path("tome")},
         "/dev/zero: a source is at most 64 MiB"},
        {{"/dev/zero", "-o", Path("out"), "--reader", Path("tome")},
         "; this file has more than 67,108,864 bytes"},
        {{Path("doc.tome"), "-o", Path("out"), "--reader", bigReader},
         bigReader + ": a tome reader is at most 64 MiB (67,108,864 bytes); this is no reader; "
                     "this file has 67,108,865 bytes"},
        {{"--dump-image", "/dev/zero"}, "/dev/zero: a tome reader is at most 64 MiB"},
        {{"--from-image", bigImage, "-o", Path("out"), "--reader", Path("tome")},
         bigImage + ": a raw image has 102,418 bytes; this file has 102,419 bytes"},
        {{"--from-image", "/dev/zero", "-o", Path("out"), "--reader", Path("tome")},
         "/dev/zero: a raw image has 102,418 bytes; this file has more than 102,418 bytes"},
        {{Path("long.tome"), "-o", Path("out"), "--reader", Path("tome"), "--classic"},
         "long.tome:2: the line is 100,000 bytes long; no line of a document can be longer "
         "than 65,536 bytes"},
    };
    WriteFile(Path("long.tome"), "short\n" + std::string(100000, 'x') + "\n");
    for (const Case& c : cases) {
        EXPECT_EQ(Run(c.Args), 1) << c.Message;
        EXPECT_NE(Err.str().find(c.Message), std::string::npos) << Err.str();
    }
    EXPECT_FALSE(fs::exists(Path("out")));
}

// A source that is a pipe, standard input included, is read to its end.
TEST_F(TomePack, PipesAreFairSources) {
    ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0644), 0);
    // Opening the pipe for writing waits until Run has opened it for reading, so the source is
    // written from a second thread. The writer closes it when WriteFile returns, and that ends the
    // source.
    std::thread writer([&] { WriteFile(Path("fifo"), "from a pipe\n"); });
    EXPECT_EQ(Run({Path("fifo"), "-o", Path("out"), "--reader", Path("tome")}), 0) << Err.str();
    writer.join();

    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    // Keeps the test program's own standard input under another number, so it can be put back
    // after the run for the tests that follow in the same process.
    int savedInput = dup(0);
    dup2(ends[0], 0);
    close(ends[0]);
    std::thread feeder([&] {
        std::string text = "from standard input\n";
        EXPECT_EQ(write(ends[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
        // Closing the only writing end is what ends the input. Without it Run would wait for more
        // text and the join below would never be reached.
        close(ends[1]);
    });
    int status = Run({"-", "-o", Path("out2"), "--reader", Path("tome")});
    feeder.join();
    dup2(savedInput, 0);
    close(savedInput);
    EXPECT_EQ(status, 0) << Err.str();
    EXPECT_NE(Out.str().find("1 line"), std::string::npos) << Out.str();
}

// The marker's text in the document lies inside the image: the packed reader packs again.
TEST_F(TomePack, DocumentThatHoldsTheMarkerTextPacksAgain) {
    // Puts the marker in the middle of a line, in a section's name, on a line by itself and behind
    // the @@ escape. With --no-pack the text is stored without phrases, so the second round does
    // not depend on whether packing happens to break the marker up.
    std::string marked = "see " + Marker() + " here\n@section " + Marker() + "\n" + Marker() +
                         "\n@@" + Marker() + "\n";
    for (bool packing : {true, false}) {
        std::vector<std::string> more;
        if (!packing)
            more.push_back("--no-pack");
        ASSERT_EQ(Pack(marked, more), 0) << Err.str();
        ASSERT_EQ(Run({Path("doc.tome"), "-o", Path("again"), "--reader", Path("out")}), 0)
            << Err.str();
        ASSERT_EQ(Run({"--dump-image", Path("out")}), 0) << Err.str();
        EXPECT_EQ(Out.str().size(), RawImageSize);
    }
}

// SIGTERM, SIGINT and SIGHUP in the middle of writing OUTPUT leave no temporary file.
TEST_F(TomePack, SignalRemovesTheTemporaryFile) {
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Stopped right after it made the temporary file, so the signal comes then.
            TemporaryGuard guard;
            std::string temporary = Path(".out.XXXXXX");
            int fd = mkstemp(temporary.data());
            // mkstemp has by now put the real letters in place of the six X's in the string, so
            // the guard can be given the name only after that call.
            guard.Watch(temporary);
            raise(SIGSTOP);
            close(fd);
            _exit(0);
        }
        int status = 0;
        // WUNTRACED makes waitpid return when the child stops, not only when it ends. From here
        // the temporary file is known to exist, with no waiting for a guessed time.
        ASSERT_EQ(waitpid(child, &status, WUNTRACED), child);
        ASSERT_TRUE(WIFSTOPPED(status));
        EXPECT_EQ(FolderNames().size(), 2u) << "the temporary file stands";
        // A stopped process does not act on this signal yet; it stays pending until SIGCONT wakes
        // the process. Sent in this order, it is there before the child can go on to its own
        // _exit(0). With the two calls swapped, the child could end normally first.
        kill(child, signal);
        kill(child, SIGCONT);
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // Removing the file is not enough: the child must also be seen to die of the signal, as a
        // shell or a build tool expects, and not to leave with an ordinary exit status.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << signal;
        EXPECT_EQ(FolderNames(), (std::vector<std::string>{"tome"})) << signal;
    }
    // And ReplaceFile itself keeps the guard while it writes: a signal at any moment of a
    // long write leaves either the old OUTPUT or the new one, never the temporary file.
    std::string big(64 << 20, 'x');
    for (int attempt = 0; attempt < 3; ++attempt) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        // ReplaceFile gives back a fault if there is one, which becomes exit status 1. The parent
        // does not look at it, because a child stopped by the signal and one that finished just
        // before are both allowed here.
        if (child == 0)
            _exit(ReplaceFile(Path("out"), big, 0755) ? 1 : 0);
        // Waits until a second name appears beside "tome", either the temporary file or a finished
        // "out", so that the signal falls into the write. The number of rounds is bounded, 100,000
        // pauses of at least 10 microseconds, so a child that never makes a file cannot hang the
        // test.
        for (int wait = 0; wait < 100000 && FolderNames().size() < 2; ++wait)
            usleep(10);
        kill(child, SIGTERM);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        std::vector<std::string> names = FolderNames();
        EXPECT_TRUE(names == (std::vector<std::string>{"tome"}) ||
                    names == (std::vector<std::string>{"out", "tome"}))
            << names.size();
        // Takes away an output that was completed, so that the next attempt starts with one name
        // again; otherwise the wait above would end before its child had done anything.
        fs::remove(Path("out"));
    }
}

TEST_F(TomePack, MarkdownByTheNameOrByFormat) {
    std::string markdown = "# The Guide\n\nSome *text*.\n";
    // Takes the source by reference from the test, so the later part can fill markdown with
    // another text and call this again. The title is copied into a string before returning,
    // because the raw bytes the image was bound to end with the call.
    auto packed = [&](const std::string& name, std::vector<std::string> more) {
        WriteFile(Path(name), markdown);
        std::vector<std::string> args = {Path(name), "-o", Path("out"), "--reader", Path("tome")};
        args.insert(args.end(), more.begin(), more.end());
        EXPECT_EQ(Run(args), 0) << Err.str();
        std::string output = ReadFile(Path("out"));
        std::vector<std::uint8_t> raw(RawImageSize);
        std::size_t at = output.find(Marker()) + ImageMarkerSize;
        std::copy_n(output.begin() + static_cast<std::ptrdiff_t>(at), RawImageSize, raw.begin());
        WritableImage image = BindRawImage(raw.data());
        return std::pair{std::string(Title(image)), static_cast<int>(LineCount(image))};
    };
    // The source has three lines of its own, while the Markdown mapping makes four of them. The
    // count thus tells which way the file was read as well as the title does, which is the
    // heading's text in one case and the file's name in the other. The second call also shows that
    // the ending is matched in capitals.
    EXPECT_EQ(packed("README.md", {}), (std::pair{std::string("The Guide"), 4}));
    EXPECT_EQ(packed("notes.MARKDOWN", {}), (std::pair{std::string("The Guide"), 4}));
    EXPECT_EQ(packed("notes.txt", {"--format=markdown"}), (std::pair{std::string("The Guide"), 4}));
    EXPECT_EQ(packed("notes.txt", {}), (std::pair{std::string("notes"), 3}));
    EXPECT_EQ(packed("README.md", {"--format=tome"}), (std::pair{std::string("README"), 3}));

    // The summary of a classic image counts what the mapping left out (which the choice of
    // kind would send to the wide image).
    markdown.clear();
    // There are 142 headings, two more than the 140 sections a classic image holds, hence the "2
    // headings past" in the summary. The code block with its 300 characters gives the one line cut
    // at 255 columns.
    for (int k = 1; k <= 142; ++k)
        markdown += "## H" + std::to_string(k) + "\n";
    markdown += "```\n" + std::string(300, 'x') + "\n```\n";
    packed("many.md", {"--classic"});
    EXPECT_NE(
        Out.str().find("%), 84 headings without a menu entry, 2 headings past the 140 sections, 1 "
                       "line cut at 255 columns\n"),
        std::string::npos)
        << Out.str();
}

// A source without a directive is a plain text, read verbatim; a directive, a .tome name or
// --format=tome reads tome's format, and --format=text reads any source verbatim.
TEST_F(TomePack, PlainTextByTheRuleOrByFormat) {
    // Returns the title and the number of lines of the packed image. If packing fails, it returns
    // the error text in place of the title with a count of 0, so a single comparison serves both
    // outcomes.
    auto packed = [&](const std::string& name, const std::string& text,
                      std::vector<std::string> more) {
        WriteFile(Path(name), text);
        std::vector<std::string> args = {Path(name), "-o", Path("out"), "--reader", Path("tome")};
        args.insert(args.end(), more.begin(), more.end());
        Err.str("");
        if (Run(args) != 0)
            return std::pair{Err.str(), 0};
        std::string output = ReadFile(Path("out"));
        std::vector<std::uint8_t> raw(RawImageSize);
        std::size_t at = output.find(Marker()) + ImageMarkerSize;
        std::copy_n(output.begin() + static_cast<std::ptrdiff_t>(at), RawImageSize, raw.begin());
        WritableImage image = BindRawImage(raw.data());
        return std::pair{std::string(Title(image)), static_cast<int>(LineCount(image))};
    };
    const std::string verbatim = "@{u} and {b}x{/b}\n@@ -1 +1 @@\n";
    const std::string source = "@title T\n{b}x{/b}\n";
    EXPECT_EQ(packed("notes.txt", verbatim, {}), (std::pair{std::string("notes"), 2}));
    // Here @title is a directive, so it sets the title and is no line of the document, which
    // leaves one line. Under --format=text in the next call the same line is text: the count
    // becomes 2 and the title falls back to the file's name.
    EXPECT_EQ(packed("notes.txt", source, {}), (std::pair{std::string("T"), 1}));
    EXPECT_EQ(packed("notes.txt", source, {"--format=text"}), (std::pair{std::string("notes"), 2}));
    EXPECT_EQ(packed("notes.txt", "{b}x{/b}\n", {"--format=tome"}),
              (std::pair{std::string("notes"), 1}));
    EXPECT_EQ(packed("notes.tome", verbatim, {}).first,
              Path("notes.tome") +
                  ":1: unknown directive @{u} (write @@ for a text line that begins with @)\n");
}

TEST_F(TomePack, CommandLineMistakes) {
    WriteFile(Path("doc.tome"), "text\n");
    std::string doc = Path("doc.tome");
    struct Case {
        std::vector<std::string> Args;
        std::string Message;
    };
    const std::vector<Case> cases = {
        {{}, "tome-pack: no SOURCE given\nTry 'tome-pack --help' for more information.\n"},
        {{doc}, "tome-pack: no OUTPUT given (-o OUTPUT)\n"},
        {{doc, "other", "-o", "x"}, "more than one SOURCE"},
        {{doc, "-o"}, "option '-o' needs a value"},
        {{doc, "--frobnicate"}, "unknown option '--frobnicate'"},
        {{doc, "--lossy=yes"}, "option '--lossy' takes no value"},
        {{doc, "--encoding", "latin1", "-o", "x"}, "unknown encoding 'latin1'"},
        {{doc, "--format=html", "-o", "x"}, "unknown format 'html' (use text, tome or markdown)"},
        {{doc, "--arch=sparc", "-o", "x"}, "unknown architecture 'sparc' (use x86_64 or aarch64)"},
        {{doc, "--from-image", doc, "-o", "x"}, "either SOURCE or --from-image"},
        {{"--dump-image", doc, "-o", "x"}, "--dump-image takes no SOURCE"},
        {{doc, "-o", doc}, "is the input file itself"},
        {{doc, "-o", Path("x"), "--reader", Path("missing")}, "cannot open " + Path("missing")},
        {{doc, "-o", Path("no/such/folder/x"), "--reader", Path("tome")},
         "cannot create a temporary file in " + Path("no/such/folder")},
        {{Path("nothing.tome"), "-o", Path("x"), "--reader", Path("tome")},
         "cannot open " + Path("nothing.tome") + ": No such file or directory"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Run(c.Args), 1) << c.Message;
        EXPECT_NE(Err.str().find(c.Message), std::string::npos) << Err.str();
    }
    // One case names the source as its own OUTPUT, so its contents are checked as well as the list
    // of names: a refusal that came after opening the file for writing would have emptied it.
    EXPECT_EQ(ReadFile(doc), "text\n");
    EXPECT_EQ(FolderNames(), (std::vector<std::string>{"doc.tome", "tome"}));
}

TEST_F(TomePack, HelpAndVersion) {
    EXPECT_EQ(Run({"--help"}), 0);
    EXPECT_EQ(Out.str().rfind("Usage: tome-pack [OPTION]... SOURCE -o OUTPUT\n", 0), 0u);
    // Asking for help wins over an otherwise incomplete command: there is a SOURCE here but no
    // OUTPUT, and the status is still 0.
    EXPECT_EQ(Run({"x", "-h"}), 0);
    EXPECT_EQ(Run({"--version"}), 0);
    EXPECT_EQ(Out.str().rfind("tome-pack (tome) ", 0), 0u);
    EXPECT_EQ(Err.str(), "");
}

} // namespace
} // namespace tome

namespace tome {
namespace {

// --unpack writes the source to standard output or to -o, says when the image was stored
// without packing, and writes nothing for an image the source format cannot express.
TEST_F(TomePack, UnpackWritesTheSourceBack) {
    const std::string source = "@title Back again\n@section One\n{b}bold{/b} and ╔═╗\n";
    ASSERT_EQ(Pack(source), 0) << Err.str();
    ASSERT_EQ(Run({"--unpack", Path("out")}), 0) << Err.str();
    // Kept as a copy because later calls empty Out; the same text is then expected from -o and
    // from the reader packed without phrases.
    const std::string unpacked = Out.str();
    // The source gave only a title and a section. The other settings come back written out with
    // the values the document was stored with, so the unpacked text is longer than what went in.
    EXPECT_EQ(unpacked, "@title Back again\n@scheme 0\n@margin 0\n@output both\n"
                        "@menu-style 1\n@section One\n{b}bold{/b} and ╔═╗\n");
    EXPECT_EQ(Err.str(), "");
    ASSERT_EQ(Run({"--unpack=" + Path("out"), "-o", Path("back.tome")}), 0) << Err.str();
    EXPECT_EQ(Out.str(), "");
    EXPECT_EQ(ReadFile(Path("back.tome")), unpacked);

    ASSERT_EQ(Pack(source, {"--no-pack"}), 0) << Err.str();
    ASSERT_EQ(Run({"--unpack", Path("out")}), 0);
    EXPECT_EQ(Out.str(), unpacked);
    // The remark goes to the error stream and the status stays 0, so the source on standard output
    // can still be sent on to a file or another command.
    EXPECT_EQ(Err.str(), "tome-pack: " + Path("out") +
                             ": the document is stored without packing, which the source "
                             "format has no directive for; pack it again with --no-pack to "
                             "store it so\n");

    // A phrase holding a tab: the reader shows it as a character, no source can say so.
    test::DocumentPlan plan;
    plan.Phrases = {"a\tb"};
    plan.Lines = {"first", "\x7F"};
    test::TestImage image = test::BuildImage(plan);
    WriteFile(Path("image.raw"),
              std::string_view(reinterpret_cast<const char*>(image.Raw.get()), RawImageSize));
    ASSERT_EQ(Run({"--from-image", Path("image.raw"), "-o", Path("odd"), "--reader", Path("tome")}),
              0)
        << Err.str();
    WriteFile(Path("back.tome"), "old source");
    EXPECT_EQ(Run({"--unpack", Path("odd"), "-o", Path("back.tome")}), 1);
    EXPECT_EQ(Err.str(), "tome-pack: " + Path("odd") +
                             ": line 2: byte 9 stands as a character in a phrase, and the "
                             "source format has no way to write it there; nothing was "
                             "written\n");
    EXPECT_EQ(ReadFile(Path("back.tome")), "old source");
    EXPECT_EQ(Run({"--unpack", Path("odd")}), 1);
    EXPECT_EQ(Out.str(), "");

    EXPECT_EQ(Run({"--unpack", Path("out"), Path("doc.tome")}), 1);
    EXPECT_NE(Err.str().find("--unpack takes no SOURCE"), std::string::npos);
}

// A reader that is an ELF program, as a wide image needs: the marker and the placeholder image
// in its one writable segment.
std::string ElfReader(const std::string& placeholder, std::uint16_t machine = X86_64) {
    return ElfWithWritableSegment("data" + Marker() + placeholder, "", machine);
}

// The wide image a packed reader carries, or empty.
std::string CarriedImage(const std::string& file) {
    WideImageFind find = FindWideImage(file);
    // The text streamed into a failed check is evaluated only when the check fails, so the fault
    // is dereferenced only where there is one.
    EXPECT_FALSE(find.Fault) << *find.Fault;
    return find.Place ? file.substr(find.Place->Offset, find.Place->Size) : std::string();
}

// The summary of a wide image written from a source, as tome-pack gives it.
std::string WideSummaryOf(const std::string& output, const std::string& reader,
                          const std::string& reason, const std::string& image) {
    // Takes the counts from the image itself instead of fixed numbers, because the size and the
    // division into frames depend on the compression. An image that cannot be read gives an empty
    // string, which no summary equals, so the caller's comparison fails without touching an absent
    // result.
    std::vector<std::uint8_t> bytes(image.begin(), image.end());
    WideImageRead read = ReadWideImage(bytes);
    EXPECT_TRUE(read.Image) << read.Problem.What;
    if (!read.Image)
        return {};
    // Puts a number with grouped digits before the right word form: 1 gives "1 line" and 2000
    // gives "2,000 lines".
    auto counted = [](std::size_t n, std::string_view one, std::string_view more) {
        return GroupedNumber(n) + " " + std::string(n == 1 ? one : more);
    };
    return output + ": " + reader + " reader, wide image (" + reason + "), " +
           counted(read.Image->LineCount, "line", "lines") + ", " +
           counted(read.Image->SectionStarts.size(), "section", "sections") + ", " +
           counted(read.Image->Menu.size(), "menu entry", "menu entries") + ", " +
           counted(read.Image->TextBytes, "byte", "bytes") + " of text in " +
           counted(read.Image->Frames.size(), "frame", "frames") + ", an image of " +
           counted(image.size(), "byte", "bytes") + "\n";
}

// The kind each document and option packs, and the summary that says so: classic as before
// where the classic image holds the document as it is, wide with the reason otherwise.
TEST_F(TomePack, KindChoiceOnTheCommandLine) {
    struct Case {
        std::string Label;
        std::string Source;
        std::vector<std::string> More;
        std::string Reason;  // empty: a classic image
        std::string Machine; // the reader's architecture in the summary
        std::uint16_t ElfMachine = X86_64;
    };
    // The curly quotes appear twice. A classic image can hold them only in plain form, which
    // changes the document, so by default they lead to a wide image, and with --classic the plain
    // form is accepted. The long title has 31 characters, one over the classic limit of 30.
    const std::vector<Case> cases = {
        {"ASCII", "plain text\n", {}, "", "x86_64"},
        {"code page 437 letters", "café ½ ╔═╗\n", {}, "", "x86_64"},
        {"Russian", "Привет, мир\n", {}, "characters code page 437 lacks", "x86_64"},
        {"a plain form", "“quoted”\n", {}, "characters code page 437 lacks", "x86_64"},
        {"@wide", "@wide\nplain\n", {}, "@wide", "x86_64"},
        {"--wide", "plain\n", {"--wide"}, "--wide", "x86_64"},
        {"a wide line", std::string(300, 'x') + "\n", {}, "a line over 255 columns", "x86_64"},
        {"a long title",
         "@title " + std::string(31, 't') + "\nx\n",
         {},
         "a title over 30 characters",
         "x86_64"},
        {"--classic", "“quoted”\n", {"--classic"}, "", "x86_64"},
        {"--classic --lossy", "中文\n", {"--classic", "--lossy"}, "", "x86_64"},
        {"an aarch64 reader",
         "λόγος\n",
         {"--arch=aarch64"},
         "characters code page 437 lacks",
         "aarch64",
         Aarch64},
        {"--wide into aarch64", "x\n", {"--wide", "--arch", "arm64"}, "--wide", "aarch64", Aarch64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Label);
        const std::string reader = ElfReader(PlaceholderImage, c.ElfMachine);
        // Replaces the fake reader of SetUp with an ELF program for the machine of this case. The
        // old output is removed as well, so the file examined below must come from this call.
        WriteFile(Path("tome"), reader);
        fs::remove(Path("out"));
        ASSERT_EQ(Pack(c.Source, c.More), 0) << Err.str();
        EXPECT_EQ(Err.str(), "");
        std::string output = ReadFile(Path("out"));
        std::string image = CarriedImage(output);
        if (c.Reason.empty()) {
            // Classic: the reader with its image replaced, no trailer, the summary as before.
            EXPECT_EQ(image, "");
            EXPECT_EQ(output.size(), reader.size());
            EXPECT_TRUE(Out.str().starts_with(Path("out") + ": " + c.Machine + " reader, 1 line, "))
                << Out.str();
            EXPECT_NE(Out.str().find(" of 64,512 body bytes used"), std::string::npos);
            continue;
        }
        // Wide: the reader's program as it was, the image and the trailer after it.
        ASSERT_NE(image, "");
        std::string program;
        // DetachWideImage returns a fault if there is one and otherwise fills program with the
        // file as it was before the image was added. Equality with the reader shows that the old
        // classic image inside the program was left alone too.
        ASSERT_FALSE(DetachWideImage(output, program));
        EXPECT_EQ(program, reader);
        EXPECT_EQ(Out.str(), WideSummaryOf(Path("out"), c.Machine, c.Reason, image));
    }

    // What --classic refuses, it refuses as before; the two options do not go together.
    WriteFile(Path("tome"), ElfReader(PlaceholderImage));
    fs::remove(Path("out"));
    EXPECT_EQ(Pack("Привет\n", {"--classic"}), 1);
    EXPECT_NE(Err.str().find("doc.tome:1: column 1: 'П' (U+041F) is not in code page 437"),
              std::string::npos)
        << Err.str();
    EXPECT_EQ(Pack("x\n", {"--classic", "--wide"}), 1);
    EXPECT_NE(Err.str().find("give either --classic or --wide, not both"), std::string::npos);
    // A fault that no kind of image cures stays the classic one, also under --wide.
    EXPECT_EQ(Pack("x\n@nonsense\n"), 1);
    EXPECT_EQ(Err.str(), Path("doc.tome") + ":2: unknown directive @nonsense (write @@ for a "
                                            "text line that begins with @)\n");
    EXPECT_EQ(Pack("x\n@nonsense\n", {"--wide"}), 1);
    EXPECT_NE(Err.str().find("unknown directive @nonsense"), std::string::npos) << Err.str();
    // A limit of the wide image itself.
    EXPECT_EQ(Pack("@title " + std::string(81, 't') + "\nx\n"), 1);
    EXPECT_NE(Err.str().find("doc.tome:1:"), std::string::npos) << Err.str();
    EXPECT_FALSE(fs::exists(Path("out")));
}

// Lines of letters that no phrase repeats and zstd cannot squeeze much: a wide image larger
// than a classic raw image.
std::string RandomLetters(std::size_t lines) {
    std::string out;
    // A fixed start value gives the same text on every run. The unsigned arithmetic wraps at 2^32
    // by definition, and the letter is taken from the upper bits because the lowest bits of such a
    // generator repeat after a few steps. The first step from 2024 gives 131,874,305; shifted
    // right by 16 that is 2012, and 2012 % 26 is 10, so the text begins with "k".
    std::uint32_t state = 2024;
    for (std::size_t line = 0; line < lines; ++line) {
        for (int k = 0; k < 100; ++k) {
            state = state * 1103515245u + 12345u;
            out += static_cast<char>('a' + (state >> 16) % 26);
        }
        out += '\n';
    }
    return out;
}

// --dump-image gives the wide image a reader carries, --from-image packs it again, whatever its
// size; a damaged one is refused as the reader would refuse it.
TEST_F(TomePack, DumpAndFromImageOfAWideImage) {
    const std::string reader = ElfReader(PlaceholderImage);
    WriteFile(Path("tome"), reader);
    ASSERT_EQ(Pack("@title Большой\n" + RandomLetters(2000)), 0) << Err.str();
    std::string output = ReadFile(Path("out"));
    std::string image = CarriedImage(output);
    // The test rests on this: only an image larger than a classic one shows that --from-image does
    // not judge by the classic size. Letters drawn from 26 carry about 4.7 bits each, so the
    // 200,000 letters cannot be expected to shrink much below 117,000 bytes, above the 102,418 of
    // a classic image.
    ASSERT_GT(image.size(), RawImageSize);

    ASSERT_EQ(Run({"--dump-image", Path("out")}), 0) << Err.str();
    EXPECT_EQ(Out.str(), image);
    WriteFile(Path("image.wide"), image);
    ASSERT_EQ(
        Run({"--from-image", Path("image.wide"), "-o", Path("again"), "--reader", Path("tome")}), 0)
        << Err.str();
    EXPECT_EQ(ReadFile(Path("again")), output);
    EXPECT_TRUE(Out.str().starts_with(Path("again") + ": x86_64 reader, wide image, 2,000 lines"))
        << Out.str();
    // Through a pipe, which has no size to go by, its magic lets it pass the classic size.
    ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0644), 0);
    std::thread writer([&] { WriteFile(Path("fifo"), image); });
    EXPECT_EQ(Run({"--from-image", Path("fifo"), "-o", Path("piped"), "--reader", Path("tome")}), 0)
        << Err.str();
    writer.join();
    EXPECT_EQ(ReadFile(Path("piped")), output);
    // The classic image of a reader that carries none is dumped as before.
    ASSERT_EQ(Run({"--dump-image", Path("tome")}), 0) << Err.str();
    EXPECT_EQ(Out.str(), PlaceholderImage);

    // A byte of the last frame changed: zstd's checksum or the frame's check finds it.
    std::string damaged = image;
    // An exclusive or with a value other than zero changes the byte whatever it was, and the file
    // keeps its length, so the fault can be found only by checking the contents.
    damaged[damaged.size() - 6] = static_cast<char>(damaged[damaged.size() - 6] ^ 0x55);
    WriteFile(Path("damaged.wide"), damaged);
    EXPECT_EQ(
        Run({"--from-image", Path("damaged.wide"), "-o", Path("bad"), "--reader", Path("tome")}),
        1);
    EXPECT_TRUE(Err.str().starts_with("tome-pack: " + Path("damaged.wide") +
                                      ": the wide image is damaged: "))
        << Err.str();
    // A newer version of the format.
    std::string newer = image;
    // Only the version is raised, and the rest of the image is intact. The message must tell the
    // user that a newer tome-pack made it, not that the file is damaged.
    newer[WideVersionOffset] = 2;
    WriteFile(Path("newer.wide"), newer);
    EXPECT_EQ(
        Run({"--from-image", Path("newer.wide"), "-o", Path("bad"), "--reader", Path("tome")}), 1);
    EXPECT_TRUE(Err.str().starts_with("tome-pack: " + Path("newer.wide") +
                                      ": the wide image was made by a newer tome-pack: "))
        << Err.str();
    EXPECT_FALSE(fs::exists(Path("bad")));
}

// A wide document unpacks to a source that starts with @wide and packs to the same reader.
TEST_F(TomePack, UnpackOfAWideImageRoundTrips) {
    WriteFile(Path("tome"), ElfReader(PlaceholderImage));
    // Written in the same order and form in which --unpack writes its directives, so the expected
    // text is this source with @wide in front. It uses the escapes that could get lost on the way:
    // a literal brace, {~} beside a plain tilde, a line that begins with @, a tab, and an empty
    // @info and @section.
    const std::string source = "@title Ελληνικά και русский\n@scheme 3\n@margin 2\n@output print\n"
                               "@menu-style 2\n@heading Оглавление\n@info 中文 info\n@info\n"
                               "@section Первая\n{b}жирный{/b} {i}κursiv{/i} {u}u{/u}\ta{~}b\n"
                               "{{b} is a brace, ~ a tilde, { alone\n@@at the start\n"
                               "@section Вторая\n😀 emoji\n@section\nunlabelled\n";
    ASSERT_EQ(Pack(source), 0) << Err.str();
    std::string first = ReadFile(Path("out"));
    ASSERT_NE(CarriedImage(first), "");
    ASSERT_EQ(Run({"--unpack", Path("out")}), 0) << Err.str();
    const std::string unpacked = Out.str();
    EXPECT_EQ(unpacked, "@wide\n@title Ελληνικά και русский\n@scheme 3\n@margin 2\n"
                        "@output print\n@menu-style 2\n@heading Оглавление\n@info 中文 info\n"
                        "@info\n@section Первая\n{b}жирный{/b} {i}κursiv{/i} {u}u{/u}\ta{~}b\n"
                        "{{b} is a brace, ~ a tilde, { alone\n@@at the start\n"
                        "@section Вторая\n😀 emoji\n@section\nunlabelled\n");
    EXPECT_EQ(Err.str(), "");
    WriteFile(Path("image.wide"), CarriedImage(first));
    ASSERT_EQ(Run({"--unpack", Path("image.wide")}), 0) << Err.str();
    EXPECT_EQ(Out.str(), unpacked);

    // Packed again, the source gives the same reader, byte for byte; a source that the
    // classic image would hold comes back as @wide and stays wide.
    ASSERT_EQ(Pack(unpacked), 0) << Err.str();
    // Pack has written the unpacked text over doc.tome and packed it into "out" again, so an equal
    // file means that nothing of the document was lost in the source, down to the last byte of the
    // compressed image.
    EXPECT_EQ(ReadFile(Path("out")), first);
    // A line folded into pieces comes back whole.
    const std::string wideLine = "x" + std::string(20'000, 'w') + "y";
    ASSERT_EQ(Pack("@wide\nbefore\n" + wideLine + "\nafter\n"), 0) << Err.str();
    ASSERT_EQ(Run({"--unpack", Path("out")}), 0) << Err.str();
    EXPECT_TRUE(Out.str().ends_with("\nbefore\n" + wideLine + "\nafter\n"));
    ASSERT_EQ(Pack("@wide\nplain\n"), 0) << Err.str();
    ASSERT_EQ(Run({"--unpack", Path("out")}), 0) << Err.str();
    EXPECT_TRUE(Out.str().starts_with("@wide\n@title doc\n")) << Out.str();
    ASSERT_EQ(Pack(Out.str()), 0) << Err.str();
    EXPECT_NE(Out.str().find("wide image (@wide)"), std::string::npos) << Out.str();

    // What the source format cannot say: nothing is written.
    struct Case {
        std::string Label;
        WideDocument Document;
        std::string Fault;
    };
    WideDocument levels;
    // The entries of Menu are level, section and label. Here the second entry has level 2, which
    // @section has no way to give. In the skipped document below, the only entry leads to section
    // 2 while section 1 has none, which a source cannot say either.
    levels.Lines = {"a", "b"};
    levels.Sections = {1, 2};
    levels.Menu = {{1, 1, "One"}, {2, 2, "Two"}};
    WideDocument code;
    code.Lines = {"x", "a" + test::Element(WideKind::CodeStart) + "b"};
    WideDocument skipped;
    skipped.Lines = {"a", "b"};
    skipped.Sections = {1, 2};
    skipped.Menu = {{1, 2, "Second"}};
    const std::vector<Case> cases = {
        {"a level-2 entry", levels, "menu entry 2 is at level 2, which @section cannot give"},
        {"a code element", code, "line 2: an element of kind 9"},
        {"an entry past the first section", skipped,
         "menu entry 1 leads to section 2; the source labels the first sections only"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Label);
        WrittenWideImage written;
        // The writer accepts all three documents, so these are valid wide images. The refusal that
        // follows concerns only what the source format can express, and it must leave the existing
        // back.tome untouched.
        ASSERT_FALSE(WriteWideImage(c.Document, {}, written));
        WriteFile(Path("odd.wide"), std::string(written.Bytes.begin(), written.Bytes.end()));
        WriteFile(Path("back.tome"), "old source");
        EXPECT_EQ(Run({"--unpack", Path("odd.wide"), "-o", Path("back.tome")}), 1);
        EXPECT_TRUE(Err.str().starts_with("tome-pack: " + Path("odd.wide") + ": " + c.Fault))
            << Err.str();
        EXPECT_TRUE(Err.str().ends_with("; nothing was written\n")) << Err.str();
        EXPECT_EQ(ReadFile(Path("back.tome")), "old source");
    }
}

// A packed reader given as the reader to copy: its old wide image is replaced, or dropped for a
// classic document; one changed after packing is warned about.
TEST_F(TomePack, APackedReaderPackedAgain) {
    const std::string reader = ElfReader(PlaceholderImage);
    WriteFile(Path("tome"), reader);
    ASSERT_EQ(Pack("Первый\n"), 0) << Err.str();
    // Moves the packed file out of the way, so it can serve as the reader while the next calls
    // write a new "out".
    fs::rename(Path("out"), Path("packed"));
    std::string packed = ReadFile(Path("packed"));

    std::vector<std::string> args = {Path("doc.tome"), "-o", Path("out"), "--reader",
                                     Path("packed")};
    WriteFile(Path("doc.tome"), "Второй\n");
    ASSERT_EQ(Run(args), 0) << Err.str();
    std::string again = ReadFile(Path("out"));
    std::string program;
    ASSERT_FALSE(DetachWideImage(again, program));
    EXPECT_EQ(program, reader);
    EXPECT_NE(CarriedImage(again), CarriedImage(packed));
    WriteFile(Path("doc.tome"), "classic\n");
    ASSERT_EQ(Run(args), 0) << Err.str();
    again = ReadFile(Path("out"));
    EXPECT_EQ(CarriedImage(again), "");
    // Back at the size of the bare reader: the wide image of the first packing is gone and not
    // merely unused behind the classic one.
    EXPECT_EQ(again.size(), reader.size());

    // A reader whose second segment, 16 bytes at the program's end, is cut short after packing
    // (as a tool that changes the program might): the image still stands, and tome-pack warns.
    const std::size_t body = test::ElfHeadersSize(2);
    const std::string data = "data" + Marker() + PlaceholderImage;
    // Each pair is a segment's offset and size in the file. The first holds the marker and the
    // placeholder, and the second is the 16 bytes right behind it, so the program ends where the
    // second segment ends.
    WriteFile(Path("tome"), test::ElfWithSegments({{body, data.size()}, {body + data.size(), 16}},
                                                  data + std::string(16, 'z')));
    ASSERT_EQ(Pack("Первый\n"), 0) << Err.str();
    std::string altered = ReadFile(Path("out"));
    // The ELF header takes 64 bytes and the first program header 56; the size in the file stands
    // 32 bytes into the second one, at 152 in all. Writing 8 over its lowest byte makes the
    // headers tell of a program 8 bytes shorter than the one that was packed.
    const std::size_t secondSize = 64 + 56 + 32; // the second program header's file size
    altered[secondSize] = 8;
    WriteFile(Path("altered"), altered);
    const std::string warning = "tome-pack: warning: " + Path("altered") +
                                ": the reader was changed after it was packed (stripped?); a "
                                "packed reader must not be stripped afterwards: strip the reader "
                                "before packing\n";
    WriteFile(Path("doc.tome"), "Третий\n");
    ASSERT_EQ(Run({Path("doc.tome"), "-o", Path("out"), "--reader", Path("altered")}), 0)
        << Err.str();
    // The warning is the whole error output and the status is still 0: a reader changed this way
    // can be copied and dumped, and the user is only told about it.
    EXPECT_EQ(Err.str(), warning);
    ASSERT_EQ(Run({"--dump-image", Path("altered")}), 0);
    EXPECT_EQ(Err.str(), warning);
    EXPECT_EQ(Out.str(), CarriedImage(altered));
}

// Readers may be as large as a program with the largest wide image; a raw wide image as
// large as its bound; anything past those is refused by its size before it is read.
TEST_F(TomePack, WideSizesAndTheirRefusals) {
    // Writes the first bytes and stretches the rest as a hole. The head matters because it decides
    // which limit applies: a file with the ELF magic may be far larger than the 64 MiB that hold
    // for a file without it.
    auto sparse = [&](const std::string& name, std::string_view head, off_t size) {
        WriteFile(Path(name), head);
        EXPECT_EQ(truncate(Path(name).c_str(), size), 0);
        return Path(name);
    };
    // 67,108,864 + 65,536 + 134,217,728 + 44 = 201,392,172, the limit in the messages below. The
    // file made from it is one byte larger, the smallest size that must be refused.
    const off_t readerLimit = (64 << 20) + (64 << 10) + (128 << 20) + 44;
    std::string hugeReader = sparse("huge-reader",
                                    "\x7F"
                                    "ELF",
                                    readerLimit + 1);
    std::string hugeWide = sparse("huge.wide", "TOMEWIDE", (128 << 20) + 1);
    std::string grownReader = sparse("grown-reader",
                                     "\x7F"
                                     "ELF",
                                     (64 << 20) + 1);
    WriteFile(Path("doc.tome"), "text\n");
    struct Case {
        std::vector<std::string> Args;
        std::string Message;
    };
    const std::vector<Case> cases = {
        {{Path("doc.tome"), "-o", Path("out"), "--reader", hugeReader},
         hugeReader + ": a tome reader is at most 201,392,172 bytes (a program of 64 MiB and a "
                      "wide image of 128 MiB); this is no reader; this file has 201,392,173 "
                      "bytes"},
        {{"--dump-image", hugeReader}, hugeReader + ": a tome reader is at most 201,392,172"},
        {{"--from-image", hugeWide, "-o", Path("out"), "--reader", Path("tome")},
         hugeWide + ": a wide image is at most 128 MiB (134,217,728 bytes); this file has "
                    "134,217,729 bytes"},
        {{"--unpack", hugeWide}, hugeWide + ": a wide image is at most 128 MiB"},
        // Past the old 64 MiB, an ELF file is read, and refused for what it holds.
        {{"--dump-image", grownReader}, grownReader + ": "},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Run(c.Args), 1) << c.Message;
        EXPECT_NE(Err.str().find(c.Message), std::string::npos) << Err.str();
        // A file within the limits is not refused for its size.
        if (c.Message.find("at most") == std::string::npos) {
            EXPECT_EQ(Err.str().find("at most"), std::string::npos) << Err.str();
        }
    }
    EXPECT_FALSE(fs::exists(Path("out")));
}

// The readers this build made, of both architectures, take a wide image through tome-pack,
// and give it back: the dump is the image the file carries, the unpacked source packs again to
// the same file.
TEST_F(TomePack, WideImagesInTheBuiltReaders) {
#ifdef TOME_BINARY_DIR
    std::vector<std::pair<std::string, std::string>> readers = {
        {"x86_64", TOME_BINARY_DIR "/tome"}};
    // The reader for the other architecture is tested only if the build has made it, so a build
    // without it still tests the first one.
    if (access(TOME_BINARY_DIR "/tome-aarch64", R_OK) == 0)
        readers.push_back({"aarch64", TOME_BINARY_DIR "/tome-aarch64"});
    for (const auto& [arch, path] : readers) {
        SCOPED_TRACE(arch);
        const std::string built = ReadFile(path);
        WriteFile(Path("doc.tome"), "@section Начало\nДобрый день, 世界\n");
        std::vector<std::string> args = {Path("doc.tome"), "-o", Path("out"),
                                         "--reader",       path, "--arch=" + arch};
        ASSERT_EQ(Run(args), 0) << Err.str();
        EXPECT_TRUE(Out.str().starts_with(Path("out") + ": " + arch +
                                          " reader, wide image (characters code page 437 lacks), "
                                          "1 line, 1 section, 1 menu entry, "))
            << Out.str();
        std::string output = ReadFile(Path("out"));
        std::string program;
        ASSERT_FALSE(DetachWideImage(output, program));
        EXPECT_EQ(program, built);
        ASSERT_EQ(Run({"--dump-image", Path("out")}), 0) << Err.str();
        EXPECT_EQ(Out.str(), CarriedImage(output));
        ASSERT_EQ(Run({"--unpack", Path("out"), "-o", Path("back.tome")}), 0) << Err.str();
        // The unpacked text takes the place of the source, so the same arguments pack it. It names
        // the title that came from the file's name the first time, and begins with @wide, so the
        // summary may give another reason while the file must come out the same.
        WriteFile(Path("doc.tome"), ReadFile(Path("back.tome")));
        ASSERT_EQ(Run(args), 0) << Err.str();
        EXPECT_EQ(ReadFile(Path("out")), output);
    }
#else
    // Shows the test as skipped rather than passed in a build that does not say where its readers
    // are.
    GTEST_SKIP() << "the readers are not built";
#endif
}

} // namespace
} // namespace tome
