// Markdown to the document model: the front matter blanked, cmark-gfm parses, the tree walk
// lays the tree out as styled lines of the text width and the assembly gives them sections.
#include "packing/markdown_reader.h"

#include "document/document_image.h"
#include "document/wide_image.h"
#include "packing/decompress.h"
#include "packing/markdown_bounds.h"
#include "packing/markdown_nesting.h"
#include "packing/markdown_pieces.h"
#include "packing/markdown_sections.h"
#include "packing/markdown_text.h"
#include "packing/markdown_walk.h"
#include "support/cp437.h"

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>

#include <algorithm>
#include <cctype>
#include <limits>
#include <memory>
#include <string>

namespace tome {

namespace {

constexpr std::size_t TextWidth = 80 - MarkdownMargin;
constexpr std::size_t Whole = std::numeric_limits<std::size_t>::max();

// Blanks out a block of YAML front matter ("---", lines of "key: value", "---" or "...") at
// the start, which static site generators read and Markdown would take for a heading; the
// lines stay, so line numbers do not move.
void BlankFrontMatter(std::string& text) {
    if (!text.starts_with("---\n") && !text.starts_with("---\r\n"))
        return;
    std::size_t at = text.find('\n') + 1;
    // Looks for the closing line and changes nothing until it is found. If the text ends first,
    // the opening "---" stays what Markdown makes of it.
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        std::string_view line =
            std::string_view(text).substr(at, (end == std::string::npos ? text.size() : end) - at);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        if (line == "---" || line == "...") {
            // Overwrites in place and spares the line ends, so byte offsets and line numbers both
            // stay as they were.
            for (std::size_t i = 0; i < at + line.size(); ++i)
                if (text[i] != '\n' && text[i] != '\r')
                    text[i] = ' ';
            return;
        }
        std::size_t colon = line.find(':');
        // The key may hold letters, digits, "_" and "-". A line such as "title: x" passes; an
        // ordinary sentence fails this and the next test, which shows that the block is no front
        // matter.
        bool key = colon != std::string_view::npos && colon > 0 &&
                   std::all_of(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(colon),
                               [](char c) {
                                   return std::isalnum(static_cast<unsigned char>(c)) != 0 ||
                                          c == '_' || c == '-';
                               });
        bool more = line.empty() || line[0] == ' ' || line[0] == '#' || line.starts_with("- ");
        if (!key && !more)
            return;
        if (end == std::string::npos)
            return;
        at = end + 1;
    }
}

// Objects made by cmark must go back through its own free functions, so these let unique_ptr
// release them on every return path.
struct ParserFree {
    void operator()(cmark_parser* parser) const { cmark_parser_free(parser); }
};
struct NodeFree {
    void operator()(cmark_node* node) const { cmark_node_free(node); }
};

// The tree of one piece of the text read after before, null when out of memory.
std::unique_ptr<cmark_node, NodeFree> ParsePiece(std::string_view before, std::string_view piece) {
    cmark_gfm_core_extensions_ensure_registered();
    std::unique_ptr<cmark_parser, ParserFree> parser(
        cmark_parser_new(CMARK_OPT_FOOTNOTES | CMARK_OPT_UNSAFE));
    if (!parser)
        return nullptr;
    for (const char* name : {"table", "strikethrough", "autolink", "tasklist"})
        if (cmark_syntax_extension* extension = cmark_find_syntax_extension(name))
            cmark_parser_attach_syntax_extension(parser.get(), extension);
    cmark_parser_feed(parser.get(), before.data(), before.size());
    cmark_parser_feed(parser.get(), piece.data(), piece.size());
    return std::unique_ptr<cmark_node, NodeFree>(cmark_parser_finish(parser.get()));
}

// The lines of the definitions, each block followed by a blank line.
std::string DefinitionText(std::string_view text, const markdown::Pieces& pieces) {
    std::string out;
    for (const markdown::Definition& d : pieces.Definitions) {
        out += text.substr(d.Begin, d.End - d.Begin);
        out += out.ends_with('\n') ? "\n" : "\n\n";
    }
    return out;
}

// Whether no top-level block of the piece of source lines from to to (cmark-gfm counting
// skipped lines of definitions first) takes a line of the definitions in it: each is read as
// definitions then, and nothing else.
bool DefinitionsStandAlone(cmark_node* root, const markdown::Pieces& pieces, std::size_t from,
                           std::size_t to, std::size_t skipped) {
    auto source = [&](int line) {
        auto at = static_cast<std::size_t>(std::max(line, 0));
        return at > skipped ? from + at - skipped - 1 : from;
    };
    std::size_t next = 0;
    while (next < pieces.Definitions.size() && pieces.Definitions[next].FirstLine < from)
        ++next;
    for (cmark_node* node = cmark_node_first_child(root); node; node = cmark_node_next(node)) {
        std::size_t first = source(cmark_node_get_start_line(node));
        std::size_t last = source(cmark_node_get_end_line(node));
        while (next < pieces.Definitions.size() && pieces.Definitions[next].LastLine < first)
            ++next;
        if (next < pieces.Definitions.size() && pieces.Definitions[next].FirstLine <= last &&
            pieces.Definitions[next].FirstLine < to)
            return false;
    }
    return true;
}

// Whether the piece's last block ended before the piece did: fenced code and HTML blocks that
// run to the end of the text are still open there, every other block ends at a blank line.
bool EndsClosed(cmark_node* root, std::string_view piece, std::size_t skipped) {
    cmark_node* last = cmark_node_last_child(root);
    if (!last)
        return true;
    int length = 0, offset = 0;
    char fence = 0;
    bool fenced = cmark_node_get_type(last) == CMARK_NODE_CODE_BLOCK &&
                  cmark_node_get_fenced(last, &length, &offset, &fence) != 0;
    if (!fenced && cmark_node_get_type(last) != CMARK_NODE_HTML_BLOCK)
        return true;
    auto lines = skipped + static_cast<std::size_t>(std::ranges::count(piece, '\n'));
    return static_cast<std::size_t>(cmark_node_get_end_line(last)) < lines;
}

} // namespace

bool IsMarkdownFileName(std::string_view fileName) {
    std::string lower = markdown::Lower(WithoutCompressionSuffix(fileName));
    return lower.ends_with(".md") || lower.ends_with(".markdown");
}

std::optional<Diagnostic> ReadMarkdown(std::string_view fileName, std::string_view source,
                                       const SourceOptions& options, SourceDocument& document,
                                       MarkdownCounts& counts) {
    return ReadMarkdown(fileName, source, options, document, counts, markdown::PieceSize);
}

namespace {

// The classic document as the sink of the walk's lines.
class ClassicSink final : public markdown::LineSink {
  public:
    ClassicSink(std::string_view fileName, SourceDocument& document)
        : FileName_(fileName), Document_(document) {}
    void Clear() override {
        Document_.Title = TitleFromFileName(FileName_);
        Document_.Margin = MarkdownMargin;
        Document_.Sections = {};
        Document_.Lines = {};
        Assembly_ = {};
    }
    std::size_t LineCount() const override { return Document_.Lines.size(); }
    void Reserve(std::size_t lines) override { Document_.Lines.reserve(lines); }
    void Append(markdown::Lines& lines, const std::vector<std::string>&,
                MarkdownCounts& counts) override {
        markdown::AppendLines(lines, Assembly_, Document_, counts);
    }
    std::optional<Diagnostic> Finish() override {
        std::optional<Diagnostic> error = markdown::CheckLines(Document_);
        if (error && !Document_.Lines.empty())
            Document_.Limit = KindLimit::Lines;
        return error;
    }

  private:
    std::string_view FileName_;
    SourceDocument& Document_;
    markdown::Assembly Assembly_;
};

} // namespace

std::optional<Diagnostic> ReadMarkdown(std::string_view fileName, std::string_view source,
                                       const SourceOptions& options, SourceDocument& document,
                                       MarkdownCounts& counts, std::size_t pieceSize) {
    document = SourceDocument{};
    ClassicSink sink(fileName, document);
    ConversionTally tally;
    std::optional<Diagnostic> error =
        ReadMarkdownInto(source, options, false, sink, tally, counts, pieceSize);
    document.PlainForms = tally.PlainForms;
    document.LossyCharacters = tally.LossyCharacters;
    if (tally.Limit != KindLimit::None)
        document.Limit = tally.Limit;
    return error;
}

std::optional<Diagnostic> ReadMarkdownInto(std::string_view source, const SourceOptions& options,
                                           bool wide, markdown::LineSink& sink,
                                           ConversionTally& tally, MarkdownCounts& counts,
                                           std::size_t pieceSize) {
    std::string text =
        options.Encoding == SourceEncoding::Cp437
            ? Utf8FromCp437(source)
            : std::string(source.starts_with("\xEF\xBB\xBF") ? source.substr(3) : source);
    BlankFrontMatter(text);
    markdown::NestingBounds nesting = markdown::BoundNesting(text);
    markdown::MarkdownBounds bounds = markdown::BoundMarkdown(text);
    SourceOptions utf8 = options;
    utf8.Encoding = SourceEncoding::Utf8;
    sink.Clear();
    counts = MarkdownCounts{};
    ConversionTally given = tally;

    markdown::Renderer r{
        utf8, tally, text, false, LineCapacity, {}, {}, std::nullopt, false, 0, false, {}, 0, 0, 0};
    r.Wide = wide;
    r.LineLimit = wide ? MaxWideLineColumns : LineCapacity;
    markdown::Pieces pieces = markdown::CutPieces(text, pieceSize);
    std::vector<std::size_t>& cuts = pieces.Starts;
    cuts.push_back(text.size());
    // The definitions are read before each piece; when they are more than a piece, or more
    // than definitions, the document is read whole.
    auto whole = [&] {
        tally = given;
        return ReadMarkdownInto(source, options, wide, sink, tally, counts, Whole);
    };
    std::string definitions = DefinitionText(text, pieces);
    for (std::size_t at = 0, next = 0; at < definitions.size(); at = next)
        r.SkippedLines += at + markdown::LineAt(definitions, at, next).size() < next ? 1u : 0u;
    if (!definitions.empty()) {
        std::unique_ptr<cmark_node, NodeFree> root = ParsePiece({}, definitions);
        counts.ParsedBytes += definitions.size();
        if (definitions.size() > pieceSize || !root || cmark_node_first_child(root.get()))
            return whole();
    }
    std::size_t lineOffset = 0;
    for (std::size_t first = 0; first + 1 < cuts.size() && !r.Error;) {
        // A piece whose last block is still open at its end was cut inside fenced code or an
        // HTML block after all: it is parsed again taking twice as many cuts.
        std::unique_ptr<cmark_node, NodeFree> root;
        std::size_t last = first + 1;
        for (std::size_t take = 1;; take *= 2) {
            last = std::min(first + take, cuts.size() - 1);
            std::string_view piece =
                std::string_view(text).substr(cuts[first], cuts[last] - cuts[first]);
            root = ParsePiece(definitions, piece);
            counts.ParsedBytes += definitions.size() + piece.size();
            if (!root)
                return Diagnostic{0, "out of memory while reading the Markdown"};
            if (last + 1 == cuts.size() || EndsClosed(root.get(), piece, r.SkippedLines))
                break;
        }
        r.LineOffset = lineOffset;
        r.LineStarts.assign(1, cuts[first]);
        for (std::size_t at = cuts[first], next = 0; at < cuts[last]; at = next)
            if (at + markdown::LineAt(text, at, next).size() < next)
                r.LineStarts.push_back(next);
        std::size_t pieceLines = r.LineStarts.size() - 1;
        if (!pieces.Definitions.empty() &&
            !DefinitionsStandAlone(root.get(), pieces, lineOffset + 1, lineOffset + pieceLines + 1,
                                   r.SkippedLines))
            return whole();
        r.Column = {};
        lineOffset += pieceLines;
        ++counts.Pieces;
        counts.LargestPiece = std::max(counts.LargestPiece, cuts[last] - cuts[first]);

        // Each top-level block goes to the document as soon as it is laid out, so that the
        // styled text held at once is one block's; a blank line separates it from the lines
        // before, as it does between two blocks.
        for (cmark_node* node = cmark_node_first_child(root.get()); node && !r.Error;
             node = cmark_node_next(node)) {
            ++r.Steps;
            markdown::Lines lines;
            markdown::Block(r, node, TextWidth, r.LineLimit, 0, lines);
            if (lines.empty() || r.Error)
                continue;
            if (sink.LineCount() != 0)
                lines.insert(lines.begin(),
                             markdown::OutLine{{}, lines.front().SourceLine, 0, {}, false});
            sink.Append(lines, r.Links, counts);
            r.Links.clear();
        }
        root.reset();
        // The first piece's lines foretell the document's, which are then allocated once, an
        // eighth to spare, rather than grown by doubling (three times their size as they move).
        if (first == 0 && last + 1 < cuts.size())
            sink.Reserve(sink.LineCount() * text.size() / cuts[last] * 9 / 8);
        first = last;
    }
    counts.Steps =
        nesting.Steps + nesting.ParserSteps + bounds.Steps + bounds.ParserSteps + r.Steps;
    if (r.Error) {
        // As for a document parsed whole, an error leaves no lines or cuts behind.
        sink.Clear();
        counts.UnlabelledSections = counts.PlainHeadings = counts.CutLines = 0;
        return r.Error;
    }
    return sink.Finish();
}

} // namespace tome
