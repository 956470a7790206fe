// What the reader knows of a document it read itself (a file named on the command line,
// standard input, a wide image packed without info lines), for the info box.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace tome {

// What the document was read from.
enum class DocumentKind : std::uint8_t { PackedReader, Image, TomeSource, Markdown, PlainText };

// The facts the caller gives; the lines, the sections and the image kind the info box reads
// from the page as it opens, so that a document that grows or is saved again shows them as
// they are then.
struct DocumentFacts {
    std::string Name;           // the file's name as given
    bool StandardInput = false; // read from standard input: Name is not shown
    DocumentKind Kind = DocumentKind::TomeSource;
    std::size_t Windows1252Bytes = 0;       // a text's bytes that were no UTF-8
    std::optional<std::size_t> FoldedLines; // a text's lines folded to fit; none for an image
};

} // namespace tome
