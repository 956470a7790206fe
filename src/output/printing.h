// The P command: the chosen range on an HP PCL or Epson ESC/P printer.
#pragma once

#include "output/output_state.h"
#include "output/ports.h"
#include "page/page.h"
#include "support/fixed_string.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace tome {

constexpr std::string_view PrinterKindQuestion =
    " <H>ewlett Packard laser compatible or <E>pson dot matrix compatible ? E ";
constexpr std::string_view PageLengthPrompt = "Printing page length: ";
constexpr std::string_view PauseQuestion = "Pause after each page";
constexpr std::string_view ContinueQuestion = "Continue with next page";
constexpr std::string_view PrintingBar = "  PRINTING (press Esc to cancel)  ";
constexpr std::string_view PrinterNotReadyMessage = "Printer not ready";
constexpr std::string_view PrinterWriteErrorMessage = "Printer write error";

constexpr std::int16_t DefaultPageLength = 66;
constexpr std::int16_t ShortestPage = 13;
constexpr std::int16_t LongestPage = 199;

// The slots of PrinterCodes.
enum PrinterCodeSlot : std::uint8_t {
    BoldOnCode,
    BoldOffCode,
    ItalicOnCode,
    ItalicOffCode,
    UnderlineOnCode,
    UnderlineOffCode,
    PageLengthCode,
};
using PrinterCode = FixedString<7>;

// One print command's stream state: the control strings for the chosen kind and whether
// any write failed in the job (a failed write does not stop the job; it is reported at
// the end). Wait is asked while the printer takes no bytes or lp hands the job over (none:
// it is waited for); Stopped tells that it ended a write (Esc or the console's end), which
// stops the job at the next line. Replaced counts the characters of a wide document that
// were printed otherwise than as themselves.
struct PrintJob {
    std::array<PrinterCode, 7> PrinterCodes;
    bool AnyWriteFailed = false;
    std::size_t Replaced = 0;
    WaitCheck Wait;
    bool Stopped = false;
};

// Asks the questions, the range among them (which sets `range`), and prints the range.
void PrintDocument(Page& page, OutputState& output, LineRange& range);

// True when there is a printer and it is ready for a job; a spooler's answer is waited for
// asking wait (see PortWait).
bool PrinterReady(OutputState& output, const WaitCheck& wait);
// Fills PrinterCodes for LaserPrinter and sets PageLength to 66.
void SetPrinterCodes(OutputState& output, PrintJob& job);
// Writes a control string to the printer.
void SendPrinterCode(OutputState& output, PrintJob& job, std::string_view code);
// Sends one character of an output line, translated for the printer.
void PrintChar(OutputState& output, PrintJob& job, std::uint8_t c);
// The page-number line and five empty lines.
void PrintPageHeader(OutputState& output, PrintJob& job);
// "  PRINTING (press Esc to cancel)  " at the start of the bottom row, yellow on blue.
void ShowPrintingBar(Page& page);

// Sends the page-length command, the pages of range and the fill of the last page; stops at
// a line boundary on Esc, on No to the pause question or when the console ends; the job
// then ends with what was sent.
void PrintRange(Page& page, OutputState& output, const LineRange& range, PrintJob& job);

// What a reply to the page-length question holds.
struct PageLengthReply {
    enum Kind : std::uint8_t { NotANumber, TooLarge, Number } What = NotANumber;
    std::int16_t Value = 0; // for Number: the page length, as a 16-bit number
};
// Reads the reply: leading spaces, an optional sign, decimal digits or "$" and hexadecimal
// digits. Values from -32768 to 65535 are numbers (those above 32767 wrap, as 16 bits do);
// any other value is TooLarge.
PageLengthReply ReadPageLength(std::string_view reply);

} // namespace tome
