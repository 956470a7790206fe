// One way from a source's text to a checked document image: read (native or Markdown), fit
// the visible tildes, pack, check. tome-pack and the reader's tome FILE both take it.
#pragma once

#include "packing/document_packer.h"
#include "packing/markdown_reader.h"
#include "packing/source_format.h"
#include "packing/source_reader.h"
#include "packing/wide_image_writer.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tome {

struct SourcePackOptions {
    SourceFormat Format = SourceFormat::Tome; // as ChooseSourceFormat tells it
    SourceOptions Source;
    PackOptions Pack;
};

enum class PackFaultKind {
    Source, // the source does not read or does not fit: the diagnostic names its line
    Check,  // the packed image fails its check: line 0, the message says how
};

struct PackFault {
    PackFaultKind Kind = PackFaultKind::Source;
    Diagnostic Detail;
};

// A source packed, or the fault that stopped it.
struct PackedSource {
    std::optional<PackFault> Fault;   // set: there is no image and packed.raw is empty
    PackedDocument Packed;            // packed.raw: the image, checked line by line
    std::size_t PlainForms = 0;       // characters written in their plain form
    MarkdownCounts Counts;            // what the Markdown mapping left out
    std::vector<Diagnostic> Warnings; // the native reader's warnings, kept with a fault too
};

// Packs text, the source named name (for the title and messages), with options.
PackedSource PackSourceText(std::string_view name, std::string_view text,
                            const SourcePackOptions& options);

enum class ImageKind : std::uint8_t { Classic, Wide };

// The kind the command line asks for: chosen by the document, or one whatever it holds.
enum class KindRequest : std::uint8_t { Choose, Classic, Wide };

// The reason given for a document whose packing passes the classic body.
constexpr std::string_view TooLargeReason = "too large for the classic body";

struct KindChoice {
    ImageKind Kind = ImageKind::Classic;
    std::string Reason;   // why a wide image, for the summary line ("@wide", "--wide", ...)
    PackedSource Classic; // with Kind Classic: the classic packing, its fault included
};

// The classic reading of text and every check that sends it to the wide image before its
// packing: either the reason for a wide image, or the document to pack (its visible tildes
// checked) with what the reading gave, a source fault in Result.Fault.
struct ClassicReading {
    std::optional<std::string> WideReason;
    SourceDocument Document;
    PackedSource Result;
};
ClassicReading ReadForClassic(std::string_view name, std::string_view text,
                              const SourcePackOptions& options);

// Chooses the kind of image for text as PackSourceText reads it: classic when the classic
// image holds it as it is (no plain form or "?" for a character, no @wide, every classic
// limit and the body kept), else wide with the reason. A classic choice carries its packing,
// so that nothing is packed twice; a fault that is no classic limit stays with the classic
// packing, as PackSourceText gives it.
KindChoice ChooseImageKind(std::string_view name, std::string_view text,
                           const SourcePackOptions& options, KindRequest request);

// Reads text, the source named name, into a wide document in options.Format: Markdown through
// ReadWideMarkdown, the native source through ReadWideSource, a plain text through
// ReadWidePlainText. The native reader's
// warnings are appended to warnings, what the Markdown mapping left out is counted in counts.
std::optional<Diagnostic> ReadWideDocument(std::string_view name, std::string_view text,
                                           const SourcePackOptions& options, WideDocument& document,
                                           std::vector<Diagnostic>& warnings,
                                           MarkdownCounts& counts);

// A source written into a wide image, or the fault that stopped it.
struct PackedWideSource {
    std::optional<PackFault> Fault; // set: Image.Bytes is empty
    WrittenWideImage Image;         // checked as the reader checks it, every frame decoded
    std::size_t Sections = 0;       // of the document written
    std::size_t MenuEntries = 0;
    MarkdownCounts Counts;            // what the Markdown mapping left out
    std::vector<Diagnostic> Warnings; // the native reader's warnings, kept with a fault too
};

// Reads text as ReadWideDocument does and writes it into a wide image with writing.
PackedWideSource PackWideSourceText(std::string_view name, std::string_view text,
                                    const SourcePackOptions& options,
                                    const WideWriteOptions& writing = {});

} // namespace tome
