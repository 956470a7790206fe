/*
 * Checks that compressed files are recognised by their bytes, unpacked within a size limit and
 * opened as the document they hold. The fixture's Compressed makes the input from a known text, so
 * a test can compare what comes back with what went in. The tests look at a result's Fault before
 * they read its Text. They climb from TellCompression and Decompress through the rules for file
 * names to ReadDocumentFile, which must give the same image for a compressed file as for the plain
 * one.
 */
#include "fixture/compressed.h"
#include "packing/decompress.h"
#include "packing/document_file.h"
#include "packing/markdown_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tome {
namespace {

using test::Compressed;

constexpr Compression Formats[] = {Compression::Gzip, Compression::Xz, Compression::Lzma,
                                   Compression::Zstd, Compression::Bzip2};

// The numbers make every line different, so text that is lost, repeated or out of order shows in a
// comparison. Lines(1) is 22 bytes with its line end, and Lines(0) is empty.
std::string Lines(std::size_t count) {
    std::string text;
    for (std::size_t n = 1; n <= count; ++n)
        text += "line " + std::to_string(n) + " of a changelog\n";
    return text;
}

TEST(Decompress, EachFormatIsToldByItsBytesAndGivesItsText) {
    const std::string text = Lines(2000);
    for (Compression format : Formats) {
        SCOPED_TRACE(std::string(CompressionName(format)));
        std::string bytes = Compressed(format, text);
        EXPECT_EQ(TellCompression(bytes), format);
        // The limit is the text's exact size, so this also shows that reaching the limit is
        // allowed.
        Decompressed inside = Decompress(bytes, text.size());
        ASSERT_FALSE(inside.Fault) << *inside.Fault;
        EXPECT_EQ(inside.Text, text);
        // An empty text compressed is an empty text.
        Decompressed empty = Decompress(Compressed(format, ""), 100);
        ASSERT_FALSE(empty.Fault) << *empty.Fault;
        EXPECT_EQ(empty.Text, "");
    }
}

TEST(Decompress, TextIsNoCompressedFile) {
    // The last three come close to a compressed file: bzip2's letters with prose after them, the
    // byte 0x5D that .lzma files usually start with, and gzip's two opening bytes with no header
    // behind them.
    const std::string texts[] = {"", "plain text\n", "BZh9 is how a bzip2 file begins\n",
                                 "]\x01\x02 text\n", std::string("\x1F\x8B", 2)};
    for (const std::string& text : texts)
        EXPECT_EQ(TellCompression(text), Compression::None) << text;
}

TEST(Decompress, MembersStreamsAndFramesAreReadInTurn) {
    const std::string first = Lines(300), second = "and a second part\n";
    // Lzma is left out: a .lzma file holds one stream and has no rule for joining several.
    for (Compression format :
         {Compression::Gzip, Compression::Xz, Compression::Zstd, Compression::Bzip2}) {
        SCOPED_TRACE(std::string(CompressionName(format)));
        Decompressed inside =
            Decompress(Compressed(format, first) + Compressed(format, second), 1u << 20);
        ASSERT_FALSE(inside.Fault) << *inside.Fault;
        EXPECT_EQ(inside.Text, first + second);
    }
}

TEST(Decompress, ABombIsRefusedAsSoonAsItPassesTheLimit) {
    const std::string zeros(4u << 20, '0');
    for (Compression format : Formats) {
        SCOPED_TRACE(std::string(CompressionName(format)));
        std::string bomb = Compressed(format, zeros);
        // 4,194,304 equal bytes shrink to less than 65,536, so the size of the input gives no hint
        // of the output.
        ASSERT_LT(bomb.size(), 64u << 10);
        Decompressed over = Decompress(bomb, 1u << 20);
        EXPECT_EQ(over.Fault, "more than 1,048,576 bytes once decompressed");
        // What was unpacked before the limit was passed is not handed out.
        EXPECT_EQ(over.Text.size(), 0u);
        // One byte under the text is too little; the text's own size is enough.
        EXPECT_TRUE(Decompress(bomb, zeros.size() - 1).Fault);
        EXPECT_FALSE(Decompress(bomb, zeros.size()).Fault);
    }
}

TEST(Decompress, DamagedAndCutStreamsAreFaults) {
    const std::string text = Lines(3000);
    for (Compression format : Formats) {
        std::string name(CompressionName(format));
        SCOPED_TRACE(name);
        std::string bytes = Compressed(format, text);
        Decompressed cut = Decompress(bytes.substr(0, bytes.size() / 2), 1u << 20);
        EXPECT_EQ(cut.Fault, "the " + name + " data is damaged: it ends before the data does");
        Decompressed lastCut = Decompress(bytes.substr(0, bytes.size() - 1), 1u << 20);
        ASSERT_TRUE(lastCut.Fault);
        // With just the last byte gone, the rest of the message may differ by format, so only its
        // shared start is compared.
        EXPECT_TRUE(lastCut.Fault->starts_with("the " + name + " data is damaged: "))
            << *lastCut.Fault;
        // A byte changed inside the data: the stream's own check finds it.
        std::string changed = bytes;
        // XOR with a value other than zero changes the byte whatever it was.
        changed[changed.size() / 2] = static_cast<char>(changed[changed.size() / 2] ^ 0x55);
        Decompressed damaged = Decompress(changed, 1u << 20);
        ASSERT_TRUE(damaged.Fault);
        EXPECT_TRUE(damaged.Fault->starts_with("the " + name + " data is damaged: "))
            << *damaged.Fault;
        EXPECT_EQ(damaged.Text, "");
    }
}

TEST(Decompress, ACompressedMarkdownFileIsToldByTheNameWithin) {
    struct Case {
        const char* Name;
        const char* Within;
        bool Markdown;
    };
    // Only the last ending counts, so README.gz.md loses nothing, and .gz stays whole because no
    // name would be left. Endings match in capitals too, and what remains keeps its own case.
    const Case cases[] = {
        {"README.md.gz", "README.md", true},
        {"NEWS.MARKDOWN.XZ", "NEWS.MARKDOWN", true},
        {"notes.md.zst", "notes.md", true},
        {"guide.md.bz2", "guide.md", true},
        {"old.md.lzma", "old.md", true},
        {"changelog.Debian.gz", "changelog.Debian", false},
        {"README.md", "README.md", true},
        {"README.gz.md", "README.gz.md", true},
        {"archive.tar.gz", "archive.tar", false},
        {".gz", ".gz", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WithoutCompressionSuffix(c.Name), c.Within) << c.Name;
        EXPECT_EQ(IsMarkdownFileName(c.Name), c.Markdown) << c.Name;
    }
}

TEST(ReadDocumentFile, ACompressedFileIsReadAsTheFileWithin) {
    const std::string markdown = "# Title\n\nSome *text* in a paragraph.\n\n## Next\n\nMore.\n";
    DocumentFile plain = ReadDocumentFile("README.md", markdown);
    ASSERT_FALSE(plain.Fault) << *plain.Fault;
    for (Compression format : Formats) {
        SCOPED_TRACE(std::string(CompressionName(format)));
        // The name says gz for all five formats: the bytes choose how to decompress, and the name
        // within, README.md, makes the text Markdown.
        DocumentFile file = ReadDocumentFile("README.md.gz", Compressed(format, markdown));
        ASSERT_FALSE(file.Fault) << *file.Fault;
        EXPECT_EQ(file.Raw, plain.Raw);
        EXPECT_EQ(file.Inflated, markdown);
        // Told by its bytes, not its name.
        DocumentFile named = ReadDocumentFile("README.md", Compressed(format, markdown));
        EXPECT_EQ(named.Raw, plain.Raw);
    }
    // A .gz ending alone does not make a file compressed, so the text is read as it is and
    // Inflated stays unset.
    DocumentFile text = ReadDocumentFile("notes.gz", "not compressed at all\n");
    ASSERT_FALSE(text.Fault) << *text.Fault;
    EXPECT_FALSE(text.Inflated);
}

TEST(ReadDocumentFile, ACompressedFileThatCannotBeReadIsAFault) {
    const std::string gzip = Compressed(Compression::Gzip, Lines(500));
    struct Case {
        const char* What;
        std::string Bytes;
        std::string Fault;
    };
    // The three bytes of the last case need an explicit length, since their leading zero would
    // otherwise end the literal at once.
    const Case cases[] = {
        {"cut", gzip.substr(0, 100),
         "tome: log.gz: the gzip data is damaged: it ends before the data does"},
        {"compressed twice", Compressed(Compression::Xz, gzip),
         "tome: log.gz: holds a compressed file inside a compressed one"},
        {"no text within", Compressed(Compression::Zstd, std::string("\0\1\2", 3)),
         "tome: log.gz: looks like a binary file, not a text"},
    };
    for (const Case& c : cases) {
        DocumentFile file = ReadDocumentFile("log.gz", c.Bytes);
        EXPECT_EQ(file.Fault, c.Fault) << c.What;
    }
}

} // namespace
} // namespace tome
