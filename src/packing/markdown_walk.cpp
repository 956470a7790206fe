// The tree walk: paragraphs, headings, code, quotes, lists and footnotes as document lines,
// links, images and emphasis as styled text.
#include "packing/markdown_walk.h"

#include "document/document_image.h"
#include "packing/markdown_html.h"
#include "packing/markdown_table.h"

#include <cmark-gfm-core-extensions.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace tome::markdown {

namespace {

constexpr std::size_t CodeIndent = 4;

// The character column of a byte column of a source line, for messages.
std::size_t CharColumn(const Renderer& r, std::size_t line, int byteColumn) {
    if (line == 0 || line > r.LineStarts.size() || byteColumn <= 1)
        return 1;
    std::size_t start = r.LineStarts[line - 1];
    std::size_t end = std::min(r.Source.size(), start + static_cast<std::size_t>(byteColumn - 1));
    std::size_t column = 1;
    for (std::size_t i = start; i < end; ++i)
        if ((static_cast<std::uint8_t>(r.Source[i]) & 0xC0) != 0x80)
            ++column;
    return column;
}

} // namespace

std::size_t StartLine(cmark_node* node, std::size_t fallback) {
    int line = cmark_node_get_start_line(node);
    return line > 0 ? static_cast<std::size_t>(line) : fallback;
}

std::string_view Literal(cmark_node* node) {
    const char* literal = cmark_node_get_literal(node);
    return literal ? std::string_view(literal) : std::string_view();
}

bool IsType(cmark_node* node, const char* name) {
    return std::strcmp(cmark_node_get_type_string(node), name) == 0;
}

void Append(Renderer& r, std::string_view text, std::size_t line, std::size_t column,
            std::uint8_t style, Text& out, bool keepTabs) {
    if (r.Error || text.empty())
        return;
    std::string bytes;
    if (auto error = ConvertCharacters(text, line, column, r.Options, bytes, r.PlainForms)) {
        r.Error = error;
        return;
    }
    for (char c : bytes) {
        auto byte = static_cast<std::uint8_t>(c);
        out.push_back({!keepTabs && byte == TabByte ? std::uint8_t{' '} : byte, style});
    }
}

namespace {

// A link's text, then its address in angle brackets unless the text is the address.
void Link(Renderer& r, cmark_node* node, std::uint8_t style, std::size_t line, Text& out) {
    Text text;
    Inlines(r, node, style, line, text);
    const char* address = cmark_node_get_url(node);
    Text url;
    Append(r, address ? address : "", line, CharColumn(r, line, cmark_node_get_start_column(node)),
           style, url);
    std::string shown = PlainBytes(text), target = PlainBytes(url);
    bool same = shown == target;
    for (std::string_view scheme : {"mailto:", "http://", "https://"})
        if (target.starts_with(scheme) && shown == target.substr(scheme.size()))
            same = true;
    AppendText(out, text);
    if (same || target.empty() || r.LabelText)
        return;
    if (!text.empty())
        out.push_back({' ', style});
    out.push_back({'<', style});
    AppendText(out, url);
    out.push_back({'>', style});
}

} // namespace

void Inlines(Renderer& r, cmark_node* parent, std::uint8_t style, std::size_t line, Text& out) {
    for (cmark_node* node = cmark_node_first_child(parent); node && !r.Error;
         node = cmark_node_next(node)) {
        std::size_t at = StartLine(node, line);
        std::size_t column = CharColumn(r, at, cmark_node_get_start_column(node));
        switch (cmark_node_get_type(node)) {
        case CMARK_NODE_TEXT:
            Append(r, Literal(node), at, column, style, out);
            break;
        case CMARK_NODE_CODE:
            Append(r, Literal(node), at, column, style | Underline, out);
            break;
        case CMARK_NODE_SOFTBREAK:
            out.push_back({' ', style});
            break;
        case CMARK_NODE_LINEBREAK:
            out.push_back({' ', Break});
            break;
        case CMARK_NODE_EMPH:
            Inlines(r, node, style | Italic, at, out);
            break;
        case CMARK_NODE_STRONG:
            Inlines(r, node, style | Bold, at, out);
            break;
        case CMARK_NODE_LINK:
            Link(r, node, style, at, out);
            break;
        case CMARK_NODE_IMAGE: {
            if (r.LabelText)
                break;
            Text alt;
            Inlines(r, node, style, at, alt);
            AppendText(out, Ascii(alt.empty() ? "[image" : "[image: ", style));
            AppendText(out, alt);
            out.push_back({']', style});
            break;
        }
        case CMARK_NODE_HTML_INLINE:
            InlineHtml(r, Literal(node), at, style, out);
            break;
        case CMARK_NODE_FOOTNOTE_REFERENCE:
            out.push_back({'[', style});
            Append(r, Literal(node), at, column, style, out);
            out.push_back({']', style});
            break;
        default: // strikethrough and the rest: the text as it is
            Inlines(r, node, style, at, out);
            break;
        }
    }
}

namespace {

// Puts first before the first line and rest before each other line.
void Prefix(Lines& lines, const Text& first, const Text& rest) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Text& prefix = i == 0 ? first : rest;
        lines[i].Chars.insert(lines[i].Chars.begin(), prefix.begin(), prefix.end());
    }
}

std::size_t Narrower(std::size_t width, std::size_t by) {
    constexpr std::size_t Least = 10;
    return width > by + Least ? width - by : Least;
}

void Heading(Renderer& r, cmark_node* node, std::size_t line, std::size_t width,
             std::size_t capacity, Lines& out) {
    Text text;
    Inlines(r, node, Bold, line, text);
    std::vector<Text> lines = Reflow(text, width, capacity);
    if (lines.empty())
        return;
    int level = cmark_node_get_heading_level(node);
    std::size_t widest = 0;
    for (Text& t : lines) {
        widest = std::max(widest, Width(t));
        out.push_back({std::move(t), line, 0, {}, false});
    }
    std::size_t first = out.size() - lines.size();
    if (level > 2)
        return;
    out[first].Heading = level;
    // The label and title take the words only; the plain forms were counted once already.
    std::size_t plainForms = r.PlainForms;
    Text words;
    r.LabelText = true;
    Inlines(r, node, 0, line, words);
    r.LabelText = false;
    r.PlainForms = plainForms;
    out[first].Label = PlainBytes(words.empty() ? text : words);
    out.push_back({Repeat(Glyph(level == 1 ? U'═' : U'─'), widest), line, 0, {}, false});
}

void CodeBlock(Renderer& r, cmark_node* node, std::size_t line, Lines& out) {
    std::string_view code = Literal(node);
    int length = 0, offset = 0;
    char fence = 0;
    if (cmark_node_get_fenced(node, &length, &offset, &fence) != 0)
        ++line; // the code starts below its fence
    while (!code.empty() && !r.Error) {
        std::size_t end = code.find('\n');
        std::string_view piece = code.substr(0, end);
        code.remove_prefix(end == std::string_view::npos ? code.size() : end + 1);
        Text text = Repeat(' ', CodeIndent);
        Append(r, piece, line, 1, 0, text, true);
        out.push_back({std::move(text), line++, 0, {}, true});
    }
}

// One list item or footnote: marker on the first line, the rest indented by its width.
void Item(Renderer& r, cmark_node* node, const Text& marker, std::size_t line, std::size_t width,
          std::size_t capacity, bool tight, Lines& out) {
    Lines body;
    std::size_t indent = Width(marker);
    Blocks(r, node, Narrower(width, indent), Narrower(capacity, indent), tight, body);
    if (body.empty())
        body.push_back({{}, line, 0, {}, false});
    Prefix(body, marker, Repeat(' ', indent));
    if (!out.empty() && !tight)
        out.push_back({{}, line, 0, {}, false});
    for (OutLine& l : body)
        out.push_back(std::move(l));
}

void List(Renderer& r, cmark_node* list, std::size_t width, std::size_t capacity, Lines& out) {
    bool ordered = cmark_node_get_list_type(list) == CMARK_ORDERED_LIST;
    bool tight = cmark_node_get_list_tight(list) != 0;
    int number = cmark_node_get_list_start(list);
    std::size_t count = 0;
    for (cmark_node* item = cmark_node_first_child(list); item; item = cmark_node_next(item))
        ++count;
    std::size_t digits = std::to_string(number + static_cast<int>(count) - 1).size();
    std::string delimiter = cmark_node_get_list_delim(list) == CMARK_PAREN_DELIM ? ")" : ".";
    for (cmark_node* item = cmark_node_first_child(list); item && !r.Error;
         item = cmark_node_next(item), ++number) {
        Text marker;
        bool task = IsType(item, "tasklist");
        if (ordered) {
            std::string text = std::to_string(number);
            text.insert(0, digits > text.size() ? digits - text.size() : 0, ' ');
            marker = Ascii(text + delimiter + " ");
        } else if (!task) {
            marker = {{Glyph(U'∙'), 0}, {' ', 0}};
        }
        if (task)
            AppendText(
                marker,
                Ascii(cmark_gfm_extensions_get_tasklist_item_checked(item) ? "[x] " : "[ ] "));
        Item(r, item, marker, StartLine(item, 0), width, capacity, tight, out);
    }
}

void NotesHeading(Renderer& r, std::size_t line, Lines& out) {
    r.NotesGiven = true;
    Text text = Ascii("Notes", Bold);
    out.push_back({text, line, 2, "Notes", false});
    out.push_back({Repeat(Glyph(U'─'), Width(text)), line, 0, {}, false});
    out.push_back({{}, line, 0, {}, false});
}

void Block(Renderer& r, cmark_node* node, std::size_t width, std::size_t capacity, Lines& out) {
    std::size_t line = StartLine(node, 1);
    switch (cmark_node_get_type(node)) {
    case CMARK_NODE_PARAGRAPH: {
        Text text;
        Inlines(r, node, 0, line, text);
        Paragraph(text, width, capacity, line, out);
        break;
    }
    case CMARK_NODE_HEADING:
        Heading(r, node, line, width, capacity, out);
        break;
    case CMARK_NODE_THEMATIC_BREAK:
        out.push_back({Repeat(Glyph(U'─'), width), line, 0, {}, false});
        break;
    case CMARK_NODE_CODE_BLOCK:
        CodeBlock(r, node, line, out);
        break;
    case CMARK_NODE_HTML_BLOCK:
        HtmlBlock(r, Literal(node), line, width, capacity, out);
        break;
    case CMARK_NODE_BLOCK_QUOTE: {
        Lines inner;
        Blocks(r, node, Narrower(width, 2), Narrower(capacity, 2), false, inner);
        Text bar{{Glyph(U'│'), 0}, {' ', 0}};
        Prefix(inner, bar, bar);
        for (OutLine& l : inner)
            out.push_back(std::move(l));
        break;
    }
    case CMARK_NODE_LIST:
        List(r, node, width, capacity, out);
        break;
    case CMARK_NODE_FOOTNOTE_DEFINITION:
        if (!r.NotesGiven)
            NotesHeading(r, line, out);
        Item(r, node, Ascii("[" + std::to_string(++r.Notes) + "] "), line, width, capacity, true,
             out);
        break;
    default:
        if (IsType(node, "table"))
            Table(r, node, line, width, capacity, out);
        else
            Blocks(r, node, width, capacity, false, out);
        break;
    }
}

} // namespace

void Blocks(Renderer& r, cmark_node* parent, std::size_t width, std::size_t capacity, bool tight,
            Lines& out) {
    for (cmark_node* node = cmark_node_first_child(parent); node && !r.Error;
         node = cmark_node_next(node)) {
        Lines lines;
        Block(r, node, width, capacity, lines);
        if (lines.empty())
            continue;
        if (!out.empty() && !tight)
            out.push_back({{}, lines.front().SourceLine, 0, {}, false});
        for (OutLine& l : lines)
            out.push_back(std::move(l));
    }
}

} // namespace tome::markdown
