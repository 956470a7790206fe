#include "fuzz_support.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace tome::fuzz {

namespace {

constexpr std::size_t ControlBytes = 16;

void FillString(WritableImage& image, std::size_t offset, std::size_t capacity,
                const std::uint8_t* from, std::size_t available, std::uint8_t lengthByte) {
    image.Header[offset] = lengthByte; // may exceed the capacity on purpose
    if (available > 0)
        std::memcpy(image.Header + offset + 1, from, std::min(available, capacity));
}

} // namespace

FuzzImage ImageFromBytes(const std::uint8_t* data, std::size_t size) {
    FuzzImage result = NewBlankImage();
    WritableImage image = result.Image;

    std::uint8_t control[ControlBytes] = {};
    if (size > 0)
        std::memcpy(control, data, std::min(size, ControlBytes));
    const std::uint8_t* body = size > ControlBytes ? data + ControlBytes : data;
    std::size_t bodySize = size > ControlBytes ? size - ControlBytes : 0;
    bodySize = std::min(bodySize, BodySize);
    std::memset(image.Body, ' ', BodySize);
    if (bodySize > 0)
        std::memcpy(image.Body, body, bodySize);

    image.Header[LeftMarginOffset] = control[0];
    image.Header[SchemeNumberOffset] = control[1];
    image.Header[HeadingCountOffset] = control[2] & 7;
    image.Header[MenuStyleOffset] = control[3] & 7;
    image.Header[PackingOnOffset] = control[6] & 1;
    image.Header[InfoCountOffset] = control[7] & 15;
    image.Header[OutputRightsOffset] = control[8] & 3;

    // Strings and phrases are cut from the body bytes, cycling through them.
    auto slice = [&](std::size_t at) { return bodySize ? body + (at % bodySize) : body; };
    auto left = [&](std::size_t at) { return bodySize ? bodySize - (at % bodySize) : 0; };
    std::uint8_t lengthSeed = control[9];
    FillString(image, TitleOffset, TitleCapacity, slice(3), left(3), lengthSeed % 40);
    for (std::size_t k = 1; k <= MaxHeadings; ++k)
        FillString(image, HeadingOffset(k), HeadingCapacity, slice(k * 11), left(k * 11),
                   static_cast<std::uint8_t>((lengthSeed + k * 7) % 48));
    for (std::size_t k = 1; k <= MaxMenuEntries; ++k)
        FillString(image, MenuLabelOffset(k), LabelCapacity, slice(k * 5), left(k * 5),
                   static_cast<std::uint8_t>((lengthSeed * k + 3) % 48));
    for (std::size_t i = 1; i <= MaxInfoLines; ++i)
        FillString(image, InfoLineOffset(i), InfoCapacity, slice(i * 13), left(i * 13),
                   static_cast<std::uint8_t>((lengthSeed + i * 9) % 64));
    for (std::size_t c = 0; c < 128; ++c) {
        std::uint8_t* slot = image.PhraseTable + PhraseSlotSize * c;
        slot[0] = static_cast<std::uint8_t>(1 + (c + control[10]) % 8); // 7 and 8 overlong
        if (bodySize > 0)
            std::memcpy(slot + 1, slice(c * 7), std::min<std::size_t>(left(c * 7), 6));
    }

    // Lines: split at carriage returns, or starts read straight from the body.
    std::size_t lines = 0;
    if (control[11] & 1) {
        lines = std::min<std::size_t>(static_cast<std::size_t>(control[12] | (control[13] << 8)),
                                      MaxLines + 2);
        for (std::size_t n = 1; n <= lines && n <= MaxLines; ++n) {
            std::size_t at = (2 * n) % (bodySize ? bodySize : 1);
            std::uint16_t start =
                bodySize >= 2
                    ? static_cast<std::uint16_t>(body[at] | (body[(at + 1) % bodySize] << 8))
                    : 0;
            SetHeaderWord(image, LineStartOffset(n), start);
        }
    } else {
        std::size_t start = 0;
        for (std::size_t p = 0; p < bodySize && lines < MaxLines; ++p) {
            if (image.Body[p] == CarriageReturn) {
                SetHeaderWord(image, LineStartOffset(++lines), static_cast<std::uint16_t>(start));
                start = p + 1;
            }
        }
    }
    SetHeaderWord(image, LineCountOffset, static_cast<std::uint16_t>(lines));

    // Sections: ascending starts spaced by a control byte, sometimes broken on purpose.
    std::size_t sections = control[5] % 150;
    image.Header[SectionCountOffset] = static_cast<std::uint8_t>(sections);
    std::size_t step = 1 + control[14] % 16;
    for (std::size_t k = 1; k <= std::min(sections, MaxSections); ++k)
        SetHeaderWord(image, SectionStartOffset(k), static_cast<std::uint16_t>(1 + (k - 1) * step));
    if (control[15] & 1 && sections >= 2)
        SetHeaderWord(image, SectionStartOffset(2), 1);
    image.Header[MenuCountOffset] = control[4] % 64;
    return result;
}

std::optional<FuzzImage> ValidImageFromBytes(const std::uint8_t* data, std::size_t size) {
    FuzzImage fuzzed = ImageFromBytes(data, size);
    std::string fault;
    if (!ValidateImage(fuzzed.Image, fault))
        return std::nullopt;
    return fuzzed;
}

std::optional<FuzzSource> SourceFromBytes(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return std::nullopt;
    FuzzSource source;
    source.Control = data[0];
    source.Options.Encoding = (data[0] & 1) ? SourceEncoding::Cp437 : SourceEncoding::Utf8;
    source.Options.Lossy = (data[0] & 2) != 0;
    source.Options.Strict = (data[0] & 8) != 0;
    source.Text = std::string_view(reinterpret_cast<const char*>(data + 1), size - 1);
    return source;
}

void PackAndVerify(const SourceDocument& document, const PackOptions& options) {
    PackedDocument packed;
    if (PackDocument(document, options, packed))
        return;
    if (VerifyPackedImage(packed.Raw, document))
        std::abort();
}

} // namespace tome::fuzz
