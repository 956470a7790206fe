// Markdown to the document model: the front matter blanked, cmark-gfm parses, the tree walk
// lays the tree out as styled lines of the text width and the assembly gives them sections.
#include "packing/markdown_reader.h"

#include "document/document_image.h"
#include "packing/markdown_bounds.h"
#include "packing/markdown_nesting.h"
#include "packing/markdown_sections.h"
#include "packing/markdown_text.h"
#include "packing/markdown_walk.h"
#include "support/cp437.h"

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <string>

namespace tome {

namespace {

constexpr std::size_t TextWidth = 80 - MarkdownMargin;

// Blanks out a block of YAML front matter ("---", lines of "key: value", "---" or "...") at
// the start, which static site generators read and Markdown would take for a heading; the
// lines stay, so line numbers do not move.
void BlankFrontMatter(std::string& text) {
    if (!text.starts_with("---\n") && !text.starts_with("---\r\n"))
        return;
    std::size_t at = text.find('\n') + 1;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        std::string_view line =
            std::string_view(text).substr(at, (end == std::string::npos ? text.size() : end) - at);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        if (line == "---" || line == "...") {
            for (std::size_t i = 0; i < at + line.size(); ++i)
                if (text[i] != '\n' && text[i] != '\r')
                    text[i] = ' ';
            return;
        }
        std::size_t colon = line.find(':');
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

struct ParserFree {
    void operator()(cmark_parser* parser) const { cmark_parser_free(parser); }
};
struct NodeFree {
    void operator()(cmark_node* node) const { cmark_node_free(node); }
};

} // namespace

bool IsMarkdownFileName(std::string_view fileName) {
    std::string lower = markdown::Lower(fileName);
    return lower.ends_with(".md") || lower.ends_with(".markdown");
}

std::optional<Diagnostic> ReadMarkdown(std::string_view fileName, std::string_view source,
                                       const SourceOptions& options, SourceDocument& document,
                                       MarkdownCounts& counts) {
    std::string text =
        options.Encoding == SourceEncoding::Cp437
            ? Utf8FromCp437(source)
            : std::string(source.starts_with("\xEF\xBB\xBF") ? source.substr(3) : source);
    BlankFrontMatter(text);
    markdown::NestingBounds nesting = markdown::BoundNesting(text);
    markdown::MarkdownBounds bounds = markdown::BoundMarkdown(text);
    SourceOptions utf8 = options;
    utf8.Encoding = SourceEncoding::Utf8;
    document = SourceDocument{};
    document.Title = TitleFromFileName(fileName);
    document.Margin = MarkdownMargin;
    counts = MarkdownCounts{};

    cmark_gfm_core_extensions_ensure_registered();
    std::unique_ptr<cmark_parser, ParserFree> parser(
        cmark_parser_new(CMARK_OPT_FOOTNOTES | CMARK_OPT_UNSAFE));
    if (!parser)
        return Diagnostic{0, "out of memory while reading the Markdown"};
    for (const char* name : {"table", "strikethrough", "autolink", "tasklist"})
        if (cmark_syntax_extension* extension = cmark_find_syntax_extension(name))
            cmark_parser_attach_syntax_extension(parser.get(), extension);
    cmark_parser_feed(parser.get(), text.data(), text.size());
    std::unique_ptr<cmark_node, NodeFree> root(cmark_parser_finish(parser.get()));
    if (!root)
        return Diagnostic{0, "out of memory while reading the Markdown"};

    markdown::Renderer r{utf8, document.PlainForms, text, {0}, std::nullopt, false, 0, false, {},
                         0};
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n')
            r.LineStarts.push_back(i + 1);
    markdown::Lines lines;
    markdown::Blocks(r, root.get(), TextWidth, LineCapacity, false, lines);
    counts.Steps =
        nesting.Steps + nesting.ParserSteps + bounds.Steps + bounds.ParserSteps + r.Steps;
    if (r.Error)
        return r.Error;
    return markdown::Assemble(lines, document, counts);
}

} // namespace tome
