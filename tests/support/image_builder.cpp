#include "image_builder.h"

#include <cstring>

namespace tome::test {

TestImage BuildImage(const ImageSpec& spec) {
    TestImage result;
    result.raw = std::make_unique<std::uint8_t[]>(RawImageSize);
    std::memset(result.raw.get(), 0, RawImageSize);
    DocumentImage image = BindRawImage(result.raw.get());
    result.image = image;
    std::memset(image.body, ' ', BodySize);
    WriteStandardCodeSets(image.phraseCodes, image.styleCodes);

    image.header[LeftMarginOffset] = spec.margin;
    image.header[SchemeNumberOffset] = spec.scheme;
    SetHeaderString(image, TitleOffset, TitleCapacity, spec.title);
    image.header[HeadingCountOffset] = static_cast<std::uint8_t>(spec.headings.size());
    for (std::size_t k = 0; k < spec.headings.size() && k < MaxHeadings; ++k)
        SetHeaderString(image, HeadingOffset(k + 1), HeadingCapacity, spec.headings[k]);
    image.header[MenuStyleOffset] = spec.menuStyle;
    image.header[MenuCountOffset] = static_cast<std::uint8_t>(spec.labels.size());
    for (std::size_t k = 0; k < spec.labels.size() && k < MaxMenuEntries; ++k)
        SetHeaderString(image, MenuLabelOffset(k + 1), LabelCapacity, spec.labels[k]);
    image.header[SectionCountOffset] = static_cast<std::uint8_t>(spec.sections.size());
    for (std::size_t k = 0; k < spec.sections.size() && k < MaxSections; ++k)
        SetHeaderWord(image, SectionStartOffset(k + 1), spec.sections[k]);
    image.header[PackingOnOffset] = spec.packing;
    image.header[InfoCountOffset] = static_cast<std::uint8_t>(spec.info.size());
    for (std::size_t i = 0; i < spec.info.size() && i < MaxInfoLines; ++i)
        SetHeaderString(image, InfoLineOffset(i + 1), InfoCapacity, spec.info[i]);
    image.header[OutputRightsOffset] = spec.outputRights;

    for (std::size_t i = 0; i < spec.phrases.size() && i < 128; ++i) {
        std::uint8_t* slot = image.phraseTable + PhraseSlotSize * i;
        slot[0] = static_cast<std::uint8_t>(spec.phrases[i].size());
        std::memcpy(slot + 1, spec.phrases[i].data(), spec.phrases[i].size());
    }

    SetHeaderWord(image, LineCountOffset, static_cast<std::uint16_t>(spec.lines.size()));
    std::size_t p = 0;
    for (std::size_t n = 0; n < spec.lines.size(); ++n) {
        SetHeaderWord(image, LineStartOffset(n + 1), static_cast<std::uint16_t>(p));
        std::memcpy(image.body + p, spec.lines[n].data(), spec.lines[n].size());
        p += spec.lines[n].size();
        image.body[p++] = CarriageReturn;
    }
    return result;
}

ImageSpec UnpackedLines(std::vector<std::string> lines, std::uint8_t margin) {
    ImageSpec spec;
    spec.lines = std::move(lines);
    spec.margin = margin;
    spec.packing = 0;
    return spec;
}

TestImage NumberedLines(int count) {
    ImageSpec spec;
    for (int i = 1; i <= count; ++i)
        spec.lines.push_back("Line " + std::to_string(i));
    return BuildImage(spec);
}

} // namespace tome::test
