#include "platform/terminal_keys.h"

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
    std::string input;
    bool extended;
    int code;
};

class DecodeTable : public ::testing::TestWithParam<KeyCase> {};

// Each sequence alone, and followed by another key so it must end at the right byte.
TEST_P(DecodeTable, GivesThePcCode) {
    const KeyCase& c = GetParam();
    KeyBindings bindings = XtermBindings();
    for (const KeyBindings& table : {bindings, KeyBindings{}}) {
        DecodedKey d = DecodeKey(c.input, table, true, true);
        ASSERT_EQ(d.status, DecodeStatus::KeyFound) << "table size " << table.size();
        EXPECT_EQ(d.key.extended, c.extended);
        EXPECT_EQ(d.key.code, c.code);
        EXPECT_EQ(d.length, c.input.size());
        DecodedKey next = DecodeKey(c.input + "x", table, false, true);
        EXPECT_EQ(next.status, DecodeStatus::KeyFound);
        EXPECT_EQ(next.key.code, c.code);
        EXPECT_EQ(next.length, c.input.size());
    }
}

// Every key of the viewer's table, in the forms xterm, tmux, rxvt and the Linux console
// send; the decoder knows them without a terminfo entry too.
INSTANTIATE_TEST_SUITE_P(
    Keys, DecodeTable,
    ::testing::Values(
        KeyCase{"\x1b[A", true, 72}, KeyCase{"\x1bOA", true, 72}, KeyCase{"\x1b[B", true, 80},
        KeyCase{"\x1b[D", true, 75}, KeyCase{"\x1b[C", true, 77}, KeyCase{"\x1b[H", true, 71},
        KeyCase{"\x1bOF", true, 79}, KeyCase{"\x1b[1~", true, 71}, KeyCase{"\x1b[4~", true, 79},
        KeyCase{"\x1b[5~", true, 73}, KeyCase{"\x1b[6~", true, 81}, KeyCase{"\x1b[2~", true, 82},
        KeyCase{"\x1b[3~", true, 83}, KeyCase{"\x1b[Z", true, 15},
        // F1 to F10 plain, with Shift, Ctrl and Alt
        KeyCase{"\x1bOP", true, 59}, KeyCase{"\x1b[15~", true, 63}, KeyCase{"\x1b[21~", true, 68},
        KeyCase{"\x1b[1;2P", true, 84}, KeyCase{"\x1b[21;2~", true, 93},
        KeyCase{"\x1b[25~", true, 84}, // tmux's Shift-F1 (F13)
        KeyCase{"\x1b[1;5P", true, 94}, KeyCase{"\x1b[21;5~", true, 103},
        KeyCase{"\x1b[1;3P", true, 104}, KeyCase{"\x1b[21;3~", true, 113},
        KeyCase{"\x1b[23~", true, 133}, KeyCase{"\x1b[24;5~", true, 138},
        // Ctrl with the cursor keys
        KeyCase{"\x1b[5;5~", true, 132}, KeyCase{"\x1b[6;5~", true, 118},
        KeyCase{"\x1b[1;5H", true, 119}, KeyCase{"\x1b[1;5F", true, 117},
        KeyCase{"\x1b[1;5D", true, 115}, KeyCase{"\x1b[1;5C", true, 116},
        KeyCase{"\x1b[1;2A", true, 72}, KeyCase{"\x1b[1;3B", true, 160},
        // rxvt and the Linux console
        KeyCase{"\x1b[5^", true, 132}, KeyCase{"\x1b[7~", true, 71}, KeyCase{"\x1bOd", true, 115},
        KeyCase{"\x1b[[A", true, 59}, KeyCase{"\x1b[[E", true, 63},
        // Alt with letters and digits
        KeyCase{"\x1b"
                "c",
                true, 46},
        KeyCase{"\x1b"
                "C",
                true, 46},
        KeyCase{"\x1bq", true, 16}, KeyCase{"\x1bm", true, 50},
        KeyCase{"\x1b"
                "1",
                true, 120},
        KeyCase{"\x1b"
                "0",
                true, 129},
        KeyCase{"\x1b\x7f", true, 14},
        // the keypad in application mode
        KeyCase{"\x1bOp", false, '0'}, KeyCase{"\x1bOy", false, '9'}, KeyCase{"\x1bOM", false, 13},
        KeyCase{"\x1bOk", false, '+'},
        // ordinary keys: Backspace both ways, Enter, code page 437 characters, Ctrl-@
        KeyCase{"\x7f", false, 8}, KeyCase{"\x08", false, 8}, KeyCase{"\r", false, 13},
        KeyCase{"a", false, 'a'}, KeyCase{"\x03", false, 3}, KeyCase{"\xc3\xa9", false, 130},
        KeyCase{"\xe2\x98\xba", false, 1}, KeyCase{"\xe2\x94\x80", false, 0xC4},
        KeyCase{"\xc2\xa0", false, 0xFF}, KeyCase{std::string(1, '\0'), true, 3}));

TEST(DecodeKey, WaitsForTheRestOfASequenceUntilTheWaitIsOver) {
    KeyBindings b = XtermBindings();
    for (std::string partial :
         {"\x1b", "\x1b[", "\x1b[6", "\x1b[1;5", "\x1bO", "\xc3", "\xe2\x98"}) {
        EXPECT_EQ(DecodeKey(partial, b, false, true).status, DecodeStatus::Incomplete) << partial;
        DecodedKey done = DecodeKey(partial, b, true, true);
        EXPECT_NE(done.status, DecodeStatus::Incomplete) << partial;
        EXPECT_GT(done.length, 0u);
    }
    // A lone Esc is the Esc key; Esc [ and Esc O alone are Alt-[ and Alt-O.
    DecodedKey esc = DecodeKey("\x1b", b, true, true);
    EXPECT_EQ(esc.status, DecodeStatus::KeyFound);
    EXPECT_FALSE(esc.key.extended);
    EXPECT_EQ(esc.key.code, 27);
    EXPECT_EQ(DecodeKey("\x1b[", b, true, true).key.code, 26);
    EXPECT_EQ(DecodeKey("\x1bO", b, true, true).key.code, 24);
}

TEST(DecodeKey, EscEscIsTwoEscKeys) {
    DecodedKey d = DecodeKey("\x1b\x1b", {}, true, true);
    EXPECT_EQ(d.status, DecodeStatus::KeyFound);
    EXPECT_EQ(d.key.code, 27);
    EXPECT_EQ(d.length, 1u);
}

TEST(DecodeKey, UnknownSequencesAreDroppedWhole) {
    for (std::string unknown : {"\x1b[99~", "\x1b[?1;2c", "\x1b[1;5X", "\x1bOz", "\x1b[200~"}) {
        DecodedKey d = DecodeKey(unknown + "q", {}, false, true);
        EXPECT_EQ(d.status, DecodeStatus::Ignored) << unknown.substr(1);
        EXPECT_EQ(d.length, unknown.size()) << unknown.substr(1);
    }
}

TEST(DecodeKey, TheTerminalsOwnStringWinsOverTheConventions) {
    // The Linux console sends Shift-Tab as Esc Tab, which would otherwise be Alt-Tab.
    KeyBindings linux;
    AddKeyBinding(linux, "kcbt", "\x1b\t");
    EXPECT_EQ(DecodeKey("\x1b\t", linux, true, true).key.code, 15);
    EXPECT_EQ(DecodeKey("\x1b\t", {}, true, true).key.code, 165);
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
        ASSERT_NE(d.status, DecodeStatus::Incomplete);
        if (d.status == DecodeStatus::KeyFound)
            codes.push_back(d.key.code);
        input.erase(0, d.length);
    }
    EXPECT_EQ(codes, (std::vector<int>{81, 81, 'q', 46, 130, 80, 27}));
}

TEST(DecodeKey, LatinOneWhereTheLocaleIsNotUtf8) {
    DecodedKey d = DecodeKey("\xe9", {}, true, false);
    EXPECT_EQ(d.status, DecodeStatus::KeyFound);
    EXPECT_EQ(d.key.code, 130);
    EXPECT_EQ(DecodeKey("\x9b", {}, true, false).status, DecodeStatus::Ignored);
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
                ASSERT_NE(d.status, DecodeStatus::Incomplete);
                ASSERT_GE(d.length, 1u);
                ASSERT_LE(d.length, input.size());
                if (d.status == DecodeStatus::KeyFound) {
                    ASSERT_TRUE(d.key.extended || d.key.code != 0) << first << " " << second;
                }
            }
        }
    }
}

TEST(KeyOfCapability, TerminfoNamesToPcCodes) {
    const std::vector<std::pair<std::string, int>> cases = {
        {"kcuu1", 72},  {"kcud1", 80},  {"khome", 71},  {"kend", 79},   {"kpp", 73},
        {"knp", 81},    {"kich1", 82},  {"kdch1", 83},  {"kcbt", 15},   {"kf1", 59},
        {"kf10", 68},   {"kf11", 133},  {"kf12", 134},  {"kf13", 84},   {"kf22", 93},
        {"kf25", 94},   {"kf34", 103},  {"kf37", 94},   {"kf49", 104},  {"kf58", 113},
        {"kNXT5", 118}, {"kPRV5", 132}, {"kHOM5", 119}, {"kEND5", 117}, {"kLFT5", 115},
        {"kRIT5", 116}, {"kUP5", 141},  {"kDN3", 160},  {"kLFT", 75},   {"kDC5", 147},
    };
    for (const auto& [name, code] : cases) {
        std::optional<Key> key = KeyOfCapability(name);
        ASSERT_TRUE(key) << name;
        EXPECT_TRUE(key->extended) << name;
        EXPECT_EQ(key->code, code) << name;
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
        EXPECT_EQ(AltScanCode(static_cast<std::uint8_t>('0' + d)), 119 + d);
    EXPECT_EQ(AltScanCode('0'), 129);
    EXPECT_FALSE(AltScanCode(0x01));
    EXPECT_FALSE(AltScanCode(0xC3));
}

} // namespace
} // namespace tome::test
