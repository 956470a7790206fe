// Thin wrappers over setupterm, tigetstr, tigetnum, tigetflag and tiparm.
#include "platform/terminfo.h"

#include "platform/terminal_output.h"

#include <curses.h>
#include <term.h>
// <term.h> names each capability by macro; these two would take over the window size below.
#undef lines
#undef columns

namespace tome {

// Copies the text character by character and drops each delay mark. A mark goes only when a >
// closes it and nothing but digits, dots, stars and slashes stand between: "a$<5>b" gives "ab",
// while an unclosed "$<5" stays as it is.
std::string WithoutPadding(std::string_view text) {
    std::string result;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '$' && i + 1 < text.size() && text[i + 1] == '<') {
            std::size_t end = text.find('>', i + 2);
            if (end != std::string_view::npos &&
                text.substr(i + 2, end - i - 2).find_first_not_of("0123456789.*/") ==
                    std::string_view::npos) {
                // Stops on the closing >, and the loop's own step then moves past it.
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
    // With an error pointer given, setupterm reports a failure here instead of printing a message
    // and ending the program.
    bool loaded = setupterm(name, fd, &error) == OK && error == 1;
    // Only an entry that was really replaced is freed; if setupterm kept the same one, freeing it
    // would leave cur_term dangling.
    if (loaded && before != nullptr && before != cur_term)
        del_curterm(before);
    return loaded;
}

} // namespace

bool LoadTerminfo(int fd) {
    // A null name makes setupterm take the type from TERM.
    return Load(nullptr, fd);
}

bool LoadTerminfoFor(const char* name) {
    return Load(name, -1);
}

std::string TerminfoString(const char* name) {
    const char* value = tigetstr(name);
    // tigetstr gives null for an absent capability and -1 for a name that is no string capability;
    // both become empty.
    if (value == nullptr || value == reinterpret_cast<const char*>(-1))
        return {};
    return WithoutPadding(value);
}

int TerminfoNumber(const char* name) {
    int value = tigetnum(name);
    // tigetnum's -2, for a name that is not numeric, becomes -1 too.
    return value < 0 ? -1 : value;
}

bool TerminfoFlag(const char* name) {
    return tigetflag(name) > 0;
}

// Both parameters are passed whatever the capability uses. A cup of "\033[%i%p1%d;%p2%dH" with 4
// and 9 gives "\033[5;10H", since %i counts from 1.
std::string ExpandCapability(const std::string& capability, int first, int second) {
    if (capability.empty())
        return {};
    const char* value = tiparm(capability.c_str(), first, second);
    // Copied at once, because the next tiparm call may reuse its buffer. A delay worked out from a
    // parameter holds a % until now, so only this second pass can remove it.
    return value != nullptr ? WithoutPadding(value) : std::string();
}

// Reads whichever entry was loaded last, so a load must have succeeded first. The size is the
// caller's, not the entry's.
TerminalAbilities ReadTerminalAbilities(int rows, int columns, bool colourWanted) {
    TerminalAbilities a;
    a.lines = rows;
    a.columns = columns;
    a.autoMargin = TerminfoFlag("am");
    a.eatNewlineGlitch = TerminfoFlag("xenl");
    a.backColourErase = TerminfoFlag("bce");
    a.cursorAddress = TerminfoString("cup");
    a.columnAddress = TerminfoString("hpa");
    a.rowAddress = TerminfoString("vpa");
    // An entry without cr keeps the default "\r".
    if (std::string cr = TerminfoString("cr"); !cr.empty())
        a.carriageReturn = cr;
    a.cursorRight1 = TerminfoString("cuf1");
    a.cursorRight = TerminfoString("cuf");
    a.cursorLeft1 = TerminfoString("cub1");
    a.cursorLeft = TerminfoString("cub");
    a.cursorUp1 = TerminfoString("cuu1");
    a.cursorUp = TerminfoString("cuu");
    a.clearScreen = TerminfoString("clear");
    a.clearToEnd = TerminfoString("el");
    a.eraseChars = TerminfoString("ech");
    a.repeatChar = TerminfoString("rep");
    a.scrollRegion = TerminfoString("csr");
    a.scrollForward = TerminfoString("ind");
    a.scrollReverse = TerminfoString("ri");
    a.scrollForwardN = TerminfoString("indn");
    a.scrollReverseN = TerminfoString("rin");
    a.insertLine = TerminfoString("il1");
    a.deleteLine = TerminfoString("dl1");
    a.insertLines = TerminfoString("il");
    a.deleteLines = TerminfoString("dl");
    a.attributesOff = TerminfoString("sgr0");
    a.bold = TerminfoString("bold");
    a.underline = TerminfoString("smul");
    a.reverse = TerminfoString("rev");
    a.blink = TerminfoString("blink");
    a.foreground = TerminfoString("setaf");
    a.background = TerminfoString("setab");
    a.marginsOff = TerminfoString("rmam");
    a.marginsOn = TerminfoString("smam");
    a.cursorHidden = TerminfoString("civis");
    a.cursorNormal = TerminfoString("cnorm");
    a.expand = ExpandCapability;
    // The underline cursor: the extended Ss capability, 4 being a steady underline.
    a.cursorShape = ExpandCapability(TerminfoString("Ss"), 4, 0);
    // The palette is never changed: PC colours go to the terminal's own 16 (or 8) colours.
    int colours = TerminfoNumber("colors");
    // Colour needs both setaf and setab: 256 colours give Sixteen, 8 give Eight, and fewer or none
    // (-1) leave Mono.
    if (colourWanted && colours >= 8 && !a.foreground.empty() && !a.background.empty())
        a.depth = colours >= 16 ? ColourDepth::Sixteen : ColourDepth::Eight;
    return a;
}

} // namespace tome
