// The reader's keys in one table: each key as it arrives, what it does and the command it runs.
// The key loop dispatches from it, and the help box and --help list it.
#pragma once

#include "dialogs/help_box.h"
#include "viewer/reader.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tome {

// What the key loop does after a key's command.
enum class AfterKey { GoOn, EndReader };

using KeyHandler = AfterKey (*)(Reader& reader);

// The help box's column a key is listed in; None for the keys it leaves out (the other case
// of a letter, the scan codes that act as another key).
enum class HelpColumn { None, Moving, Commands };

// The help texts of the table, which name the rows of the help box and of --help.
namespace key_help {
inline constexpr std::string_view LineDownHelp = "one line down";
inline constexpr std::string_view LineUpHelp = "one line up";
inline constexpr std::string_view PageDownHelp = "one page down";
inline constexpr std::string_view PageUpHelp = "one page up";
inline constexpr std::string_view StartHelp = "the start";
inline constexpr std::string_view EndHelp = "the end";
inline constexpr std::string_view ColumnHelp = "a column sideways";
inline constexpr std::string_view TabHelp = "8 columns sideways";
inline constexpr std::string_view FindHelp = "find a text";
inline constexpr std::string_view RepeatHelp = "find it again";
inline constexpr std::string_view InfoHelp = "the info box";
inline constexpr std::string_view MenuHelp = "the contents menu";
inline constexpr std::string_view SendHelp = "send to a file";
inline constexpr std::string_view PrintHelp = "print";
inline constexpr std::string_view ColoursHelp = "the next colours";
inline constexpr std::string_view HelpHelp = "this help";
inline constexpr std::string_view AskQuitHelp = "quit, asked first";
inline constexpr std::string_view QuitHelp = "quit at once";
} // namespace key_help

struct KeyEntry {
    Key Keystroke;         // a character, or an extended key's scan code; meta is 0
    std::string_view Name; // as the README, the man page and the guide name it
    std::string_view Help; // what it does, as the help box says it; one row per text
    KeyHandler Handler;
    HelpColumn Column = HelpColumn::None;
    std::string_view BoxLabel = {};   // its label in the help box row; empty: not listed there
    std::string_view UsageLabel = {}; // its label in --help's line; empty: not listed there
    // --help lists a line's labels by this, then in table order (it names space before j,
    // the help box after).
    int UsagePlace = 0;
    // Where set, the key acts, and the help box lists it, only where the document allows.
    bool (*Allowed)(const Page& page) = nullptr;
};

// Every key the key loop takes, the aliases that upper-casing makes included: a..z act as
// A..Z and scan codes 97..122 as 65..90 (Alt-F1 as Up), but g and G differ.
std::span<const KeyEntry> KeyTable();

// The entry of a key as the key loop gets it (an Alt sent as meta is its extended key).
const KeyEntry* FindKey(Key key);

// Runs the command of a key; a key the table lacks, or the document does not allow, does
// nothing.
AfterKey RunKey(Reader& reader, Key key);

// The help box's two columns, with the keys the document allows.
HelpColumns HelpBoxColumns(const Page& page);

// The help texts of the keys --help lists, each once, in the order of the table.
std::vector<std::string_view> UsageRows();

// The --help labels of the keys whose help is `help`, in --help's order, joined by ", ".
std::string UsageLabels(std::string_view help);

} // namespace tome
