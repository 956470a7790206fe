// Styled text: widths, reflow at blanks, and the stored bytes with their style codes.
#include "packing/markdown_text.h"

#include "document/document_image.h"
#include "document/wide_image.h"
#include "packing/character_mapping.h"
#include "packing/source_reader.h"
#include "support/cp437.h"

#include <algorithm>
#include <array>
#include <optional>

namespace tome::markdown {

std::uint8_t Glyph(char32_t code) {
    return UnicodeToCp437(code).value_or('?');
}

char32_t Drawn(bool wide, char32_t code) {
    return wide ? code : Glyph(code);
}

bool IsBlank(const StyledChar& c) {
    return c.Code() == ' ' && !(c.Style() & Break) && !c.IsAnchor();
}

namespace {

std::size_t CharWidth(const StyledChar& c) {
    return c.Style() & Break ? 0 : c.Columns();
}

} // namespace

std::size_t Width(const Text& text) {
    std::size_t width = 0;
    for (const StyledChar& c : text)
        width += CharWidth(c);
    return width;
}

Text Repeat(char32_t code, std::size_t count, std::uint8_t style) {
    return Text(count, StyledChar{code, style});
}

void AppendText(Text& to, const Text& from) {
    to.insert(to.end(), from.begin(), from.end());
}

Text Ascii(std::string_view text, std::uint8_t style) {
    Text out;
    for (char c : text)
        out.push_back({static_cast<std::uint8_t>(c), style});
    return out;
}

std::string PlainBytes(const Text& text, bool wide) {
    if (wide) {
        std::u32string codes;
        for (const StyledChar& c : text) {
            if (c.IsAnchor())
                continue;
            bool blank = c.Code() == ' ' || c.Code() == TabByte || (c.Style() & Break);
            if (blank && (codes.empty() || codes.back() == ' '))
                continue;
            codes += blank ? char32_t{' '} : c.Code();
        }
        while (!codes.empty() && codes.back() == ' ')
            codes.pop_back();
        std::string out;
        for (char32_t code : ComposeText(codes))
            AppendUtf8(out, code);
        return out;
    }
    std::string out;
    for (const StyledChar& c : text) {
        bool blank = c.Code() == ' ' || c.Code() == TabByte || (c.Style() & Break);
        if (blank && (out.empty() || out.back() == ' '))
            continue;
        // A label or title is no line: a tilde there is the tilde itself.
        out += blank                      ? ' '
               : c.Code() == VisibleTilde ? static_cast<char>(Tilde)
                                          : static_cast<char>(c.Code());
    }
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

std::string CutAtWord(const std::string& text, std::size_t limit) {
    if (text.size() <= limit)
        return text;
    std::size_t blank = text.rfind(' ', limit);
    std::string cut = text.substr(0, blank == std::string::npos || blank == 0 ? limit : blank);
    while (!cut.empty() && cut.back() == ' ')
        cut.pop_back();
    return cut;
}

namespace {

bool InWord(const StyledChar& c) {
    return !IsBlank(c) && !(c.Style() & Break);
}

// The end of the word that starts at text[i]: the next blank or break, or, as text without
// blanks (Chinese, Japanese) breaks between its characters, a character two columns wide
// after the start, or the end of one at the start with the marks that stay with it.
std::size_t WordEnd(const Text& text, std::size_t i) {
    // A link's anchor stays with the character after it.
    while (i + 1 < text.size() && text[i].IsAnchor() && InWord(text[i + 1]))
        ++i;
    if (text[i].Columns() == 2) {
        std::size_t end = i + 1;
        while (end < text.size() && InWord(text[end]) && text[end].Columns() == 0)
            ++end;
        return end;
    }
    std::size_t end = i;
    while (end < text.size() && InWord(text[end]) && text[end].Columns() != 2)
        ++end;
    return end;
}

} // namespace

std::vector<Text> Reflow(const Text& text, std::size_t width, std::size_t capacity) {
    std::vector<Text> lines;
    // The line in making holds at most a line's capacity of characters that take a column.
    Text line;
    line.reserve(std::min(text.size(), capacity + 1));
    std::size_t lineWidth = 0;
    bool blankBefore = false;
    StyledChar blank;
    // A link's text that goes on to the next line starts it with the link's anchor again.
    std::optional<StyledChar> anchor;
    // Each line is kept in a vector of its own size; the one it is built in is used again.
    auto endLine = [&] {
        lines.emplace_back(line.begin(), line.end());
        line.clear();
        lineWidth = 0;
        blankBefore = false;
    };
    for (std::size_t i = 0; i < text.size();) {
        if (text[i].Style() & Break) {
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
        bool anchored = false;
        if (!text[i].IsAnchor() && text[i].Columns() != 2) {
            // The usual word, of characters one column wide or none, measured as it is found:
            // the runs of letters one column wide at a glance.
            for (;; ++end) {
                std::size_t run = end;
                while (run < text.size() && text[run].IsNarrowLetter())
                    ++run;
                wordWidth += run - end;
                end = run;
                if (end == text.size() || !InWord(text[end]) || text[end].Columns() == 2)
                    break;
                wordWidth += text[end].Columns();
                anchored = anchored || text[end].IsAnchor();
            }
        } else {
            end = WordEnd(text, i);
            for (std::size_t k = i; k < end; ++k) {
                wordWidth += CharWidth(text[k]);
                anchored = anchored || text[k].IsAnchor();
            }
        }
        if (!line.empty() && lineWidth + (blankBefore ? 1 : 0) + wordWidth > width)
            endLine();
        if (blankBefore) {
            line.push_back(blank);
            ++lineWidth;
            blankBefore = false;
        }
        // A word that fits the capacity and starts no link's line goes on whole.
        if (!anchored && lineWidth + wordWidth <= capacity &&
            !(line.empty() && text[i].Linked() && anchor)) {
            line.insert(line.end(), text.begin() + static_cast<std::ptrdiff_t>(i),
                        text.begin() + static_cast<std::ptrdiff_t>(end));
            lineWidth += wordWidth;
            i = end;
            continue;
        }
        for (; i < end; ++i) {
            if (!line.empty() && lineWidth + CharWidth(text[i]) > capacity)
                endLine();
            if (text[i].IsAnchor())
                anchor = text[i];
            else if (line.empty() && text[i].Linked() && anchor)
                line.push_back(*anchor);
            line.push_back(text[i]);
            lineWidth += CharWidth(text[i]);
        }
    }
    if (!line.empty())
        lines.emplace_back(line.begin(), line.end());
    return lines;
}

namespace {

// The style codes that take the shown style from one set of styles to another, at most
// three Off codes and three On codes.
struct StyleSwitch {
    std::array<char, 6> Codes{};
    std::size_t Size = 0;
};

// The screen has one style colour, so after any Off code the styles still on are switched on
// again.
StyleSwitch SwitchStyles(std::uint8_t from, std::uint8_t to) {
    constexpr std::array<std::array<std::uint8_t, 3>, 3> Codes = {{
        {Bold, BoldOn, BoldOff},
        {Italic, ItalicOn, ItalicOff},
        {Underline, UnderlineOn, UnderlineOff},
    }};
    StyleSwitch out;
    if (from == to)
        return out;
    bool removed = (from & ~to) != 0;
    for (auto code = Codes.rbegin(); code != Codes.rend(); ++code)
        if (from & ~to & (*code)[0])
            out.Codes[out.Size++] = static_cast<char>((*code)[2]);
    for (const auto& code : Codes)
        if (to & code[0] && (removed || !(from & code[0])))
            out.Codes[out.Size++] = static_cast<char>(code[1]);
    return out;
}

// The styles of a set of Bold, Italic and Underline, each needing an Off code at the end.
constexpr std::size_t StyleCount(std::uint8_t styles) {
    return std::size_t{(styles & Bold) != 0} + std::size_t{(styles & Italic) != 0} +
           std::size_t{(styles & Underline) != 0};
}

} // namespace

bool Encode(const Text& text, std::string& out) {
    // A line's bytes are no more than its width, LineCapacity, and the Off codes after it: they
    // are written in a buffer of that size, then given to out at once.
    std::array<char, LineCapacity + 8> bytes;
    std::size_t size = 0;
    auto put = [&](const StyleSwitch& codes) {
        for (std::size_t k = 0; k < codes.Size; ++k)
            bytes[size++] = codes.Codes[k];
    };
    std::uint8_t on = 0;
    std::size_t width = 0;
    std::size_t room = LineCapacity; // the width left to the line's characters and codes
    bool cut = false;
    for (const StyledChar& c : text) {
        if (c.IsAnchor())
            continue;
        std::uint8_t style = c.Style() & Styles;
        std::size_t add = c.Code() == TabByte ? 8 : 1;
        // Most characters keep the style of the one before: no code goes between them.
        if (style == on) {
            if (width + add > room) {
                cut = true;
                break;
            }
            bytes[size++] = static_cast<char>(c.Code());
            width += add;
            continue;
        }
        StyleSwitch change = SwitchStyles(on, style);
        add += change.Size;
        // Room is kept for the Off codes of the styles still on at the end.
        if (width + add + StyleCount(style) > LineCapacity) {
            cut = true;
            break;
        }
        put(change);
        bytes[size++] = static_cast<char>(c.Code());
        width += add;
        on = style;
        room = LineCapacity - StyleCount(on);
    }
    put(SwitchStyles(on, 0));
    out.assign(bytes.data(), size);
    return cut;
}

namespace {

// The elements that take a wide line from one set of styles to another: those that end
// first, innermost first, then those that start.
void SwitchWideStyles(std::uint8_t from, std::uint8_t to, std::string& out) {
    constexpr std::array<std::array<std::uint8_t, 3>, 5> Kinds = {{
        {Bold, std::uint8_t(WideKind::BoldStart), std::uint8_t(WideKind::BoldEnd)},
        {Italic, std::uint8_t(WideKind::ItalicStart), std::uint8_t(WideKind::ItalicEnd)},
        {Underline, std::uint8_t(WideKind::UnderlineStart), std::uint8_t(WideKind::UnderlineEnd)},
        {CodeStyle, std::uint8_t(WideKind::CodeStart), std::uint8_t(WideKind::CodeEnd)},
        {Strike, std::uint8_t(WideKind::StrikeStart), std::uint8_t(WideKind::StrikeEnd)},
    }};
    for (auto kind = Kinds.rbegin(); kind != Kinds.rend(); ++kind)
        if (from & ~to & (*kind)[0])
            AppendWideElement(out, static_cast<WideKind>((*kind)[2]));
    for (const auto& kind : Kinds)
        if (to & ~from & kind[0])
            AppendWideElement(out, static_cast<WideKind>(kind[1]));
}

// The bytes that close every style and the link still open, at most.
constexpr std::size_t WideCloseBytes = 2 * 6;

} // namespace

bool EncodeWide(const Text& text, const std::vector<std::string>& links, std::string& out) {
    out.clear();
    std::uint8_t on = 0;
    std::size_t link = 0; // the link open, 0 for none
    std::size_t next = 0; // the link of the last anchor
    bool fresh = false;   // no character of that link has come yet
    std::size_t columns = 0;
    std::u32string run;
    std::string change;
    // A run of characters is composed (NFC) as a whole before it is written; a run of ASCII
    // is as NFC has it already.
    auto flush = [&] {
        if (std::all_of(run.begin(), run.end(), [](char32_t code) { return code < 0x80; })) {
            std::size_t at = out.size();
            out.resize(at + run.size());
            for (char32_t code : run)
                out[at++] = static_cast<char>(code);
        } else {
            for (char32_t code : ComposeText(run))
                AppendUtf8(out, code);
        }
        run.clear();
    };
    auto close = [&] {
        flush();
        SwitchWideStyles(on, 0, out);
        if (link != 0)
            AppendWideElement(out, WideKind::LinkEnd);
    };
    std::size_t runBytes = 0;
    for (const StyledChar& c : text) {
        if (c.IsAnchor()) {
            next = c.Code();
            fresh = true;
            continue;
        }
        auto style = static_cast<std::uint8_t>(c.Style() & WideStyles);
        std::size_t want = c.Linked() && next <= links.size() ? next : 0;
        change.clear();
        if (want != link || (want != 0 && fresh)) {
            SwitchWideStyles(on, 0, change);
            if (link != 0)
                AppendWideElement(change, WideKind::LinkEnd);
            if (want != 0)
                AppendWideElement(change, WideKind::LinkStart, links[want - 1]);
            SwitchWideStyles(0, style, change);
        } else if (style != on) {
            SwitchWideStyles(on, style, change);
        }
        fresh = fresh && want == 0;
        char32_t code = c.Style() & Break ? char32_t{' '} : c.Code();
        std::size_t width = c.Style() & Break ? 1 : c.Columns();
        std::size_t bytes = code == TabByte  ? 2
                            : code < 0x80    ? 1
                            : code < 0x800   ? 2
                            : code < 0x10000 ? 3
                                             : 4;
        if (columns + width > MaxWideLineColumns ||
            out.size() + runBytes + change.size() + bytes + WideCloseBytes > MaxWideLineBytes) {
            close();
            return true;
        }
        if (!change.empty() || code == TabByte) {
            flush();
            runBytes = 0;
            out += change;
        }
        if (code == TabByte) {
            AppendWideElement(out, WideKind::Tab);
        } else {
            run += code;
            runBytes += bytes;
        }
        columns += width;
        on = style;
        link = want;
    }
    close();
    return false;
}

std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

void Paragraph(const Text& text, std::size_t width, std::size_t capacity, std::size_t line,
               Lines& out) {
    std::vector<Text> lines = Reflow(text, width, capacity);
    if (out.empty())
        out.reserve(lines.size());
    for (Text& t : lines)
        out.push_back({std::move(t), line, 0, {}, false});
}

} // namespace tome::markdown
