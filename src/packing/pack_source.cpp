// The pipeline from source text to a checked image, and the choice of the kind of image.
#include "packing/pack_source.h"

#include "document/document_image.h"
#include "document/wide_image.h"
#include "packing/wide_markdown_reader.h"
#include "packing/wide_source_reader.h"
#include "support/whole_number.h"

#include <string>
#include <utility>

namespace tome {

namespace {

// Only the Markdown reader is given Counts and only the native one Warnings, so after the other
// formats these stay as the caller passed them. The document may be partly filled when an error
// comes back, and ReadForClassic still reads its Limit then.
std::optional<Diagnostic> ReadClassic(std::string_view name, std::string_view text,
                                      const SourcePackOptions& options, SourceDocument& document,
                                      PackedSource& result) {
    switch (options.Format) {
    case SourceFormat::Markdown:
        return ReadMarkdown(name, text, options.Source, document, result.Counts);
    case SourceFormat::Text:
        return ReadPlainText(name, text, options.Source, document);
    // Leaves the switch for the return below it, so every path through the function returns a
    // reading.
    case SourceFormat::Tome:
        break;
    }
    return ReadSource(name, text, options.Source, document, result.Warnings);
}

// Ends result with error, or with the check of its packed image.
void Finish(std::optional<Diagnostic> error, SourceDocument& document, PackedSource& result) {
    // Copied before either outcome is known, so that a faulted result still carries the count.
    result.PlainForms = document.PlainForms;
    if (error) {
        result.Fault = PackFault{PackFaultKind::Source, std::move(*error)};
    } else if (std::optional<std::string> fault = VerifyPackedImage(result.Packed.Raw, document)) {
        result.Fault = PackFault{PackFaultKind::Check,
                                 {0, "the packed document fails its check (" + *fault + ")"}};
    }
    // Covers both kinds of fault: an image that was packed but failed its check must not reach the
    // caller either.
    if (result.Fault)
        result.Packed.Raw.clear();
}

// Why a limit of the classic image sends a document to the wide one.
std::string LimitReason(KindLimit limit) {
    // Character and None share the return after the switch. ReadForClassic passes Character itself
    // for a reading that succeeded but changed characters.
    switch (limit) {
    case KindLimit::Character:
        break;
    case KindLimit::Lines:
        return "more than " + GroupedNumber(MaxLines) + " lines";
    case KindLimit::LineWidth:
        return "a line over " + GroupedNumber(LineCapacity) + " columns";
    case KindLimit::Title:
        return "a title over " + GroupedNumber(TitleCapacity) + " characters";
    case KindLimit::Heading:
        return "a menu heading over " + GroupedNumber(HeadingCapacity) + " characters";
    case KindLimit::Info:
        return "more than " + GroupedNumber(MaxInfoLines) + " info lines or one over " +
               GroupedNumber(InfoCapacity) + " characters";
    case KindLimit::Sections:
        return "more than " + GroupedNumber(MaxSections) + " sections";
    case KindLimit::MenuEntries:
        return "more than " + GroupedNumber(MaxMenuEntries) + " menu entries";
    case KindLimit::Label:
        return "a label over " + GroupedNumber(LabelCapacity) + " characters";
    case KindLimit::PageBreak:
        return "a form feed";
    case KindLimit::None:
        break;
    }
    return "characters code page 437 lacks";
}

// The classic limit that the classic Markdown reading kept to by leaving something out: a
// code or table line cut, a heading without a section or without a menu entry.
std::optional<KindLimit> MarkdownCut(const MarkdownCounts& counts) {
    // The first count above zero gives the reason, so with 2 cut lines and 1 plain heading the
    // summary names only the line width.
    if (counts.CutLines > 0)
        return KindLimit::LineWidth;
    if (counts.PlainHeadings > 0)
        return KindLimit::Sections;
    if (counts.UnlabelledSections > 0)
        return KindLimit::MenuEntries;
    return std::nullopt;
}

// Classic stays default-constructed here, so callers must look at Kind before they use it.
KindChoice Wide(std::string reason) {
    KindChoice choice;
    choice.Kind = ImageKind::Wide;
    choice.Reason = std::move(reason);
    return choice;
}

} // namespace

PackedSource PackSourceText(std::string_view name, std::string_view text,
                            const SourcePackOptions& options) {
    PackedSource result;
    SourceDocument document;
    // Each step runs only while no error is set, so the first error is the one reported. The
    // tildes are fitted before packing because PackDocument takes the document as FitVisibleTildes
    // leaves it.
    std::optional<Diagnostic> error = ReadClassic(name, text, options, document, result);
    if (!error)
        error = FitVisibleTildes(document, options.Pack);
    if (!error)
        error = PackDocument(document, options.Pack, result.Packed);
    // Runs after a failure too, since it is what turns the error into result.Fault.
    Finish(std::move(error), document, result);
    return result;
}

ClassicReading ReadForClassic(std::string_view name, std::string_view text,
                              const SourcePackOptions& options) {
    ClassicReading reading;
    PackedSource& result = reading.Result;
    SourceDocument& document = reading.Document;
    std::optional<Diagnostic> error = ReadClassic(name, text, options, document, result);
    // An error alone does not mean a wide image: only one that comes with a classic limit does.
    // With Limit None it is a fault of the source and stays with the classic result.
    if (error && document.Limit != KindLimit::None) {
        reading.WideReason = LimitReason(document.Limit);
    } else if (error) {
        // With an error given, Finish skips the image check, so it can be called although nothing
        // is packed yet.
        Finish(std::move(error), document, result);
    } else if (document.Wide) {
        reading.WideReason = "@wide";
    } else if (document.PlainForms > 0 || document.LossyCharacters > 0) {
        // The reading succeeded here, but some characters were not kept as they are, which an
        // automatic choice does not accept.
        reading.WideReason = LimitReason(KindLimit::Character);
    } else if (std::optional<KindLimit> cut = MarkdownCut(result.Counts)) {
        reading.WideReason = LimitReason(*cut);
    } else {
        // A tilde written as "-" under --lossy is a character changed, as a plain form is.
        PackOptions keepTildes = options.Pack;
        // Changed in a copy, so options.Pack keeps its own Lossy for the packing in
        // ChooseImageKind.
        keepTildes.Lossy = false;
        if (FitVisibleTildes(document, keepTildes))
            reading.WideReason = "tildes the classic image cannot store";
    }
    return reading;
}

KindChoice ChooseImageKind(std::string_view name, std::string_view text,
                           const SourcePackOptions& options, KindRequest request) {
    // Returns before the text is read, so an error in the source shows only when the wide image is
    // made.
    if (request == KindRequest::Wide)
        return Wide("--wide");
    KindChoice choice;
    // A passed limit is an ordinary fault on this path; it never switches the document to the wide
    // image.
    if (request == KindRequest::Classic) {
        choice.Classic = PackSourceText(name, text, options);
        return choice;
    }
    // The checks that send a document to the wide image all come before the packing, which
    // alone decides whether the body holds it.
    ClassicReading reading = ReadForClassic(name, text, options);
    if (reading.WideReason)
        return Wide(std::move(*reading.WideReason));
    // Only Result is moved out. reading.Document must stay intact, because the packing and the
    // check below still use it.
    choice.Classic = std::move(reading.Result);
    // ReadForClassic has already finished this result. Going on would pack a document that was not
    // read in full.
    if (choice.Classic.Fault)
        return choice;
    // Any diagnostic from the packing counts as too large; its own text is dropped, and the partly
    // filled choice with it.
    if (PackDocument(reading.Document, options.Pack, choice.Classic.Packed))
        return Wide(std::string(TooLargeReason));
    // No error is left to pass on, but the call is still needed to check the image and copy the
    // plain form count.
    Finish(std::nullopt, reading.Document, choice.Classic);
    return choice;
}

std::optional<Diagnostic> ReadWideDocument(std::string_view name, std::string_view text,
                                           const SourcePackOptions& options, WideDocument& document,
                                           std::vector<Diagnostic>& warnings,
                                           MarkdownCounts& counts) {
    switch (options.Format) {
    case SourceFormat::Markdown:
        return ReadWideMarkdown(name, text, options.Source, document, counts);
    case SourceFormat::Text:
        return ReadWidePlainText(name, text, options.Source, document);
    case SourceFormat::Tome:
        break;
    }
    return ReadWideSource(name, text, options.Source, document, warnings);
}

PackedWideSource PackWideSourceText(std::string_view name, std::string_view text,
                                    const SourcePackOptions& options,
                                    const WideWriteOptions& writing) {
    PackedWideSource result;
    WideDocument document;
    // Warnings and counts go straight into result, so they survive the early return for a fault.
    std::optional<Diagnostic> error =
        ReadWideDocument(name, text, options, document, result.Warnings, result.Counts);
    if (!error)
        error = WriteWideImage(document, writing, result.Image);
    if (error) {
        result.Fault = PackFault{PackFaultKind::Source, std::move(*error)};
        // Drops whatever the writer may have left, so that a set Fault goes with empty image
        // bytes.
        result.Image = {};
        return result;
    }
    // Set only once the image is written: a source fault leaves both counts at 0, while a failed
    // check below keeps them.
    result.Sections = document.Sections.size();
    result.MenuEntries = document.Menu.size();
    // The image is read back as the reader reads it, every frame decoded and checked.
    WideImageRead read = ReadWideImage(result.Image.Bytes);
    // The text is checked only when the image could be read, as there is nothing to dereference
    // otherwise; a failed read gives its own problem instead. An empty optional means both stages
    // passed.
    std::optional<WideProblem> problem =
        read.Image ? CheckWideText(*read.Image) : std::optional<WideProblem>(read.Problem);
    if (problem) {
        result.Fault =
            PackFault{PackFaultKind::Check,
                      {0, "the packed document fails its check (" + problem->What + ")"}};
        result.Image = {};
    }
    return result;
}

} // namespace tome
