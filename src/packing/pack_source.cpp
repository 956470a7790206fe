// The pipeline from source text to a checked image.
#include "packing/pack_source.h"

#include <string>
#include <utility>

namespace tome {

PackedSource PackSourceText(std::string_view name, std::string_view text,
                            const SourcePackOptions& options) {
    PackedSource result;
    SourceDocument document;
    std::optional<Diagnostic> error =
        options.Markdown ? ReadMarkdown(name, text, options.Source, document, result.Counts)
                         : ReadSource(name, text, options.Source, document, result.Warnings);
    if (!error)
        error = FitVisibleTildes(document, options.Pack);
    if (!error)
        error = PackDocument(document, options.Pack, result.Packed);
    result.PlainForms = document.PlainForms;
    if (error) {
        result.Fault = PackFault{PackFaultKind::Source, std::move(*error)};
    } else if (std::optional<std::string> fault = VerifyPackedImage(result.Packed.Raw, document)) {
        result.Fault = PackFault{PackFaultKind::Check,
                                 {0, "the packed document fails its check (" + *fault + ")"}};
    }
    if (result.Fault)
        result.Packed.Raw.clear();
    return result;
}

} // namespace tome
