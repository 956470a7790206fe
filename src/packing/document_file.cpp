// Telling a reader, a raw image and a source apart, and making each a checked image.
#include "packing/document_file.h"

#include "document/document_image.h"
#include "document/line_access.h"
#include "packing/decompress.h"
#include "packing/document_packer.h"
#include "packing/markdown_reader.h"
#include "packing/pack_source.h"
#include "packing/reader_file.h"
#include "packing/source_format.h"
#include "packing/source_reader.h"
#include "packing/wide_reader_file.h"

#include <algorithm>
#include <cstring>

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

// A zero byte near the start tells a binary file, as a pager tells it.
bool LooksBinary(std::string_view bytes) {
    return !LooksLikeText(bytes.substr(0, BinaryLookBytes));
}

DocumentFile Fault(DocumentFileKind kind, std::string line) {
    DocumentFile file;
    file.Kind = kind;
    file.Fault = std::move(line);
    return file;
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
    file.Read.Format = options.Format;
    WideText text;
    text.Lines = std::make_unique<MemoryWideLines>(std::move(document.Lines));
    text.Fields = std::move(static_cast<WideFields&>(document));
    file.Wide = std::move(text);
    return file;
}

// A classic fault as the reader prints it.
DocumentFile ClassicFault(std::string_view name, const PackFault& fault) {
    return Fault(DocumentFileKind::Source, fault.Kind == PackFaultKind::Check
                                               ? Named(name, fault.Detail.Message)
                                               : FormatDiagnostic(name, fault.Detail));
}

// A source is read as tome-pack reads it by default, in the format ChooseSourceFormat tells;
// into a classic image when that holds it unchanged.
// What shows never depends on the phrases, so the classic image is shown without them (its
// body as long as the lines need); when that body passes the image's, only the full choice
// of phrases tells whether the classic body holds it, and the file is left unsettled.
DocumentFile PackedSourceFile(std::string_view name, std::string_view bytes) {
    SourcePackOptions options;
    options.Format = ChooseSourceFormat(name, bytes);
    ClassicReading reading = ReadForClassic(name, bytes, options);
    if (reading.WideReason)
        return WideSourceFile(name, bytes, options);
    if (reading.Result.Fault)
        return ClassicFault(name, *reading.Result.Fault);
    PackOptions shown = options.Pack;
    const std::vector<std::string> noPhrases;
    // A visible tilde needs its one-character phrase, so packing stays on for it.
    shown.Packing =
        std::any_of(reading.Document.Lines.begin(), reading.Document.Lines.end(),
                    [](const DocumentLine& line) { return HasVisibleTilde(line.Bytes); });
    shown.GivenPhrases = &noPhrases;
    shown.LongBody = true;
    DocumentFile file;
    PackedDocument packed;
    if (std::optional<Diagnostic> error = PackDocument(reading.Document, shown, packed))
        return Fault(DocumentFileKind::Source, FormatDiagnostic(name, *error));
    file.Raw = std::move(packed.Raw);
    file.Long = std::move(packed.Long);
    file.KindSettled = file.Long.Bytes.empty();
    file.Read.Format = options.Format;
    return file;
}

} // namespace

bool AppendPlainLines(std::string_view name, DocumentFile& file, std::string_view before,
                      std::string_view after) {
    if (file.Kind != DocumentFileKind::Source || file.Wide || file.Raw.size() != RawImageSize ||
        !before.ends_with('\n') || after.size() <= before.size() || !after.starts_with(before))
        return false;
    const SourceFormat format = ChooseSourceFormat(name, before);
    // An SGR style a plain text left on goes on into the lines added.
    if (format == SourceFormat::Markdown ||
        (format == SourceFormat::Text && before.find('\x1B') != std::string_view::npos))
        return false;
    WritableImage image = BindRawImage(file.Raw.data());
    const DocumentImage shown = file.Long.Bytes.empty()
                                    ? DocumentImage(image)
                                    : DocumentImage(WithLongBody(image, file.Long));
    const std::size_t count = LineCount(shown);
    if (PackingOn(shown) || count == 0)
        return false;
    // The lines as the source reader splits them.
    std::vector<std::string_view> lines;
    std::size_t added = 0;
    for (std::string_view rest = after.substr(before.size()); !rest.empty();) {
        std::size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        // A plain text's tab moves to a tab stop, and a directive would make it a source.
        const bool asWritten = format == SourceFormat::Text
                                   ? !IsTomeDirective(line) && line.find('\t') == line.npos
                                   : !line.starts_with('@');
        if (!asWritten || !IsPlainClassicLine(line) || count + lines.size() >= MaxLines)
            return false;
        lines.push_back(line);
        added += line.size() + 1;
    }
    const auto* endOfLast = static_cast<const std::uint8_t*>(
        std::memchr(shown.Body + LineStart(shown, count), CarriageReturn,
                    shown.BodyLength - LineStart(shown, count)));
    if (endOfLast == nullptr)
        return false;
    const std::size_t used = static_cast<std::size_t>(endOfLast - shown.Body) + 1;
    if (file.Long.Bytes.empty() && used + added > BodySize) {
        // The body moves out of the image, whose own is left as a long body leaves it.
        file.Long.Bytes.assign(image.Body, image.Body + used);
        file.Long.Starts.assign(count + 1, 0);
        for (std::size_t n = 1; n <= count; ++n) {
            file.Long.Starts[n] = static_cast<std::uint32_t>(LineStart(shown, n));
            SetHeaderWord(image, LineStartOffset(n), 0);
        }
        std::memset(image.Body, ' ', BodySize);
    }
    std::size_t p = used;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        std::string_view line = lines[k];
        if (file.Long.Bytes.empty()) {
            SetHeaderWord(image, LineStartOffset(count + 1 + k), static_cast<std::uint16_t>(p));
            std::memcpy(image.Body + p, line.data(), line.size());
            image.Body[p + line.size()] = CarriageReturn;
        } else {
            file.Long.Starts.push_back(static_cast<std::uint32_t>(p));
            file.Long.Bytes.insert(file.Long.Bytes.end(), line.begin(), line.end());
            file.Long.Bytes.push_back(CarriageReturn);
        }
        p += line.size() + 1;
    }
    SetHeaderWord(image, LineCountOffset, static_cast<std::uint16_t>(count + lines.size()));
    file.KindSettled = file.Long.Bytes.empty();
    return true;
}

std::optional<PhraseReuse> ReusePhrases(const DocumentImage& image) {
    if (image.PhraseTable == nullptr || !PackingOn(image))
        return std::nullopt;
    std::vector<std::string> phrases;
    for (unsigned c = FirstPhraseCode; c <= LastPhraseCode; ++c) {
        std::string_view phrase = Phrase(image, static_cast<std::uint8_t>(c));
        if (phrase.size() < ShortestPhrase)
            break; // the one-character phrases of tildes come last
        phrases.emplace_back(phrase);
    }
    if (phrases.empty())
        return std::nullopt;
    PhraseReuse reuse;
    reuse.Index = BuildPhraseIndex(phrases);
    // Each line's stored bytes again, from its elements, beside the bytes it was packed into.
    const std::size_t lines = LineCount(image);
    for (std::size_t n = 1; n <= lines; ++n) {
        std::string bytes;
        LineDecoder line = DecodeStoredLine(image, static_cast<std::uint16_t>(n));
        for (; !line.AtEnd(); line.Next()) {
            if (line.Kind() == LineElementKind::Phrase)
                bytes += line.Text();
            else
                bytes += static_cast<char>(line.Byte());
        }
        std::size_t end = n < lines ? LineStart(image, n + 1) : line.P;
        if (n == lines && line.P < image.BodyLength)
            ++end; // past the line's carriage return, as the next line's start would be
        reuse.PackedBytes.try_emplace(std::move(bytes),
                                      static_cast<std::uint32_t>(end - LineStart(image, n) - 1));
    }
    return reuse;
}

bool HoldsWithPhrases(const DocumentImage& image, PhraseReuse& reuse) {
    if (PackingOn(image))
        return false; // a visible tilde's one-character phrase
    // Lines seen before cost a lookup; the map is started afresh before it outgrows a few
    // versions' worth of lines.
    if (reuse.PackedBytes.size() > 4 * MaxLines)
        reuse.PackedBytes.clear();
    std::size_t total = 0;
    std::size_t lines = LineCount(image);
    for (std::size_t n = 1; n <= lines && total <= BodySize; ++n) {
        std::size_t start = LineStart(image, n);
        std::size_t end = n < lines ? LineStart(image, n + 1) - 1 : image.BodyLength - 1;
        std::string_view line(reinterpret_cast<const char*>(image.Body) + start, end - start);
        auto at = reuse.PackedBytes.find(line);
        if (at == reuse.PackedBytes.end())
            at = reuse.PackedBytes
                     .emplace(line, static_cast<std::uint32_t>(NeedsLiteralLine(line)
                                                                   ? line.size() + 1
                                                                   : PackedSize(line, reuse.Index)))
                     .first;
        total += at->second + 1;
    }
    return total <= BodySize;
}

DocumentFile SettleDocumentKind(std::string_view name, std::string_view bytes) {
    SourcePackOptions options;
    options.Format = ChooseSourceFormat(name, bytes);
    // Phrases that fit show that the classic body holds the document, so the quick choice
    // settles most documents; only where it does not is the full choice made.
    options.Pack.QuickPhrases = true;
    KindChoice choice = ChooseImageKind(name, bytes, options, KindRequest::Choose);
    if (choice.Kind == ImageKind::Wide && choice.Reason == TooLargeReason) {
        options.Pack.QuickPhrases = false;
        choice = ChooseImageKind(name, bytes, options, KindRequest::Choose);
    }
    if (choice.Kind == ImageKind::Wide)
        return WideSourceFile(name, bytes, options);
    if (choice.Classic.Fault)
        return ClassicFault(name, *choice.Classic.Fault);
    DocumentFile file;
    file.Raw = std::move(choice.Classic.Packed.Raw);
    file.Read.Format = options.Format;
    return file;
}

DocumentFile ReadDocumentFile(std::string_view name, std::string_view bytes) {
    if (TellCompression(bytes) != Compression::None) {
        Decompressed inside = Decompress(bytes, DocumentFileLimit);
        if (inside.Fault)
            return Fault(DocumentFileKind::Source, Named(name, *inside.Fault));
        if (TellCompression(inside.Text) != Compression::None)
            return Fault(DocumentFileKind::Source,
                         Named(name, "holds a compressed file inside a compressed one"));
        DocumentFile inflated = ReadDocumentFile(name, inside.Text);
        inflated.Inflated = std::move(inside.Text);
        return inflated;
    }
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
    } else if (LooksBinary(bytes)) {
        return Fault(DocumentFileKind::Source, Named(name, "looks like a binary file, not a text"));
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
