// Lays a source document out as a raw document image: header, packed body, phrase table and
// the two code sets, and checks the result line by line.
#pragma once

#include "source_reader.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tome {

struct PackOptions {
    bool packing = true; // false: no phrases, PackingOn 0
};

struct PackedDocument {
    std::vector<std::uint8_t> raw; // RawImageSize bytes, laid out as BindRawImage expects
    std::size_t textBytes = 0;     // the lines unpacked, one byte for each line end
    std::size_t bodyBytes = 0;     // the body bytes in use
    std::size_t phraseCount = 0;
    std::size_t literalLines = 0;
};

// A line that must be stored literally while packing is on: it begins with the literal mark
// or holds a byte that would be taken for a phrase code.
bool NeedsLiteralLine(std::string_view bytes);

// The text the reader shows for stored line bytes, style codes kept: tabs as eight blanks.
std::string ShownText(std::string_view bytes);

// Packs document into packed. Fails, naming the first source line that does not fit, when
// the body would pass 64,512 bytes.
std::optional<Diagnostic> PackDocument(const SourceDocument& document, const PackOptions& options,
                                       PackedDocument& packed);

// Checks raw (RawImageSize bytes) the way the reader does at start-up and checks that every
// line expands to the text of document; gives the first fault found.
std::optional<std::string> VerifyPackedImage(std::vector<std::uint8_t>& raw,
                                             const SourceDocument& document);

} // namespace tome
