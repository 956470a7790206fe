// The source format: one document line per source line, directives on lines that begin with
// "@", inline style marks in braces, characters converted to code page 437.
#include "packing/source_reader.h"

#include "packing/character_mapping.h"

#include "document/document_image.h"
#include "support/cp437.h"
#include "support/text_encoding.h"

#include <array>
#include <charconv>

namespace tome {

namespace {

// One character of a source line, with its column (from 1) for messages. A code page 437
// source gives its byte as it stands; a UTF-8 source gives only the code point.
struct SourceChar {
    char32_t Code = 0;
    int Byte = -1;
    std::size_t Column = 0;
};

using SourceText = std::vector<SourceChar>;

std::string Hex(std::uint32_t value, int digits) {
    constexpr char Digits[] = "0123456789ABCDEF";
    std::string out(static_cast<std::size_t>(digits), '0');
    for (int i = digits - 1; i >= 0; --i, value >>= 4)
        out[static_cast<std::size_t>(i)] = Digits[value & 15];
    return out;
}

// How a message names a character: 'é' (U+00E9), or U+0003 for an invisible one, or the
// byte value for a code page 437 source.
// (Built by appending: GCC 12 warns falsely on a literal + a temporary string at -O3.)
std::string Describe(const SourceChar& c) {
    std::string out;
    if (c.Byte >= 0) {
        out = "byte ";
        out += std::to_string(c.Byte);
        return out;
    }
    std::string code = "U+";
    code += Hex(c.Code, c.Code > 0xFFFF ? 6 : 4);
    bool visible = c.Code >= 0x20 && c.Code != 0x7F && !(c.Code >= 0x80 && c.Code < 0xA0);
    if (!visible)
        return code;
    out.push_back('\'');
    AppendUtf8(out, c.Code);
    out.append("' (");
    out.append(code);
    out.push_back(')');
    return out;
}

Diagnostic At(std::size_t line, const SourceChar& c, const std::string& message) {
    return {line, "column " + std::to_string(c.Column) + ": " + message};
}

// firstColumn is the column of the line's first character.
std::optional<Diagnostic> DecodeLine(std::string_view line, std::size_t lineNumber,
                                     const SourceOptions& options, SourceText& out,
                                     std::size_t firstColumn = 1) {
    out.clear();
    if (options.Encoding == SourceEncoding::Cp437) {
        for (std::size_t i = 0; i < line.size(); ++i) {
            auto b = static_cast<std::uint8_t>(line[i]);
            out.push_back({b < 0x80 ? char32_t{b} : Cp437ToUnicode(b), b, i + firstColumn});
        }
        return std::nullopt;
    }
    std::u32string codes;
    for (std::size_t i = 0; i < line.size();) {
        char32_t code = 0;
        std::size_t length = DecodeUtf8(line, i, code);
        if (length == 0) {
            if (!options.Lossy)
                return At(lineNumber, {code, -1, codes.size() + firstColumn},
                          "byte " + std::to_string(static_cast<std::uint8_t>(line[i])) +
                              " is not UTF-8 (a code page 437 file needs --encoding cp437)");
            code = '?';
            length = 1;
        }
        codes += code;
        i += length;
    }
    // Composed first, so that a decomposed letter maps as the one character it shows.
    for (char32_t code : ComposeText(codes))
        out.push_back({code, -1, out.size() + firstColumn});
    return std::nullopt;
}

// The code page 437 bytes of c: its own byte, else its plain form (counted), else "?" under
// --lossy. A plain form may be several bytes or none.
std::optional<Diagnostic> CodeOf(const SourceChar& c, std::size_t line,
                                 const SourceOptions& options, std::string& codes,
                                 std::size_t& plainForms) {
    codes.clear();
    if (c.Byte >= 0) {
        codes += static_cast<char>(c.Byte);
        return std::nullopt;
    }
    if (std::optional<std::uint8_t> mapped = UnicodeToCp437(c.Code)) {
        codes += static_cast<char>(*mapped);
        return std::nullopt;
    }
    if (!options.Strict) {
        if (std::optional<std::string> plain = PlainForm(c.Code)) {
            codes = *plain;
            ++plainForms;
            return std::nullopt;
        }
    }
    if (options.Lossy) {
        codes += '?';
        return std::nullopt;
    }
    return At(line, c, Describe(c) + " is not in code page 437 (--lossy writes ? for it)");
}

// What a byte means inside a stored line, for the characters that cannot be stored there.
std::string_view LineByteMeaning(std::uint8_t code) {
    switch (code) {
    case CarriageReturn:
        return "the end of a line";
    case TabByte:
        return "a tab";
    case UnderlineOn:
    case UnderlineOff:
    case BoldOff:
    case BoldOn:
    case ItalicOn:
    case ItalicOff:
        return "a style code";
    default:
        return {};
    }
}

// Text of a directive (title, heading, label, info line): characters only, no style marks.
std::optional<Diagnostic> ConvertPlain(const SourceText& text, std::size_t from, std::size_t line,
                                       const SourceOptions& options, std::string& out,
                                       std::size_t& plainForms) {
    out.clear();
    std::string codes;
    for (std::size_t k = from; k < text.size(); ++k) {
        if (auto error = CodeOf(text[k], line, options, codes, plainForms))
            return error;
        out += codes;
    }
    return std::nullopt;
}

struct StyleMark {
    std::string_view Text; // after the opening brace
    std::uint8_t Code;
};

constexpr std::array<StyleMark, 6> StyleMarks = {{
    {"b}", BoldOn},
    {"/b}", BoldOff},
    {"i}", ItalicOn},
    {"/i}", ItalicOff},
    {"u}", UnderlineOn},
    {"/u}", UnderlineOff},
}};

bool MarkAt(const SourceText& text, std::size_t k, std::string_view mark) {
    if (k + mark.size() > text.size())
        return false;
    for (std::size_t j = 0; j < mark.size(); ++j)
        if (text[k + j].Code != static_cast<char32_t>(mark[j]))
            return false;
    return true;
}

// A document text line: style marks become style codes, "{{" a brace, "{~}" the hidden mark,
// a tilde stays a visible tilde, tabs stay tabs.
std::optional<Diagnostic> ConvertText(const SourceText& text, std::size_t from, std::size_t line,
                                      const SourceOptions& options, std::string& out,
                                      std::size_t& plainForms) {
    out.clear();
    std::string codes;
    for (std::size_t k = from; k < text.size(); ++k) {
        const SourceChar& c = text[k];
        if (c.Code == '{') {
            if (MarkAt(text, k + 1, "{")) {
                out += '{';
                ++k;
                continue;
            }
            if (MarkAt(text, k + 1, "~}")) {
                out += static_cast<char>(Tilde);
                k += 2;
                continue;
            }
            const StyleMark* found = nullptr;
            for (const StyleMark& mark : StyleMarks)
                if (MarkAt(text, k + 1, mark.Text))
                    found = &mark;
            if (found) {
                out += static_cast<char>(found->Code);
                k += found->Text.size();
                continue;
            }
        }
        if (c.Code == '\t') {
            out += static_cast<char>(TabByte);
            continue;
        }
        if (auto error = CodeOf(c, line, options, codes, plainForms))
            return error;
        for (char byte : codes) {
            auto code = static_cast<std::uint8_t>(byte);
            if (code == Tilde) {
                out += VisibleTilde;
                continue;
            }
            std::string_view meaning = LineByteMeaning(code);
            if (!meaning.empty()) {
                if (!options.Lossy)
                    return At(line, c,
                              Describe(c) + " is code " + std::to_string(code) +
                                  " of code page 437, which means " + std::string(meaning) +
                                  " inside a line and cannot be stored as a character (--lossy "
                                  "writes ? for it)");
                code = '?';
            }
            out += static_cast<char>(code);
        }
    }
    return std::nullopt;
}

std::optional<unsigned> SmallNumber(std::string_view text) {
    unsigned value = 0;
    if (text.empty() || text.size() > 3)
        return std::nullopt;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::string TooLong(std::string_view what, std::size_t length, std::size_t limit) {
    return std::string(what) + " is " + std::to_string(length) + " characters long; the limit is " +
           std::to_string(limit);
}

// The directives given at most once, and where each was given.
struct Given {
    std::size_t Title = 0, Scheme = 0, Margin = 0, Output = 0, MenuStyle = 0;
};

// What reading has gathered so far beside the document itself.
struct ReadState {
    const SourceOptions& Options;
    SourceDocument& Document;
    std::vector<Diagnostic>& Warnings;
    SourceText Text; // the line in hand
    Given Seen;
    bool PendingSection = false; // a @section waits for its first line
    std::size_t PendingSectionLine = 0;
    std::string PendingLabel;
    std::size_t FirstUnlabelled = 0; // the source line of the first unlabelled @section
    std::size_t LastLine = 0;
    std::size_t LinesPastLimit = 0; // text lines after the first MaxLines + 1, only counted
};

// No line that fits LineCapacity characters, styles and all, comes near this many bytes; a
// longer one is refused before it is decoded, which keeps memory to the source's size.
constexpr std::size_t SourceLineLimit = 65536;

std::optional<Diagnostic> TextLine(ReadState& state, std::size_t line, std::size_t from) {
    // Past the line limit only the count matters, for the message at the end.
    if (state.Document.Lines.size() > MaxLines) {
        ++state.LinesPastLimit;
        return std::nullopt;
    }
    std::string bytes;
    if (auto error =
            ConvertText(state.Text, from, line, state.Options, bytes, state.Document.PlainForms))
        return error;
    std::size_t width = ExpandedWidth(bytes);
    if (width > LineCapacity)
        return Diagnostic{line, "the line is " + std::to_string(width) +
                                    " characters wide once tabs are eight blanks; the limit is " +
                                    std::to_string(LineCapacity)};
    if (state.PendingSection) {
        state.Document.Sections.push_back({state.Document.Lines.size() + 1, state.PendingLabel});
        state.PendingSection = false;
    }
    state.Document.Lines.push_back({std::move(bytes), line});
    return std::nullopt;
}

// A directive that may stand only once; given holds the line where it stood first.
std::optional<Diagnostic> Once(std::size_t line, std::string_view name, std::size_t& given) {
    if (given != 0)
        return Diagnostic{line, std::string(name) + " is given twice (first on line " +
                                    std::to_string(given) + ")"};
    given = line;
    return std::nullopt;
}

std::optional<Diagnostic> TitleDirective(ReadState& state, std::size_t line,
                                         const std::string& argument) {
    if (auto error = Once(line, "@title", state.Seen.Title))
        return error;
    if (argument.size() > TitleCapacity)
        return Diagnostic{line, TooLong("the title", argument.size(), TitleCapacity)};
    state.Document.Title = argument;
    return std::nullopt;
}

// written is the argument as the source writes it, in UTF-8, for the message.
std::optional<Diagnostic> NumberDirective(std::size_t line, std::string_view name,
                                          std::size_t& given, const std::string& argument,
                                          std::string_view written, unsigned low, unsigned high,
                                          std::uint8_t& field) {
    if (auto error = Once(line, name, given))
        return error;
    std::optional<unsigned> value = SmallNumber(argument);
    if (!value || *value < low || *value > high)
        return Diagnostic{line, std::string(name) + " takes a number from " + std::to_string(low) +
                                    " to " + std::to_string(high) + ", not '" +
                                    std::string(written) + "'"};
    field = static_cast<std::uint8_t>(*value);
    return std::nullopt;
}

std::optional<Diagnostic> OutputDirective(ReadState& state, std::size_t line,
                                          const std::string& argument, std::string_view written) {
    if (auto error = Once(line, "@output", state.Seen.Output))
        return error;
    constexpr std::array<std::pair<std::string_view, std::uint8_t>, 4> Rights = {{
        {"none", 0},
        {"print", 1},
        {"file", 2},
        {"both", 3},
    }};
    for (auto [name, rights] : Rights) {
        if (argument == name) {
            state.Document.OutputRights = rights;
            return std::nullopt;
        }
    }
    return Diagnostic{line, "@output takes print, file, both or none, not '" +
                                std::string(written) + "'"};
}

// A directive that adds a line to a list of at most maxCount, each of at most capacity.
std::optional<Diagnostic> ListDirective(std::size_t line, std::string_view name,
                                        std::string_view what, const std::string& argument,
                                        std::size_t maxCount, std::size_t capacity,
                                        std::vector<std::string>& list) {
    if (list.size() == maxCount)
        return Diagnostic{line, "this is " + std::string(name) + " line " +
                                    std::to_string(maxCount + 1) + ", and the limit is " +
                                    std::to_string(maxCount)};
    if (argument.size() > capacity)
        return Diagnostic{line, TooLong("the " + std::string(what), argument.size(), capacity)};
    list.push_back(argument);
    return std::nullopt;
}

std::optional<Diagnostic> SectionDirective(ReadState& state, std::size_t line,
                                           const std::string& label) {
    if (state.PendingSection)
        return Diagnostic{line, "two @section lines with no text line between them (the first "
                                "is on line " +
                                    std::to_string(state.PendingSectionLine) + ")"};
    std::size_t count = state.Document.Sections.size() + 1;
    if (count > MaxSections)
        return Diagnostic{line, "this is section " + std::to_string(count) + ", and the limit is " +
                                    std::to_string(MaxSections)};
    if (!label.empty()) {
        if (state.FirstUnlabelled != 0)
            return Diagnostic{line, "a labelled @section after the unlabelled one on line " +
                                        std::to_string(state.FirstUnlabelled) +
                                        "; labelled sections come first"};
        if (count > MaxMenuEntries)
            return Diagnostic{line, "this is labelled section " + std::to_string(count) +
                                        ", and the limit is " + std::to_string(MaxMenuEntries)};
        if (label.size() > LabelCapacity)
            return Diagnostic{line, TooLong("the label", label.size(), LabelCapacity)};
    } else if (state.FirstUnlabelled == 0) {
        state.FirstUnlabelled = line;
    }
    state.PendingSection = true;
    state.PendingSectionLine = line;
    state.PendingLabel = label;
    return std::nullopt;
}

std::optional<Diagnostic> Directive(ReadState& state, std::size_t line) {
    SourceText& text = state.Text;
    std::size_t k = 1;
    std::string word;
    for (; k < text.size() && text[k].Code != ' ' && text[k].Code != '\t'; ++k)
        word += text[k].Code < 0x80 ? static_cast<char>(text[k].Code) : '?';
    while (k < text.size() && (text[k].Code == ' ' || text[k].Code == '\t'))
        ++k;
    std::size_t end = text.size();
    while (end > k && (text[end - 1].Code == ' ' || text[end - 1].Code == '\t'))
        --end;
    text.resize(end);
    // A message quotes the argument in the source's own characters, never as stored bytes.
    std::string written;
    for (std::size_t i = k; i < text.size(); ++i)
        AppendUtf8(written, text[i].Code);
    std::string argument;
    if (auto error =
            ConvertPlain(text, k, line, state.Options, argument, state.Document.PlainForms))
        return error;

    SourceDocument& document = state.Document;
    if (word == "title")
        return TitleDirective(state, line, argument);
    if (word == "scheme")
        return NumberDirective(line, "@scheme", state.Seen.Scheme, argument, written, 0, 18,
                               document.Scheme);
    if (word == "margin")
        return NumberDirective(line, "@margin", state.Seen.Margin, argument, written, 0,
                               static_cast<unsigned>(MaxLeftMargin), document.Margin);
    if (word == "menu-style")
        return NumberDirective(line, "@menu-style", state.Seen.MenuStyle, argument, written, 1, 3,
                               document.MenuStyle);
    if (word == "output")
        return OutputDirective(state, line, argument, written);
    if (word == "heading")
        return ListDirective(line, "@heading", "heading line", argument, MaxHeadings,
                             HeadingCapacity, document.Headings);
    if (word == "info")
        return ListDirective(line, "@info", "info line", argument, MaxInfoLines, InfoCapacity,
                             document.Info);
    if (word == "section")
        return SectionDirective(state, line, argument);
    return Diagnostic{line, "unknown directive @" + word +
                                " (write @@ for a text line that begins with @)"};
}

std::optional<Diagnostic> SourceLine(ReadState& state, std::string_view bytes, std::size_t line) {
    if (bytes.size() > SourceLineLimit)
        return Diagnostic{line, "the line is " + GroupedNumber(bytes.size()) +
                                    " bytes long; no line of a document can be longer than " +
                                    GroupedNumber(SourceLineLimit) + " bytes"};
    if (auto error = DecodeLine(bytes, line, state.Options, state.Text))
        return error;
    state.LastLine = line;
    const SourceText& text = state.Text;
    if (!text.empty() && text[0].Code == '@') {
        if (text.size() >= 2 && text[1].Code == '@')
            return TextLine(state, line, 1);
        return Directive(state, line);
    }
    return TextLine(state, line, 0);
}

std::optional<Diagnostic> FinishSource(ReadState& state) {
    const SourceDocument& document = state.Document;
    if (state.PendingSection)
        return Diagnostic{state.PendingSectionLine, "@section has no text line after it"};
    if (document.Lines.empty())
        return Diagnostic{std::max<std::size_t>(state.LastLine, 1),
                          "the document has no text lines; it needs at least one"};
    if (document.Lines.size() > MaxLines)
        return Diagnostic{document.Lines[MaxLines].SourceLine,
                          "the document has " +
                              GroupedNumber(document.Lines.size() + state.LinesPastLimit) +
                              " lines; the limit is " + GroupedNumber(MaxLines)};
    return std::nullopt;
}

} // namespace

std::string FormatDiagnostic(std::string_view fileName, const Diagnostic& diagnostic) {
    std::string out(fileName);
    if (diagnostic.Line != 0) {
        out += ':';
        out += std::to_string(diagnostic.Line);
    }
    out += ": ";
    out += diagnostic.Message;
    return out;
}

std::optional<Diagnostic> ReadSource(std::string_view fileName, std::string_view source,
                                     const SourceOptions& options, SourceDocument& document,
                                     std::vector<Diagnostic>& warnings) {
    if (options.Encoding == SourceEncoding::Utf8 && source.starts_with("\xEF\xBB\xBF"))
        source.remove_prefix(3);
    document = SourceDocument{};
    document.Title = TitleFromFileName(fileName);
    ReadState state{options, document, warnings, {}, {}, false, 0, {}, 0, 0, 0};
    std::size_t line = 0;
    while (!source.empty()) {
        std::size_t end = source.find('\n');
        std::string_view text = source.substr(0, end);
        source.remove_prefix(end == std::string_view::npos ? source.size() : end + 1);
        if (text.ends_with('\r'))
            text.remove_suffix(1);
        if (auto error = SourceLine(state, text, ++line))
            return error;
    }
    return FinishSource(state);
}

std::optional<Diagnostic> ConvertCharacters(std::string_view text, std::size_t line,
                                            std::size_t column, const SourceOptions& options,
                                            std::string& bytes, std::size_t& plainForms) {
    SourceText decoded;
    if (auto error = DecodeLine(text, line, options, decoded, column))
        return error;
    // A brace doubled is a brace: no style mark or hidden mark can form.
    SourceText escaped;
    for (const SourceChar& c : decoded) {
        escaped.push_back(c);
        if (c.Code == '{')
            escaped.push_back(c);
    }
    return ConvertText(escaped, 0, line, options, bytes, plainForms);
}

std::string TitleFromFileName(std::string_view fileName) {
    std::size_t slash = fileName.find_last_of('/');
    if (slash != std::string_view::npos)
        fileName.remove_prefix(slash + 1);
    std::size_t dot = fileName.find_last_of('.');
    if (dot != std::string_view::npos && dot > 0)
        fileName = fileName.substr(0, dot);
    std::string title;
    for (std::size_t i = 0; i < fileName.size() && title.size() < TitleCapacity;) {
        char32_t code = 0;
        std::size_t length = DecodeUtf8(fileName, i, code);
        std::optional<std::uint8_t> mapped = length ? UnicodeToCp437(code) : std::nullopt;
        title += mapped && *mapped >= 32 ? static_cast<char>(*mapped) : '?';
        i += length ? length : 1;
    }
    return title;
}

std::size_t ExpandedWidth(std::string_view bytes) {
    std::size_t width = 0;
    for (char c : bytes)
        width += c == static_cast<char>(TabByte) ? 8 : 1;
    return width;
}

} // namespace tome
