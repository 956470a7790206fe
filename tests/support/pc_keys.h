// BIOS scan codes of the extended keys tests name but the program does not react to, in the
// same scan namespace as the ones it does (screen/keyboard.h), so a test reads scan::ShiftF5
// and scan::Up alike. Written out here, not taken from the decoder, so they check it.
#pragma once

#include "screen/keyboard.h"

#include <cstdint>

namespace tome::scan {

constexpr std::uint8_t AltEsc = 1;
constexpr std::uint8_t CtrlAt = 3; // Ctrl-@ (Ctrl-2): the extended key 3, never character 0
constexpr std::uint8_t AltBackspace = 14;
constexpr std::uint8_t AltQ = 16;
constexpr std::uint8_t AltO = 24;
constexpr std::uint8_t AltLeftBracket = 26;
constexpr std::uint8_t AltRightBracket = 27; // the code of Esc
constexpr std::uint8_t AltM = 50;
constexpr std::uint8_t F5 = 63;
constexpr std::uint8_t F8 = 66;
constexpr std::uint8_t F9 = 67;
constexpr std::uint8_t F10 = 68;
constexpr std::uint8_t ShiftF1 = 84;
constexpr std::uint8_t ShiftF4 = 87;
constexpr std::uint8_t ShiftF6 = 89;
constexpr std::uint8_t ShiftF10 = 93;
constexpr std::uint8_t CtrlF1 = 94;
constexpr std::uint8_t CtrlF10 = 103;
constexpr std::uint8_t AltF1 = 104;
constexpr std::uint8_t AltF9 = 112;
constexpr std::uint8_t AltF10 = 113;
constexpr std::uint8_t CtrlLeft = 115;
constexpr std::uint8_t CtrlRight = 116;
constexpr std::uint8_t CtrlEnd = 117;
constexpr std::uint8_t CtrlHome = 119;
constexpr std::uint8_t Alt1 = 120;
constexpr std::uint8_t Alt0 = 129;
constexpr std::uint8_t F11 = 133;
constexpr std::uint8_t F12 = 134;
constexpr std::uint8_t CtrlF12 = 138;
constexpr std::uint8_t CtrlUp = 141;
constexpr std::uint8_t CtrlDel = 147;
constexpr std::uint8_t AltDown = 160;
constexpr std::uint8_t AltTab = 165;

} // namespace tome::scan
