// A full-size packed document of 16,800 short lines, built in memory for the benchmarks.
#pragma once

#include "document/document_image.h"

#include <cstdint>
#include <string_view>

namespace tome::bench {

constexpr std::uint16_t LargeLines = MaxLines; // 16,800

using LargeImage = OwnedImage;

// Packing on, 128 phrases of five letters (from the first `letters` of the alphabet) and a
// blank, and line n's stored bytes from lineBytes(n, body + p), which returns their count.
template <typename LineBytes>
LargeImage BuildLargeImage(std::string_view title, int letters, LineBytes lineBytes) {
    LargeImage large = NewBlankImage();
    WritableImage image = large.Image;
    SetHeaderString(image, TitleOffset, TitleCapacity, title);
    image.Header[PackingOnOffset] = 1;
    for (std::size_t slot = 0; slot < 128; ++slot) {
        std::uint8_t* phrase = image.PhraseTable + PhraseSlotSize * slot;
        phrase[0] = 6;
        for (std::size_t k = 1; k <= 5; ++k)
            phrase[k] = static_cast<std::uint8_t>('a' + (slot * 7 + k * 11) %
                                                            static_cast<std::size_t>(letters));
        phrase[6] = ' ';
    }
    SetHeaderWord(image, LineCountOffset, LargeLines);
    std::size_t p = 0;
    for (std::size_t n = 1; n <= LargeLines; ++n) {
        SetHeaderWord(image, LineStartOffset(n), static_cast<std::uint16_t>(p));
        p += lineBytes(n, image.Body + p);
        image.Body[p++] = CarriageReturn;
    }
    return large;
}

} // namespace tome::bench
