// Lays a source document out as a raw document image: header, packed body, phrase table and
// the two code sets, and checks the result line by line.
#pragma once

#include "document/document_image.h"
#include "packing/source_reader.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tome {

struct PackOptions {
    bool Packing = true;       // false: no phrases, PackingOn 0
    bool Lossy = false;        // a visible tilde that cannot be stored becomes "-"
    bool QuickPhrases = false; // the quick choice of phrases: for a document shown
    // Phrases to use instead of choosing them (those of an earlier version of a document
    // shown again): each of 2 to 6 phrase characters.
    const std::vector<std::string>* GivenPhrases = nullptr;
    // No bound on the body: a body past BodySize goes to PackedDocument::Long, for a document
    // shown in memory before its phrases are chosen.
    bool LongBody = false;
};

struct PackedDocument {
    std::vector<std::uint8_t> Raw; // RawImageSize bytes, laid out as BindRawImage expects
    std::size_t TextBytes = 0;     // the lines unpacked, one byte for each line end
    std::size_t BodyBytes = 0;     // the body bytes in use
    std::size_t PhraseCount = 0;
    std::size_t LiteralLines = 0;
    std::size_t CharacterSlots = 0; // one-character phrases of the lines with a visible tilde
    LongBody Long; // with PackOptions::LongBody, the body when it passes BodySize (else empty)
};

// A line that must be stored literally while packing is on: it begins with the literal mark
// or holds a byte that would be taken for a phrase code, and holds no visible tilde (which
// only a phrase can show, so such a line is packed and its bytes go through phrases).
bool NeedsLiteralLine(std::string_view bytes);

// Whether stored line bytes hold a visible tilde, which only a one-character phrase can show.
bool HasVisibleTilde(std::string_view bytes);

// The text the reader shows for stored line bytes, style codes kept: tabs as eight blanks,
// a visible tilde as "~", hidden marks dropped.
std::string ShownText(std::string_view bytes);

// The one-character phrases that the lines holding a visible tilde need, in byte order: the
// tilde itself, each byte 127 to 254 of such a line (which would otherwise be read as a phrase
// code) and a first byte 1 (which would be read as the literal mark).
std::vector<std::uint8_t> CharacterSlots(const SourceDocument& document);

// Makes sure every visible tilde can be stored: a phrase slot holds it, so a document packed
// without phrases cannot, nor a line whose one-character phrases no longer fit into the 128
// slots. Gives the first such line as an error, or with lossy writes "-" for the tildes of
// each such line.
std::optional<Diagnostic> FitVisibleTildes(SourceDocument& document, const PackOptions& options);

// Packs document into packed. Fails, naming the first source line that does not fit, when
// the body would pass 64,512 bytes (unless options.LongBody).
std::optional<Diagnostic> PackDocument(const SourceDocument& document, const PackOptions& options,
                                       PackedDocument& packed);

// Checks raw (RawImageSize bytes) the way the reader does at start-up and checks that every
// line expands to the text of document; gives the first fault found.
std::optional<std::string> VerifyPackedImage(std::vector<std::uint8_t>& raw,
                                             const SourceDocument& document);

} // namespace tome
