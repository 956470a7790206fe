// The output commands' record: what T and P remember between commands, and their ports.
#pragma once

#include "output/ports.h"
#include "support/fixed_string.h"
#include "support/text_encoding.h"

#include <cstdint>

namespace tome {

struct OutputState {
    FixedString<80> LastFileName;
    // The set T writes in: code page 437 with CR LF, or UTF-8 with LF in a UTF-8 locale.
    TextEncoding FileEncoding = TextEncoding::Cp437;
    bool LaserPrinter = false;
    std::int16_t PageLength = 66;
    std::uint16_t PageNumber = 1;
    bool PauseEachPage = false;
    std::uint16_t LinesOnPage = 0;
    PrinterPort* Printer = nullptr; // none: the printer is never ready
    FileSystem* Files = nullptr;    // none: T can create no file
};

} // namespace tome
