// Markdown to the document model: cmark-gfm parses, this file lays the tree out as text lines
// of a fixed width with style codes, sections for the headings and box-drawn tables.
#include "packing/markdown_reader.h"

#include "document/document_image.h"
#include "support/cp437.h"

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <cstring>
#include <memory>
#include <string>

namespace tome {

namespace {

// Style bits of a styled character; Break marks a hard line break, which is no character.
constexpr std::uint8_t Bold = 1, Italic = 2, Underline = 4, Break = 8;
constexpr std::uint8_t Styles = Bold | Italic | Underline;

struct StyledChar {
    std::uint8_t byte = ' ';
    std::uint8_t style = 0;
};

using Text = std::vector<StyledChar>;

// A document line in the making.
struct OutLine {
    Text text;
    std::size_t sourceLine = 0;
    int heading = 0;       // 1 or 2: the line starts the section of a heading of that level
    std::string label;     // that heading's text
    bool verbatim = false; // a code or table line: its trailing blanks stay
};

using Lines = std::vector<OutLine>;

constexpr std::size_t TextWidth = 80 - MarkdownMargin;
constexpr std::size_t CodeIndent = 4;

std::uint8_t Glyph(char32_t code) {
    return UnicodeToCp437(code).value_or('?');
}

bool IsBlank(const StyledChar& c) {
    return c.byte == ' ' && !(c.style & Break);
}

std::size_t CharWidth(const StyledChar& c) {
    if (c.style & Break || c.byte == Tilde)
        return 0;
    return c.byte == TabByte ? 8 : 1;
}

std::size_t Width(const Text& text) {
    std::size_t width = 0;
    for (const StyledChar& c : text)
        width += CharWidth(c);
    return width;
}

Text Repeat(std::uint8_t byte, std::size_t count, std::uint8_t style = 0) {
    return Text(count, StyledChar{byte, style});
}

void AppendText(Text& to, const Text& from) {
    to.insert(to.end(), from.begin(), from.end());
}

Text Ascii(std::string_view text, std::uint8_t style = 0) {
    Text out;
    for (char c : text)
        out.push_back({static_cast<std::uint8_t>(c), style});
    return out;
}

// The characters of text without styles, a break as a blank, blanks run together.
std::string PlainBytes(const Text& text) {
    std::string out;
    for (const StyledChar& c : text) {
        bool blank = c.byte == ' ' || c.byte == TabByte || (c.style & Break);
        if (blank && (out.empty() || out.back() == ' '))
            continue;
        // A label or title is no line: a tilde there is the tilde itself.
        out += blank                    ? ' '
               : c.byte == VisibleTilde ? static_cast<char>(Tilde)
                                        : static_cast<char>(c.byte);
    }
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

// text cut at a blank to at most limit characters; a first word longer than that is cut.
std::string CutAtWord(const std::string& text, std::size_t limit) {
    if (text.size() <= limit)
        return text;
    std::size_t blank = text.rfind(' ', limit);
    std::string cut = text.substr(0, blank == std::string::npos || blank == 0 ? limit : blank);
    while (!cut.empty() && cut.back() == ' ')
        cut.pop_back();
    return cut;
}

// Breaks text into lines of at most width columns at blanks only; a word longer than width
// stands on a line of its own, split only where it passes capacity.
std::vector<Text> Reflow(const Text& text, std::size_t width, std::size_t capacity) {
    std::vector<Text> lines;
    Text line;
    std::size_t lineWidth = 0;
    bool blankBefore = false;
    StyledChar blank;
    auto endLine = [&] {
        lines.push_back(std::move(line));
        line.clear();
        lineWidth = 0;
        blankBefore = false;
    };
    for (std::size_t i = 0; i < text.size();) {
        if (text[i].style & Break) {
            endLine();
            ++i;
            continue;
        }
        if (IsBlank(text[i])) {
            if (!line.empty()) {
                blankBefore = true;
                blank = text[i];
            }
            ++i;
            continue;
        }
        std::size_t end = i, wordWidth = 0;
        for (; end < text.size() && !IsBlank(text[end]) && !(text[end].style & Break); ++end)
            wordWidth += CharWidth(text[end]);
        if (!line.empty() && lineWidth + 1 + wordWidth > width)
            endLine();
        if (blankBefore) {
            line.push_back(blank);
            ++lineWidth;
            blankBefore = false;
        }
        for (; i < end; ++i) {
            if (!line.empty() && lineWidth + CharWidth(text[i]) > capacity)
                endLine();
            line.push_back(text[i]);
            lineWidth += CharWidth(text[i]);
        }
    }
    if (!line.empty())
        lines.push_back(std::move(line));
    return lines;
}

// The style codes that take the shown style from one set of styles to another. The screen
// has one style colour, so after any Off code the styles still on are switched on again.
void SwitchStyles(std::uint8_t from, std::uint8_t to, std::string& out) {
    constexpr std::array<std::array<std::uint8_t, 3>, 3> Codes = {{
        {Bold, BoldOn, BoldOff},
        {Italic, ItalicOn, ItalicOff},
        {Underline, UnderlineOn, UnderlineOff},
    }};
    if (from == to)
        return;
    bool removed = (from & ~to) != 0;
    for (auto code = Codes.rbegin(); code != Codes.rend(); ++code)
        if (from & ~to & (*code)[0])
            out += static_cast<char>((*code)[2]);
    for (const auto& code : Codes)
        if (to & code[0] && (removed || !(from & code[0])))
            out += static_cast<char>(code[1]);
}

// The stored bytes of text; gives true when it had to be cut to the line capacity.
bool Encode(const Text& text, std::string& out) {
    out.clear();
    std::uint8_t on = 0;
    std::size_t width = 0;
    std::string change;
    for (const StyledChar& c : text) {
        std::uint8_t style = c.style & Styles;
        change.clear();
        SwitchStyles(on, style, change);
        std::size_t add = change.size() + (c.byte == TabByte ? 8 : 1);
        if (width + add + static_cast<std::size_t>(std::popcount(style)) > LineCapacity) {
            SwitchStyles(on, 0, out);
            return true;
        }
        out += change;
        out += static_cast<char>(c.byte);
        width += add;
        on = style;
    }
    SwitchStyles(on, 0, out);
    return false;
}

std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Raw HTML text with its common character references decoded.
std::string DecodeEntities(std::string_view text) {
    constexpr std::array<std::pair<std::string_view, char32_t>, 12> Named = {{
        {"amp", '&'},
        {"lt", '<'},
        {"gt", '>'},
        {"quot", '"'},
        {"apos", '\''},
        {"nbsp", 0xA0},
        {"copy", 0xA9},
        {"reg", 0xAE},
        {"trade", 0x2122},
        {"mdash", 0x2014},
        {"ndash", 0x2013},
        {"hellip", 0x2026},
    }};
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::size_t semicolon = text[i] == '&' ? text.find(';', i) : std::string_view::npos;
        if (semicolon == std::string_view::npos || semicolon - i > 10) {
            out += text[i];
            continue;
        }
        std::string_view name = text.substr(i + 1, semicolon - i - 1);
        std::optional<char32_t> code;
        if (name.size() > 1 && name[0] == '#') {
            bool hex = name[1] == 'x' || name[1] == 'X';
            char32_t value = 0;
            bool ok = name.size() > (hex ? 2u : 1u);
            for (char c : name.substr(hex ? 2 : 1)) {
                int digit = c >= '0' && c <= '9'          ? c - '0'
                            : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10
                            : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                          : -1;
                if (digit < 0 || value > 0x10FFFF)
                    ok = false;
                else
                    value = value * (hex ? 16 : 10) + static_cast<char32_t>(digit);
            }
            if (ok && value > 0 && value <= 0x10FFFF && !(value >= 0xD800 && value <= 0xDFFF))
                code = value;
        } else {
            for (auto [entity, value] : Named)
                if (name == entity)
                    code = value;
        }
        if (!code) {
            out += text[i];
            continue;
        }
        AppendUtf8(out, *code);
        i = semicolon;
    }
    return out;
}

// The lower-case name of an HTML tag ("br" for "<br/>", "p" for "</p>").
std::string TagName(std::string_view tag) {
    std::size_t i = 1;
    if (i < tag.size() && tag[i] == '/')
        ++i;
    std::size_t end = i;
    while (end < tag.size() && (std::isalnum(static_cast<unsigned char>(tag[end])) != 0))
        ++end;
    return Lower(tag.substr(i, end - i));
}

// The value of attribute name in an HTML tag, if it has one.
std::optional<std::string> Attribute(std::string_view tag, std::string_view name) {
    std::string lower = Lower(tag);
    for (std::size_t at = lower.find(name); at != std::string::npos;
         at = lower.find(name, at + 1)) {
        std::size_t k = at + name.size();
        bool starts = at > 0 && std::isspace(static_cast<unsigned char>(lower[at - 1])) != 0;
        while (k < lower.size() && lower[k] == ' ')
            ++k;
        if (!starts || k >= lower.size() || lower[k] != '=')
            continue;
        ++k;
        while (k < lower.size() && lower[k] == ' ')
            ++k;
        if (k >= tag.size())
            return std::nullopt;
        char quote = tag[k];
        std::size_t end;
        if (quote == '"' || quote == '\'') {
            end = tag.find(quote, ++k);
        } else {
            end = k;
            while (end < tag.size() && tag[end] != ' ' && tag[end] != '>' && tag[end] != '/')
                ++end;
        }
        return DecodeEntities(tag.substr(k, end == std::string_view::npos ? end : end - k));
    }
    return std::nullopt;
}

bool IsBlockTag(const std::string& name) {
    constexpr std::array<std::string_view, 22> Names = {
        "p",  "div", "h1", "h2",      "h3",      "h4",         "h5",  "h6",
        "li", "ul",  "ol", "table",   "tr",      "blockquote", "pre", "hr",
        "dl", "dt",  "dd", "details", "summary", "section"};
    return std::find(Names.begin(), Names.end(), name) != Names.end();
}

struct Renderer {
    const SourceOptions& options;
    std::size_t& plainForms;
    std::string_view source;
    std::vector<std::size_t> lineStarts; // the byte offset of each source line
    std::optional<Diagnostic> error;
    bool notesGiven = false;
    std::size_t notes = 0;
    bool labelText = false; // text for a label: no link addresses, no images
};

// The character column of a byte column of a source line, for messages.
std::size_t CharColumn(const Renderer& r, std::size_t line, int byteColumn) {
    if (line == 0 || line > r.lineStarts.size() || byteColumn <= 1)
        return 1;
    std::size_t start = r.lineStarts[line - 1];
    std::size_t end = std::min(r.source.size(), start + static_cast<std::size_t>(byteColumn - 1));
    std::size_t column = 1;
    for (std::size_t i = start; i < end; ++i)
        if ((static_cast<std::uint8_t>(r.source[i]) & 0xC0) != 0x80)
            ++column;
    return column;
}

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

// Appends text converted to code page 437 in the given style; tabs become blanks unless kept.
void Append(Renderer& r, std::string_view text, std::size_t line, std::size_t column,
            std::uint8_t style, Text& out, bool keepTabs = false) {
    if (r.error || text.empty())
        return;
    std::string bytes;
    if (auto error = ConvertCharacters(text, line, column, r.options, bytes, r.plainForms)) {
        r.error = error;
        return;
    }
    for (char c : bytes) {
        auto byte = static_cast<std::uint8_t>(c);
        out.push_back({!keepTabs && byte == TabByte ? std::uint8_t{' '} : byte, style});
    }
}

// Raw HTML inside text: a line break, an image's alternative text, or nothing.
void InlineHtml(Renderer& r, std::string_view html, std::size_t line, std::uint8_t style,
                Text& out) {
    if (html.starts_with("<!--"))
        return;
    std::string name = TagName(html);
    if (name == "br") {
        out.push_back({' ', Break});
    } else if (name == "img" && !html.starts_with("</")) {
        if (std::optional<std::string> alt = Attribute(html, "alt"); alt && !alt->empty()) {
            AppendText(out, Ascii("[image: ", style));
            Append(r, *alt, line, 1, style, out);
            AppendText(out, Ascii("]", style));
        }
    }
}

void Inlines(Renderer& r, cmark_node* parent, std::uint8_t style, std::size_t line, Text& out);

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
    if (same || target.empty() || r.labelText)
        return;
    if (!text.empty())
        out.push_back({' ', style});
    out.push_back({'<', style});
    AppendText(out, url);
    out.push_back({'>', style});
}

void Inlines(Renderer& r, cmark_node* parent, std::uint8_t style, std::size_t line, Text& out) {
    for (cmark_node* node = cmark_node_first_child(parent); node && !r.error;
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
            if (r.labelText)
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

void Paragraph(const Text& text, std::size_t width, std::size_t capacity, std::size_t line,
               Lines& out) {
    for (Text& t : Reflow(text, width, capacity))
        out.push_back({std::move(t), line, 0, {}, false});
}

// A block of raw HTML: comments and tags dropped, the text between them kept as paragraphs.
void HtmlBlock(Renderer& r, std::string_view html, std::size_t line, std::size_t width,
               std::size_t capacity, Lines& out) {
    std::vector<Text> paragraphs(1);
    std::string run;
    auto flushRun = [&] {
        std::string decoded = DecodeEntities(run);
        run.clear();
        Append(r, decoded, line, 1, 0, paragraphs.back());
    };
    for (std::size_t i = 0; i < html.size();) {
        if (html.substr(i).starts_with("<!--")) {
            std::size_t end = html.find("-->", i + 4);
            i = end == std::string_view::npos ? html.size() : end + 3;
            continue;
        }
        bool tagStart =
            i + 1 < html.size() && (std::isalpha(static_cast<unsigned char>(html[i + 1])) != 0 ||
                                    html[i + 1] == '/' || html[i + 1] == '!');
        if (html[i] == '<' && tagStart) {
            std::size_t end = html.find('>', i);
            if (end != std::string_view::npos) {
                std::string_view tag = html.substr(i, end - i + 1);
                std::string name = TagName(tag);
                flushRun();
                if (name == "br") {
                    paragraphs.back().push_back({' ', Break});
                } else if (name == "img") {
                    InlineHtml(r, tag, line, 0, paragraphs.back());
                } else if (name == "script" || name == "style") {
                    std::size_t close = Lower(html).find("</" + name, end);
                    end = close == std::string::npos ? html.size() - 1 : html.find('>', close);
                    if (end == std::string_view::npos)
                        end = html.size() - 1;
                } else if (IsBlockTag(name) && !paragraphs.back().empty()) {
                    paragraphs.emplace_back();
                }
                i = end + 1;
                continue;
            }
        }
        char c = html[i++];
        run += c == '\n' || c == '\r' || c == '\t' ? ' ' : c;
    }
    flushRun();
    for (const Text& paragraph : paragraphs) {
        Lines lines;
        Paragraph(paragraph, width, capacity, line, lines);
        if (lines.empty())
            continue;
        if (!out.empty())
            out.push_back({{}, line, 0, {}, false});
        for (OutLine& l : lines)
            out.push_back(std::move(l));
    }
}

// Puts first before the first line and rest before each other line.
void Prefix(Lines& lines, const Text& first, const Text& rest) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Text& prefix = i == 0 ? first : rest;
        lines[i].text.insert(lines[i].text.begin(), prefix.begin(), prefix.end());
    }
}

std::size_t Narrower(std::size_t width, std::size_t by) {
    constexpr std::size_t Least = 10;
    return width > by + Least ? width - by : Least;
}

void Blocks(Renderer& r, cmark_node* parent, std::size_t width, std::size_t capacity, bool tight,
            Lines& out);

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
    out[first].heading = level;
    // The label and title take the words only; the plain forms were counted once already.
    std::size_t plainForms = r.plainForms;
    Text words;
    r.labelText = true;
    Inlines(r, node, 0, line, words);
    r.labelText = false;
    r.plainForms = plainForms;
    out[first].label = PlainBytes(words.empty() ? text : words);
    out.push_back({Repeat(Glyph(level == 1 ? U'═' : U'─'), widest), line, 0, {}, false});
}

void CodeBlock(Renderer& r, cmark_node* node, std::size_t line, Lines& out) {
    std::string_view code = Literal(node);
    int length = 0, offset = 0;
    char fence = 0;
    if (cmark_node_get_fenced(node, &length, &offset, &fence) != 0)
        ++line; // the code starts below its fence
    while (!code.empty() && !r.error) {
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
    for (cmark_node* item = cmark_node_first_child(list); item && !r.error;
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

// A GitHub table in box-drawing characters, each column as wide as its widest cell; when that
// is too wide for the text width the widest columns wrap their cells at blanks.
void Table(Renderer& r, cmark_node* table, std::size_t line, std::size_t width,
           std::size_t capacity, Lines& out) {
    std::size_t columns = cmark_gfm_extensions_get_table_columns(table);
    const std::uint8_t* alignments = cmark_gfm_extensions_get_table_alignments(table);
    if (columns == 0)
        return;
    struct Row {
        std::vector<Text> cells;
        bool header = false;
        std::size_t line = 0;
    };
    std::vector<Row> rows;
    for (cmark_node* row = cmark_node_first_child(table); row && !r.error;
         row = cmark_node_next(row)) {
        Row shaped;
        shaped.header = IsType(row, "table_header");
        shaped.line = StartLine(row, line);
        for (cmark_node* cell = cmark_node_first_child(row); cell && shaped.cells.size() < columns;
             cell = cmark_node_next(cell)) {
            shaped.cells.emplace_back();
            Inlines(r, cell, shaped.header ? Bold : 0, shaped.line, shaped.cells.back());
        }
        shaped.cells.resize(columns);
        rows.push_back(std::move(shaped));
    }
    std::vector<std::size_t> widths(columns, 1), leastWidths(columns, 1);
    for (const Row& row : rows) {
        for (std::size_t c = 0; c < columns; ++c) {
            for (const Text& piece : Reflow(row.cells[c], LineCapacity, LineCapacity))
                widths[c] = std::max(widths[c], Width(piece));
            for (const Text& word : Reflow(row.cells[c], 1, LineCapacity))
                leastWidths[c] = std::max(leastWidths[c], Width(word));
        }
    }
    auto total = [&] {
        std::size_t sum = 3 * columns + 1;
        for (std::size_t w : widths)
            sum += w;
        return sum;
    };
    // The widest column narrows while the table is too wide, never below its longest word;
    // words are split only when the table would not fit the line capacity otherwise.
    while (total() > width || total() > capacity) {
        bool splitWords = total() > capacity;
        std::size_t pick = columns;
        for (std::size_t c = 0; c < columns; ++c)
            if (widths[c] > (splitWords ? 1 : leastWidths[c]) &&
                (pick == columns || widths[c] > widths[pick]))
                pick = c;
        if (pick == columns)
            break;
        --widths[pick];
    }
    auto border = [&](char32_t left, char32_t middle, char32_t right, std::size_t at) {
        Text text{{Glyph(left), 0}};
        for (std::size_t c = 0; c < columns; ++c) {
            AppendText(text, Repeat(Glyph(U'─'), widths[c] + 2));
            text.push_back({Glyph(c + 1 < columns ? middle : right), 0});
        }
        out.push_back({std::move(text), at, 0, {}, true});
    };
    border(U'┌', U'┬', U'┐', line);
    const StyledChar bar{Glyph(U'│'), 0};
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const Row& row = rows[k];
        std::vector<std::vector<Text>> cellLines;
        std::size_t height = 1;
        for (std::size_t c = 0; c < columns; ++c) {
            cellLines.push_back(Reflow(row.cells[c], widths[c], widths[c]));
            height = std::max(height, cellLines.back().size());
        }
        for (std::size_t h = 0; h < height; ++h) {
            Text text{bar};
            for (std::size_t c = 0; c < columns; ++c) {
                Text cell = h < cellLines[c].size() ? cellLines[c][h] : Text{};
                std::size_t room = widths[c] > Width(cell) ? widths[c] - Width(cell) : 0;
                std::uint8_t align = alignments ? alignments[c] : 0;
                std::size_t before = align == 'r' ? room : align == 'c' ? room / 2 : 0;
                text.push_back({' ', 0});
                AppendText(text, Repeat(' ', before));
                AppendText(text, cell);
                AppendText(text, Repeat(' ', room - before));
                text.push_back({' ', 0});
                text.push_back(bar);
            }
            out.push_back({std::move(text), row.line, 0, {}, true});
        }
        if (row.header && k + 1 < rows.size())
            border(U'├', U'┼', U'┤', row.line);
    }
    border(U'└', U'┴', U'┘', rows.empty() ? line : rows.back().line);
}

void NotesHeading(Renderer& r, std::size_t line, Lines& out) {
    r.notesGiven = true;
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
        if (!r.notesGiven)
            NotesHeading(r, line, out);
        Item(r, node, Ascii("[" + std::to_string(++r.notes) + "] "), line, width, capacity, true,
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

void Blocks(Renderer& r, cmark_node* parent, std::size_t width, std::size_t capacity, bool tight,
            Lines& out) {
    for (cmark_node* node = cmark_node_first_child(parent); node && !r.error;
         node = cmark_node_next(node)) {
        Lines lines;
        Block(r, node, width, capacity, lines);
        if (lines.empty())
            continue;
        if (!out.empty() && !tight)
            out.push_back({{}, lines.front().sourceLine, 0, {}, false});
        for (OutLine& l : lines)
            out.push_back(std::move(l));
    }
}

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

// Gives the document lines their sections, labels and stored bytes.
std::optional<Diagnostic> Assemble(Lines& lines, SourceDocument& document, MarkdownCounts& counts) {
    bool titled = false;
    for (OutLine& l : lines) {
        if (!l.verbatim)
            while (!l.text.empty() && IsBlank(l.text.back()))
                l.text.pop_back();
        if (l.heading == 1 && !titled && !l.label.empty()) {
            document.title = CutAtWord(l.label, TitleCapacity);
            titled = true;
        }
        if (l.heading != 0 && !l.label.empty()) {
            std::size_t count = document.sections.size();
            if (count < MaxMenuEntries) {
                document.sections.push_back(
                    {document.lines.size() + 1, CutAtWord(l.label, LabelCapacity)});
            } else if (count < MaxSections) {
                document.sections.push_back({document.lines.size() + 1, {}});
                ++counts.unlabelledSections;
            } else {
                ++counts.plainHeadings;
            }
        }
        std::string bytes;
        if (Encode(l.text, bytes))
            ++counts.cutLines;
        document.lines.push_back({std::move(bytes), l.sourceLine});
    }
    if (document.lines.empty())
        return Diagnostic{1, "the document has no text lines; it needs at least one"};
    if (document.lines.size() > MaxLines)
        return Diagnostic{document.lines[MaxLines].sourceLine,
                          "the document has " + GroupedNumber(document.lines.size()) +
                              " lines; the limit is " + GroupedNumber(MaxLines)};
    return std::nullopt;
}

} // namespace

bool IsMarkdownFileName(std::string_view fileName) {
    std::string lower = Lower(fileName);
    return lower.ends_with(".md") || lower.ends_with(".markdown");
}

std::optional<Diagnostic> ReadMarkdown(std::string_view fileName, std::string_view source,
                                       const SourceOptions& options, SourceDocument& document,
                                       MarkdownCounts& counts) {
    std::string text =
        options.encoding == SourceEncoding::Cp437
            ? Utf8FromCp437(source)
            : std::string(source.starts_with("\xEF\xBB\xBF") ? source.substr(3) : source);
    BlankFrontMatter(text);
    SourceOptions utf8 = options;
    utf8.encoding = SourceEncoding::Utf8;
    document = SourceDocument{};
    document.title = TitleFromFileName(fileName);
    document.margin = MarkdownMargin;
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

    Renderer r{utf8, document.plainForms, text, {0}, std::nullopt, false, 0};
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n')
            r.lineStarts.push_back(i + 1);
    Lines lines;
    Blocks(r, root.get(), TextWidth, LineCapacity, false, lines);
    if (r.error)
        return r.error;
    return Assemble(lines, document, counts);
}

} // namespace tome
