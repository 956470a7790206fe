// The bottom-row dialogs every command uses: choices, yes/no, typed text, messages.
#pragma once

#include "page/page.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tome {

// Asks question on the bottom row in attr and waits for one of letters (capitals), Enter or,
// where escAccepted, Esc. Returns the letter, the question's default letter for Enter, or 27
// (also when the console ended).
std::uint8_t AskChoice(Page& page, std::string_view question, std::string_view letters,
                       bool escAccepted, std::uint8_t attr);
// " " + question + " ? (Y/N) Y "; true for Y or Enter, false for N or when the console
// ended; Esc is not accepted.
bool AskYesNo(Page& page, std::string_view question);
// Reads a text of at most 37 characters in the line editor, offering defaultText; none when
// the reader pressed Esc or the console ended.
std::optional<std::string> PromptText(Page& page, std::string_view prompt,
                                      std::string_view defaultText);
// Shows "  " + message + ".  Press Esc.  " until Esc is pressed or the console ends.
void ShowMessage(Page& page, std::string_view message);

} // namespace tome
