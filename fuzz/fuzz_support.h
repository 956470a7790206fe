// Shared by the fuzz targets: turning fuzz bytes into a document image or a source to pack.
#pragma once

#include "document/document_image.h"
#include "packing/document_packer.h"
#include "packing/source_reader.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tome::fuzz {

using FuzzImage = OwnedImage;

// Builds an image from a few control bytes followed by body bytes: header fields from the
// control bytes, lines split at carriage returns (or, when asked, line starts read from the
// body as words), phrases, labels, headings and info lines cut from the body bytes.
FuzzImage ImageFromBytes(const std::uint8_t* data, std::size_t size);
// The image of ImageFromBytes when the reader's check accepts it, else none.
std::optional<FuzzImage> ValidImageFromBytes(const std::uint8_t* data, std::size_t size);

// A source to read: a control byte, then the text. Bits 0, 1 and 3 of the control byte ask
// for CP437 (else UTF-8), lossy and strict reading; the other bits are the target's own.
struct FuzzSource {
    std::uint8_t Control = 0;
    SourceOptions Options;
    std::string_view Text;
};
// None for an empty input.
std::optional<FuzzSource> SourceFromBytes(const std::uint8_t* data, std::size_t size);

// Markdown in the shapes that stress its reading, made from fuzz bytes taken as commands: quote
// and list prefixes held for the lines that follow, runs of emphasis, links, image openers and
// code spans, wide tables, headings, blank lines and raw text. At most MaxShapedMarkdown bytes.
constexpr std::size_t MaxShapedMarkdown = 256 * 1024;
std::string ShapedMarkdown(const std::uint8_t* data, std::size_t size);

// Reads source as Markdown; aborts when the lines, labels or sections it gives do not fit the
// image, when (with bit 4 of the control byte) a read in small pieces differs, or when they
// do not pack (without phrases, which the pack target covers) into an image
// that reads back to them. Reads it for the wide image too, and aborts when that fails where
// the classic reading did not, differs in pieces, or gives what the wide image's writer or
// its reader's checks refuse.
void ReadAndCheckMarkdown(const FuzzSource& source);

// Packs a document that was read without fault; aborts when the image the packer makes does
// not read back to the document.
void PackAndVerify(const SourceDocument& document, const PackOptions& options);

} // namespace tome::fuzz
