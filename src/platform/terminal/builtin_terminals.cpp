// The built-in descriptions, taken from ncurses' terminfo entries (the capabilities tome
// reads, keys included). A unit test compares them with the database's where it has them.
// Like terminfo's building blocks, what several terminals share is written once, in a block
// that each of them lists.
#include "platform/terminal/builtin_terminals.h"

#include <algorithm>
#include <array>

namespace tome {

namespace {

// Shared by xterm, screen, linux and vt100: the vt100 strings none of them pads.
constexpr BuiltInString AnsiBasics[] = {
    {"cr", "\015"},         {"cuf", "\033[%p1%dC"}, {"cub1", "\010"},
    {"cub", "\033[%p1%dD"}, {"cuu", "\033[%p1%dA"}, {"csr", "\033[%i%p1%d;%p2%dr"},
    {"ind", "\012"},        {"bel", "\007"},
};

// Shared by xterm, screen and linux: the cursor, editing, attributes and eight colours,
// without vt100's padding.
constexpr BuiltInString AnsiEditing[] = {
    {"cup", "\033[%i%p1%d;%p2%dH"},
    {"hpa", "\033[%i%p1%dG"},
    {"vpa", "\033[%i%p1%dd"},
    {"cuf1", "\033[C"},
    {"el", "\033[K"},
    {"ri", "\033M"},
    {"il1", "\033[L"},
    {"dl1", "\033[M"},
    {"il", "\033[%p1%dL"},
    {"dl", "\033[%p1%dM"},
    {"bold", "\033[1m"},
    {"smul", "\033[4m"},
    {"rev", "\033[7m"},
    {"blink", "\033[5m"},
    {"setaf", "\033[3%p1%dm"},
    {"setab", "\033[4%p1%dm"},
};

// Shared by xterm, screen and linux: the PC editing keys and F6 to F12.
constexpr BuiltInString PcEditKeys[] = {
    {"kpp", "\033[5~"},   {"knp", "\033[6~"},   {"kich1", "\033[2~"}, {"kdch1", "\033[3~"},
    {"kf6", "\033[17~"},  {"kf7", "\033[18~"},  {"kf8", "\033[19~"},  {"kf9", "\033[20~"},
    {"kf10", "\033[21~"}, {"kf11", "\033[23~"}, {"kf12", "\033[24~"},
};

// Shared by xterm, screen and vt100: the keypad switch, the cursor keys and PF1 to PF4.
constexpr BuiltInString Vt100Keypad[] = {
    {"smkx", "\033[?1h\033="}, {"rmkx", "\033[?1l\033>"}, {"kcuu1", "\033OA"}, {"kcud1", "\033OB"},
    {"kcub1", "\033OD"},       {"kcuf1", "\033OC"},       {"kf1", "\033OP"},   {"kf2", "\033OQ"},
    {"kf3", "\033OR"},         {"kf4", "\033OS"},
};

// Shared by xterm and screen.
constexpr BuiltInString XtermScreenStrings[] = {
    {"indn", "\033[%p1%dS"}, {"rin", "\033[%p1%dT"}, {"civis", "\033[?25l"},
    {"kcbt", "\033[Z"},      {"kf5", "\033[15~"},
};

// Shared by screen and linux.
constexpr BuiltInString ScreenLinuxStrings[] = {
    {"clear", "\033[H\033[J"},
    {"sgr0", "\033[m\017"},
    {"khome", "\033[1~"},
    {"kend", "\033[4~"},
};

// Shared by xterm and linux.
constexpr BuiltInString XtermLinuxStrings[] = {
    {"cuu1", "\033[A"},
    {"ech", "\033[%p1%dX"},
};

// Shared by xterm, linux and vt100: auto margins off and on.
constexpr BuiltInString MarginSwitch[] = {
    {"rmam", "\033[?7l"},
    {"smam", "\033[?7h"},
};

// Shared by xterm and vt100.
constexpr BuiltInString KeypadEnter[] = {
    {"kent", "\033OM"},
};

// Shared by xterm and tmux-256color: the cursor's shape.
constexpr BuiltInString CursorStyle[] = {
    {"Ss", "\033[%p1%d q"},
    {"Se", "\033[2 q"},
};

// Shared by xterm and tmux-256color: the keys with Shift, Control and Alt.
constexpr BuiltInString ModifiedKeys[] = {
    {"kri", "\033[1;2A"},   {"kind", "\033[1;2B"},  {"kf13", "\033[1;2P"},  {"kf14", "\033[1;2Q"},
    {"kf15", "\033[1;2R"},  {"kf16", "\033[1;2S"},  {"kf17", "\033[15;2~"}, {"kf18", "\033[17;2~"},
    {"kf19", "\033[18;2~"}, {"kf20", "\033[19;2~"}, {"kf21", "\033[20;2~"}, {"kf22", "\033[21;2~"},
    {"kf23", "\033[23;2~"}, {"kf24", "\033[24;2~"}, {"kf25", "\033[1;5P"},  {"kf26", "\033[1;5Q"},
    {"kf27", "\033[1;5R"},  {"kf28", "\033[1;5S"},  {"kf29", "\033[15;5~"}, {"kf30", "\033[17;5~"},
    {"kf31", "\033[18;5~"}, {"kf32", "\033[19;5~"}, {"kf33", "\033[20;5~"}, {"kf34", "\033[21;5~"},
    {"kf35", "\033[23;5~"}, {"kf36", "\033[24;5~"}, {"kf37", "\033[1;6P"},  {"kf38", "\033[1;6Q"},
    {"kf39", "\033[1;6R"},  {"kf40", "\033[1;6S"},  {"kf41", "\033[15;6~"}, {"kf42", "\033[17;6~"},
    {"kf43", "\033[18;6~"}, {"kf44", "\033[19;6~"}, {"kf45", "\033[20;6~"}, {"kf46", "\033[21;6~"},
    {"kf47", "\033[23;6~"}, {"kf48", "\033[24;6~"}, {"kf49", "\033[1;3P"},  {"kf50", "\033[1;3Q"},
    {"kf51", "\033[1;3R"},  {"kf52", "\033[1;3S"},  {"kf53", "\033[15;3~"}, {"kf54", "\033[17;3~"},
    {"kf55", "\033[18;3~"}, {"kf56", "\033[19;3~"}, {"kf57", "\033[20;3~"}, {"kf58", "\033[21;3~"},
    {"kf59", "\033[23;3~"}, {"kf60", "\033[24;3~"}, {"kf61", "\033[1;4P"},  {"kf62", "\033[1;4Q"},
    {"kf63", "\033[1;4R"},  {"kUP", "\033[1;2A"},   {"kUP3", "\033[1;3A"},  {"kUP4", "\033[1;4A"},
    {"kUP5", "\033[1;5A"},  {"kUP6", "\033[1;6A"},  {"kUP7", "\033[1;7A"},  {"kDN", "\033[1;2B"},
    {"kDN3", "\033[1;3B"},  {"kDN4", "\033[1;4B"},  {"kDN5", "\033[1;5B"},  {"kDN6", "\033[1;6B"},
    {"kDN7", "\033[1;7B"},  {"kLFT", "\033[1;2D"},  {"kLFT3", "\033[1;3D"}, {"kLFT4", "\033[1;4D"},
    {"kLFT5", "\033[1;5D"}, {"kLFT6", "\033[1;6D"}, {"kLFT7", "\033[1;7D"}, {"kRIT", "\033[1;2C"},
    {"kRIT3", "\033[1;3C"}, {"kRIT4", "\033[1;4C"}, {"kRIT5", "\033[1;5C"}, {"kRIT6", "\033[1;6C"},
    {"kRIT7", "\033[1;7C"}, {"kHOM", "\033[1;2H"},  {"kHOM3", "\033[1;3H"}, {"kHOM4", "\033[1;4H"},
    {"kHOM5", "\033[1;5H"}, {"kHOM6", "\033[1;6H"}, {"kHOM7", "\033[1;7H"}, {"kEND", "\033[1;2F"},
    {"kEND3", "\033[1;3F"}, {"kEND4", "\033[1;4F"}, {"kEND5", "\033[1;5F"}, {"kEND6", "\033[1;6F"},
    {"kEND7", "\033[1;7F"}, {"kPRV", "\033[5;2~"},  {"kPRV3", "\033[5;3~"}, {"kPRV4", "\033[5;4~"},
    {"kPRV5", "\033[5;5~"}, {"kPRV6", "\033[5;6~"}, {"kPRV7", "\033[5;7~"}, {"kNXT", "\033[6;2~"},
    {"kNXT3", "\033[6;3~"}, {"kNXT4", "\033[6;4~"}, {"kNXT5", "\033[6;5~"}, {"kNXT6", "\033[6;6~"},
    {"kNXT7", "\033[6;7~"}, {"kIC", "\033[2;2~"},   {"kIC3", "\033[2;3~"},  {"kIC4", "\033[2;4~"},
    {"kIC5", "\033[2;5~"},  {"kIC6", "\033[2;6~"},  {"kIC7", "\033[2;7~"},  {"kDC", "\033[3;2~"},
    {"kDC3", "\033[3;3~"},  {"kDC4", "\033[3;4~"},  {"kDC5", "\033[3;5~"},  {"kDC6", "\033[3;6~"},
    {"kDC7", "\033[3;7~"},
};

// xterm
constexpr BuiltInString XtermOwn[] = {
    {"clear", "\033[H\033[2J"},
    {"rep", "%p1%c\033[%p2%{1}%-%db"},
    {"sgr0", "\033(B\033[m"},
    {"cnorm", "\033[?12l\033[?25h"},
    {"smcup", "\033[?1049h\033[22;0;0t"},
    {"rmcup", "\033[?1049l\033[23;0;0t"},
    {"khome", "\033OH"},
    {"kend", "\033OF"},
    {"kb2", "\033Ou"},
};

// screen
constexpr BuiltInString ScreenOwn[] = {
    {"cuu1", "\033M"},
    {"cnorm", "\033[34h\033[?25h"},
    {"smcup", "\033[?1049h"},
    {"rmcup", "\033[?1049l"},
};

// linux
constexpr BuiltInString LinuxOwn[] = {
    {"civis", "\033[?25l\033[?1c"},
    {"cnorm", "\033[?25h\033[?0c"},
    {"kcuu1", "\033[A"},
    {"kcud1", "\033[B"},
    {"kcub1", "\033[D"},
    {"kcuf1", "\033[C"},
    {"kcbt", "\033\011"},
    {"kb2", "\033[G"},
    {"kf1", "\033[[A"},
    {"kf2", "\033[[B"},
    {"kf3", "\033[[C"},
    {"kf4", "\033[[D"},
    {"kf5", "\033[[E"},
    {"kf13", "\033[25~"},
    {"kf14", "\033[26~"},
    {"kf15", "\033[28~"},
    {"kf16", "\033[29~"},
    {"kf17", "\033[31~"},
    {"kf18", "\033[32~"},
    {"kf19", "\033[33~"},
    {"kf20", "\033[34~"},
};

// vt100
constexpr BuiltInString Vt100Own[] = {
    {"cup", "\033[%i%p1%d;%p2%dH$<5>"},
    {"cuf1", "\033[C$<2>"},
    {"cuu1", "\033[A$<2>"},
    {"clear", "\033[H\033[J$<50>"},
    {"el", "\033[K$<3>"},
    {"ri", "\033M$<5>"},
    {"sgr0", "\033[m\017$<2>"},
    {"bold", "\033[1m$<2>"},
    {"smul", "\033[4m$<2>"},
    {"rev", "\033[7m$<2>"},
    {"blink", "\033[5m$<2>"},
    {"kb2", "\033Or"},
    {"kf5", "\033Ot"},
    {"kf6", "\033Ou"},
    {"kf7", "\033Ov"},
    {"kf8", "\033Ol"},
    {"kf9", "\033Ow"},
    {"kf10", "\033Ox"},
};

// xterm-256color and screen-256color: 256 colours
constexpr BuiltInString Colours256[] = {
    {"setaf", "\033[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m"},
    {"setab", "\033[%?%p1%{8}%<%t4%p1%d%e%p1%{16}%<%t10%p1%{8}%-%d%e48;5;%p1%d%;m"},
};

// Each terminal's blocks: its own strings first, then the shared ones.
constexpr BuiltInStrings XtermBlocks[] = {
    XtermOwn,           AnsiBasics,        AnsiEditing,  PcEditKeys,  Vt100Keypad, KeypadEnter,
    XtermScreenStrings, XtermLinuxStrings, MarginSwitch, CursorStyle, ModifiedKeys};
// Neither MarginSwitch nor XtermLinuxStrings is listed, so rmam, smam and ech come back empty for
// screen, and cuu1 has to stand in ScreenOwn.
constexpr BuiltInStrings ScreenBlocks[] = {ScreenOwn,         AnsiBasics,  AnsiEditing,
                                           PcEditKeys,        Vt100Keypad, XtermScreenStrings,
                                           ScreenLinuxStrings};
// Vt100Keypad is left out: linux has no smkx or rmkx, and its cursor keys send \033[A to \033[D,
// which LinuxOwn gives. XtermScreenStrings is out as well, since kcbt, kf5 and civis differ here
// and would then stand in two blocks.
constexpr BuiltInStrings LinuxBlocks[] = {LinuxOwn,    AnsiBasics,         AnsiEditing,
                                          PcEditKeys,  ScreenLinuxStrings, XtermLinuxStrings,
                                          MarginSwitch};
// Without AnsiEditing there is no inserting or deleting of lines and no colour; the strings vt100
// does have in common with it, such as cup and el, stand in Vt100Own with their padding.
constexpr BuiltInStrings Vt100Blocks[] = {Vt100Own, AnsiBasics, Vt100Keypad, KeypadEnter,
                                          MarginSwitch};
// Holds only setaf and setab, and works only in a terminal whose Base supplies the rest. Being
// found before the base's, they replace the eight-colour pair: setaf gives \033[31m for colour 1,
// \033[91m for 9 and \033[38;5;200m for 200.
constexpr BuiltInStrings Colours256Blocks[] = {Colours256};
// tmux-256color is screen-256color with xterm's cursor shapes and modified keys.
constexpr BuiltInStrings TmuxBlocks[] = {CursorStyle, ModifiedKeys};

// The last four values are am, xenl, bce and the number of colours. A terminal that serves as a
// Base has to be defined above those that point to it.
constexpr BuiltInTerminal Xterm{"xterm", nullptr, XtermBlocks, true, true, true, 8};
// Base hands down strings only. The flags and the colour count are read from the terminal itself,
// so they are repeated here, and a change to Xterm's must be made here too.
constexpr BuiltInTerminal Xterm256{
    "xterm-256color", &Xterm, Colours256Blocks, true, true, true, 256};
constexpr BuiltInTerminal Screen{"screen", nullptr, ScreenBlocks, true, true, false, 8};
// The false for bce is repeated from Screen: erased cells are not counted on to take the current
// background colour.
constexpr BuiltInTerminal Screen256{
    "screen-256color", &Screen, Colours256Blocks, true, true, false, 256};
// A chain of three: Ss is found in its own blocks, setaf in Screen256's and cup in Screen's.
constexpr BuiltInTerminal Tmux256{"tmux-256color", &Screen256, TmuxBlocks, true, true, false, 256};
constexpr BuiltInTerminal Linux{"linux", nullptr, LinuxBlocks, true, true, true, 8};
// The -1 agrees with the blocks, which hold no setaf or setab.
constexpr BuiltInTerminal Vt100{"vt100", nullptr, Vt100Blocks, true, true, false, -1};

// The count must match the list. With too few entries the array would end in null pointers, which
// FindBuiltInTerminal would follow; with too many it does not compile. The names are all
// different, so the order matters only to callers that walk the list.
constexpr std::array<const BuiltInTerminal*, 7> All = {&Xterm256, &Xterm, &Tmux256, &Screen256,
                                                       &Screen,   &Linux, &Vt100};

// Names that terminals of the last years send and older databases lack; they all speak
// xterm's language with 256 colours or more.
constexpr std::array<std::string_view, 12> ModernNames = {
    "alacritty", "contour", "foot", "foot-extra", "ghostty", "iterm2",
    "kitty",     "mintty",  "rio",  "wezterm",    "vte",     "konsole"};

// The sizes are compared first because the subtraction is unsigned: for a text shorter than the
// ending it would wrap round, and substr would throw.
bool EndsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// Judges by the name alone, with case counting. BuiltInTerminalFor asks only after the exact
// search has failed, so names such as screen-256color, which would pass here, never reach it.
bool LooksModern(std::string_view term) {
    // The hyphen belongs to the test: xterm-kitty passes, while a name like xterms does not.
    if (term.starts_with("xterm-") || EndsWith(term, "-256color") || EndsWith(term, "-direct") ||
        EndsWith(term, "-truecolor"))
        return true;
    // The whole name has to match, which is why foot-extra is listed beside foot.
    return std::find(ModernNames.begin(), ModernNames.end(), term) != ModernNames.end();
}

} // namespace

// The span looks into a constant array that lives as long as the program, so callers may keep it
// and the pointers in it.
std::span<const BuiltInTerminal* const> BuiltInTerminals() {
    return All;
}

const BuiltInTerminal* FindBuiltInTerminal(std::string_view name) {
    for (const BuiltInTerminal* terminal : All) {
        if (terminal->Name == name)
            return terminal;
    }
    return nullptr;
}

// The tests run from the surest to the vaguest, and their order matters. Once past the first test
// a description is always returned, if only vt100's.
const BuiltInTerminal* BuiltInTerminalFor(std::string_view term, std::string_view colourTerm) {
    // This has to come before the COLORTERM test, or dumb with COLORTERM set would be driven as
    // xterm-256color.
    if (term.empty() || term == "dumb")
        return nullptr;
    // An exact name beats every guess: screen-256color keeps screen's strings although its ending
    // looks modern, and vt100 stays vt100 even with COLORTERM set.
    if (const BuiltInTerminal* own = FindBuiltInTerminal(term))
        return own;
    // Any value of COLORTERM will do, not just truecolor. An unknown name foo becomes
    // xterm-256color with COLORTERM=1 and vt100 without it.
    if (LooksModern(term) || !colourTerm.empty())
        return &Xterm256;
    return &Vt100;
}

// Searches the terminal's own blocks, then those of its Base, and so on up the chain; the first
// match wins. For clear, tmux-256color passes through its own blocks and Screen256's, and finds
// \033[H\033[J in ScreenLinuxStrings, which Screen lists. Padding such as $<5> is left in the
// value for the caller to deal with.
std::string_view BuiltInStringOf(const BuiltInTerminal& terminal, std::string_view name) {
    // Going from the terminal towards its base is what lets Colours256 override setaf and setab;
    // the other way round, the eight-colour strings would win.
    for (const BuiltInTerminal* t = &terminal; t != nullptr; t = t->Base) {
        // Within one terminal the order of the blocks does not affect the result, as long as no
        // name stands in two of them.
        for (BuiltInStrings block : t->Strings) {
            for (const BuiltInString& s : block) {
                if (s.Name == name)
                    return s.Value;
            }
        }
    }
    // No entry in the tables has an empty value, so an empty result always means that the
    // capability is missing.
    return {};
}

// Reads the terminal's own fields and does not follow Base, unlike BuiltInStringOf. An unknown
// name and a flag that is off give the same answer.
bool BuiltInFlagOf(const BuiltInTerminal& terminal, std::string_view name) {
    if (name == "am")
        return terminal.AutoMargin;
    if (name == "xenl")
        return terminal.EatNewlineGlitch;
    if (name == "bce")
        return terminal.BackColourErase;
    return false;
}

int BuiltInNumberOf(const BuiltInTerminal& terminal, std::string_view name) {
    // For vt100 this is -1 as well, the same answer as for a name not known here.
    if (name == "colors")
        return terminal.Colours;
    // The lines and cols are the nominal 24 by 80 for every built-in terminal, not the size of the
    // actual window.
    if (name == "lines")
        return 24;
    if (name == "cols")
        return 80;
    return -1;
}

} // namespace tome
