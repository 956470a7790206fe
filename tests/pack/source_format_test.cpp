/*
 * Checks how a source's format is chosen and what that choice does when the file is read. The
 * first two tests are about the decision alone: ChooseSourceFormat weighs the name, the bytes and
 * an optional given format, and SourceFormatNamed turns a word into a format. The last test goes
 * through ReadDocumentFile, where the same bytes become text lines or a fault depending on the
 * file's name, and counts the lines of the resulting image.
 */
#include "packing/document_file.h"
#include "packing/source_format.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tome {
namespace {

// The one rule for a source's format: the name, --format, and the directives of tome's own
// format (exactly those, at the start of a line); anything else is a plain text.
TEST(ChooseSourceFormat, ByTheNameByFormatAndByADirectiveLine) {
    struct Case {
        const char* What;
        std::string Name;
        std::string Bytes;
        // Empty stands for no --format. When set it wins over both the name and the bytes:
        // "doc.tome" holding "@title T" is still Text when Text is given.
        std::optional<SourceFormat> Given;
        SourceFormat Format;
    };
    using F = SourceFormat;
    // The cases fix an order as well as a result. A Markdown name beats a directive, so "guide.md"
    // with "@title T" stays Markdown, while ".txt" decides nothing and the same line there makes
    // the file Tome.
    const Case cases[] = {
        {"a text", "notes.txt", "plain words\n", {}, F::Text},
        {"brace codes alone make no source", "README", "{b}bold{/b} and {{\n", {}, F::Text},
        {"a .tome name", "doc.tome", "plain words\n", {}, F::Tome},
        {"a .tome name in capitals", "DOC.TOME", "plain words\n", {}, F::Tome},
        {"a Markdown name", "guide.md", "@title T\n", {}, F::Markdown},
        {"a long Markdown name in capitals", "x.MARKDOWN", "text\n", {}, F::Markdown},
        {"@title on the first line", "notes.txt", "@title T\ntext\n", {}, F::Tome},
        {"@section on a later line", "notes", "text\n@section\nmore\n", {}, F::Tome},
        {"a directive and its argument", "notes", "x\n@section Intro\ny\n", {}, F::Tome},
        {"@wide", "notes", "x\n@wide\n", {}, F::Tome},
        {"@menu-style", "notes", "x\n@menu-style 2\n", {}, F::Tome},
        {"@info with no argument", "notes", "x\n@info\n", {}, F::Tome},
        {"a directive, a tab and its argument", "notes", "@scheme\t3\nx\n", {}, F::Tome},
        {"a directive ended by CR LF", "notes", "@output none\r\nx\r\n", {}, F::Tome},
        {"a directive after a byte-order mark", "notes", "\xEF\xBB\xBF@margin 2\nx\n", {}, F::Tome},
        {"@@ is no directive", "notes", "@@ -489 +489 @@\n", {}, F::Text},
        {"@{u} is no directive", "notes", "@{u} of the branch\n", {}, F::Text},
        {"a longer word is no directive", "notes", "@titled\n@headings\n", {}, F::Text},
        {"a directive's name in capitals is none", "notes", "@Title T\n", {}, F::Text},
        {"an unknown word is no directive", "notes", "@unknown thing\n", {}, F::Text},
        {"an @ inside a line", "notes", "mail me @title\n", {}, F::Text},
        {"a blank before the @", "notes", " @title T\n", {}, F::Text},
        {"a lone CR does not end a directive's line", "notes", "x\r@title T\n", {}, F::Text},
        {"the last line without its line end", "notes", "x\n@heading H", {}, F::Tome},
        {"--format=text over a directive and the name", "doc.tome", "@title T\n", F::Text, F::Text},
        {"--format=markdown over the name", "notes.txt", "text\n", F::Markdown, F::Markdown},
        {"--format=tome over the name", "guide.md", "text\n", F::Tome, F::Tome},
        {"nothing at all", "empty", "", {}, F::Text},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChooseSourceFormat(c.Name, c.Bytes, c.Given), c.Format) << c.What;
}

TEST(SourceFormatNamed, TheWordsOfFormat) {
    EXPECT_EQ(SourceFormatNamed("text"), SourceFormat::Text);
    EXPECT_EQ(SourceFormatNamed("tome"), SourceFormat::Tome);
    EXPECT_EQ(SourceFormatNamed("markdown"), SourceFormat::Markdown);
    // The words match exactly, unlike file name endings, which count in capitals too. An unknown
    // word gives an empty optional, not a default format.
    EXPECT_FALSE(SourceFormatNamed("html"));
    EXPECT_FALSE(SourceFormatNamed("Text"));
}

// tome FILE asks the same rule: a directive-less text shows its braces, "@" lines and
// tildes, where a source in tome's format reads them as its codes or refuses them.
TEST(ReadDocumentFile, ReadsEachFormatAsTheRuleTellsIt) {
    struct Case {
        const char* What;
        std::string Name;
        std::string Bytes;
        // The whole message with its file name and line number, or empty when the file must be
        // read. With a fault, Lines is not looked at.
        std::optional<std::string> Fault;
        std::size_t Lines;
    };
    const Case cases[] = {
        {"a plain text's @ lines are text", "notes.txt", "@{u}\n@@ -1 +1 @@\n@unknown\n", {}, 3},
        {"the same as a source", "notes.tome", "@{u}\n@@ -1 +1 @@\n@unknown\n",
         "notes.tome:1: unknown directive @{u} (write @@ for a text line that begins with @)", 0},
        {"a directive makes a source", "notes.txt", "@title T\ntext\n", {}, 1},
        {"a source without its line end", "notes.txt", "@title T\ntext", {}, 1},
    };
    for (const Case& c : cases) {
        DocumentFile file = ReadDocumentFile(c.Name, c.Bytes);
        // Compares two optionals, so a fault that is missing on one side fails as well as one with
        // other words.
        EXPECT_EQ(file.Fault, c.Fault) << c.What;
        if (file.Fault)
            continue;
        ASSERT_FALSE(file.Wide) << c.What;
        // Directive lines are not text lines: "@title T" and "text" count as 1, while three "@"
        // lines in a plain text count as 3.
        EXPECT_EQ(LineCount(BindRawImage(file.Raw.data())), c.Lines) << c.What;
    }
}

} // namespace
} // namespace tome
