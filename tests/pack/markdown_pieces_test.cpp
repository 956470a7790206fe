#include "packing/markdown_pieces.h"
#include "packing/markdown_reader.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace tome {
namespace {

constexpr std::size_t Whole = std::numeric_limits<std::size_t>::max();
constexpr std::size_t Small = 4096;

struct Read {
    std::optional<Diagnostic> Error;
    SourceDocument Document;
    MarkdownCounts Counts;
};

Read ReadIn(std::string_view markdown, std::size_t pieceSize, SourceOptions options = {}) {
    Read read;
    read.Error = ReadMarkdown("notes.md", markdown, options, read.Document, read.Counts, pieceSize);
    return read;
}

// Everything a read gives, parsed whole and in pieces: the same lines with the same source
// lines, sections, title, counts and error.
void ExpectSameInPieces(std::string_view markdown, std::size_t pieceSize, const char* what) {
    Read whole = ReadIn(markdown, Whole);
    Read pieces = ReadIn(markdown, pieceSize);
    EXPECT_EQ(whole.Counts.Pieces, 1u) << what;
    ASSERT_EQ(whole.Error.has_value(), pieces.Error.has_value()) << what;
    if (whole.Error) {
        EXPECT_EQ(whole.Error->Line, pieces.Error->Line) << what;
        EXPECT_EQ(whole.Error->Message, pieces.Error->Message) << what;
    }
    EXPECT_EQ(whole.Document.Title, pieces.Document.Title) << what;
    ASSERT_EQ(whole.Document.Lines.size(), pieces.Document.Lines.size()) << what;
    for (std::size_t i = 0; i < whole.Document.Lines.size(); ++i) {
        ASSERT_EQ(whole.Document.Lines[i].Bytes, pieces.Document.Lines[i].Bytes)
            << what << " line " << i;
        ASSERT_EQ(whole.Document.Lines[i].SourceLine, pieces.Document.Lines[i].SourceLine)
            << what << " line " << i;
    }
    ASSERT_EQ(whole.Document.Sections.size(), pieces.Document.Sections.size()) << what;
    for (std::size_t i = 0; i < whole.Document.Sections.size(); ++i) {
        EXPECT_EQ(whole.Document.Sections[i].FirstLine, pieces.Document.Sections[i].FirstLine);
        EXPECT_EQ(whole.Document.Sections[i].Label, pieces.Document.Sections[i].Label);
    }
    EXPECT_EQ(whole.Document.PlainForms, pieces.Document.PlainForms) << what;
    EXPECT_EQ(whole.Counts.UnlabelledSections, pieces.Counts.UnlabelledSections) << what;
    EXPECT_EQ(whole.Counts.PlainHeadings, pieces.Counts.PlainHeadings) << what;
    EXPECT_EQ(whole.Counts.CutLines, pieces.Counts.CutLines) << what;
    EXPECT_EQ(whole.Counts.Steps, pieces.Counts.Steps) << what;
}

// One part of a long document: each kind of block, with blank lines inside the fenced code
// and the HTML blocks, and lines there that would be a cut outside them.
std::string Part(std::size_t n) {
    std::string k = std::to_string(n);
    return "# Part " + k + "\n\nA paragraph *with emphasis* and `code` that runs on\nover two " +
           "lines, " + k + ", with [a link][site] and [site].\n\n## Lists " + k +
           "\n\n- one\n- two\n\n  still two\n\n1. first\n2. second\n   - inner\n\n" +
           "> quoted\n>\n> more\n\nBelow the quote.\n\n```\ncode " + k +
           "\n\nAfter a blank line in code\n\n# not a heading\n```\n\n" +
           "<div>\n\nMarkdown inside a div\n\n</div>\n\n" +
           "<pre>\nkept\n\nStill pre\n\n</pre>\n\n<!-- a comment\n\nAcross blank lines\n-->\n\n"
           "| a | b |\n|---|:-:|\n| " +
           k + " | two |\n\nSetext heading\n--------------\n\n" +
           "Text after.\n    indented on\n\n    code\n\nEnd " + k + ".\n\n";
}

std::string LongDocument(std::size_t bytes) {
    std::string out;
    for (std::size_t n = 1; out.size() < bytes; ++n)
        out += Part(n);
    return out;
}

TEST(MarkdownPieces, LongDocumentReadsInPiecesAsWhole) {
    std::string text = LongDocument(1536 * 1024);
    ExpectSameInPieces(text, Small, "4 KiB pieces");
    ExpectSameInPieces(text, markdown::PieceSize, "the default pieces");
    // Too many lines for a document, found after the whole text is read.
    Read pieces = ReadIn(text, Small);
    ASSERT_TRUE(pieces.Error);
    EXPECT_NE(pieces.Error->Message.find("lines; the limit is"), std::string::npos);
    EXPECT_LE(pieces.Counts.Pieces, text.size() / Small + 1);
    EXPECT_GE(pieces.Counts.Pieces, text.size() / (Small + Part(999).size()));
    // A piece ends at the first cut past its size: at most one part later.
    EXPECT_LE(pieces.Counts.LargestPiece, Small + Part(999).size());
    Read byDefault = ReadIn(text, markdown::PieceSize);
    // Every piece but the last has at least the size.
    EXPECT_LE(byDefault.Counts.Pieces, text.size() / markdown::PieceSize + 1);
    EXPECT_GE(byDefault.Counts.Pieces, text.size() / (markdown::PieceSize + Part(999).size()));
    EXPECT_LE(byDefault.Counts.LargestPiece, markdown::PieceSize + Part(999).size());
    // Documents up to the size are parsed whole.
    EXPECT_EQ(ReadIn(text.substr(0, markdown::PieceSize), markdown::PieceSize).Counts.Pieces, 1u);
}

TEST(MarkdownPieces, ErrorsNameTheirSourceLineInALaterPiece) {
    const std::string snow = "\xE2\x98\x83";
    for (std::string bad : {"A line with a " + snow + " in it.\n\n", "# Head " + snow + "\n\n",
                            "- item " + snow + "\n\n", "```\n" + snow + "\n```\n\n",
                            "| a |\n|---|\n| " + snow + " |\n\n", "Text <b>" + snow + "</b>\n\n"}) {
        std::string text = LongDocument(64 * 1024) + bad + LongDocument(8 * 1024);
        Read pieces = ReadIn(text, Small);
        ASSERT_TRUE(pieces.Error) << bad;
        EXPECT_NE(pieces.Error->Message.find("U+2603"), std::string::npos) << bad;
        ExpectSameInPieces(text, Small, bad.c_str());
    }
}

// Lines that a carriage return alone ends count as lines before a later piece's error.
TEST(MarkdownPieces, ErrorsAfterLinesEndedByCarriageReturns) {
    std::string text = "Old\rMac\r\rlines\r\r" + LongDocument(64 * 1024) + "A \xE2\x98\x83.\n";
    ASSERT_TRUE(ReadIn(text, Small).Error);
    ExpectSameInPieces(text, Small, "carriage returns");
}

// Link reference definitions are read before each piece, so that links resolve to them
// from any; a document with a footnote, or with something that is not only definitions where
// the scan took it for them, is read whole.
TEST(MarkdownPieces, DefinitionsResolveFromEveryPiece) {
    struct Case {
        std::string End;
        bool Cut;
    };
    const Case cases[] = {
        {"[site]: https://x.org\n", true},
        {"[Site]:\n  https://x.org\n  'Its title'\n[other]: /o\n", true},
        {"[Multi\nline]: /there\n\n[multi line]\n", true},
        {"[site]: /second\n", true}, // the first definition, at the start, is the one
        {"A note.[^1]\n\n[^1]: The note.\n", false},
        {"> [site]: /quoted\n", false},
        {"[site]: /x\nText after the definition.\n", false},
        {"[a link](/inline) starts a paragraph.\n\n[site]: /x\n", true},
        {"- item\n  ```\n```\n\n[site]: /in-code\n\n```\n", false},
        {"<pre>\n\n[site]: /in-html\n\n</pre>\n", false},
    };
    std::string body = LongDocument(64 * 1024);
    for (const Case& c : cases) {
        std::string start = c.End.starts_with("[site]: /second") ? "[site]: /first\n\n" : "";
        std::string text =
            start + "Early [site] and [multi line] and a note[^1].\n\n" + body + c.End;
        Read pieces = ReadIn(text, Small);
        EXPECT_EQ(pieces.Counts.Pieces > 1, c.Cut) << c.End;
        ExpectSameInPieces(text, Small, c.End.c_str());
    }
}

TEST(MarkdownPieces, LongDocumentWithDefinitionsAndFootnotes) {
    std::string text = LongDocument(1536 * 1024) + "[site]: https://x.org\n";
    ExpectSameInPieces(text, Small, "definitions");
    EXPECT_GT(ReadIn(text, markdown::PieceSize).Counts.Pieces, 1u);
    text += "A note.[^1]\n\n[^1]: The note.\n";
    ExpectSameInPieces(text, Small, "footnotes");
    EXPECT_EQ(ReadIn(text, markdown::PieceSize).Counts.Pieces, 1u);
}

// Texts a cut could go wrong in: fences the scan takes for top-level ones (in a list item, its
// closer the opener of a top-level fence), HTML blocks of each ending kind, lists that go on
// after blank lines, lines that only look like a new block.
TEST(MarkdownPieces, CutsChangeNothing) {
    std::string filler = LongDocument(6 * 1024);
    const char* cases[] = {
        "- item\n  ```\n  code\n```\n\nInside a top-level fence.\n\nStill inside.\n```\n\n",
        "- item\n\n   ~~~~\n\nText\n\n   ~~~~\n\n",
        "````\n```\n\nStill code.\n\n````\n\n",
        "```\ncode\n``` not a closer\n\nStill code.\n\n```\n\n",
        "<script>\n\nScript text.\n\n</script>\n\n",
        "<style>\nx\n\nStyle.\n\n</style>\n\n",
        "<?php\n\nEcho.\n\n?>\n\n",
        "<!DOCTYPE\n\nDeclared.\n\n>\n\n",
        "<![CDATA[\n\nData.\n\n]]>\n\n",
        "<!-- open\n\nComment.\n\n-->\n\n",
        "  <pre>\n\nPre.\n\n  </pre>\n\n",
        "> ```\n> quoted code\n\nAfter the quote.\n\n",
        "- a\n\n- b\n\n  more b\n\nAfter the list.\n\n",
        "Para\n\n===\n\n---\n\n|x|\n\n+ plus\n\n10) ten\n\nWords.\n\n",
        "\tTabbed\n\n  two spaces\n\nZed.\n\n",
        "Line\r\n\r\nCarriage returns\r\n\r\n",
    };
    for (const char* c : cases) {
        std::string text;
        for (int i = 0; i < 4; ++i)
            text += filler + c;
        ExpectSameInPieces(text, Small, c);
        ExpectSameInPieces(text, 1, c);
    }
}

// A cut the scan makes inside fenced code is found from the piece's tree, and the piece
// parsed again with twice as many cuts each time: the bytes parsed stay a small multiple of
// the text's however long the code runs.
TEST(MarkdownPieces, PiecesCutInsideCodeAreParsedAgainBoundedly) {
    std::string words;
    for (std::size_t n = 0; words.size() < 128 * 1024; ++n)
        words += "Words " + std::to_string(n) + ".\n\n";
    std::string text = words + "- item\n  ```\n```\n" + words + "```\n\n" + words;
    ExpectSameInPieces(text, Small, "code after a list item");
    Read pieces = ReadIn(text, Small);
    EXPECT_GT(pieces.Counts.ParsedBytes, text.size());
    EXPECT_LE(pieces.Counts.ParsedBytes, 3 * text.size());
    EXPECT_GE(pieces.Counts.LargestPiece, words.size());
}

std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(MarkdownPieces, CorpusReadsInPiecesAsWhole) {
    const std::string root = TOME_SOURCE_DIR;
    for (const char* name :
         {"/README.md", "/tests/data/markdown/html-and-notes.md",
          "/tests/data/markdown/long-code.md", "/tests/data/markdown/nested-lists.md",
          "/tests/data/markdown/project-readme.md", "/tests/data/markdown/wide-tables.md"}) {
        std::string text = FileText(root + name);
        ASSERT_FALSE(text.empty()) << name;
        ExpectSameInPieces(text, Small, name);
        ExpectSameInPieces(text, 1, name);
    }
}

} // namespace
} // namespace tome
