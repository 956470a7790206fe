// The tree walk: paragraphs, headings, code, quotes, lists and footnotes as document lines,
// links, images and emphasis as styled text.
#include "packing/markdown_walk.h"

#include "document/document_image.h"
#include "packing/markdown_html.h"
#include "packing/markdown_table.h"
#include "packing/wide_source_reader.h"
#include "support/char_width.h"

#include <cmark-gfm-core-extensions.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace tome::markdown {

namespace {

constexpr std::size_t CodeIndent = 4;

// The character column of a byte column of a source line, for messages, counted on from the
// last one found so that a walk along a line counts each byte once.
std::size_t CharColumn(Renderer& r, std::size_t line, int byteColumn) {
    if (line <= r.LineOffset || line - r.LineOffset > r.LineStarts.size() || byteColumn <= 1)
        return 1;
    std::size_t start = r.LineStarts[line - r.LineOffset - 1];
    std::size_t end = std::min(r.Source.size(), start + static_cast<std::size_t>(byteColumn - 1));
    ColumnMark& at = r.Column;
    if (at.Line != line || at.Byte - start > 2 * (end - start))
        at = {line, start, 1};
    auto lead = [&](std::size_t i) {
        return (static_cast<std::uint8_t>(r.Source[i]) & 0xC0) != 0x80;
    };
    for (; at.Byte < end; ++at.Byte, ++r.Steps)
        if (lead(at.Byte))
            ++at.Char;
    for (; at.Byte > end; ++r.Steps)
        if (lead(--at.Byte))
            --at.Char;
    return at.Char;
}

} // namespace

std::size_t StartLine(const Renderer& r, cmark_node* node, std::size_t fallback) {
    int line = cmark_node_get_start_line(node);
    auto at = static_cast<std::size_t>(std::max(line, 0));
    return at > r.SkippedLines ? r.LineOffset + at - r.SkippedLines : fallback;
}

std::string_view Literal(cmark_node* node) {
    const char* literal = cmark_node_get_literal(node);
    return literal ? std::string_view(literal) : std::string_view();
}

bool IsType(cmark_node* node, const char* name) {
    return std::strcmp(cmark_node_get_type_string(node), name) == 0;
}

namespace {

// Appends text kept as Unicode: composed (NFC) as it is decoded, a control as the glyph the
// classic screen shows for it, each character with the columns it takes. A byte order mark
// is dropped, as the classic reading drops it: cmark-gfm drops one where a piece starts, so a
// text read in pieces reads as it does whole.
void AppendKept(Renderer& r, std::string_view text, std::size_t line, std::size_t column,
                std::uint8_t style, Text& out, bool keepTabs) {
    std::u32string codes;
    if (auto error = KeepWideCharacters(text, line, column, r.Options, codes, r.Tally)) {
        r.Error = error;
        return;
    }
    for (char32_t code : codes) {
        if (code == U'\uFEFF')
            continue;
        if (code == TabByte)
            out.push_back(keepTabs ? StyledChar{TabByte, style, 8} : StyledChar{' ', style});
        else
            out.push_back({code, style, static_cast<std::uint8_t>(std::max(0, CharWidth(code)))});
    }
}

bool IsPlainByte(char c) {
    return (c >= ' ' && c <= '~') || c == '\t';
}

// Whether every byte of text is printable ASCII or a tab: each such character is stored as
// itself in either image (a tab as a tab, a tilde as a visible tilde), with nothing to decode,
// compose or count.
bool IsPlainAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), IsPlainByte);
}

// Appends plain ASCII text as Append converts it, a character at a time.
void AppendPlainAscii(bool wide, std::string_view text, std::uint8_t style, Text& out,
                      bool keepTabs) {
    // Room for the text at once, growing as push_back would, since a paragraph's text nodes
    // come one after another.
    if (out.capacity() - out.size() < text.size())
        out.reserve(std::max(out.size() + text.size(), 2 * out.capacity()));
    for (char c : text) {
        if (c == '\t')
            out.push_back(keepTabs ? StyledChar{TabByte, style, 8} : StyledChar{' ', style});
        else if (c == '~' && !wide)
            out.push_back({static_cast<std::uint8_t>(VisibleTilde), style});
        else
            out.push_back({static_cast<std::uint8_t>(c), style});
    }
}

// Appends text decoded, composed and converted character by character, as a source line's
// characters are.
void AppendConverted(Renderer& r, std::string_view text, std::size_t line, std::size_t column,
                     std::uint8_t style, Text& out, bool keepTabs) {
    if (r.Wide) {
        AppendKept(r, text, line, column, style, out, keepTabs);
        return;
    }
    std::string bytes;
    if (auto error = ConvertCharacters(text, line, column, r.Options, bytes, r.Tally)) {
        r.Error = error;
        return;
    }
    // A tab takes eight columns, the hidden mark none.
    for (char c : bytes) {
        auto byte = static_cast<std::uint8_t>(c);
        if (byte == TabByte && keepTabs)
            out.push_back({byte, style, 8});
        else if (byte == TabByte)
            out.push_back({' ', style});
        else
            out.push_back({byte, style, byte == Tilde ? std::uint8_t{0} : std::uint8_t{1}});
    }
}

// A run of plain ASCII at least this long between other characters is appended as it is.
constexpr std::size_t LeastPlainRun = 16;

// Appends text with its long runs of plain ASCII as they are and the rest converted. No
// character composes with a plain one after it, so a converted part ends before a run; one
// that follows a run starts with the run's last character, which a mark may combine with. An
// error is found, and its column counted, as in the text converted whole.
void AppendInParts(Renderer& r, std::string_view text, std::size_t line, std::size_t column,
                   std::uint8_t style, Text& out, bool keepTabs) {
    ConversionTally tally = r.Tally;
    std::size_t kept = out.size();
    for (std::size_t at = 0; at < text.size() && !r.Error;) {
        std::size_t plain = at;
        while (plain < text.size() && IsPlainByte(text[plain]))
            ++plain;
        std::size_t begin = plain > at && plain < text.size() ? plain - 1 : plain;
        AppendPlainAscii(r.Wide, text.substr(at, begin - at), style, out, keepTabs);
        if (begin == text.size())
            break;
        std::size_t end = plain;
        for (;;) {
            while (end < text.size() && !IsPlainByte(text[end]))
                ++end;
            std::size_t run = end;
            while (run < text.size() && IsPlainByte(text[run]))
                ++run;
            if (run == text.size() || run - end >= LeastPlainRun)
                break;
            end = run;
        }
        // The column is for messages, which come from the text converted whole.
        AppendConverted(r, text.substr(begin, end - begin), line, column, style, out, keepTabs);
        at = end;
    }
    if (r.Error) {
        r.Error.reset();
        r.Tally = tally;
        out.resize(kept);
        AppendConverted(r, text, line, column, style, out, keepTabs);
    }
}

} // namespace

void Append(Renderer& r, std::string_view text, std::size_t line, std::size_t column,
            std::uint8_t style, Text& out, bool keepTabs) {
    if (IsPlainAscii(text)) {
        AppendPlainAscii(r.Wide, text, style, out, keepTabs);
        return;
    }
    // A long text converts in pieces cut before a blank, which no character composes with,
    // so that the conversion's own memory is a piece's, not a long paragraph's.
    constexpr std::size_t Piece = std::size_t{1} << 16;
    while (!r.Error && !text.empty()) {
        std::size_t cut =
            text.size() > Piece ? std::min(text.find(' ', Piece), text.size()) : text.size();
        AppendInParts(r, text.substr(0, cut), line, column, style, out, keepTabs);
        for (char c : text.substr(0, cut))
            column += (static_cast<std::uint8_t>(c) & 0xC0) != 0x80 ? 1 : 0;
        text.remove_prefix(cut);
    }
}

namespace {

// The style of code: underlined in the classic image, which has no style of its own for it.
std::uint8_t CodeOf(const Renderer& r) {
    return r.Wide ? CodeStyle : Underline;
}

// The links an anchor can number in the targets of one block.
constexpr std::size_t MaxLinks = (std::size_t{1} << 21) - 1;

// What the counts of a conversion were, to be given back when text is converted again.
struct TallyCounts {
    std::size_t PlainForms = 0;
    std::size_t LossyCharacters = 0;
};

TallyCounts CountsOf(const Renderer& r) {
    return {r.Tally.PlainForms, r.Tally.LossyCharacters};
}

void Restore(Renderer& r, TallyCounts counts) {
    r.Tally.PlainForms = counts.PlainForms;
    r.Tally.LossyCharacters = counts.LossyCharacters;
}

// Whether a link's text says its address already: the same, or the address without its
// mailto:, http:// or https://.
bool ShowsItsAddress(std::string_view shown, std::string_view target) {
    if (shown == target)
        return true;
    for (std::string_view scheme : {"mailto:", "http://", "https://"})
        if (target.starts_with(scheme) && shown == target.substr(scheme.size()))
            return true;
    return false;
}

// A link's text, then its address in angle brackets unless the text is the address.
void Link(Renderer& r, cmark_node* node, std::uint8_t style, std::size_t line, std::size_t column,
          std::size_t depth, Text& out) {
    Text text;
    Inlines(r, node, style, line, text, depth);
    const char* address = cmark_node_get_url(node);
    Text url;
    Append(r, address ? address : "", line, column, style, url);
    std::string target = PlainBytes(url, r.Wide);
    bool same = ShowsItsAddress(PlainBytes(text, r.Wide), target);
    // In wide text the link's characters carry its target, which the address still follows.
    if (r.Wide && !r.LabelText && !target.empty() && target.size() <= MaxWidePayloadBytes &&
        r.Links.size() < MaxLinks) {
        r.Links.push_back(target);
        for (StyledChar& c : text)
            c.SetLinked();
        text.insert(text.begin(), StyledChar::Anchor(r.Links.size()));
    }
    AppendText(out, text);
    if (same || target.empty() || r.LabelText)
        return;
    if (!text.empty())
        out.push_back({' ', style});
    out.push_back({'<', style});
    AppendText(out, url);
    out.push_back({'>', style});
}

// The inlines from node down, past the nesting limit, without recursion: the styles counted
// open as the walk enters and leaves them, a link's address and an image's bracket added as
// it leaves them.
void FlatInlines(Renderer& r, cmark_node* top, std::uint8_t style, std::size_t line, Text& out) {
    cmark_iter* iter = cmark_iter_new(top);
    if (!iter) {
        r.Error = Diagnostic{line, "out of memory while reading the Markdown"};
        return;
    }
    std::size_t italic = 0, bold = 0;
    for (cmark_event_type event = cmark_iter_next(iter); event != CMARK_EVENT_DONE && !r.Error;
         event = cmark_iter_next(iter)) {
        ++r.Steps;
        cmark_node* node = cmark_iter_get_node(iter);
        bool enter = event == CMARK_EVENT_ENTER;
        auto shown = static_cast<std::uint8_t>(style | (italic ? Italic : 0) | (bold ? Bold : 0));
        std::size_t at = StartLine(r, node, line);
        switch (cmark_node_get_type(node)) {
        case CMARK_NODE_TEXT:
            Append(r, Literal(node), at, CharColumn(r, at, cmark_node_get_start_column(node)),
                   shown, out);
            break;
        case CMARK_NODE_CODE:
            Append(r, Literal(node), at, CharColumn(r, at, cmark_node_get_start_column(node)),
                   shown | CodeOf(r), out);
            break;
        case CMARK_NODE_SOFTBREAK:
            out.push_back({' ', shown});
            break;
        case CMARK_NODE_LINEBREAK:
            out.push_back({' ', Break});
            break;
        case CMARK_NODE_EMPH:
            italic = enter ? italic + 1 : italic - 1;
            break;
        case CMARK_NODE_STRONG:
            bold = enter ? bold + 1 : bold - 1;
            break;
        case CMARK_NODE_LINK: {
            const char* address = cmark_node_get_url(node);
            if (enter || r.LabelText || !address || !*address)
                break;
            Text url;
            Append(r, address, at, 1, shown, url);
            cmark_node* child = cmark_node_first_child(node);
            if (child && child == cmark_node_last_child(node) &&
                cmark_node_get_type(child) == CMARK_NODE_TEXT) {
                TallyCounts counts = CountsOf(r);
                Text text;
                Append(r, Literal(child), at, 1, shown, text);
                Restore(r, counts);
                if (ShowsItsAddress(PlainBytes(text, r.Wide), PlainBytes(url, r.Wide)))
                    break;
            }
            if (child)
                out.push_back({' ', shown});
            out.push_back({'<', shown});
            AppendText(out, url);
            out.push_back({'>', shown});
            break;
        }
        case CMARK_NODE_IMAGE:
            if (r.LabelText)
                cmark_iter_reset(iter, node, CMARK_EVENT_EXIT);
            else if (!enter)
                out.push_back({']', shown});
            else
                AppendText(out, Ascii(cmark_node_first_child(node) ? "[image: " : "[image", shown));
            break;
        case CMARK_NODE_HTML_INLINE:
            InlineHtml(r, Literal(node), at, shown, out);
            break;
        case CMARK_NODE_FOOTNOTE_REFERENCE:
            out.push_back({'[', shown});
            Append(r, Literal(node), at, CharColumn(r, at, cmark_node_get_start_column(node)),
                   shown, out);
            out.push_back({']', shown});
            break;
        default:
            break;
        }
    }
    cmark_iter_free(iter);
}

} // namespace

void Inlines(Renderer& r, cmark_node* parent, std::uint8_t style, std::size_t line, Text& out,
             std::size_t depth) {
    for (cmark_node* node = cmark_node_first_child(parent); node && !r.Error;
         node = cmark_node_next(node)) {
        ++r.Steps;
        std::size_t at = StartLine(r, node, line);
        std::size_t column = CharColumn(r, at, cmark_node_get_start_column(node));
        if (depth >= MaxInlineDepth && cmark_node_first_child(node)) {
            FlatInlines(r, node, style, at, out);
            continue;
        }
        switch (cmark_node_get_type(node)) {
        case CMARK_NODE_TEXT:
            Append(r, Literal(node), at, column, style, out);
            break;
        case CMARK_NODE_CODE:
            Append(r, Literal(node), at, column, style | CodeOf(r), out);
            break;
        case CMARK_NODE_SOFTBREAK:
            out.push_back({' ', style});
            break;
        case CMARK_NODE_LINEBREAK:
            out.push_back({' ', Break});
            break;
        case CMARK_NODE_EMPH:
            Inlines(r, node, style | Italic, at, out, depth + 1);
            break;
        case CMARK_NODE_STRONG:
            Inlines(r, node, style | Bold, at, out, depth + 1);
            break;
        case CMARK_NODE_LINK:
            Link(r, node, style, at, column, depth + 1, out);
            break;
        case CMARK_NODE_IMAGE: {
            if (r.LabelText)
                break;
            Text alt;
            Inlines(r, node, style, at, alt, depth + 1);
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
        default: // strikethrough (the classic image has no style for it) and the rest
            Inlines(r, node, r.Wide && IsType(node, "strikethrough") ? style | Strike : style, at,
                    out, depth + 1);
            break;
        }
    }
}

namespace {

// Puts first before the first line and rest before each other line.
void Prefix(Renderer& r, Lines& lines, const Text& first, const Text& rest) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Text& prefix = i == 0 ? first : rest;
        lines[i].Chars.insert(lines[i].Chars.begin(), prefix.begin(), prefix.end());
        r.Steps += lines[i].Chars.size();
    }
}

std::size_t Narrower(std::size_t width, std::size_t by) {
    return width > by + LeastWidth ? width - by : LeastWidth;
}

// Whether a quote or item at depth, its marker by columns wide, nests inside its parent.
bool Nests(std::size_t depth, std::size_t capacity, std::size_t by) {
    return depth < MaxBlockDepth && capacity >= by + LeastWidth;
}

bool IsLeaf(cmark_node* node) {
    switch (cmark_node_get_type(node)) {
    case CMARK_NODE_PARAGRAPH:
    case CMARK_NODE_HEADING:
    case CMARK_NODE_THEMATIC_BREAK:
    case CMARK_NODE_CODE_BLOCK:
    case CMARK_NODE_HTML_BLOCK:
        return true;
    default:
        return IsType(node, "table");
    }
}

// The blocks under top that nest too deep, without recursion: every block inside laid out at
// top's level, a blank line between two unless the second is in an item of a tight list.
void FlatBlocks(Renderer& r, cmark_node* top, std::size_t width, std::size_t capacity,
                std::size_t depth, Lines& out) {
    cmark_node* node = cmark_node_first_child(top);
    while (node && !r.Error) {
        ++r.Steps;
        if (!IsLeaf(node) && cmark_node_first_child(node)) {
            node = cmark_node_first_child(node);
            continue;
        }
        if (IsLeaf(node)) {
            Lines lines;
            Block(r, node, width, capacity, depth, lines);
            cmark_node* parent = cmark_node_parent(node);
            bool tight = cmark_node_get_type(parent) == CMARK_NODE_ITEM &&
                         cmark_node_get_list_tight(cmark_node_parent(parent)) != 0;
            if (!lines.empty() && !out.empty() && !tight)
                out.push_back({{}, lines.front().SourceLine, 0, {}, false});
            for (OutLine& l : lines)
                out.push_back(std::move(l));
        }
        while (node != top && !cmark_node_next(node))
            node = cmark_node_parent(node);
        node = node == top ? nullptr : cmark_node_next(node);
    }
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
    // The classic menu takes headings of levels 1 and 2, the wide one level 3 as well.
    if (level > (r.Wide ? 3 : 2))
        return;
    out[first].Heading = level;
    // The label and title take the words only; the plain forms were counted once already.
    TallyCounts counts = CountsOf(r);
    Text words;
    r.LabelText = true;
    Inlines(r, node, 0, line, words);
    r.LabelText = false;
    Restore(r, counts);
    out[first].Label = PlainBytes(words.empty() ? text : words, r.Wide);
    if (level <= 2)
        out.push_back(
            {Repeat(Drawn(r.Wide, level == 1 ? U'═' : U'─'), widest), line, 0, {}, false, true});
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
        Append(r, piece, line, 1, r.Wide ? CodeStyle : 0, text, true);
        out.push_back({std::move(text), line++, 0, {}, true});
    }
}

// One list item or footnote: marker on the first line, the rest indented by its width.
void Item(Renderer& r, cmark_node* node, const Text& marker, std::size_t line, std::size_t width,
          std::size_t capacity, bool tight, std::size_t depth, Lines& out) {
    Lines body;
    std::size_t indent = Width(marker);
    bool nests = Nests(depth, capacity, indent);
    if (nests)
        Blocks(r, node, Narrower(width, indent), Narrower(capacity, indent), tight, body,
               depth + 1);
    else
        FlatBlocks(r, node, width, capacity, depth, body);
    if (body.empty())
        body.push_back({{}, line, 0, {}, false});
    if (nests)
        Prefix(r, body, marker, Repeat(' ', indent));
    if (!out.empty() && !tight)
        out.push_back({{}, line, 0, {}, false});
    for (OutLine& l : body)
        out.push_back(std::move(l));
}

void List(Renderer& r, cmark_node* list, std::size_t width, std::size_t capacity, std::size_t depth,
          Lines& out) {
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
            marker = {{Drawn(r.Wide, U'∙'), 0}, {' ', 0}};
        }
        if (task)
            AppendText(
                marker,
                Ascii(cmark_gfm_extensions_get_tasklist_item_checked(item) ? "[x] " : "[ ] "));
        Item(r, item, marker, StartLine(r, item, 0), width, capacity, tight, depth, out);
    }
}

void NotesHeading(Renderer& r, std::size_t line, Lines& out) {
    r.NotesGiven = true;
    Text text = Ascii("Notes", Bold);
    out.push_back({text, line, 2, "Notes", false});
    out.push_back({Repeat(Drawn(r.Wide, U'─'), Width(text)), line, 0, {}, false, true});
    out.push_back({{}, line, 0, {}, false});
}

} // namespace

void Block(Renderer& r, cmark_node* node, std::size_t width, std::size_t capacity,
           std::size_t depth, Lines& out) {
    std::size_t line = StartLine(r, node, r.LineOffset + 1);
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
        out.push_back({Repeat(Drawn(r.Wide, U'─'), width), line, 0, {}, false, true});
        break;
    case CMARK_NODE_CODE_BLOCK:
        CodeBlock(r, node, line, out);
        break;
    case CMARK_NODE_HTML_BLOCK:
        HtmlBlock(r, Literal(node), line, width, capacity, out);
        break;
    case CMARK_NODE_BLOCK_QUOTE: {
        if (!Nests(depth, capacity, 2)) {
            FlatBlocks(r, node, width, capacity, depth, out);
            break;
        }
        Lines inner;
        Blocks(r, node, Narrower(width, 2), Narrower(capacity, 2), false, inner, depth + 1);
        Text bar{{Drawn(r.Wide, U'│'), 0}, {' ', 0}};
        Prefix(r, inner, bar, bar);
        for (OutLine& l : inner)
            out.push_back(std::move(l));
        break;
    }
    case CMARK_NODE_LIST:
        List(r, node, width, capacity, depth, out);
        break;
    case CMARK_NODE_FOOTNOTE_DEFINITION:
        if (!r.NotesGiven)
            NotesHeading(r, line, out);
        Item(r, node, Ascii("[" + std::to_string(++r.Notes) + "] "), line, width, capacity, true,
             depth, out);
        break;
    default:
        if (IsType(node, "table"))
            Table(r, node, line, width, capacity, out);
        else if (depth < MaxBlockDepth)
            Blocks(r, node, width, capacity, false, out, depth + 1);
        else
            FlatBlocks(r, node, width, capacity, depth, out);
        break;
    }
}

void Blocks(Renderer& r, cmark_node* parent, std::size_t width, std::size_t capacity, bool tight,
            Lines& out, std::size_t depth) {
    for (cmark_node* node = cmark_node_first_child(parent); node && !r.Error;
         node = cmark_node_next(node)) {
        ++r.Steps;
        Lines lines;
        Block(r, node, width, capacity, depth, lines);
        if (lines.empty())
            continue;
        if (!out.empty() && !tight)
            out.push_back({{}, lines.front().SourceLine, 0, {}, false});
        for (OutLine& l : lines)
            out.push_back(std::move(l));
    }
}

} // namespace tome::markdown
