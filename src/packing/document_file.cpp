// Telling a reader, a raw image and a source apart, and making each a checked image.
#include "packing/document_file.h"

#include "document/document_image.h"
#include "packing/markdown_reader.h"
#include "packing/pack_source.h"
#include "packing/reader_file.h"
#include "packing/source_reader.h"

namespace tome {

namespace {

std::string Named(std::string_view name, std::string_view what) {
    std::string line = "tome: ";
    line.append(name);
    line += ": ";
    line.append(what);
    return line;
}

bool IsElfProgram(std::string_view bytes) {
    return bytes.starts_with("\x7F"
                             "ELF");
}

// Text never holds a zero byte; a raw image always does (its header pads with zeros).
bool LooksLikeText(std::string_view bytes) {
    return bytes.find('\0') == std::string_view::npos;
}

DocumentFile Fault(DocumentFileKind kind, std::string line) {
    DocumentFile file;
    file.Kind = kind;
    file.Fault = std::move(line);
    return file;
}

// A source is packed as tome-pack packs it by default: Markdown for a name ending in .md or
// .markdown, the native format otherwise.
DocumentFile PackedSourceFile(std::string_view name, std::string_view bytes) {
    SourcePackOptions options;
    options.Markdown = IsMarkdownFileName(name);
    PackedSource source = PackSourceText(name, bytes, options);
    if (source.Fault)
        return Fault(DocumentFileKind::Source, source.Fault->Kind == PackFaultKind::Check
                                                   ? Named(name, source.Fault->Detail.Message)
                                                   : FormatDiagnostic(name, source.Fault->Detail));
    DocumentFile file;
    file.Raw = std::move(source.Packed.Raw);
    return file;
}

} // namespace

DocumentFile ReadDocumentFile(std::string_view name, std::string_view bytes) {
    DocumentFile file;
    if (bytes.size() == RawImageSize && !LooksLikeText(bytes)) {
        file.Kind = DocumentFileKind::RawImage;
        file.Raw.assign(bytes.begin(), bytes.end());
    } else if (IsElfProgram(bytes) || HoldsImageMarker(bytes)) {
        file.Kind = DocumentFileKind::Reader;
        if (auto fault = ExtractImage(bytes, file.Raw))
            return Fault(file.Kind, Named(name, *fault));
    } else if (!LooksLikeText(bytes)) {
        return Fault(DocumentFileKind::Source,
                     Named(name, "holds no document: it is no tome reader, no raw image of " +
                                     GroupedNumber(RawImageSize) + " bytes and no text"));
    } else {
        return PackedSourceFile(name, bytes);
    }
    std::string fault;
    if (!ValidateImage(BindRawImage(file.Raw.data()), fault))
        return Fault(file.Kind,
                     "tome: the document in " + std::string(name) + " is damaged: " + fault);
    return file;
}

} // namespace tome
