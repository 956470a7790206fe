// Reads a tome source document: directives, text lines with inline styles, UTF-8 or code
// page 437, into the fields and stored line bytes of a document image.
#pragma once

#include "support/whole_number.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tome {

// A message about a source line; line 0 stands for the source as a whole.
struct Diagnostic {
    std::size_t Line = 0;
    std::string Message;
};

// "FILE:LINE: message", or "FILE: message" for line 0.
std::string FormatDiagnostic(std::string_view fileName, const Diagnostic& diagnostic);

// Whether a text line (no "@" line) is printable ASCII and tabs, without a style mark or a
// tilde, within a classic line's width: the source reader stores such a line as written.
bool IsPlainClassicLine(std::string_view line);

enum class SourceEncoding { Utf8, Cp437 };

struct SourceOptions {
    SourceEncoding Encoding = SourceEncoding::Utf8;
    bool Lossy = false;  // a character that cannot be stored becomes "?" instead of an error
    bool Strict = false; // a character code page 437 lacks is an error even with a plain form
};

// A visible tilde inside stored line bytes until the packer gives it a phrase slot: byte 126
// in a line is the hidden mark, and a carriage return never stands inside a line.
constexpr char VisibleTilde = '\r';

struct DocumentLine {
    std::string Bytes;          // the stored characters, style codes and tabs, no line end
    std::size_t SourceLine = 0; // where it stands in the source, for messages
};

struct DocumentSection {
    std::size_t FirstLine = 0; // document line number, from 1
    std::string Label;         // empty: a section with no menu entry
};

// The limit of a kind of document that stopped a reading, where one did: the wide image
// holds far more than the classic one, so the choice of kind looks at it.
enum class KindLimit : std::uint8_t {
    None,
    Character, // a character the kind cannot store
    Lines,
    LineWidth,
    Title,
    Heading,
    Info,
    Sections,
    MenuEntries,
    Label,
    PageBreak, // a plain text's form feed, which only the wide image draws (a rule line)
};

// A document as read from its source, in code page 437 bytes (the wide reader's: UTF-8 with
// the wide image's elements).
struct SourceDocument {
    std::string Title;
    std::uint8_t Scheme = 0;
    std::uint8_t Margin = 0;
    std::uint8_t OutputRights = 3;
    std::uint8_t MenuStyle = 1;
    std::vector<std::string> Headings;
    std::vector<std::string> Info;
    std::vector<DocumentSection> Sections;
    std::vector<DocumentLine> Lines;
    std::size_t PlainForms = 0;        // characters written in their plain form (or dropped)
    std::size_t LossyCharacters = 0;   // characters the kind lacks, written as "?" (--lossy)
    KindLimit Limit = KindLimit::None; // the limit that stopped the reading, if one did
    bool Wide = false;                 // @wide: packed as a wide image whatever the text
};

// Reads source (the bytes of file fileName) into document. Warnings are appended to
// warnings. Returns the first error, with every limit checked except the body
// size, which depends on the packing.
std::optional<Diagnostic> ReadSource(std::string_view fileName, std::string_view source,
                                     const SourceOptions& options, SourceDocument& document,
                                     std::vector<Diagnostic>& warnings);

// Reads source, a plain text, verbatim into document (see ReadSourceAs): every character as
// written, "@", braces and "~" included.
std::optional<Diagnostic> ReadPlainText(std::string_view fileName, std::string_view source,
                                        const SourceOptions& options, SourceDocument& document);

// What converting characters counts, and the limit that stopped a reading.
struct ConversionTally {
    std::size_t PlainForms = 0;
    std::size_t LossyCharacters = 0;
    KindLimit Limit = KindLimit::None;
};

// Converts text, taken as characters only (no style marks; a tab stays a tab), to stored
// line bytes exactly as a text line of a source converts them, adding to tally the plain
// forms and "?"s written and the limit an error meets. column is the column of its first
// character, for messages.
std::optional<Diagnostic> ConvertCharacters(std::string_view text, std::size_t line,
                                            std::size_t column, const SourceOptions& options,
                                            std::string& bytes, ConversionTally& tally);

// The file name without its folder and its last extension: "docs/guide.tome" is "guide".
std::string_view FileNameStem(std::string_view fileName);

// The default title: the file name without its folder and extension, at most 30 characters.
std::string TitleFromFileName(std::string_view fileName);

// The width of stored line bytes once each tab is eight blanks.
std::size_t ExpandedWidth(std::string_view bytes);

} // namespace tome
