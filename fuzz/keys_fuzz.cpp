// Key decoding of the bytes a terminal sends: every input comes apart into keys, each step
// takes at least one byte and no more than there are, an ordinary key is never code 0, and a
// sequence cut short is always settled once the escape wait is over.
#include "platform/terminal/terminal_keys.h"

#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using namespace tome;

namespace {

KeyBindings XtermLikeBindings() {
    KeyBindings bindings;
    const std::vector<std::pair<std::string, std::string>> caps = {
        {"kcuu1", "\x1bOA"},   {"kcud1", "\x1bOB"},    {"knp", "\x1b[6~"},
        {"kpp", "\x1b[5~"},    {"kcbt", "\x1b[Z"},     {"kf1", "\x1bOP"},
        {"kf13", "\x1b[1;2P"}, {"kNXT5", "\x1b[6;5~"}, {"kcbt", "\x1b\t"},
    };
    for (const auto& [name, sequence] : caps)
        AddKeyBinding(bindings, name, sequence);
    return bindings;
}

void Check(bool condition) {
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const KeyBindings bindings = XtermLikeBindings();
    const std::string input(reinterpret_cast<const char*>(data), size);
    for (bool utf8 : {true, false}) {
        for (const KeyBindings& b : {bindings, KeyBindings{}}) {
            std::string_view rest = input;
            while (!rest.empty()) {
                DecodedKey d = DecodeKey(rest, b, false, utf8);
                if (d.Status == DecodeStatus::Incomplete) {
                    d = DecodeKey(rest, b, true, utf8); // the escape wait is over
                    Check(d.Status != DecodeStatus::Incomplete);
                }
                Check(d.Length >= 1 && d.Length <= rest.size());
                if (d.Status == DecodeStatus::KeyFound) {
                    Check(d.Keystroke.Extended || d.Keystroke.Code != 0);
                    // Only a character 0x80 above an ordinary key stands for an Alt key too.
                    Check(d.Keystroke.Meta == 0 || static_cast<unsigned char>(rest[0]) >= 0x80);
                }
                rest.remove_prefix(d.Length);
            }
        }
    }
    return 0;
}
