// The source format: one document line per source line, directives on lines that begin with
// "@", inline style marks in braces, characters converted to code page 437.
#include "packing/source_reader.h"

#include "packing/character_mapping.h"
#include "packing/decompress.h"
#include "packing/source_reading.h"

#include "document/document_image.h"
#include "support/cp437.h"
#include "support/text_encoding.h"

#include <limits>

namespace tome {

namespace {

// The code page 437 bytes of c: its own byte, else its plain form (counted), else "?" under
// --lossy. A plain form may be several bytes or none.
std::optional<Diagnostic> CodeOf(const SourceChar& c, std::size_t line,
                                 const SourceOptions& options, std::string& codes,
                                 ConversionTally& tally) {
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
            ++tally.PlainForms;
            return std::nullopt;
        }
    }
    if (options.Lossy) {
        codes += '?';
        ++tally.LossyCharacters;
        return std::nullopt;
    }
    tally.Limit = KindLimit::Character;
    return At(line, c, Describe(c) + " is not in code page 437 (--lossy writes ? for it)");
}

// What a byte means inside a stored line, for the characters that cannot be stored there.
std::string_view LineByteMeaning(std::uint8_t code) {
    // An empty result means the byte may be stored as a character. Tilde is not among the cases
    // because ConvertText deals with it before it asks here.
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
                                       ConversionTally& tally) {
    out.clear();
    std::string codes;
    for (std::size_t k = from; k < text.size(); ++k) {
        if (auto error = CodeOf(text[k], line, options, codes, tally))
            return error;
        out += codes;
    }
    return std::nullopt;
}

std::uint8_t StyleCode(SourceMark mark) {
    switch (mark) {
    case SourceMark::BoldOn:
        return BoldOn;
    case SourceMark::BoldOff:
        return BoldOff;
    case SourceMark::ItalicOn:
        return ItalicOn;
    case SourceMark::ItalicOff:
        return ItalicOff;
    case SourceMark::UnderlineOn:
        return UnderlineOn;
    case SourceMark::UnderlineOff:
        return UnderlineOff;
    case SourceMark::Brace:
        return '{';
    case SourceMark::Hidden:
    case SourceMark::None:
        break;
    }
    return Tilde;
}

// A document text line: style marks become style codes, "{{" a brace, "{~}" the hidden mark,
// a tilde stays a visible tilde, tabs stay tabs.
std::optional<Diagnostic> ConvertText(const SourceText& text, std::size_t from, std::size_t line,
                                      const SourceOptions& options, std::string& out,
                                      ConversionTally& tally) {
    out.clear();
    std::string codes;
    for (std::size_t k = from; k < text.size(); ++k) {
        const SourceChar& c = text[k];
        if (FoundMark found = MarkAt(text, k); found.Mark != SourceMark::None) {
            out += static_cast<char>(StyleCode(found.Mark));
            k += found.Length - 1;
            continue;
        }
        if (c.Code == '\t') {
            out += static_cast<char>(TabByte);
            continue;
        }
        if (auto error = CodeOf(c, line, options, codes, tally))
            return error;
        for (char byte : codes) {
            auto code = static_cast<std::uint8_t>(byte);
            if (code == Tilde) {
                out += VisibleTilde;
                continue;
            }
            std::string_view meaning = LineByteMeaning(code);
            if (!meaning.empty()) {
                if (!options.Lossy) {
                    tally.Limit = KindLimit::Character;
                    return At(line, c,
                              Describe(c) + " is code " + std::to_string(code) +
                                  " of code page 437, which means " + std::string(meaning) +
                                  " inside a line and cannot be stored as a character (--lossy "
                                  "writes ? for it)");
                }
                ++tally.LossyCharacters;
                code = '?';
            }
            out += static_cast<char>(code);
        }
    }
    return std::nullopt;
}

// A text line, no wider than a classic line holds.
std::optional<Diagnostic> ConvertClassicLine(const SourceText& text, std::size_t from,
                                             std::size_t line, const SourceOptions& options,
                                             std::string& out, ConversionTally& tally) {
    if (auto error = ConvertText(text, from, line, options, out, tally))
        return error;
    std::size_t width = ExpandedWidth(out);
    if (width > LineCapacity) {
        tally.Limit = KindLimit::LineWidth;
        return Diagnostic{line, "the line is " + std::to_string(width) +
                                    " characters wide once tabs are eight blanks; the limit is " +
                                    std::to_string(LineCapacity)};
    }
    return std::nullopt;
}

std::size_t StoredLength(std::string_view stored) {
    return stored.size();
}

bool ClassicPlainLine(std::string_view line, std::string& stored) {
    if (!IsPlainClassicLine(line))
        return false;
    stored.assign(line);
    return true;
}

// No line that fits LineCapacity characters, styles and all, comes near this many bytes; a
// longer one is refused before it is decoded, which keeps memory to the source's size.
constexpr std::size_t SourceLineLimit = 65536;

constexpr SourceKind ClassicKind = {
    TitleCapacity,
    MaxHeadings,
    HeadingCapacity,
    MaxInfoLines,
    InfoCapacity,
    MaxSections,
    MaxMenuEntries,
    LabelCapacity,
    MaxLines,
    SourceLineLimit,
    std::numeric_limits<std::size_t>::max(), // the body's size is the packer's to check
    "characters long",
    ConvertPlain,
    ConvertClassicLine,
    StoredLength,
    ClassicPlainLine,
    {}, // no rule line: a form feed sends a plain text to the wide image
    {}, // no fold mark: a line too wide sends it there too
};

} // namespace

bool IsPlainClassicLine(std::string_view line) {
    if (line.size() > LineCapacity)
        return false;
    std::size_t tabs = 0;
    bool plain = true;
    for (char c : line) {
        plain &= (c >= ' ' && c <= '}' && c != '{') || c == '\t';
        tabs += c == '\t';
    }
    return plain && line.size() + 7 * tabs <= LineCapacity;
}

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
    document.Title = TitleFromFileName(fileName);
    return ReadSourceAs(ClassicKind, SourceFormat::Tome, source, options, document, warnings);
}

std::optional<Diagnostic> ReadPlainText(std::string_view fileName, std::string_view source,
                                        const SourceOptions& options, SourceDocument& document) {
    document.Title = TitleFromFileName(fileName);
    std::vector<Diagnostic> none; // a plain text has no directive to warn of
    return ReadSourceAs(ClassicKind, SourceFormat::Text, source, options, document, none);
}

std::optional<Diagnostic> ConvertCharacters(std::string_view text, std::size_t line,
                                            std::size_t column, const SourceOptions& options,
                                            std::string& bytes, ConversionTally& tally) {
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
    return ConvertText(escaped, 0, line, options, bytes, tally);
}

std::string_view FileNameStem(std::string_view fileName) {
    std::size_t slash = fileName.find_last_of('/');
    if (slash != std::string_view::npos)
        fileName.remove_prefix(slash + 1);
    // A compressed file is named as the file within it.
    fileName = WithoutCompressionSuffix(fileName);
    std::size_t dot = fileName.find_last_of('.');
    if (dot != std::string_view::npos && dot > 0)
        fileName = fileName.substr(0, dot);
    return fileName;
}

std::string TitleFromFileName(std::string_view fileName) {
    fileName = FileNameStem(fileName);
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

// A tab counts a flat eight, not the distance to the next tab stop: "a", tab, "b" is 10 wide.
// Every other byte counts one, style codes included.
std::size_t ExpandedWidth(std::string_view bytes) {
    std::size_t width = 0;
    for (char c : bytes)
        width += c == static_cast<char>(TabByte) ? 8 : 1;
    return width;
}

} // namespace tome
