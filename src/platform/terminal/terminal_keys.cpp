// Key decoding: terminfo's own strings first, then the xterm, VT220, rxvt and Linux console
// conventions, so that a key still works where the terminal's entry does not list it.
#include "platform/terminal/terminal_keys.h"

#include "support/cp437.h"

#include <array>
#include <charconv>

namespace tome {

namespace {

constexpr std::uint8_t Esc = 27;

// The keys that come with modifiers, and their PC codes plain, with Shift, Ctrl and Alt.
enum Base : int {
    Up,
    Down,
    Left,
    Right,
    Home,
    End,
    PgUp,
    PgDn,
    Ins,
    Del,
    Centre,
    BackTab,
    F1,
    F12 = F1 + 11,
    BaseCount
};

struct BaseCodes {
    std::uint8_t Plain, Shift, Ctrl, Alt;
};

constexpr std::array<BaseCodes, BaseCount> Codes = [] {
    std::array<BaseCodes, BaseCount> codes{};
    codes[Up] = {72, 72, 141, 152};
    codes[Down] = {80, 80, 145, 160};
    codes[Left] = {75, 75, 115, 155};
    codes[Right] = {77, 77, 116, 157};
    codes[Home] = {71, 71, 119, 151};
    codes[End] = {79, 79, 117, 159};
    codes[PgUp] = {73, 73, 132, 153};
    codes[PgDn] = {81, 81, 118, 161};
    codes[Ins] = {82, 82, 146, 162};
    codes[Del] = {83, 83, 147, 163};
    codes[Centre] = {76, 76, 143, 76};
    codes[BackTab] = {15, 15, 15, 15};
    for (int i = 0; i < 10; ++i) {
        auto n = static_cast<std::uint8_t>(i);
        codes[static_cast<std::size_t>(F1 + i)] = {
            static_cast<std::uint8_t>(59 + n), static_cast<std::uint8_t>(84 + n),
            static_cast<std::uint8_t>(94 + n), static_cast<std::uint8_t>(104 + n)};
    }
    codes[F1 + 10] = {133, 135, 137, 139};
    codes[F1 + 11] = {134, 136, 138, 140};
    return codes;
}();

// Modifier bits as xterm counts them in its parameter (parameter - 1).
constexpr unsigned ShiftBit = 1, AltBit = 2, CtrlBit = 4, MetaBit = 8;

// Ctrl wins over Alt, and Alt over Shift, where the PC has no code for the combination.
Key ModifiedKey(int base, unsigned mods) {
    const BaseCodes& c = Codes[static_cast<std::size_t>(base)];
    std::uint8_t code = c.Plain;
    if (mods & CtrlBit)
        code = c.Ctrl;
    else if (mods & (AltBit | MetaBit))
        code = c.Alt;
    else if (mods & ShiftBit)
        code = c.Shift;
    return Key{true, code};
}

Key Plain(std::uint8_t c) {
    return Key{false, c};
}

DecodedKey Found(Key key, std::size_t length) {
    return {DecodeStatus::KeyFound, key, length};
}
DecodedKey Skip(std::size_t length) {
    return {DecodeStatus::Ignored, Key{}, length};
}
DecodedKey Wait() {
    return {DecodeStatus::Incomplete, Key{}, 0};
}

// The number of the VT220-style "CSI n ~" keys. F13 to F20 are Shift-F1 to Shift-F8 in
// xterm's numbering (tmux sends Shift-F1 as CSI 25 ~ under some settings).
std::optional<Key> TildeKey(int n, unsigned mods) {
    switch (n) {
    case 1:
    case 7: // rxvt
        return ModifiedKey(Home, mods);
    case 2:
        return ModifiedKey(Ins, mods);
    case 3:
        return ModifiedKey(Del, mods);
    case 4:
    case 8: // rxvt
        return ModifiedKey(End, mods);
    case 5:
        return ModifiedKey(PgUp, mods);
    case 6:
        return ModifiedKey(PgDn, mods);
    default:
        break;
    }
    constexpr std::array<int, 20> FunctionNumbers = {11, 12, 13, 14, 15, 17, 18, 19, 20, 21,
                                                     23, 24, 25, 26, 28, 29, 31, 32, 33, 34};
    for (std::size_t i = 0; i < FunctionNumbers.size(); ++i) {
        if (FunctionNumbers[i] != n)
            continue;
        if (i >= 12)
            return ModifiedKey(F1 + static_cast<int>(i) - 12, mods | ShiftBit);
        return ModifiedKey(F1 + static_cast<int>(i), mods);
    }
    return std::nullopt;
}

// The key of a letter that ends a CSI or SS3 sequence (cursor keys, F1 to F4, back tab).
std::optional<Key> LetterKey(char final, unsigned mods) {
    switch (final) {
    case 'A':
        return ModifiedKey(Up, mods);
    case 'B':
        return ModifiedKey(Down, mods);
    case 'C':
        return ModifiedKey(Right, mods);
    case 'D':
        return ModifiedKey(Left, mods);
    case 'H':
        return ModifiedKey(Home, mods);
    case 'F':
        return ModifiedKey(End, mods);
    case 'E':
    case 'G': // the Linux console's keypad 5
        return ModifiedKey(Centre, mods);
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
        return ModifiedKey(F1 + (final - 'P'), mods);
    case 'Z':
        return ModifiedKey(BackTab, mods);
    default:
        return std::nullopt;
    }
}

// The numeric keypad in application mode (the keypad_xmit string turns it on) sends SS3
// and a letter for each key; they are the characters printed on the keys.
std::optional<Key> KeypadKey(char final) {
    constexpr std::string_view Letters = "jklmnopqrstuvwxyX";
    constexpr std::string_view Chars = "*+,-./0123456789=";
    if (final == 'M')
        return Plain(13);
    std::size_t at = Letters.find(final);
    if (at == std::string_view::npos)
        return std::nullopt;
    return Plain(static_cast<std::uint8_t>(Chars[at]));
}

// The parameters of a control sequence: numbers split by ';' (sub-parameters after ':'
// are dropped). False for a private sequence (a parameter byte from "<=>?").
bool ReadParameters(std::string_view text, std::array<int, 4>& params, int& count) {
    count = 0;
    params = {0, 0, 0, 0};
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(';', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view part = text.substr(start, end - start);
        std::size_t colon = part.find(':');
        if (colon != std::string_view::npos)
            part = part.substr(0, colon);
        int value = 0;
        for (char ch : part) {
            if (ch < '0' || ch > '9')
                return false;
        }
        if (!part.empty())
            std::from_chars(part.data(), part.data() + part.size(), value);
        if (count < 4)
            params[static_cast<std::size_t>(count++)] = value;
        start = end + 1;
    }
    return true;
}

unsigned ModifiersOf(int parameter) {
    return parameter > 1 ? unsigned(parameter - 1) : 0u;
}

// "Esc [" and what follows, from the byte after '['.
DecodedKey DecodeCsi(std::string_view input, bool complete) {
    constexpr std::size_t Longest = 32;
    std::size_t p = 2;
    // The Linux console's F1 to F5: Esc [ [ A to Esc [ [ E.
    if (input.size() > 2 && input[2] == '[') {
        if (input.size() < 4)
            return complete ? Skip(input.size()) : Wait();
        char final = input[3];
        if (final >= 'A' && final <= 'E')
            return Found(ModifiedKey(F1 + (final - 'A'), 0), 4);
        return Skip(4);
    }
    while (p < input.size() && static_cast<unsigned char>(input[p]) >= 0x30 &&
           static_cast<unsigned char>(input[p]) <= 0x3F)
        ++p;
    std::size_t paramEnd = p;
    while (p < input.size() && static_cast<unsigned char>(input[p]) >= 0x20 &&
           static_cast<unsigned char>(input[p]) <= 0x2F)
        ++p;
    if (p >= input.size() || p >= Longest) {
        if (p >= Longest)
            return Skip(p);
        if (!complete)
            return Wait();
        // Esc [ on its own is Alt-[; a sequence cut off for good is dropped.
        if (input.size() == 2)
            return Found(Key{true, *AltScanCode('[')}, 2);
        return Skip(input.size());
    }
    unsigned char final = static_cast<unsigned char>(input[p]);
    std::size_t length = p + 1;
    if (final < 0x40 || final > 0x7E)
        return Skip(p); // not a control sequence after all: drop what came before the byte
    if (paramEnd != p)
        return Skip(length); // intermediate bytes: no key uses them
    std::array<int, 4> params{};
    int count = 0;
    if (!ReadParameters(input.substr(2, paramEnd - 2), params, count))
        return Skip(length);
    std::optional<Key> key;
    switch (final) {
    case '~':
        key = TildeKey(params[0], ModifiersOf(params[1]));
        break;
    case '^': // rxvt: Ctrl with the CSI n ~ keys
        key = TildeKey(params[0], CtrlBit);
        break;
    case '$': // rxvt: Shift
        key = TildeKey(params[0], ShiftBit);
        break;
    case '@': // rxvt: Ctrl and Shift
        if (count > 0 && params[0] > 0)
            key = TildeKey(params[0], CtrlBit | ShiftBit);
        break;
    case 'a':
    case 'b':
    case 'c':
    case 'd': // rxvt: Shift with the arrows
        key = LetterKey(static_cast<char>(final - 'a' + 'A'), ShiftBit);
        break;
    default:
        if (params[0] <= 1)
            key = LetterKey(static_cast<char>(final), ModifiersOf(params[1]));
        break;
    }
    if (!key)
        return Skip(length);
    return Found(*key, length);
}

// "Esc O" and what follows: SS3 keys, with an optional modifier digit before the letter.
DecodedKey DecodeSs3(std::string_view input, bool complete) {
    std::size_t p = 2;
    unsigned mods = 0;
    while (p < input.size() && input[p] >= '0' && input[p] <= '9') {
        mods = ModifiersOf(input[p] - '0');
        ++p;
    }
    if (p >= input.size()) {
        if (!complete)
            return Wait();
        if (input.size() == 2)
            return Found(Key{true, *AltScanCode('O')}, 2);
        return Skip(input.size());
    }
    char final = input[p];
    std::size_t length = p + 1;
    std::optional<Key> key;
    if (final >= 'a' && final <= 'd') // rxvt: Ctrl with the arrows
        key = LetterKey(static_cast<char>(final - 'a' + 'A'), CtrlBit);
    else
        key = LetterKey(final, mods);
    if (!key)
        key = KeypadKey(final);
    if (!key)
        return Skip(length);
    return Found(*key, length);
}

// The length of a UTF-8 sequence from its first byte, 0 for a byte that cannot start one,
// and the range the second byte must lie in (to refuse overlong forms and surrogates).
std::size_t Utf8Length(unsigned char lead, unsigned char& low, unsigned char& high) {
    low = 0x80;
    high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF) {
        if (lead == 0xE0)
            low = 0xA0;
        if (lead == 0xED)
            high = 0x9F;
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        if (lead == 0xF0)
            low = 0x90;
        if (lead == 0xF4)
            high = 0x8F;
        return 4;
    }
    return 0;
}

DecodedKey DecodeCharacter(std::string_view input, bool complete, bool utf8) {
    auto lead = static_cast<unsigned char>(input[0]);
    char32_t u = lead;
    std::size_t length = 1;
    if (utf8) {
        unsigned char low = 0, high = 0;
        length = Utf8Length(lead, low, high);
        if (length == 0)
            return Skip(1);
        u = lead & (length == 2 ? 0x1F : length == 3 ? 0x0F : 0x07);
        for (std::size_t i = 1; i < length; ++i) {
            if (i >= input.size())
                return complete ? Skip(1) : Wait();
            auto b = static_cast<unsigned char>(input[i]);
            unsigned char lo = i == 1 ? low : 0x80;
            unsigned char hi = i == 1 ? high : 0xBF;
            if (b < lo || b > hi)
                return Skip(1);
            u = (u << 6) | (b & 0x3F);
        }
    }
    // A terminal that sends Alt by setting the eighth bit gives the character 0x80 above
    // the key's (Alt-C as U+00E3 "ã"): the key carries that Alt key beside its character.
    std::uint8_t meta = 0;
    if (u >= 0x80 && u <= 0xFF)
        meta = AltScanCode(static_cast<std::uint8_t>(u - 0x80)).value_or(0);
    std::optional<std::uint8_t> code = UnicodeToCp437(u);
    // A glyph that code page 437 shows for a code below the blank (the note, the arrows, the
    // section sign) would be the control key of that code (Enter, Esc, Ctrl-U): no character.
    if (code && *code < 0x20 && u >= 0x80)
        code.reset();
    // A character past the C1 controls goes with the key as itself, for a field that takes
    // any script: its code page 437 code may be a look-alike's (β comes as the code of ß).
    const char32_t typed = u >= 0xA0 ? u : 0;
    if (!code || *code == 0) {
        // No code page 437 code: scan code 0, no PC key, with the Alt key or the character.
        if (meta == 0 && typed == 0)
            return Skip(length);
        return Found(Key{true, 0, meta, typed}, length);
    }
    Key key = Plain(*code);
    key.Meta = meta;
    key.Char = typed;
    return Found(key, length);
}

} // namespace

std::optional<std::uint8_t> AltScanCode(std::uint8_t c) {
    // The PC keyboard's rows, each with the scan code of its first key.
    struct Row {
        std::string_view Keys, Shifted;
        std::uint8_t First;
    };
    constexpr std::array<Row, 4> Rows = {{
        {"qwertyuiop[]", "QWERTYUIOP{}", 16},
        {"asdfghjkl;'`", "ASDFGHJKL:\"~", 30},
        {"\\zxcvbnm,./", "|ZXCVBNM<>?", 43},
        {"1234567890-=", "!@#$%^&*()_+", 120},
    }};
    for (const Row& row : Rows) {
        std::size_t at = row.Keys.find(static_cast<char>(c));
        if (at == std::string_view::npos)
            at = row.Shifted.find(static_cast<char>(c));
        if (at != std::string_view::npos)
            return static_cast<std::uint8_t>(row.First + at);
    }
    switch (c) {
    case 8:
    case 127:
        return 14; // Alt-Backspace
    case 13:
        return 28; // Alt-Enter
    case 9:
        return 165; // Alt-Tab
    default:
        return std::nullopt;
    }
}

std::optional<Key> KeyOfCapability(std::string_view name) {
    struct Named {
        std::string_view Name;
        int Base;
        unsigned Mods;
    };
    constexpr std::array<Named, 14> Standard = {{
        {"kcuu1", Up, 0},
        {"kcud1", Down, 0},
        {"kcub1", Left, 0},
        {"kcuf1", Right, 0},
        {"khome", Home, 0},
        {"kend", End, 0},
        {"kpp", PgUp, 0},
        {"knp", PgDn, 0},
        {"kich1", Ins, 0},
        {"kdch1", Del, 0},
        {"kcbt", BackTab, 0},
        {"kb2", Centre, 0},
        {"kri", Up, ShiftBit},
        {"kind", Down, ShiftBit},
    }};
    for (const Named& n : Standard) {
        if (n.Name == name)
            return ModifiedKey(n.Base, n.Mods);
    }
    if (name == "kent")
        return Plain(13);
    // Function keys: kf1 to kf12 plain, then blocks of twelve for Shift, Ctrl, Ctrl-Shift,
    // Alt and Alt-Shift.
    if (name.size() > 2 && name.substr(0, 2) == "kf") {
        int n = 0;
        std::string_view digits = name.substr(2);
        auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
        if (error != std::errc{} || end != digits.data() + digits.size() || n < 1 || n > 63)
            return std::nullopt;
        constexpr std::array<unsigned, 6> BlockMods = {
            0, ShiftBit, CtrlBit, CtrlBit | ShiftBit, AltBit, AltBit | ShiftBit};
        return ModifiedKey(F1 + (n - 1) % 12, BlockMods[static_cast<std::size_t>((n - 1) / 12)]);
    }
    // kLFT, kNXT, ... (Shift), and the extended kUP, kDN (Shift) and kUP3, kNXT5, ... with
    // xterm's modifier digit.
    struct Extended {
        std::string_view Stem;
        int Base;
    };
    constexpr std::array<Extended, 10> Stems = {{{"kUP", Up},
                                                 {"kDN", Down},
                                                 {"kLFT", Left},
                                                 {"kRIT", Right},
                                                 {"kHOM", Home},
                                                 {"kEND", End},
                                                 {"kPRV", PgUp},
                                                 {"kNXT", PgDn},
                                                 {"kIC", Ins},
                                                 {"kDC", Del}}};
    for (const Extended& e : Stems) {
        if (name.substr(0, e.Stem.size()) != e.Stem)
            continue;
        std::string_view rest = name.substr(e.Stem.size());
        if (rest.empty())
            return ModifiedKey(e.Base, ShiftBit);
        if (rest.size() == 1 && rest[0] >= '2' && rest[0] <= '8')
            return ModifiedKey(e.Base, ModifiersOf(rest[0] - '0'));
    }
    return std::nullopt;
}

std::vector<std::string> KeyCapabilityNames() {
    std::vector<std::string> names = {"kcuu1", "kcud1", "kcub1", "kcuf1", "khome",
                                      "kend",  "kpp",   "knp",   "kich1", "kdch1",
                                      "kcbt",  "kb2",   "kri",   "kind",  "kent"};
    for (int n = 1; n <= 63; ++n)
        names.push_back("kf" + std::to_string(n));
    for (std::string_view stem :
         {"kUP", "kDN", "kLFT", "kRIT", "kHOM", "kEND", "kPRV", "kNXT", "kIC", "kDC"}) {
        names.emplace_back(stem);
        for (char d = '2'; d <= '8'; ++d)
            names.push_back(std::string(stem) + d);
    }
    return names;
}

void AddKeyBinding(KeyBindings& bindings, std::string_view capability, std::string_view sequence) {
    if (sequence.size() < 2 || static_cast<std::uint8_t>(sequence[0]) != Esc)
        return;
    std::optional<Key> key = KeyOfCapability(capability);
    if (!key)
        return;
    for (const KeyBinding& b : bindings) {
        if (b.Sequence == sequence)
            return; // the first name for a string wins (kf13 before its alias kf49 ...)
    }
    bindings.push_back(KeyBinding{std::string(sequence), *key});
}

DecodedKey DecodeKey(std::string_view input, const KeyBindings& bindings, bool complete,
                     bool utf8) {
    if (input.empty())
        return Skip(0);
    auto first = static_cast<std::uint8_t>(input[0]);
    if (first == Esc) {
        if (input.size() == 1)
            return complete ? Found(Plain(Esc), 1) : Wait();
        // The terminal's own strings first; the longest one that matches wins.
        const KeyBinding* best = nullptr;
        bool longerPossible = false;
        for (const KeyBinding& b : bindings) {
            if (input.substr(0, b.Sequence.size()) == b.Sequence) {
                if (!best || b.Sequence.size() > best->Sequence.size())
                    best = &b;
            } else if (b.Sequence.size() > input.size() &&
                       std::string_view(b.Sequence).substr(0, input.size()) == input) {
                longerPossible = true;
            }
        }
        if (longerPossible && !complete)
            return Wait();
        if (best)
            return Found(best->Keystroke, best->Sequence.size());
        auto second = static_cast<std::uint8_t>(input[1]);
        if (second == '[')
            return DecodeCsi(input, complete);
        if (second == 'O')
            return DecodeSs3(input, complete);
        // Esc and a key is Alt with that key; Esc Esc is two Esc keys, so that pressing Esc
        // twice quickly is not lost.
        if (std::optional<std::uint8_t> scan = AltScanCode(second))
            return Found(Key{true, *scan}, 2);
        return Found(Plain(Esc), 1);
    }
    if (first == 0)
        return Found(Key{true, 3}, 1); // Ctrl-@: the PC's Ctrl-2, scan code 3
    if (first == 127 || first == 8)
        return Found(Plain(8), 1);
    if (first < 0x80)
        return Found(Plain(first), 1);
    return DecodeCharacter(input, complete, utf8);
}

} // namespace tome
