// A document file handed to the reader: a packed reader, a raw image or a source, made
// into a checked raw image. The file's bytes are only looked at, never run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tome {

// The most bytes the reader takes from a document file: far more than a reader or the
// largest source (16,800 lines of 255 characters, up to three bytes each, with style marks).
constexpr std::size_t DocumentFileLimit = 64u << 20;

enum class DocumentFileKind { Reader, RawImage, Source };

// What a document file holds. When fault is set, it is the whole line for standard error
// (a source error as tome-pack gives it: "NAME:LINE: message") and raw is empty.
struct DocumentFile {
    DocumentFileKind Kind = DocumentFileKind::Source;
    std::vector<std::uint8_t> Raw; // RawImageSize bytes that ValidateImage accepts
    std::optional<std::string> Fault;
};

// The kind of the file named name with the given bytes: a file of exactly RawImageSize
// bytes that is no text is a raw image; one that holds the image marker, or any ELF program,
// is a reader; other text is a source, packed as tome-pack packs it with its defaults (as
// Markdown when name ends in .md or .markdown).
DocumentFile ReadDocumentFile(std::string_view name, std::string_view bytes);

} // namespace tome
