// The walk over the tree cmark-gfm parses a Markdown document into: blocks, lists and
// inlines laid out as document lines of styled text.
#pragma once

#include "document/document_image.h"
#include "packing/markdown_text.h"
#include "packing/source_reader.h"

#include <cmark-gfm.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tome::markdown {

// Quotes and list items nest at most MaxBlockDepth levels deep, and only as long as their
// markers leave LeastWidth columns of the line; emphasis, links and images nest at most
// MaxInlineDepth levels. Deeper ones are laid out at the last level, their text kept whole.
constexpr std::size_t MaxBlockDepth = 100;
constexpr std::size_t MaxInlineDepth = 100;
constexpr std::size_t LeastWidth = 10;

// Where the last character column was found: the next one on the line is counted from there.
struct ColumnMark {
    std::size_t Line = 0;
    std::size_t Byte = 0;
    std::size_t Char = 1;
};

// The state of one walk: the options the characters convert with, the first error, the
// footnotes so far.
struct Renderer {
    const SourceOptions& Options;
    ConversionTally& Tally; // the plain forms and "?"s written, the limit an error met
    std::string_view Source;
    bool Wide = false;                    // the text kept as Unicode, for the wide image
    std::size_t LineLimit = LineCapacity; // the columns a stored line holds
    std::vector<std::string> Links;       // wide text: the targets of the links, from 1
    std::vector<std::size_t> LineStarts;  // the byte offset in Source of each line of the piece
    std::optional<Diagnostic> Error;
    bool NotesGiven = false;
    std::size_t Notes = 0;
    bool LabelText = false; // text for a label: no link addresses, no images
    ColumnMark Column;
    std::size_t Steps = 0;        // units of work: bytes counted, nodes visited, columns narrowed
    std::size_t LineOffset = 0;   // the source lines before the piece cmark-gfm parsed
    std::size_t SkippedLines = 0; // the lines of definitions it read before the piece
};

// The source line node starts on, fallback when cmark-gfm gives none.
std::size_t StartLine(const Renderer& r, cmark_node* node, std::size_t fallback);

// The literal text of node, empty when it has none.
std::string_view Literal(cmark_node* node);

// Whether node is of the type cmark-gfm names name (an extension's nodes have no enum value).
bool IsType(cmark_node* node, const char* name);

// Appends text in the given style, converted to code page 437 or, for the wide image, kept
// as Unicode in NFC; tabs become blanks unless kept.
void Append(Renderer& r, std::string_view text, std::size_t line, std::size_t column,
            std::uint8_t style, Text& out, bool keepTabs = false);

// The inlines under parent, depth levels deep, as styled text, each in style and the styles
// its nodes add.
void Inlines(Renderer& r, cmark_node* parent, std::uint8_t style, std::size_t line, Text& out,
             std::size_t depth = 0);

// One block, depth levels deep, as document lines.
void Block(Renderer& r, cmark_node* node, std::size_t width, std::size_t capacity,
           std::size_t depth, Lines& out);

// The blocks under parent, depth levels deep, as document lines, a blank line between two
// unless tight.
void Blocks(Renderer& r, cmark_node* parent, std::size_t width, std::size_t capacity, bool tight,
            Lines& out, std::size_t depth = 0);

} // namespace tome::markdown
