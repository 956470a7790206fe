// HTML inside Markdown: character references, tag names and attributes read as far as the
// text needs them.
#include "packing/markdown_html.h"

#include "support/cp437.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>
#include <string>

namespace tome::markdown {

namespace {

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
    // The result starts empty and is filled from left to right; what is decoded goes straight to
    // it and is not scanned again, so "&amp;lt;" gives the text "&lt;" and not "<".
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A reference ends within ten characters: the search for its ';' looks no further.
        std::size_t semicolon =
            text[i] == '&' ? text.substr(i, 11).find(';') : std::string_view::npos;
        // The search counted from the '&', so i is added to get a position in the whole text.
        if (semicolon != std::string_view::npos)
            semicolon += i;
        if (semicolon == std::string_view::npos) {
            out += text[i];
            continue;
        }
        std::string_view name = text.substr(i + 1, semicolon - i - 1);
        // Stays empty for a reference that is unknown or malformed; its '&' is then copied as it
        // is and the rest follows as ordinary characters.
        std::optional<char32_t> code;
        if (name.size() > 1 && name[0] == '#') {
            bool hex = name[1] == 'x' || name[1] == 'X';
            char32_t value = 0;
            // At least one digit must follow "#" or "#x", so "&#x;" is kept as text.
            bool ok = name.size() > (hex ? 2u : 1u);
            for (char c : name.substr(hex ? 2 : 1)) {
                int digit = c >= '0' && c <= '9'          ? c - '0'
                            : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10
                            : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                          : -1;
                // The range is tested before each multiplication, so value cannot overflow 32 bits
                // however many digits come. For "#x41" it goes from 0 to 4 to 4 * 16 + 1 = 65, an
                // 'A'.
                if (digit < 0 || value > 0x10FFFF)
                    ok = false;
                else
                    value = value * (hex ? 16 : 10) + static_cast<char32_t>(digit);
            }
            // Zero, surrogates and values past the end of Unicode are no characters to write as
            // UTF-8.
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
        // The loop's own step then moves past the ';'.
        i = semicolon;
    }
    return out;
}

// The lower-case name of an HTML tag ("br" for "<br/>", "p" for "</p>").
std::string TagName(std::string_view tag) {
    std::size_t i = 1;
    if (i < tag.size() && tag[i] == '/')
        ++i;
    // Digits belong to the name, so that "h1" is read whole; "<!" gives an empty name, which
    // matches no tag.
    std::size_t end = i;
    while (end < tag.size() && (std::isalnum(static_cast<unsigned char>(tag[end])) != 0))
        ++end;
    return Lower(tag.substr(i, end - i));
}

// The value of attribute name in an HTML tag, if it has one.
std::optional<std::string> Attribute(std::string_view tag, std::string_view name) {
    // The name is looked for in the lower-case copy but the value is cut from tag, which keeps its
    // case; the two must therefore agree byte for byte in position.
    std::string lower = Lower(tag);
    for (std::size_t at = lower.find(name); at != std::string::npos;
         at = lower.find(name, at + 1)) {
        std::size_t k = at + name.size();
        // A blank must stand before the name, so that "alt" is not found inside "data-alt".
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
            // k moves past the opening quote first, so alt="" gives an empty value. With no
            // closing quote the value runs to the end of the tag.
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

// Whether a tag starts a new paragraph in HtmlBlock. The name must be in lower case, as TagName
// returns it.
bool IsBlockTag(const std::string& name) {
    constexpr std::array<std::string_view, 22> Names = {
        "p",  "div", "h1", "h2",      "h3",      "h4",         "h5",  "h6",
        "li", "ul",  "ol", "table",   "tr",      "blockquote", "pre", "hr",
        "dl", "dt",  "dd", "details", "summary", "section"};
    return std::find(Names.begin(), Names.end(), name) != Names.end();
}

} // namespace

void InlineHtml(Renderer& r, std::string_view html, std::size_t line, std::uint8_t style,
                Text& out) {
    if (html.starts_with("<!--"))
        return;
    std::string name = TagName(html);
    if (name == "br") {
        out.push_back({' ', Break});
    } else if (name == "img" && !html.starts_with("</")) {
        // An image without alternative text, or with an empty one, leaves nothing in the line.
        if (std::optional<std::string> alt = Attribute(html, "alt"); alt && !alt->empty()) {
            AppendText(out, Ascii("[image: ", style));
            Append(r, *alt, line, 1, style, out);
            AppendText(out, Ascii("]", style));
        }
    }
}

void HtmlBlock(Renderer& r, std::string_view html, std::size_t line, std::size_t width,
               std::size_t capacity, Lines& out) {
    // There is one paragraph from the start, so back() is valid before the first block tag.
    std::vector<Text> paragraphs(1);
    std::string run;
    // A run is decoded only once a tag or the end closes it: references are whole by then, and a
    // '<' that comes from "&lt;" cannot be taken for a tag.
    auto flushRun = [&] {
        std::string decoded = DecodeEntities(run);
        run.clear();
        Append(r, decoded, line, 1, 0, paragraphs.back());
    };
    std::string lower = Lower(html);
    // The next '>' from i on, found again only once i has passed it.
    std::size_t close = html.find('>');
    for (std::size_t i = 0; i < html.size();) {
        if (html.substr(i).starts_with("<!--")) {
            // A comment that is never closed drops the rest of the block.
            std::size_t end = html.find("-->", i + 4);
            i = end == std::string_view::npos ? html.size() : end + 3;
            continue;
        }
        // A '<' before anything else, as in "a < b", is text.
        bool tagStart =
            i + 1 < html.size() && (std::isalpha(static_cast<unsigned char>(html[i + 1])) != 0 ||
                                    html[i + 1] == '/' || html[i + 1] == '!');
        if (html[i] == '<' && tagStart) {
            // Once no '>' is left, close stays npos and is not searched for again, so a block with
            // many '<' is still read in one pass.
            if (close != std::string_view::npos && close < i)
                close = html.find('>', i);
            std::size_t end = close;
            if (end != std::string_view::npos) {
                std::string_view tag = html.substr(i, end - i + 1);
                std::string name = TagName(tag);
                // The text before the tag must go to the current paragraph before the tag can open
                // another.
                flushRun();
                if (name == "br") {
                    paragraphs.back().push_back({' ', Break});
                } else if (name == "img") {
                    InlineHtml(r, tag, line, 0, paragraphs.back());
                } else if (name == "script" || name == "style") {
                    // What stands between the tags is code, not text, so it is skipped up to the
                    // closing tag. Without one, end is the last byte and the loop stops.
                    std::size_t closing = lower.find("</" + name, end);
                    end = closing == std::string::npos ? html.size() - 1 : html.find('>', closing);
                    if (end == std::string_view::npos)
                        end = html.size() - 1;
                } else if (IsBlockTag(name) && !paragraphs.back().empty()) {
                    // Only a paragraph that holds something is closed, so "</p><p>" opens one new
                    // paragraph and not two.
                    paragraphs.emplace_back();
                }
                i = end + 1;
                continue;
            }
        }
        char c = html[i++];
        // A line ending in the HTML source is only a blank; "br" makes the real line breaks.
        run += c == '\n' || c == '\r' || c == '\t' ? ' ' : c;
    }
    flushRun();
    for (const Text& paragraph : paragraphs) {
        Lines lines;
        Paragraph(paragraph, width, capacity, line, lines);
        // A paragraph that gives no lines adds no separator either, so blank lines do not pile up.
        if (lines.empty())
            continue;
        // The blank line goes between paragraphs and also after lines that out already held, but
        // not at its start.
        if (!out.empty())
            out.push_back({{}, line, 0, {}, false});
        for (OutLine& l : lines)
            out.push_back(std::move(l));
    }
}

} // namespace tome::markdown
