// The range question both output commands ask: whole document, section or screen.
#pragma once

#include "output/ports.h"
#include "page/page.h"

#include <cstdint>
#include <functional>
#include <string_view>

namespace tome {

constexpr std::string_view RangeQuestion =
    " <W>hole manuscript, <S>ection only, or s<C>reen only ? (or Esc) S ";

// Whether the shown document lets its text be printed, or sent to a file (its output rights).
bool PagePrintingAllowed(const Page& page);
bool PageSendingAllowed(const Page& page);

// Asks which lines to output and sets range; false on Esc, range then as it was.
[[nodiscard]] bool ChooseRange(Page& page, LineRange& range);

// Sets range for an accepted choice: W (whole), S (section; W without sections) or C
// (screen).
void SetOutputRange(const Page& page, LineRange& range, std::uint8_t choice);

// Line n as both output commands send it: MarginText in front of the expanded line with its
// style codes, cut to 255 characters.
LineBuffer ExpandOutputLine(const Page& page, std::uint16_t n);

// The answer to a port's wait during an output command (see PortWait), from the keys typed
// meanwhile: Leave once the console has ended, GiveUp at Esc, else Go; other keys are
// dropped. At a new screen size the page is laid out again, redraw (when given) draws what
// the command shows on top, and the screen is brought to the console.
PortWait AnswerWait(Page& page, const std::function<void()>& redraw);

} // namespace tome
