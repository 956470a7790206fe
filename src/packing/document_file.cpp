// Telling a reader, a raw image and a source apart, and making each a checked image.
#include "packing/document_file.h"

#include "document/document_image.h"
#include "packing/markdown_reader.h"
#include "packing/pack_source.h"
#include "packing/reader_file.h"
#include "packing/source_reader.h"
#include "packing/wide_reader_file.h"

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

// The phrases of at least two characters of a classic image packed with phrases.
std::vector<std::string> PhrasesOf(const DocumentImage* image) {
    std::vector<std::string> phrases;
    if (image == nullptr || image->PhraseTable == nullptr || !PackingOn(*image))
        return phrases;
    for (unsigned c = FirstPhraseCode; c <= LastPhraseCode; ++c) {
        std::string_view phrase = Phrase(*image, static_cast<std::uint8_t>(c));
        if (phrase.size() >= 2)
            phrases.emplace_back(phrase);
    }
    return phrases;
}

// A wide image's bytes checked and opened, or the fault.
DocumentFile WideImageFile(std::string_view name, std::string_view bytes) {
    WideTextRead read = OpenWideImage(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    if (!read.Text)
        return Fault(DocumentFileKind::RawImage, "tome: the document in " + std::string(name) +
                                                     (read.Problem.Fault == WideFault::Newer
                                                          ? " was made by a newer tome-pack: "
                                                          : " is damaged: ") +
                                                     read.Problem.What);
    DocumentFile file;
    file.Kind = DocumentFileKind::RawImage;
    file.Wide = std::move(*read.Text);
    return file;
}

// A source read into a wide document, its lines kept in memory.
DocumentFile WideSourceFile(std::string_view name, std::string_view bytes,
                            const SourcePackOptions& options) {
    WideDocument document;
    std::vector<Diagnostic> warnings;
    MarkdownCounts counts;
    std::optional<Diagnostic> error =
        ReadWideDocument(name, bytes, options, document, warnings, counts);
    if (error)
        return Fault(DocumentFileKind::Source, FormatDiagnostic(name, *error));
    DocumentFile file;
    WideText text;
    text.Lines = std::make_unique<MemoryWideLines>(std::move(document.Lines));
    text.Fields = std::move(static_cast<WideFields&>(document));
    file.Wide = std::move(text);
    return file;
}

// The classic packing for a preview, when the classic image holds the document unchanged:
// first without phrases (what shows is the same, and choosing phrases is the slow part), then
// with the quick choice of phrases, then with the full one when the body needs it. Nothing
// when the document goes to the wide image.
std::optional<PackedSource> PreviewClassic(std::string_view name, std::string_view bytes,
                                           const SourcePackOptions& options,
                                           const std::vector<std::string>& earlierPhrases) {
    PackedSource result;
    SourceDocument document;
    std::optional<Diagnostic> error =
        options.Markdown ? ReadMarkdown(name, bytes, options.Source, document, result.Counts)
                         : ReadSource(name, bytes, options.Source, document, result.Warnings);
    if (error) {
        if (document.Limit != KindLimit::None)
            return std::nullopt;
        result.Fault = PackFault{PackFaultKind::Source, std::move(*error)};
        return result;
    }
    if (document.Wide || document.PlainForms > 0 || document.LossyCharacters > 0)
        return std::nullopt;
    PackOptions plain = options.Pack;
    plain.Lossy = false;
    // Without phrases; with an earlier version's; with the quick choice.
    for (int way = 0; way < 3; ++way) {
        if (way == 1 && earlierPhrases.empty())
            continue;
        plain.Packing = way > 0;
        plain.GivenPhrases = way == 1 ? &earlierPhrases : nullptr;
        plain.QuickPhrases = way == 2;
        SourceDocument tried = document;
        if (!FitVisibleTildes(tried, plain) && !PackDocument(tried, plain, result.Packed) &&
            !VerifyPackedImage(result.Packed.Raw, tried)) {
            result.PlainForms = tried.PlainForms;
            return result;
        }
    }
    // Visible tildes need phrases, and a body over its size may fit with them: the full way.
    KindChoice choice = ChooseImageKind(name, bytes, options, KindRequest::Choose);
    if (choice.Kind == ImageKind::Wide)
        return std::nullopt;
    return std::move(choice.Classic);
}

// A source is read as tome-pack reads it by default: Markdown for a name ending in .md or
// .markdown, the native format otherwise; into a classic image when that holds it unchanged.
DocumentFile PackedSourceFile(std::string_view name, std::string_view bytes,
                              const std::vector<std::string>& earlierPhrases) {
    SourcePackOptions options;
    options.Markdown = IsMarkdownFileName(name);
    std::optional<PackedSource> classic = PreviewClassic(name, bytes, options, earlierPhrases);
    if (!classic)
        return WideSourceFile(name, bytes, options);
    PackedSource& source = *classic;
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
    return ReadDocumentFile(name, bytes, nullptr);
}

DocumentFile ReadDocumentFile(std::string_view name, std::string_view bytes,
                              const DocumentImage* previous) {
    DocumentFile file;
    if (TellImageFile(bytes) == ImageFileKind::WideImage)
        return WideImageFile(name, bytes);
    if (bytes.size() == RawImageSize && !LooksLikeText(bytes)) {
        file.Kind = DocumentFileKind::RawImage;
        file.Raw.assign(bytes.begin(), bytes.end());
    } else if (IsElfProgram(bytes) || HoldsImageMarker(bytes)) {
        file.Kind = DocumentFileKind::Reader;
        WideImageFind wide = FindWideImage(bytes);
        if (wide.Fault)
            return Fault(file.Kind, "tome: the document in " + std::string(name) +
                                        " is damaged: " + *wide.Fault);
        if (wide.Place) {
            DocumentFile carried =
                WideImageFile(name, bytes.substr(wide.Place->Offset, wide.Place->Size));
            carried.Kind = DocumentFileKind::Reader;
            return carried;
        }
        if (auto fault = ExtractImage(bytes, file.Raw))
            return Fault(file.Kind, Named(name, *fault));
    } else if (!LooksLikeText(bytes)) {
        return Fault(DocumentFileKind::Source,
                     Named(name, "holds no document: it is no tome reader, no raw image of " +
                                     GroupedNumber(RawImageSize) + " bytes and no text"));
    } else {
        return PackedSourceFile(name, bytes, PhrasesOf(previous));
    }
    std::string fault;
    if (!ValidateImage(BindRawImage(file.Raw.data()), fault))
        return Fault(file.Kind,
                     "tome: the document in " + std::string(name) + " is damaged: " + fault);
    return file;
}

} // namespace tome
