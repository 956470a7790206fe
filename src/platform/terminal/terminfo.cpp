// Thin wrappers over setupterm, tigetstr, tigetnum, tigetflag and tiparm, or the built-in
// descriptions.
#include "platform/terminal/terminfo.h"

#include "platform/terminal/terminal_output.h"

#include <cstdlib>

#include <curses.h>
#include <term.h>
// <term.h> names each capability by macro; these two would take over the window size below.
#undef lines
#undef columns

namespace tome {

std::string WithoutPadding(std::string_view text) {
    std::string result;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '$' && i + 1 < text.size() && text[i + 1] == '<') {
            std::size_t end = text.find('>', i + 2);
            if (end != std::string_view::npos &&
                text.substr(i + 2, end - i - 2).find_first_not_of("0123456789.*/") ==
                    std::string_view::npos) {
                i = end;
                continue;
            }
        }
        result += text[i];
    }
    return result;
}

namespace {

// Loads an entry in place of the one loaded before, which is given back.
bool Load(const char* name, int fd) {
    TERMINAL* before = cur_term;
    int error = 0;
    bool loaded = setupterm(name, fd, &error) == OK && error == 1;
    if (loaded && before != nullptr && before != cur_term)
        del_curterm(before);
    return loaded;
}

std::string_view Environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::string_view(value) : std::string_view();
}

} // namespace

std::optional<TerminalEntry> LoadTerminal(int fd) {
    std::string term(Environment("TERM"));
    if (term.empty() || term == "dumb")
        return std::nullopt;
    // A hardcopy or glass terminal that the database describes stays refused.
    if (Load(term.c_str(), fd))
        return TerminfoString(TerminalEntry{}, "cup").empty()
                   ? std::nullopt
                   : std::optional<TerminalEntry>(TerminalEntry{});
    const BuiltInTerminal* builtIn = BuiltInTerminalFor(term, Environment("COLORTERM"));
    if (builtIn == nullptr)
        return std::nullopt;
    return TerminalEntry{builtIn};
}

std::optional<TerminalEntry> LoadTerminfoFor(const char* name) {
    if (!Load(name, -1))
        return std::nullopt;
    return TerminalEntry{};
}

std::string TerminfoString(const TerminalEntry& entry, const char* name) {
    if (entry.BuiltIn != nullptr)
        return WithoutPadding(BuiltInStringOf(*entry.BuiltIn, name));
    const char* value = tigetstr(name);
    if (value == nullptr || value == reinterpret_cast<const char*>(-1))
        return {};
    return WithoutPadding(value);
}

int TerminfoNumber(const TerminalEntry& entry, const char* name) {
    if (entry.BuiltIn != nullptr)
        return BuiltInNumberOf(*entry.BuiltIn, name);
    int value = tigetnum(name);
    return value < 0 ? -1 : value;
}

bool TerminfoFlag(const TerminalEntry& entry, const char* name) {
    if (entry.BuiltIn != nullptr)
        return BuiltInFlagOf(*entry.BuiltIn, name);
    return tigetflag(name) > 0;
}

std::string ExpandCapability(const std::string& capability, int first, int second) {
    if (capability.empty())
        return {};
    const char* value = tiparm(capability.c_str(), first, second);
    return value != nullptr ? WithoutPadding(value) : std::string();
}

TerminalAbilities ReadTerminalAbilities(const TerminalEntry& entry, int rows, int columns,
                                        bool colourWanted) {
    TerminalAbilities a;
    a.Lines = rows;
    a.Columns = columns;
    a.AutoMargin = TerminfoFlag(entry, "am");
    a.EatNewlineGlitch = TerminfoFlag(entry, "xenl");
    a.BackColourErase = TerminfoFlag(entry, "bce");
    for (std::size_t c = 0; c < CapabilityCount; ++c) {
        if (*CapabilityNames[c] == '\0')
            continue;
        // A terminal without cr keeps the plain carriage return.
        if (std::string text = TerminfoString(entry, CapabilityNames[c]); !text.empty())
            a.Strings[c] = std::move(text);
    }
    a.Expand = ExpandCapability;
    // The underline cursor: the extended Ss capability, 4 being a steady underline.
    a.CursorShape = ExpandCapability(TerminfoString(entry, "Ss"), 4, 0);
    // The palette is never changed: PC colours go to the terminal's own 16 (or 8) colours.
    int colours = TerminfoNumber(entry, "colors");
    if (colourWanted && colours >= 8 && !a[Capability::Foreground].empty() &&
        !a[Capability::Background].empty())
        a.Depth = colours >= 16 ? ColourDepth::Sixteen : ColourDepth::Eight;
    return a;
}

} // namespace tome
