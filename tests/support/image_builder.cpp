/*
 * Turns a DocumentPlan into the bytes of a stored document: header fields first, then the phrase
 * table, then the line texts with the index of their starts. The other two functions only prepare
 * plans, and NumberedLines passes its own straight to BuildImage. The header's numbered entries
 * count from 1 while the plan's vectors count from 0, hence the k + 1 in the offsets.
 */
#include "image_builder.h"

#include <cstring>

namespace tome::test {

TestImage BuildImage(const DocumentPlan& plan) {
    TestImage result = NewBlankImage();
    WritableImage image = result.image;
    // Spaces fill the whole body first, so what follows the last line's carriage return is blank.
    std::memset(image.body, ' ', BodySize);

    image.header[LeftMarginOffset] = plan.margin;
    image.header[SchemeNumberOffset] = plan.scheme;
    SetHeaderString(image, TitleOffset, TitleCapacity, plan.title);
    image.header[HeadingCountOffset] = static_cast<std::uint8_t>(plan.headings.size());
    for (std::size_t k = 0; k < plan.headings.size() && k < MaxHeadings; ++k)
        SetHeaderString(image, HeadingOffset(k + 1), HeadingCapacity, plan.headings[k]);
    image.header[MenuStyleOffset] = plan.menuStyle;
    image.header[MenuCountOffset] = static_cast<std::uint8_t>(plan.labels.size());
    for (std::size_t k = 0; k < plan.labels.size() && k < MaxMenuEntries; ++k)
        SetHeaderString(image, MenuLabelOffset(k + 1), LabelCapacity, plan.labels[k]);
    image.header[SectionCountOffset] = static_cast<std::uint8_t>(plan.sections.size());
    for (std::size_t k = 0; k < plan.sections.size() && k < MaxSections; ++k)
        SetHeaderWord(image, SectionStartOffset(k + 1), plan.sections[k]);
    image.header[PackingOnOffset] = plan.packing;
    image.header[InfoCountOffset] = static_cast<std::uint8_t>(plan.info.size());
    for (std::size_t i = 0; i < plan.info.size() && i < MaxInfoLines; ++i)
        SetHeaderString(image, InfoLineOffset(i + 1), InfoCapacity, plan.info[i]);
    image.header[OutputRightsOffset] = plan.outputRights;

    for (std::size_t i = 0; i < plan.phrases.size() && i < 128; ++i) {
        // A slot holds a length byte and then the text, so a phrase may have at most
        // PhraseSlotSize - 1 bytes.
        std::uint8_t* slot = image.phraseTable + PhraseSlotSize * i;
        slot[0] = static_cast<std::uint8_t>(plan.phrases[i].size());
        std::memcpy(slot + 1, plan.phrases[i].data(), plan.phrases[i].size());
    }

    SetHeaderWord(image, LineCountOffset, static_cast<std::uint16_t>(plan.lines.size()));
    // p is the next free body byte. Lines "ab" and "c" start at 0 and 3, and an empty line still
    // takes one byte for its carriage return.
    std::size_t p = 0;
    for (std::size_t n = 0; n < plan.lines.size(); ++n) {
        SetHeaderWord(image, LineStartOffset(n + 1), static_cast<std::uint16_t>(p));
        std::memcpy(image.body + p, plan.lines[n].data(), plan.lines[n].size());
        p += plan.lines[n].size();
        image.body[p++] = CarriageReturn;
    }
    return result;
}

DocumentPlan UnpackedLines(std::vector<std::string> lines, std::uint8_t margin) {
    DocumentPlan plan;
    plan.lines = std::move(lines);
    plan.margin = margin;
    plan.packing = 0;
    return plan;
}

TestImage NumberedLines(int count) {
    DocumentPlan plan;
    // These texts hold only plain ASCII, so the plan's default packing leaves them as they are.
    for (int i = 1; i <= count; ++i)
        plan.lines.push_back("Line " + std::to_string(i));
    return BuildImage(plan);
}

} // namespace tome::test
