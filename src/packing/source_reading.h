// The reading that the classic and the wide source readers share: splitting the source into
// lines, decoding them, the directives, the style marks and the rules of sections. What
// differs, the stored form of the characters and the limits, comes from a SourceKind.
#pragma once

#include "packing/source_format.h"
#include "packing/source_reader.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tome {

// One character of a source line, with its column (from 1) for messages. A code page 437
// source gives its byte as it stands; a UTF-8 source gives only the code point.
struct SourceChar {
    char32_t Code = 0;
    int Byte = -1;
    std::size_t Column = 0;
};

using SourceText = std::vector<SourceChar>;

// How a message names a character: 'é' (U+00E9), or U+0003 for an invisible one, or the
// byte value for a code page 437 source.
std::string Describe(const SourceChar& c);

// A message about character c of a line: "column 4: ...".
Diagnostic At(std::size_t line, const SourceChar& c, const std::string& message);

// Decodes line into out, composed (NFC) for a UTF-8 source; firstColumn is the column of the
// line's first character.
std::optional<Diagnostic> DecodeLine(std::string_view line, std::size_t lineNumber,
                                     const SourceOptions& options, SourceText& out,
                                     std::size_t firstColumn = 1);

// The inline marks of a text line, each written in braces.
enum class SourceMark : std::uint8_t {
    None,
    Brace,  // "{{", a literal brace
    Hidden, // "{~}", the hidden mark
    BoldOn,
    BoldOff,
    ItalicOn,
    ItalicOff,
    UnderlineOn,
    UnderlineOff,
};

struct FoundMark {
    SourceMark Mark = SourceMark::None;
    std::size_t Length = 0; // characters, the opening brace included
};

// The mark that begins at text[k] (a '{'), or SourceMark::None.
FoundMark MarkAt(const SourceText& text, std::size_t k);

// Converts text[from..] (characters only, or a text line with its marks) into the kind's
// stored form, checking what the kind checks of it.
using ConvertFunction = std::optional<Diagnostic> (*)(const SourceText& text, std::size_t from,
                                                      std::size_t line,
                                                      const SourceOptions& options,
                                                      std::string& out, ConversionTally& tally);

// A kind of document: its limits and its conversions.
struct SourceKind {
    std::size_t TitleLength = 0;
    std::size_t Headings = 0;
    std::size_t HeadingLength = 0;
    std::size_t InfoLines = 0;
    std::size_t InfoLength = 0;
    std::size_t Sections = 0;
    std::size_t MenuEntries = 0;
    std::size_t LabelLength = 0;
    std::size_t Lines = 0;
    std::size_t LineBytes = 0;    // a longer source line is refused before it is decoded
    std::size_t TextBytes = 0;    // the stored lines and a line end for each
    std::string_view LengthUnit;  // "characters long", "columns wide"
    ConvertFunction ConvertField; // a directive's argument
    ConvertFunction ConvertLine;  // a text line, its width checked
    std::size_t (*FieldLength)(std::string_view stored) = nullptr;
    // A quicker way for a text line of plain characters: true with stored set when line
    // (the source's bytes) is one that ConvertLine would store so; false to go the long way.
    bool (*PlainLine)(std::string_view line, std::string& stored) = nullptr;
    // The stored form of a line drawn as a rule, for a plain text's form feed; empty: the
    // kind has none, and a form feed stops the reading at its limit.
    std::string_view RuleLine;
    // What begins the stored line that goes on from the line before it; empty: the kind has
    // none, and a plain text's line is never cut into pieces.
    std::string_view FoldMark;
};

// Reads source (the bytes of file fileName) as ReadSource does, into document in kind's
// stored form; document.Title is left as it is when no @title stands in the source. format is
// SourceFormat::Tome, or SourceFormat::Text for a plain text read verbatim: no directive and
// no style mark, a tab as blanks to the next multiple of eight columns, a line ended by a
// line feed, CR LF or a lone CR, a form feed as a rule line of its own, a line too long for
// the kind cut into pieces that go on from each other.
std::optional<Diagnostic> ReadSourceAs(const SourceKind& kind, SourceFormat format,
                                       std::string_view source, const SourceOptions& options,
                                       SourceDocument& document, std::vector<Diagnostic>& warnings);

} // namespace tome
