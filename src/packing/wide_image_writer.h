// Writes a document into the wide image (docs/WIDE-IMAGE.md): the fields, the frame index and
// the text in independent zstd frames, every limit checked as the reader checks it.
#pragma once

#include "document/wide_text.h"
#include "packing/source_reader.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tome {

// A document for the wide image. Text is UTF-8 in NFC; each line holds its characters and
// elements (AppendWideElement) and no line feed.
struct WideDocument : WideFields {
    std::vector<std::string> Lines;
};

struct WideWriteOptions {
    int Level = 12;                          // zstd's compression level, 1 to 19
    std::size_t FrameTextBytes = 512u << 10; // a frame closes at the first line end past this
    // The first and the last frame close at this size instead, when the text needs more than
    // one frame, so that the first page and the end wait for a small frame; 0 keeps them at
    // FrameTextBytes.
    std::size_t EdgeFrameTextBytes = 32u << 10;
};

// A written image and what it holds.
struct WrittenWideImage {
    std::vector<std::uint8_t> Bytes;
    std::size_t TextBytes = 0;       // the lines and their line feeds
    std::size_t CompressedBytes = 0; // the frames alone
    std::size_t Frames = 0;
};

// Writes document into written (replacing what it held). Fails with the first line or field
// that the reader would refuse: a diagnostic of line n (from 1) for a line, of line 0 for a
// field or a limit of the whole.
std::optional<Diagnostic> WriteWideImage(const WideDocument& document,
                                         const WideWriteOptions& options,
                                         WrittenWideImage& written);

} // namespace tome
