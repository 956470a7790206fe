// The document pieces live in initialised, writable data so that their bytes stand in the
// executable file, right behind the marker, where the building tool can overwrite them.
#include "reader/embedded_image.h"

#include <array>
#include <cstdint>

namespace tome {

namespace {

struct EmbeddedImage {
    char Marker[ImageMarkerSize];
    std::uint8_t Raw[RawImageSize];
};

// A one-line placeholder document, replaced when a document is packed into the program.
constexpr EmbeddedImage MakePlaceholder() {
    EmbeddedImage image{};
    for (std::size_t i = 0; i < ImageMarkerSize; ++i)
        image.Marker[i] = ImageMarker[i];
    constexpr char title[] = "tome";
    constexpr char text[] = "This copy of tome carries no document.";
    image.Raw[TitleOffset] = sizeof title - 1;
    for (std::size_t i = 0; i + 1 < sizeof title; ++i)
        image.Raw[TitleOffset + 1 + i] = static_cast<std::uint8_t>(title[i]);
    image.Raw[MenuStyleOffset] = 1;
    image.Raw[LineCountOffset] = 1;
    image.Raw[OutputRightsOffset] = 0;
    std::uint8_t* body = image.Raw + HeaderSize;
    std::size_t p = 0;
    for (; p + 1 < sizeof text; ++p)
        body[p] = static_cast<std::uint8_t>(text[p]);
    body[p] = CarriageReturn;
    std::uint8_t* phraseCodes = body + BodySize + PhraseTableSize;
    std::uint8_t* styleCodes = phraseCodes + CodeSetSize;
    for (int v = FirstPhraseCode; v <= LastPhraseCode; ++v)
        phraseCodes[v >> 3] = static_cast<std::uint8_t>(phraseCodes[v >> 3] | (1 << (v & 7)));
    for (std::uint8_t v : {UnderlineOn, UnderlineOff, BoldOff, BoldOn, ItalicOn, ItalicOff})
        styleCodes[v >> 3] = static_cast<std::uint8_t>(styleCodes[v >> 3] | (1 << (v & 7)));
    return image;
}

// Not const: the reader changes a few header fields in memory, and const data could be
// merged or moved where the building tool would not find it.
[[gnu::used]] EmbeddedImage embeddedImage = MakePlaceholder();

} // namespace

WritableImage EmbeddedDocumentImage() {
    return BindRawImage(embeddedImage.Raw);
}

} // namespace tome
