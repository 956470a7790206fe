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
        options.markdown ? ReadMarkdown(name, text, options.source, document, result.markdownCounts)
                         : ReadSource(name, text, options.source, document, result.warnings);
    if (!error)
        error = FitVisibleTildes(document, options.pack);
    if (!error)
        error = PackDocument(document, options.pack, result.packed);
    result.plainForms = document.plainForms;
    if (error) {
        result.fault = PackFault{PackFaultKind::Source, std::move(*error)};
    } else if (std::optional<std::string> fault = VerifyPackedImage(result.packed.raw, document)) {
        result.fault = PackFault{PackFaultKind::Check,
                                 {0, "the packed document fails its check (" + *fault + ")"}};
    }
    if (result.fault)
        result.packed.raw.clear();
    return result;
}

} // namespace tome
