// Number reading of the colour argument and of typed replies.
#include "support/whole_number.h"
#include "viewer/startup.h"

#include <cstdlib>
#include <string_view>

using namespace tome;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    // Text that gives no scheme number passes; only a number above LastScheme aborts.
    std::optional<std::uint8_t> scheme = ColourArgumentNumber(text);
    if (scheme && *scheme > LastScheme)
        std::abort();
    for (bool skip : {false, true}) {
        // With or without skip, a number returned must lie within 4,294,967,295 of zero on either
        // side.
        std::optional<std::int64_t> n = ReadWholeNumber(text, skip);
        if (n && (*n > 0xFFFFFFFFLL || *n < -0xFFFFFFFFLL))
            std::abort();
    }
    return 0;
}
