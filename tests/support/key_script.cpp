/*
 * Reads a script from left to right and queues one key on the console for each plain character or
 * bracketed token. A token is looked up by name first and then read as a numbered key; one that is
 * neither ends the whole test program with a message.
 */
#include "key_script.h"

#include "support/pc_keys.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>

namespace tome::test {

namespace {

struct NamedKey {
    std::string_view name;
    Key key;
};

// Names match exactly, case included. "lt" is needed because a bare '<' opens a token.
constexpr NamedKey NamedKeys[] = {
    {"Enter", {false, KeyEnter}},
    {"Esc", {false, KeyEsc}},
    {"BS", {false, KeyBackspace}},
    {"Tab", {false, KeyTab}},
    {"lt", {false, '<'}},
    {"Home", {true, scan::Home}},
    {"End", {true, scan::End}},
    {"Left", {true, scan::Left}},
    {"Right", {true, scan::Right}},
    {"Up", {true, scan::Up}},
    {"Down", {true, scan::Down}},
    {"PgUp", {true, scan::PgUp}},
    {"PgDn", {true, scan::PgDn}},
    {"Ins", {true, scan::Ins}},
    {"Del", {true, scan::Del}},
    // extended keys whose codes are those of characters: Alt-Esc is 1, Alt-] is Esc's 27,
    // F1 ';', F9 'C', Shift-F4 'W', Shift-F6 'Y'
    {"AltEsc", {true, scan::AltEsc}},
    {"AltRightBracket", {true, scan::AltRightBracket}},
    {"F1", {true, scan::F1}},
    {"F9", {true, scan::F9}},
    {"ShiftF4", {true, scan::ShiftF4}},
    {"ShiftF6", {true, scan::ShiftF6}},
};

// Never returning lets ParseToken end in this call without a value.
[[noreturn]] void BadScript(std::string_view token) {
    std::fprintf(stderr, "key script: unknown key <%.*s>\n", static_cast<int>(token.size()),
                 token.data());
    std::abort();
}

Key ParseToken(std::string_view token) {
    for (const NamedKey& named : NamedKeys) {
        if (named.name == token)
            return named.key;
    }
    // "s59" gives the extended key 59 and "c130" the plain key 130, while "c256" and "c12x" are
    // rejected. The size test also keeps an empty token from being indexed.
    if (token.size() >= 2 && (token[0] == 's' || token[0] == 'c')) {
        unsigned code = 0;
        auto [end, error] = std::from_chars(token.data() + 1, token.data() + token.size(), code);
        if (error == std::errc() && end == token.data() + token.size() && code <= 255)
            return Key{token[0] == 's', static_cast<std::uint8_t>(code)};
    }
    BadScript(token);
}

} // namespace

void PushKeys(HeadlessConsole& console, std::string_view script) {
    for (std::size_t i = 0; i < script.size(); ++i) {
        if (script[i] != '<') {
            // The cast keeps bytes above 127 from turning negative. A '>' outside a token is
            // queued here as itself.
            console.PushChar(static_cast<std::uint8_t>(script[i]));
            continue;
        }
        std::size_t close = script.find('>', i);
        if (close == std::string_view::npos)
            BadScript(script.substr(i));
        console.Push(ParseToken(script.substr(i + 1, close - i - 1)));
        // The loop's own increment then steps past the '>'.
        i = close;
    }
}

} // namespace tome::test
