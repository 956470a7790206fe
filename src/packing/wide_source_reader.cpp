// The native source read for the wide image: the shared reading with Unicode text and the
// wide image's elements and limits.
#include "packing/wide_source_reader.h"

#include "packing/character_mapping.h"
#include "packing/source_reading.h"

#include "document/wide_image.h"
#include "support/char_width.h"
#include "support/cp437.h"
#include "support/text_encoding.h"
#include "support/whole_number.h"

#include <algorithm>
#include <array>
#include <utility>

namespace tome {

namespace {

bool IsControl(char32_t code) {
    return code < 0x20 || (code >= 0x7F && code < 0xA0);
}

struct WideCharacter {
    char32_t Code = 0;
    std::optional<Diagnostic> Error; // set: the character cannot be kept
};

// The character c as the wide image keeps it: a code page 437 byte as its glyph, a C0
// control or DEL as the glyph the classic screen shows for that code, a C1 control as "?"
// under --lossy (else an error), any other character as itself.
WideCharacter KeptCharacter(const SourceChar& c, std::size_t line, const SourceOptions& options,
                            ConversionTally& tally) {
    if (c.Byte >= 0)
        return {IsControl(c.Code) ? Cp437ToUnicode(static_cast<std::uint8_t>(c.Byte)) : c.Code,
                std::nullopt};
    if (c.Code < 0x20 || c.Code == 0x7F)
        return {Cp437ToUnicode(static_cast<std::uint8_t>(c.Code)), std::nullopt};
    if (!IsControl(c.Code))
        return {c.Code, std::nullopt};
    if (options.Lossy) {
        ++tally.LossyCharacters;
        return {U'?', std::nullopt};
    }
    tally.Limit = KindLimit::Character;
    return {0, At(line, c,
                  Describe(c) + " is a control character, which no document can hold (--lossy "
                                "writes ? for it)")};
}

std::optional<Diagnostic> ConvertWideField(const SourceText& text, std::size_t from,
                                           std::size_t line, const SourceOptions& options,
                                           std::string& out, ConversionTally& tally) {
    out.clear();
    for (std::size_t k = from; k < text.size(); ++k) {
        WideCharacter kept = KeptCharacter(text[k], line, options, tally);
        if (kept.Error)
            return kept.Error;
        AppendUtf8(out, kept.Code);
    }
    if (out.size() > MaxWideFieldBytes)
        return Diagnostic{line, "the text is " + GroupedNumber(out.size()) +
                                    " bytes long in UTF-8; the limit is " +
                                    GroupedNumber(MaxWideFieldBytes)};
    return std::nullopt;
}

WideKind MarkKind(SourceMark mark) {
    switch (mark) {
    case SourceMark::BoldOn:
        return WideKind::BoldStart;
    case SourceMark::BoldOff:
        return WideKind::BoldEnd;
    case SourceMark::ItalicOn:
        return WideKind::ItalicStart;
    case SourceMark::ItalicOff:
        return WideKind::ItalicEnd;
    case SourceMark::UnderlineOn:
        return WideKind::UnderlineStart;
    case SourceMark::UnderlineOff:
        return WideKind::UnderlineEnd;
    case SourceMark::Hidden:
        return WideKind::HiddenMark;
    case SourceMark::Brace:
    case SourceMark::None:
        break;
    }
    return WideKind::Text;
}

constexpr std::size_t TabColumns = 8;

// Room left in a piece of a folded line for the elements after its last character.
constexpr std::size_t FoldRoomBytes = 64;

// A text line: style marks and the hidden mark become elements, "{{" a brace, a tab the tab
// element. A line wider than the wide line's columns or bytes is folded: a fold mark starts
// each further piece, which ReadWideSource makes a line of its own.
std::optional<Diagnostic> ConvertWideLine(const SourceText& text, std::size_t from,
                                          std::size_t line, const SourceOptions& options,
                                          std::string& out, ConversionTally& tally) {
    out.clear();
    std::size_t columns = 0;
    std::size_t pieceStart = 0;
    auto fold = [&](std::size_t width) {
        if (columns + width <= MaxWideLineColumns &&
            out.size() - pieceStart + FoldRoomBytes <= MaxWideLineBytes)
            return;
        pieceStart = out.size();
        AppendWideElement(out, WideKind::FoldMark);
        columns = 0;
    };
    for (std::size_t k = from; k < text.size(); ++k) {
        const SourceChar& c = text[k];
        FoundMark found = MarkAt(text, k);
        if (found.Mark == SourceMark::Brace) {
            fold(1);
            out += '{';
            ++columns;
            k += found.Length - 1;
            continue;
        }
        if (found.Mark != SourceMark::None) {
            AppendWideElement(out, MarkKind(found.Mark));
            k += found.Length - 1;
            continue;
        }
        if (c.Code == '\t') {
            fold(TabColumns);
            AppendWideElement(out, WideKind::Tab);
            columns += TabColumns;
            continue;
        }
        WideCharacter kept = KeptCharacter(c, line, options, tally);
        if (kept.Error)
            return kept.Error;
        auto width = static_cast<std::size_t>(std::max(0, CharWidth(kept.Code)));
        // A mark stays with its character, so a piece never begins with one.
        if (width > 0)
            fold(width);
        AppendUtf8(out, kept.Code);
        columns += width;
    }
    return std::nullopt;
}

// The pieces of a converted line: the line itself, or the pieces of a folded one, each
// further piece beginning with its fold mark.
void AppendPieces(std::string& line, std::vector<std::string>& lines) {
    if (line.find(static_cast<char>(WideElementByte)) == std::string::npos) {
        lines.push_back(std::move(line));
        return;
    }
    std::size_t start = 0;
    for (std::string_view rest = line; !rest.empty();) {
        std::size_t at = line.size() - rest.size();
        if (NextWideElement(rest).Kind == WideKind::FoldMark && at > start) {
            lines.push_back(line.substr(start, at - start));
            start = at;
        }
    }
    lines.push_back(line.substr(start));
}

std::size_t FieldColumns(std::string_view stored) {
    return WideColumns(stored);
}

// A source line longer than this is refused before it is decoded; a shorter one that is
// wider than a wide line is folded.
constexpr std::size_t MaxWideFoldedLineBytes = 16 * MaxWideLineBytes;

// A plain text's form feed: the rule element and a rule of "─" across the text width, the
// 80 columns of a text without a margin.
constexpr std::size_t PlainRuleColumns = 80;
constexpr std::array<char, 2 + 3 * PlainRuleColumns> PlainRule = [] {
    std::array<char, 2 + 3 * PlainRuleColumns> bytes{};
    bytes[0] = static_cast<char>(WideElementByte);
    bytes[1] = static_cast<char>(WideKindBase + static_cast<std::uint8_t>(WideKind::RuleLine));
    for (std::size_t k = 0; k < PlainRuleColumns; ++k) {
        bytes[2 + 3 * k] = static_cast<char>(0xE2); // U+2500 in UTF-8
        bytes[3 + 3 * k] = static_cast<char>(0x94);
        bytes[4 + 3 * k] = static_cast<char>(0x80);
    }
    return bytes;
}();
constexpr char FoldElement[] = {
    static_cast<char>(WideElementByte),
    static_cast<char>(WideKindBase + static_cast<std::uint8_t>(WideKind::FoldMark))};

constexpr SourceKind WideSourceKind = {
    MaxWideTitleColumns,
    MaxWideHeadings,
    MaxWideHeadingColumns,
    MaxWideInfoLines,
    MaxWideInfoColumns,
    MaxWideSections,
    MaxWideMenuEntries,
    MaxWideLabelColumns,
    MaxWideLines,
    MaxWideFoldedLineBytes,
    MaxWideTextBytes,
    "columns wide",
    ConvertWideField,
    ConvertWideLine,
    FieldColumns,
    nullptr,
    std::string_view(PlainRule.data(), PlainRule.size()),
    std::string_view(FoldElement, sizeof FoldElement),
};

std::optional<Diagnostic> ReadWideAs(SourceFormat format, std::string_view fileName,
                                     std::string_view source, const SourceOptions& options,
                                     WideDocument& document, std::vector<Diagnostic>& warnings) {
    document = WideDocument{};
    SourceDocument read;
    read.Title = WideTitleFromFileName(fileName);
    if (std::optional<Diagnostic> error =
            ReadSourceAs(WideSourceKind, format, source, options, read, warnings))
        return error;
    document.Title = std::move(read.Title);
    document.Scheme = read.Scheme;
    document.Margin = read.Margin;
    document.OutputRights = read.OutputRights;
    document.MenuStyle = read.MenuStyle;
    document.Headings = std::move(read.Headings);
    document.Info = std::move(read.Info);
    // Folded lines move the lines after them on: lineNumber[n] is where line n now stands.
    std::vector<std::uint32_t> lineNumber(read.Lines.size() + 2, 0);
    document.Lines.reserve(read.Lines.size());
    for (std::size_t n = 0; n < read.Lines.size(); ++n) {
        lineNumber[n + 1] = static_cast<std::uint32_t>(document.Lines.size() + 1);
        AppendPieces(read.Lines[n].Bytes, document.Lines);
    }
    if (document.Lines.size() > MaxWideLines)
        return Diagnostic{0, "the document has " + GroupedNumber(document.Lines.size()) +
                                 " lines once its wide lines are folded; the limit is " +
                                 GroupedNumber(MaxWideLines)};
    document.Sections.reserve(read.Sections.size());
    for (DocumentSection& section : read.Sections) {
        document.Sections.push_back(lineNumber[section.FirstLine]);
        if (!section.Label.empty())
            document.Menu.push_back({1, static_cast<std::uint32_t>(document.Sections.size()),
                                     std::move(section.Label)});
    }
    return std::nullopt;
}

} // namespace

std::optional<Diagnostic> ReadWideSource(std::string_view fileName, std::string_view source,
                                         const SourceOptions& options, WideDocument& document,
                                         std::vector<Diagnostic>& warnings) {
    return ReadWideAs(SourceFormat::Tome, fileName, source, options, document, warnings);
}

std::optional<Diagnostic> ReadWidePlainText(std::string_view fileName, std::string_view source,
                                            const SourceOptions& options, WideDocument& document) {
    std::vector<Diagnostic> none; // a plain text has no directive to warn of
    return ReadWideAs(SourceFormat::Text, fileName, source, options, document, none);
}

std::optional<Diagnostic> KeepWideCharacters(std::string_view text, std::size_t line,
                                             std::size_t column, const SourceOptions& options,
                                             std::u32string& out, ConversionTally& tally) {
    out.clear();
    SourceText decoded;
    if (auto error = DecodeLine(text, line, options, decoded, column))
        return error;
    for (const SourceChar& c : decoded) {
        if (c.Code == '\t') {
            out += c.Code;
            continue;
        }
        WideCharacter kept = KeptCharacter(c, line, options, tally);
        if (kept.Error)
            return kept.Error;
        out += kept.Code;
    }
    return std::nullopt;
}

std::string WideTitleFromFileName(std::string_view fileName) {
    fileName = FileNameStem(fileName);
    std::u32string codes;
    for (std::size_t i = 0; i < fileName.size();) {
        char32_t code = 0;
        std::size_t length = DecodeUtf8(fileName, i, code);
        codes += length == 0 || IsControl(code) ? U'?' : code;
        i += length ? length : 1;
    }
    std::string title;
    std::size_t columns = 0;
    for (char32_t code : ComposeText(codes)) {
        auto width = static_cast<std::size_t>(std::max(0, CharWidth(code)));
        if (columns + width > MaxWideTitleColumns || title.size() + 4 > MaxWideFieldBytes)
            break;
        columns += width;
        AppendUtf8(title, code);
    }
    return title;
}

} // namespace tome
