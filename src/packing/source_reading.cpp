// The shared reading of a source: lines, directives, marks and sections, whatever the kind.
#include "packing/source_reading.h"

#include "packing/character_mapping.h"
#include "packing/plain_text.h"

#include "document/document_image.h"

#include "support/char_width.h"
#include "support/cp437.h"
#include "support/text_encoding.h"
#include "support/whole_number.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <utility>

namespace tome {

namespace {

std::string Hex(std::uint32_t value, int digits) {
    constexpr char Digits[] = "0123456789ABCDEF";
    std::string out(static_cast<std::size_t>(digits), '0');
    for (int i = digits - 1; i >= 0; --i, value >>= 4)
        out[static_cast<std::size_t>(i)] = Digits[value & 15];
    return out;
}

struct MarkText {
    std::string_view Text; // after the opening brace
    SourceMark Mark;
};

constexpr std::array<MarkText, 8> MarkTexts = {{
    {"{", SourceMark::Brace},
    {"~}", SourceMark::Hidden},
    {"b}", SourceMark::BoldOn},
    {"/b}", SourceMark::BoldOff},
    {"i}", SourceMark::ItalicOn},
    {"/i}", SourceMark::ItalicOff},
    {"u}", SourceMark::UnderlineOn},
    {"/u}", SourceMark::UnderlineOff},
}};

bool TextAt(const SourceText& text, std::size_t k, std::string_view mark) {
    if (k + mark.size() > text.size())
        return false;
    for (std::size_t j = 0; j < mark.size(); ++j)
        if (text[k + j].Code != static_cast<char32_t>(mark[j]))
            return false;
    return true;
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

// The directives given at most once, and where each was given.
struct Given {
    std::size_t Title = 0, Scheme = 0, Margin = 0, Output = 0, MenuStyle = 0, Wide = 0;
};

// What reading has gathered so far beside the document itself.
struct ReadState {
    const SourceKind& Kind;
    const SourceOptions& Options;
    SourceDocument& Document;
    std::vector<Diagnostic>& Warnings;
    ConversionTally Tally;
    SourceText Text; // the line in hand
    Given Seen;
    bool PendingSection = false; // a @section waits for its first line
    std::size_t PendingSectionLine = 0;
    std::string PendingLabel;
    std::size_t FirstUnlabelled = 0; // the source line of the first unlabelled @section
    std::size_t LastLine = 0;
    std::size_t LinesPastLimit = 0; // text lines after the first limit + 1, only counted
    std::size_t TextBytes = 0;
    TextStyles Styles; // a plain text's SGR styles, from line to line
    PlainLine Plain;   // the plain text's line in hand
};

// A limit error: the message, with the limit it ran into kept for the choice of kind.
Diagnostic Limited(ReadState& state, KindLimit limit, std::size_t line, std::string message) {
    state.Tally.Limit = limit;
    return Diagnostic{line, std::move(message)};
}

std::string TooLong(const ReadState& state, std::string_view what, std::size_t length,
                    std::size_t limit) {
    return std::string(what) + " is " + std::to_string(length) + " " +
           std::string(state.Kind.LengthUnit) + "; the limit is " + std::to_string(limit);
}

std::optional<Diagnostic> AddTextLine(ReadState& state, std::size_t line, std::string bytes);

std::optional<Diagnostic> TextLine(ReadState& state, std::size_t line, std::size_t from) {
    // Past the line limit only the count matters, for the message at the end.
    if (state.Document.Lines.size() > state.Kind.Lines) {
        ++state.LinesPastLimit;
        return std::nullopt;
    }
    std::string bytes;
    if (auto error =
            state.Kind.ConvertLine(state.Text, from, line, state.Options, bytes, state.Tally))
        return error;
    return AddTextLine(state, line, std::move(bytes));
}

std::optional<Diagnostic> AddTextLine(ReadState& state, std::size_t line, std::string bytes) {
    state.TextBytes += bytes.size() + 1;
    if (state.TextBytes > state.Kind.TextBytes)
        return Limited(state, KindLimit::Lines, line,
                       "the text passes " + GroupedNumber(state.Kind.TextBytes) +
                           " bytes at this line");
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
    std::size_t length = state.Kind.FieldLength(argument);
    if (length > state.Kind.TitleLength)
        return Limited(state, KindLimit::Title, line,
                       TooLong(state, "the title", length, state.Kind.TitleLength));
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

std::optional<Diagnostic> WideDirective(ReadState& state, std::size_t line,
                                        std::string_view written) {
    if (auto error = Once(line, "@wide", state.Seen.Wide))
        return error;
    if (!written.empty())
        return Diagnostic{line, "@wide takes no argument, not '" + std::string(written) + "'"};
    state.Document.Wide = true;
    return std::nullopt;
}

// A directive that adds a line to a list of at most maxCount, each of at most capacity.
std::optional<Diagnostic> ListDirective(ReadState& state, std::size_t line, std::string_view name,
                                        std::string_view what, KindLimit countLimit,
                                        KindLimit lengthLimit, const std::string& argument,
                                        std::size_t maxCount, std::size_t capacity,
                                        std::vector<std::string>& list) {
    if (list.size() == maxCount)
        return Limited(state, countLimit, line,
                       "this is " + std::string(name) + " line " + std::to_string(maxCount + 1) +
                           ", and the limit is " + std::to_string(maxCount));
    std::size_t length = state.Kind.FieldLength(argument);
    if (length > capacity)
        return Limited(state, lengthLimit, line,
                       TooLong(state, "the " + std::string(what), length, capacity));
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
    if (count > state.Kind.Sections)
        return Limited(state, KindLimit::Sections, line,
                       "this is section " + GroupedNumber(count) + ", and the limit is " +
                           GroupedNumber(state.Kind.Sections));
    if (!label.empty()) {
        if (state.FirstUnlabelled != 0)
            return Diagnostic{line, "a labelled @section after the unlabelled one on line " +
                                        std::to_string(state.FirstUnlabelled) +
                                        "; labelled sections come first"};
        if (count > state.Kind.MenuEntries)
            return Limited(state, KindLimit::MenuEntries, line,
                           "this is labelled section " + GroupedNumber(count) +
                               ", and the limit is " + GroupedNumber(state.Kind.MenuEntries));
        std::size_t length = state.Kind.FieldLength(label);
        if (length > state.Kind.LabelLength)
            return Limited(state, KindLimit::Label, line,
                           TooLong(state, "the label", length, state.Kind.LabelLength));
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
    if (auto error = state.Kind.ConvertField(text, k, line, state.Options, argument, state.Tally))
        return error;

    SourceDocument& document = state.Document;
    const SourceKind& kind = state.Kind;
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
        return ListDirective(state, line, "@heading", "heading line",
                             KindLimit::None, // as many headings as the wide image holds
                             KindLimit::Heading, argument, kind.Headings, kind.HeadingLength,
                             document.Headings);
    if (word == "info")
        return ListDirective(state, line, "@info", "info line", KindLimit::Info, KindLimit::Info,
                             argument, kind.InfoLines, kind.InfoLength, document.Info);
    if (word == "section")
        return SectionDirective(state, line, argument);
    if (word == "wide")
        return WideDirective(state, line, written);
    return Diagnostic{line, "unknown directive @" + word +
                                " (write @@ for a text line that begins with @)"};
}

std::optional<Diagnostic> SourceLine(ReadState& state, std::string_view bytes, std::size_t line) {
    if (bytes.size() > state.Kind.LineBytes)
        return Limited(state, KindLimit::LineWidth, line,
                       "the line is " + GroupedNumber(bytes.size()) +
                           " bytes long; no line of a document can be longer than " +
                           GroupedNumber(state.Kind.LineBytes) + " bytes");
    // Most lines are plain characters that the kind stores as they are, which needs no
    // decoding character by character.
    if (state.Kind.PlainLine != nullptr && state.Document.Lines.size() <= state.Kind.Lines &&
        !bytes.starts_with('@')) {
        std::string stored;
        if (state.Kind.PlainLine(bytes, stored)) {
            state.LastLine = line;
            return AddTextLine(state, line, std::move(stored));
        }
    }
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
    if (document.Lines.size() > state.Kind.Lines)
        return Limited(state, KindLimit::Lines, document.Lines[state.Kind.Lines].SourceLine,
                       "the document has " +
                           GroupedNumber(document.Lines.size() + state.LinesPastLimit) +
                           " lines; the limit is " + GroupedNumber(state.Kind.Lines));
    return std::nullopt;
}

// The columns character c takes on the screen: a control shows as a glyph of one column.
std::size_t ShownColumns(char32_t code) {
    if (code < 0x20 || code == 0x7F)
        return 1;
    return static_cast<std::size_t>(std::max(0, CharWidth(code)));
}

void VerbatimCp437(const SourceText& decoded, std::size_t& column, SourceText& text);

// A line of a plain text, or a piece of one, in tome's format for the kind's conversion: its
// characters as DecodePlainLine gives them (a brace doubled, so that no mark forms but the
// styles of SGR and overstrike), each tab as blanks to the next tab stop. column is
// where the piece starts in its line, and is moved past it; a piece that goes on from the
// one before begins with the kind's fold mark.
std::optional<Diagnostic> VerbatimLine(ReadState& state, std::string_view bytes, std::size_t line,
                                       std::size_t& column, bool goesOn) {
    if (bytes.size() > state.Kind.LineBytes)
        return Limited(state, KindLimit::LineWidth, line,
                       "the line is " + GroupedNumber(bytes.size()) +
                           " bytes long; no line of a document can be longer than " +
                           GroupedNumber(state.Kind.LineBytes) + " bytes");
    state.LastLine = line;
    if (state.Document.Lines.size() > state.Kind.Lines) {
        ++state.LinesPastLimit;
        return std::nullopt;
    }
    std::string stored;
    // A line of plain characters is stored as it stands, unless an SGR style goes on into it.
    const TextStyles& styles = state.Styles;
    const bool styled = styles.Bold || styles.Italic || styles.Underline || styles.Reverse;
    if (!goesOn && !styled && state.Kind.PlainLine != nullptr &&
        bytes.find('\t') == std::string_view::npos && state.Kind.PlainLine(bytes, stored)) {
        column += bytes.size();
        return AddTextLine(state, line, std::move(stored));
    }
    SourceText& text = state.Text;
    text.clear();
    if (state.Options.Encoding == SourceEncoding::Utf8) {
        DecodePlainLine(bytes, state.Styles, column, state.Plain);
        for (char32_t code : ComposeText(state.Plain.Text))
            text.push_back({code, -1, text.size() + 1});
    } else {
        SourceText decoded;
        if (auto error = DecodeLine(bytes, line, state.Options, decoded))
            return error;
        VerbatimCp437(decoded, column, text);
    }
    if (auto error = state.Kind.ConvertLine(text, 0, line, state.Options, stored, state.Tally))
        return error;
    if (goesOn)
        stored.insert(0, state.Kind.FoldMark);
    return AddTextLine(state, line, std::move(stored));
}

// A line of a code page 437 text: every byte its glyph, each tab blanks to the next stop.
void VerbatimCp437(const SourceText& decoded, std::size_t& column, SourceText& text) {
    for (const SourceChar& c : decoded) {
        if (c.Code == '\t') {
            SourceChar blank = c;
            blank.Code = ' ';
            blank.Byte = c.Byte >= 0 ? ' ' : -1;
            do
                text.push_back(blank);
            while (++column % 8 != 0);
            continue;
        }
        text.push_back(c);
        if (c.Code == '{')
            text.push_back(c);
        column += ShownColumns(c.Code);
    }
}

// No piece of a plain text's line is longer than this: a longer line is cut into pieces
// (where the kind can fold), each decoded on its own, which keeps memory to the piece.
constexpr std::size_t VerbatimPieceBytes = 64u << 10;

// A line of a plain text, cut into pieces where it is too long to decode at once.
std::optional<Diagnostic> VerbatimPieces(ReadState& state, std::string_view bytes,
                                         std::size_t line) {
    std::size_t column = 0;
    bool goesOn = false;
    while (bytes.size() > VerbatimPieceBytes && !state.Kind.FoldMark.empty()) {
        std::size_t cut = VerbatimPieceBytes;
        // Not inside a UTF-8 sequence.
        for (int back = 0; back < 3 && (static_cast<std::uint8_t>(bytes[cut]) & 0xC0) == 0x80;
             ++back)
            --cut;
        if (auto error = VerbatimLine(state, bytes.substr(0, cut), line, column, goesOn))
            return error;
        bytes.remove_prefix(cut);
        goesOn = true;
    }
    return VerbatimLine(state, bytes, line, column, goesOn);
}

// A plain text: lines end at a line feed, CR LF or a lone CR, and a form feed stands for a
// rule line of its own (what follows it on its line, if anything, is the next line).
std::optional<Diagnostic> ReadVerbatimLines(ReadState& state, std::string_view source) {
    std::size_t line = 1;
    bool afterFeed = false;
    while (!source.empty()) {
        std::size_t end = source.find_first_of("\n\r\f");
        std::string_view text = source.substr(0, end);
        const char ending = end == std::string_view::npos ? '\n' : source[end];
        std::size_t skip = end == std::string_view::npos ? source.size() : end + 1;
        if (ending == '\r' && skip < source.size() && source[skip] == '\n')
            ++skip;
        source.remove_prefix(skip);
        // Nothing before a form feed, or after one up to the line's end, adds no line.
        if (!text.empty() || (ending != '\f' && !afterFeed))
            if (auto error = VerbatimPieces(state, text, line))
                return error;
        afterFeed = ending == '\f';
        if (afterFeed) {
            if (state.Kind.RuleLine.empty())
                return Limited(state, KindLimit::PageBreak, line,
                               "a form feed starts a page, which only a wide image draws");
            state.LastLine = line;
            if (auto error = AddTextLine(state, line, std::string(state.Kind.RuleLine)))
                return error;
        } else {
            ++line;
        }
    }
    return FinishSource(state);
}

std::optional<Diagnostic> ReadLines(ReadState& state, std::string_view source) {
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

} // namespace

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

std::optional<Diagnostic> DecodeLine(std::string_view line, std::size_t lineNumber,
                                     const SourceOptions& options, SourceText& out,
                                     std::size_t firstColumn) {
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

FoundMark MarkAt(const SourceText& text, std::size_t k) {
    if (k >= text.size() || text[k].Code != '{')
        return {};
    for (const MarkText& mark : MarkTexts)
        if (TextAt(text, k + 1, mark.Text))
            return {mark.Mark, mark.Text.size() + 1};
    return {};
}

std::optional<Diagnostic> ReadSourceAs(const SourceKind& kind, SourceFormat format,
                                       std::string_view source, const SourceOptions& options,
                                       SourceDocument& document,
                                       std::vector<Diagnostic>& warnings) {
    if (options.Encoding == SourceEncoding::Utf8 && source.starts_with("\xEF\xBB\xBF"))
        source.remove_prefix(3);
    std::string title = std::move(document.Title);
    document = SourceDocument{};
    document.Title = std::move(title);
    ReadState state{kind, options, document, warnings, {}, {}, {}, false,
                    0,    {},      0,        0,        0,  0,  {}, {}};
    std::optional<Diagnostic> error =
        format == SourceFormat::Text ? ReadVerbatimLines(state, source) : ReadLines(state, source);
    document.PlainForms = state.Tally.PlainForms;
    document.LossyCharacters = state.Tally.LossyCharacters;
    document.Limit = error ? state.Tally.Limit : KindLimit::None;
    return error;
}

} // namespace tome
