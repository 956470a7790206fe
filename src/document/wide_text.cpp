// The reader's wide document: fields copied from an image, lines from frames or memory.
#include "document/wide_text.h"

#include <utility>

namespace tome {

// Copies a checked image's fields into strings and vectors of its own, and serves its lines from
// memory or from decoded frames. Both open functions take the same path: check the bytes, copy the
// fields, then move bytes and image together into an ImageWideLines. Line text is a view, while
// the fields stand without the image.
WideFields FieldsOf(const WideImage& image) {
    WideFields fields;
    fields.Title = std::string(image.Title);
    fields.Scheme = image.Scheme;
    fields.Margin = image.Margin;
    fields.OutputRights = image.OutputRights;
    fields.MenuStyle = image.MenuStyle;
    for (std::string_view heading : image.Headings)
        fields.Headings.emplace_back(heading);
    for (std::string_view line : image.Info)
        fields.Info.emplace_back(line);
    fields.Sections = image.SectionStarts;
    for (const WideMenuEntry& entry : image.Menu)
        fields.Menu.push_back({entry.Level, entry.Section, std::string(entry.Label)});
    return fields;
}

WideLineLookup MemoryWideLines::Line(std::uint32_t n) {
    // Lines count from 1; 0 or a number past the end gives an empty line with no problem, just as
    // a blank line does.
    if (n < 1 || n > Lines_.size())
        return {};
    return {Lines_[n - 1], std::nullopt};
}

WideLineLookup ImageWideLines::Line(std::uint32_t n) {
    if (n < 1 || n > Image_.LineCount)
        return {};
    WideFrameCache::LineLookup found = Cache_.Line(Image_, n);
    return {found.Line, std::move(found.Problem)};
}

WideTextRead OpenWideImage(std::vector<std::uint8_t> bytes) {
    WideImageRead read = ReadWideImage(bytes);
    if (!read.Image)
        return {std::nullopt, std::move(read.Problem)};
    WideText text;
    // The fields must be copied before the image is moved into the lines below.
    text.Fields = FieldsOf(*read.Image);
    // The image's views stay valid: moving a vector keeps its buffer.
    text.Lines = std::make_unique<ImageWideLines>(std::move(bytes), std::move(*read.Image));
    return {std::move(text), {}};
}

WideTextRead OpenWideImageHead(std::vector<std::uint8_t> head, std::size_t wholeSize,
                               WideFrameCache::Fetch fetch) {
    WideImageRead read = ReadWideImage(head, wholeSize);
    if (!read.Image)
        return {std::nullopt, std::move(read.Problem)};
    WideText text;
    text.Fields = FieldsOf(*read.Image);
    text.Lines =
        std::make_unique<ImageWideLines>(std::move(head), std::move(*read.Image), std::move(fetch));
    return {std::move(text), {}};
}

void AppendWidePlainText(std::string_view line, std::string& out) {
    for (std::string_view rest = line; !rest.empty();) {
        WideElement element = NextWideElement(rest);
        // Other kinds add nothing, so a link's target, a payload, is left out. A tab is always
        // eight blanks whatever the column: "a", tab, "b" gives ten characters.
        if (element.Kind == WideKind::Text)
            out.append(element.Text);
        else if (element.Kind == WideKind::Tab)
            out.append(8, ' ');
    }
}

} // namespace tome
