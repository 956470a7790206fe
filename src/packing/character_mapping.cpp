// Composition; utf8proc supplies the Unicode data. The plain forms are the support layer's.
#include "packing/character_mapping.h"

#include "support/nfc.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <utf8proc.h>

namespace tome {

namespace {

std::string EncodeUtf8(const std::u32string& text) {
    std::string out;
    utf8proc_uint8_t buffer[4];
    for (char32_t c : text) {
        utf8proc_ssize_t length = utf8proc_encode_char(static_cast<utf8proc_int32_t>(c), buffer);
        out.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(length));
    }
    return out;
}

} // namespace

bool MayChangeInNfc(char32_t code) {
    // Combining marks start at U+0300; no character below it changes or combines.
    if (code < 0x300)
        return false;
    const utf8proc_property_t* property =
        utf8proc_get_property(static_cast<utf8proc_int32_t>(code));
    // Marks reorder or combine with the character before them; a vowel sign that combines
    // is a mark too, and Hangul jamo combine into syllables.
    if (property->combining_class != 0 || property->category == UTF8PROC_CATEGORY_MN ||
        property->category == UTF8PROC_CATEGORY_MC || property->category == UTF8PROC_CATEGORY_ME ||
        (code >= 0x1100 && code <= 0x11FF) || property->comp_exclusion)
        return true;
    // A character without a canonical decomposition stays (a compatibility one is not NFC's);
    // one with it stays when its decomposition composes back into it, which a singleton
    // such as the ohm sign does not.
    if (property->decomp_seqindex == UINT16_MAX || property->decomp_type != 0)
        return false;
    utf8proc_int32_t parts[8];
    int boundary = 0;
    utf8proc_ssize_t length = utf8proc_decompose_char(static_cast<utf8proc_int32_t>(code), parts, 8,
                                                      UTF8PROC_DECOMPOSE, &boundary);
    if (length < 1 || length > 8)
        return true;
    length = utf8proc_normalize_utf32(
        parts, length, static_cast<utf8proc_option_t>(UTF8PROC_COMPOSE | UTF8PROC_STABLE));
    return length != 1 || parts[0] != static_cast<utf8proc_int32_t>(code);
}

std::u32string ComposeText(const std::u32string& text) {
    if (std::none_of(text.begin(), text.end(), MayChangeInNfc))
        return text;
    std::optional<std::string> composed = MappedUtf8(EncodeUtf8(text), UTF8PROC_COMPOSE);
    if (!composed)
        return text;
    std::u32string out;
    for (std::size_t i = 0; i < composed->size();) {
        utf8proc_int32_t code = 0;
        utf8proc_ssize_t length =
            utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(composed->data() + i),
                             static_cast<utf8proc_ssize_t>(composed->size() - i), &code);
        if (length <= 0)
            return text;
        out += static_cast<char32_t>(code);
        i += static_cast<std::size_t>(length);
    }
    return out;
}

} // namespace tome
