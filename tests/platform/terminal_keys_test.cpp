#include "platform/terminal/terminal_keys.h"

#include "fixture/pc_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tome::test {
namespace {

// The key strings of xterm-256color's terminfo entry that the decoder would be given.
KeyBindings XtermBindings() {
    KeyBindings b;
    const std::vector<std::pair<std::string, std::string>> caps = {
        {"kcuu1", "\x1bOA"},    {"kcud1", "\x1bOB"},    {"kcub1", "\x1bOD"},
        {"kcuf1", "\x1bOC"},    {"khome", "\x1bOH"},    {"kend", "\x1bOF"},
        {"kpp", "\x1b[5~"},     {"knp", "\x1b[6~"},     {"kich1", "\x1b[2~"},
        {"kdch1", "\x1b[3~"},   {"kcbt", "\x1b[Z"},     {"kf1", "\x1bOP"},
        {"kf10", "\x1b[21~"},   {"kf13", "\x1b[1;2P"},  {"kf25", "\x1b[1;5P"},
        {"kf49", "\x1b[1;3P"},  {"kNXT5", "\x1b[6;5~"}, {"kPRV5", "\x1b[5;5~"},
        {"kHOM5", "\x1b[1;5H"}, {"kEND5", "\x1b[1;5F"}, {"kLFT5", "\x1b[1;5D"},
        {"kRIT5", "\x1b[1;5C"}, {"kbs", "\x7f"},
    };
    for (const auto& [name, sequence] : caps)
        AddKeyBinding(b, name, sequence);
    return b;
}

struct KeyCase {
    const char*
        Name; // the case's name in the test list: the key, and the form where it has several
    std::string Input;
    Key Keystroke;
};

Key Ext(std::uint8_t code) {
    return Key{true, code};
}
Key Chr(std::uint8_t code) {
    return Key{false, code};
}

void PrintTo(const KeyCase& c, std::ostream* out) {
    *out << c.Name;
}

class DecodeTable : public ::testing::TestWithParam<KeyCase> {};

// Each sequence alone, and followed by another key so it must end at the right byte.
TEST_P(DecodeTable, GivesThePcCode) {
    const KeyCase& c = GetParam();
    KeyBindings bindings = XtermBindings();
    for (const KeyBindings& table : {bindings, KeyBindings{}}) {
        DecodedKey d = DecodeKey(c.Input, table, true, true);
        ASSERT_EQ(d.Status, DecodeStatus::KeyFound) << "table size " << table.size();
        EXPECT_EQ(d.Keystroke.Extended, c.Keystroke.Extended);
        EXPECT_EQ(d.Keystroke.Code, c.Keystroke.Code);
        EXPECT_EQ(d.Length, c.Input.size());
        DecodedKey next = DecodeKey(c.Input + "x", table, false, true);
        EXPECT_EQ(next.Status, DecodeStatus::KeyFound);
        EXPECT_EQ(next.Keystroke.Code, c.Keystroke.Code);
        EXPECT_EQ(next.Length, c.Input.size());
    }
}

// Every key of the viewer's table, in the forms xterm, tmux, rxvt and the Linux console
// send; the decoder knows them without a terminfo entry too.
INSTANTIATE_TEST_SUITE_P(
    Keys, DecodeTable,
    ::testing::Values(
        KeyCase{"Up", "\x1b[A", Ext(scan::Up)},
        KeyCase{"UpInApplicationMode", "\x1bOA", Ext(scan::Up)},
        KeyCase{"Down", "\x1b[B", Ext(scan::Down)}, KeyCase{"Left", "\x1b[D", Ext(scan::Left)},
        KeyCase{"Right", "\x1b[C", Ext(scan::Right)}, KeyCase{"Home", "\x1b[H", Ext(scan::Home)},
        KeyCase{"EndInApplicationMode", "\x1bOF", Ext(scan::End)},
        KeyCase{"HomeVt220", "\x1b[1~", Ext(scan::Home)},
        KeyCase{"EndVt220", "\x1b[4~", Ext(scan::End)}, KeyCase{"PgUp", "\x1b[5~", Ext(scan::PgUp)},
        KeyCase{"PgDn", "\x1b[6~", Ext(scan::PgDn)}, KeyCase{"Ins", "\x1b[2~", Ext(scan::Ins)},
        KeyCase{"Del", "\x1b[3~", Ext(scan::Del)},
        KeyCase{"ShiftTab", "\x1b[Z", Ext(scan::ShiftTab)},
        // F1 to F10 plain, with Shift, Ctrl and Alt
        KeyCase{"F1", "\x1bOP", Ext(scan::F1)}, KeyCase{"F5", "\x1b[15~", Ext(scan::F5)},
        KeyCase{"F10", "\x1b[21~", Ext(scan::F10)},
        KeyCase{"ShiftF1", "\x1b[1;2P", Ext(scan::ShiftF1)},
        KeyCase{"ShiftF10", "\x1b[21;2~", Ext(scan::ShiftF10)},
        KeyCase{"ShiftF1AsTmuxF13", "\x1b[25~", Ext(scan::ShiftF1)},
        KeyCase{"CtrlF1", "\x1b[1;5P", Ext(scan::CtrlF1)},
        KeyCase{"CtrlF10", "\x1b[21;5~", Ext(scan::CtrlF10)},
        KeyCase{"AltF1", "\x1b[1;3P", Ext(scan::AltF1)},
        KeyCase{"AltF10", "\x1b[21;3~", Ext(scan::AltF10)},
        KeyCase{"F11", "\x1b[23~", Ext(scan::F11)},
        KeyCase{"CtrlF12", "\x1b[24;5~", Ext(scan::CtrlF12)},
        // Ctrl with the cursor keys
        KeyCase{"CtrlPgUp", "\x1b[5;5~", Ext(scan::CtrlPgUp)},
        KeyCase{"CtrlPgDn", "\x1b[6;5~", Ext(scan::CtrlPgDn)},
        KeyCase{"CtrlHome", "\x1b[1;5H", Ext(scan::CtrlHome)},
        KeyCase{"CtrlEnd", "\x1b[1;5F", Ext(scan::CtrlEnd)},
        KeyCase{"CtrlLeft", "\x1b[1;5D", Ext(scan::CtrlLeft)},
        KeyCase{"CtrlRight", "\x1b[1;5C", Ext(scan::CtrlRight)},
        KeyCase{"ShiftUpIsUp", "\x1b[1;2A", Ext(scan::Up)},
        KeyCase{"AltDown", "\x1b[1;3B", Ext(scan::AltDown)},
        // rxvt and the Linux console
        KeyCase{"CtrlPgUpRxvt", "\x1b[5^", Ext(scan::CtrlPgUp)},
        KeyCase{"HomeRxvt", "\x1b[7~", Ext(scan::Home)},
        KeyCase{"CtrlLeftRxvt", "\x1bOd", Ext(scan::CtrlLeft)},
        KeyCase{"F1LinuxConsole", "\x1b[[A", Ext(scan::F1)},
        KeyCase{"F5LinuxConsole", "\x1b[[E", Ext(scan::F5)},
        // Alt with letters and digits
        KeyCase{"AltC",
                "\x1b"
                "c",
                Ext(scan::AltC)},
        KeyCase{"AltShiftC",
                "\x1b"
                "C",
                Ext(scan::AltC)},
        KeyCase{"AltQ", "\x1bq", Ext(scan::AltQ)}, KeyCase{"AltM", "\x1bm", Ext(scan::AltM)},
        KeyCase{"Alt1",
                "\x1b"
                "1",
                Ext(scan::Alt1)},
        KeyCase{"Alt0",
                "\x1b"
                "0",
                Ext(scan::Alt0)},
        KeyCase{"AltBackspace", "\x1b\x7f", Ext(scan::AltBackspace)},
        // the keypad in application mode
        KeyCase{"Keypad0", "\x1bOp", Chr('0')}, KeyCase{"Keypad9", "\x1bOy", Chr('9')},
        KeyCase{"KeypadEnter", "\x1bOM", Chr(KeyEnter)}, KeyCase{"KeypadPlus", "\x1bOk", Chr('+')},
        // ordinary keys: Backspace both ways, Enter, code page 437 characters, Ctrl-@
        KeyCase{"BackspaceAsDel", "\x7f", Chr(KeyBackspace)},
        KeyCase{"BackspaceAsCtrlH", "\x08", Chr(KeyBackspace)},
        KeyCase{"Enter", "\r", Chr(KeyEnter)}, KeyCase{"LetterA", "a", Chr('a')},
        KeyCase{"CtrlC", "\x03", Chr(KeyCtrlBreak)},
        KeyCase{"EAcuteUtf8", "\xc3\xa9", Chr(0x82)}, // code page 437's é
        KeyCase{"BoxHorizontalUtf8", "\xe2\x94\x80", Chr(0xC4)},
        KeyCase{"NoBreakSpaceUtf8", "\xc2\xa0", Chr(0xFF)},
        KeyCase{"CtrlAtIsExtended", std::string(1, '\0'), Ext(scan::CtrlAt)}),
    [](const ::testing::TestParamInfo<KeyCase>& tested) { return std::string(tested.param.Name); });

TEST(DecodeKey, WaitsForTheRestOfASequenceUntilTheWaitIsOver) {
    KeyBindings b = XtermBindings();
    for (std::string partial :
         {"\x1b", "\x1b[", "\x1b[6", "\x1b[1;5", "\x1bO", "\xc3", "\xe2\x98"}) {
        EXPECT_EQ(DecodeKey(partial, b, false, true).Status, DecodeStatus::Incomplete) << partial;
        DecodedKey done = DecodeKey(partial, b, true, true);
        EXPECT_NE(done.Status, DecodeStatus::Incomplete) << partial;
        EXPECT_GT(done.Length, 0u);
    }
    // A lone Esc is the Esc key; Esc [ and Esc O alone are Alt-[ and Alt-O.
    DecodedKey esc = DecodeKey("\x1b", b, true, true);
    EXPECT_EQ(esc.Status, DecodeStatus::KeyFound);
    EXPECT_FALSE(esc.Keystroke.Extended);
    EXPECT_EQ(esc.Keystroke.Code, KeyEsc);
    EXPECT_EQ(DecodeKey("\x1b[", b, true, true).Keystroke.Code, scan::AltLeftBracket);
    EXPECT_EQ(DecodeKey("\x1bO", b, true, true).Keystroke.Code, scan::AltO);
}

TEST(DecodeKey, EscEscIsTwoEscKeys) {
    DecodedKey d = DecodeKey("\x1b\x1b", {}, true, true);
    EXPECT_EQ(d.Status, DecodeStatus::KeyFound);
    EXPECT_EQ(d.Keystroke.Code, KeyEsc);
    EXPECT_EQ(d.Length, 1u);
}

TEST(DecodeKey, UnknownSequencesAreDroppedWhole) {
    for (std::string unknown : {"\x1b[99~", "\x1b[?1;2c", "\x1b[1;5X", "\x1bOz", "\x1b[200~"}) {
        DecodedKey d = DecodeKey(unknown + "q", {}, false, true);
        EXPECT_EQ(d.Status, DecodeStatus::Ignored) << unknown.substr(1);
        EXPECT_EQ(d.Length, unknown.size()) << unknown.substr(1);
    }
}

TEST(DecodeKey, TheTerminalsOwnStringWinsOverTheConventions) {
    // The Linux console sends Shift-Tab as Esc Tab, which would otherwise be Alt-Tab.
    KeyBindings linux;
    AddKeyBinding(linux, "kcbt", "\x1b\t");
    EXPECT_EQ(DecodeKey("\x1b\t", linux, true, true).Keystroke.Code, scan::ShiftTab);
    EXPECT_EQ(DecodeKey("\x1b\t", {}, true, true).Keystroke.Code, scan::AltTab);
    // Strings that are not escape sequences never become bindings.
    KeyBindings odd;
    AddKeyBinding(odd, "kcuu1", "k");
    AddKeyBinding(odd, "kcud1", "");
    AddKeyBinding(odd, "nosuchkey", "\x1b[A");
    EXPECT_TRUE(odd.empty());
}

TEST(DecodeKey, AStreamOfKeysComesApartAtTheRightBytes) {
    KeyBindings b = XtermBindings();
    std::string input = "\x1b[6~\x1b[6~q\x1b"
                        "c\xc3\xa9\x1bOB\x1b";
    std::vector<int> codes;
    while (!input.empty()) {
        DecodedKey d = DecodeKey(input, b, input == "\x1b", true);
        ASSERT_NE(d.Status, DecodeStatus::Incomplete);
        if (d.Status == DecodeStatus::KeyFound)
            codes.push_back(d.Keystroke.Code);
        input.erase(0, d.Length);
    }
    EXPECT_EQ(codes, (std::vector<int>{scan::PgDn, scan::PgDn, 'q', scan::AltC, 0x82, scan::Down,
                                       KeyEsc}));
}

// The eighth bit set for Alt: in UTF-8 Alt-C is U+00E3 "ã", in Latin-1 the byte 0xE3. The
// key keeps its character (where code page 437 has one) and names the Alt key beside it.
TEST(DecodeKey, EighthBitMetaNamesTheAltKey) {
    struct Case {
        std::string Input;
        bool Utf8;
        bool Extended;
        int Code, Meta;
    };
    const Case cases[] = {
        {"\xc3\xa3", true, true, 0, 46},        // ã: Alt-C, no character
        {"\xe3", false, true, 0, 46},           // the same in Latin-1
        {"\xc3\xb1", true, false, 0xA4, 16},    // ñ: a character, and Alt-Q
        {"\xc3\xa9", true, false, 130, 23},     // é: Alt-I
        {"\xc2\xb1", true, false, 0xF1, 120},   // ±: Alt-1
        {"\xc2\x8d", true, true, 0, 28},        // U+008D: Alt-Enter
        {"\xc2\xa0", true, false, 0xFF, 0},     // no-break space: no Alt key (Alt-space)
        {"\xe2\x94\x80", true, false, 0xC4, 0}, // beyond U+00FF: never an Alt key
        {"c", true, false, 'c', 0},
    };
    for (const Case& c : cases) {
        DecodedKey d = DecodeKey(c.Input, {}, true, c.Utf8);
        ASSERT_EQ(d.Status, DecodeStatus::KeyFound) << c.Code << " " << c.Meta;
        EXPECT_EQ(d.Keystroke.Extended, c.Extended) << c.Code << " " << c.Meta;
        EXPECT_EQ(d.Keystroke.Code, c.Code) << c.Meta;
        EXPECT_EQ(d.Keystroke.Meta, c.Meta) << c.Code;
        EXPECT_EQ(d.Length, c.Input.size());
    }
}

// The glyphs that code page 437 shows for its codes below the blank (the smiley, the note,
// the arrows, the section sign) are never typed as those codes: they would be the control
// keys Enter, Esc, Backspace, Ctrl-Y. They are left out, as a character code page 437 lacks.
TEST(DecodeKey, GlyphsOfControlCodesAreNoKeys) {
    struct Case {
        const char* What;
        std::string Input;
        bool Utf8;
    };
    const Case cases[] = {
        {"smiley, code 1", "\xe2\x98\xba", true},
        {"inverse bullet, code 8 (Backspace)", "\xe2\x97\x98", true},
        {"circle, code 9 (Tab)", "\xe2\x97\x8b", true},
        {"note, code 13 (Enter)", "\xe2\x99\xaa", true},
        {"arrow down, code 25 (Ctrl-Y)", "\xe2\x86\x93", true},
        {"arrow left, code 27 (Esc)", "\xe2\x86\x90", true},
        {"pilcrow, code 20", "\xc2\xb6", true},
        {"section sign, code 21", "\xc2\xa7", true},
        {"section sign in Latin-1", "\xa7", false},
    };
    for (const Case& c : cases) {
        DecodedKey d = DecodeKey(c.Input, {}, true, c.Utf8);
        EXPECT_EQ(d.Length, c.Input.size()) << c.What;
        if (d.Status == DecodeStatus::KeyFound) {
            EXPECT_TRUE(d.Keystroke.Extended) << c.What << ": code " << int(d.Keystroke.Code);
            EXPECT_EQ(d.Keystroke.Code, 0) << c.What;
        }
    }
    // The control keys themselves stay what they are.
    EXPECT_EQ(DecodeKey("\x19", {}, true, true).Keystroke.Code, 25);
    EXPECT_EQ(DecodeKey("\x1b", {}, true, true).Keystroke.Code, KeyEsc);
}

// A UTF-8 terminal's characters go with their keys as themselves, for a wide document's
// menu; a character that code page 437 lacks is the extended key 0, which no command takes.
TEST(DecodeKey, Utf8CharactersCarryThemselves) {
    struct Case {
        std::string Input;
        bool Utf8, Extended;
        int Code;
        char32_t Char, Typed; // the key's own character, and what it types
    };
    const Case cases[] = {
        {"\xd0\xbf", true, true, 0, U'\u043F', U'\u043F'},     // Cyrillic п: no code page 437 code
        {"\xe4\xb8\xad", true, true, 0, U'\u4E2D', U'\u4E2D'}, // 中
        {"\xce\xb2", true, false, 0xE1, U'\u03B2', U'\u03B2'}, // β: the code of its look-alike ß
        {"\xc3\xa9", true, false, 130, U'\u00E9', U'\u00E9'},  // é, which also names Alt-I
        {"\xc3\xa3", true, true, 0, U'\u00E3', U'\u00E3'},     // ã: Alt-C, and the character
        {"\xc2\x8d", true, true, 0, 0, 0},                     // a C1 control: Alt-Enter alone
        {"c", true, false, 'c', 0, U'c'},
        {"\xe9", false, false, 130, U'\u00E9', U'\u00E9'}, // Latin-1: the code and the character
    };
    for (const Case& c : cases) {
        DecodedKey d = DecodeKey(c.Input, {}, true, c.Utf8);
        ASSERT_EQ(d.Status, DecodeStatus::KeyFound) << c.Code;
        EXPECT_EQ(d.Keystroke.Extended, c.Extended) << c.Code;
        EXPECT_EQ(d.Keystroke.Code, c.Code);
        EXPECT_EQ(d.Keystroke.Char, c.Char) << c.Code;
        EXPECT_EQ(TypedCharacter(d.Keystroke), c.Typed) << c.Code;
    }
}

TEST(DecodeKey, LatinOneWhereTheLocaleIsNotUtf8) {
    DecodedKey d = DecodeKey("\xe9", {}, true, false);
    EXPECT_EQ(d.Status, DecodeStatus::KeyFound);
    EXPECT_EQ(d.Keystroke.Code, 0x82); // code page 437's é
    EXPECT_EQ(DecodeKey("\x9b", {}, true, false).Status, DecodeStatus::Ignored);
}

// No input of one or two bytes ever gives an ordinary key 0, or uses no byte, or more
// bytes than it has.
TEST(DecodeKey, NeverAnOrdinaryZeroAndAlwaysProgress) {
    KeyBindings b = XtermBindings();
    for (int first = 0; first < 256; ++first) {
        for (int second = -1; second < 256; ++second) {
            std::string input(1, static_cast<char>(first));
            if (second >= 0)
                input += static_cast<char>(second);
            for (bool utf8 : {true, false}) {
                DecodedKey d = DecodeKey(input, b, true, utf8);
                ASSERT_NE(d.Status, DecodeStatus::Incomplete);
                ASSERT_GE(d.Length, 1u);
                ASSERT_LE(d.Length, input.size());
                if (d.Status == DecodeStatus::KeyFound) {
                    ASSERT_TRUE(d.Keystroke.Extended || d.Keystroke.Code != 0)
                        << first << " " << second;
                }
            }
        }
    }
}

TEST(KeyOfCapability, TerminfoNamesToPcCodes) {
    using namespace scan;
    const std::vector<std::pair<std::string, int>> cases = {
        {"kcuu1", Up},       {"kcud1", Down},      {"khome", Home},     {"kend", End},
        {"kpp", PgUp},       {"knp", PgDn},        {"kich1", Ins},      {"kdch1", Del},
        {"kcbt", ShiftTab},  {"kf1", F1},          {"kf10", F10},       {"kf11", F11},
        {"kf12", F12},       {"kf13", ShiftF1},    {"kf22", ShiftF10},  {"kf25", CtrlF1},
        {"kf34", CtrlF10},   {"kf37", CtrlF1},     {"kf49", AltF1},     {"kf58", AltF10},
        {"kNXT5", CtrlPgDn}, {"kPRV5", CtrlPgUp},  {"kHOM5", CtrlHome}, {"kEND5", CtrlEnd},
        {"kLFT5", CtrlLeft}, {"kRIT5", CtrlRight}, {"kUP5", CtrlUp},    {"kDN3", AltDown},
        {"kLFT", Left},      {"kDC5", CtrlDel},
    };
    for (const auto& [name, code] : cases) {
        std::optional<Key> key = KeyOfCapability(name);
        ASSERT_TRUE(key) << name;
        EXPECT_TRUE(key->Extended) << name;
        EXPECT_EQ(key->Code, code) << name;
    }
    for (std::string unknown : {"kf0", "kf64", "kfx", "kUP9", "kUPX", "cup", ""})
        EXPECT_FALSE(KeyOfCapability(unknown)) << unknown;
    // Every name offered for lookup is one the table knows.
    for (const std::string& name : KeyCapabilityNames())
        EXPECT_TRUE(KeyOfCapability(name)) << name;
}

TEST(AltScanCode, ThePcKeyboardsRows) {
    const std::string letters = "QWERTYUIOPASDFGHJKLZXCVBNM";
    const std::vector<int> codes = {16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 30, 31, 32,
                                    33, 34, 35, 36, 37, 38, 44, 45, 46, 47, 48, 49, 50};
    for (std::size_t i = 0; i < letters.size(); ++i) {
        EXPECT_EQ(AltScanCode(static_cast<std::uint8_t>(letters[i])), codes[i]) << letters[i];
        EXPECT_EQ(AltScanCode(static_cast<std::uint8_t>(letters[i] + 32)), codes[i]);
    }
    for (int d = 1; d <= 9; ++d)
        EXPECT_EQ(AltScanCode(static_cast<std::uint8_t>('0' + d)), scan::Alt1 + d - 1);
    EXPECT_EQ(AltScanCode('0'), scan::Alt0);
    EXPECT_FALSE(AltScanCode(0x01));
    EXPECT_FALSE(AltScanCode(0xC3));
}

// Every character but a control keeps its code point beside the key, for a field that takes
// any script; one that code page 437 lacks comes as scan code 0 with its character.
TEST(DecodeKey, CharactersKeepTheirCodePoint) {
    struct Case {
        const char* What;
        std::string Input;
        bool Utf8;
        bool Extended;
        int Code;
        char32_t Char;
    };
    const Case cases[] = {
        {"Cyrillic, beyond code page 437", "\xd0\x9f", true, true, 0, U'\u041F'},
        {"a Han character", "\xe4\xb8\xad", true, true, 0, U'\u4E2D'},
        {"the smiley, a glyph of a control code", "\xe2\x98\xba", true, true, 0, U'\u263A'},
        {"e acute, in code page 437", "\xc3\xa9", true, false, 130, U'\u00E9'},
        {"Greek beta, shown as code page 437's sharp s", "\xce\xb2", true, false, 225, U'\u03B2'},
        {"Latin-1 e acute", "\xe9", false, false, 130, U'\u00E9'},
        {"ASCII", "a", true, false, 'a', 0},
        {"a C1 control keeps no character", "\xc2\x8d", true, true, 0, 0},
    };
    for (const Case& c : cases) {
        DecodedKey d = DecodeKey(c.Input, {}, true, c.Utf8);
        ASSERT_EQ(d.Status, DecodeStatus::KeyFound) << c.What;
        EXPECT_EQ(d.Keystroke.Extended, c.Extended) << c.What;
        EXPECT_EQ(d.Keystroke.Code, c.Code) << c.What;
        EXPECT_EQ(d.Keystroke.Char, c.Char) << c.What;
        EXPECT_EQ(d.Length, c.Input.size()) << c.What;
    }
}

} // namespace
} // namespace tome::test
