// Queues keys from a short script: plain characters, and <Name> for the named keys.
#pragma once

#include "headless/headless_console.h"

#include <string_view>

namespace tome::test {

// Each character is a plain key, except <...>: <Enter>, <Esc>, <BS>, <Tab>, <Home>, <End>,
// <Left>, <Right>, <Up>, <Down>, <PgUp>, <PgDn>, <Ins>, <Del>, the extended keys whose codes
// are those of characters (<AltEsc>, <AltRightBracket>, <F1>, <F9>, <ShiftF4>, <ShiftF6>),
// <lt> for a plain '<', <sNN> for the extended key of scan code NN and <cNN> for the plain key
// of code NN.
void PushKeys(HeadlessConsole& console, std::string_view script);

} // namespace tome::test
