// Printing: page layout, page headers and breaks, control strings of both printer kinds.
#include "output/printing.h"

#include "dialogs/prompt_dialogs.h"
#include "output/output_range.h"
#include "output/ports.h"
#include "output/send_to_file.h"
#include "output/wide_output.h"
#include "page/page_drawing.h"
#include "support/whole_number.h"

#include <string>

namespace tome {

namespace {

constexpr std::string_view LineEnd = "\r\n";
constexpr std::uint8_t FormFeed = 12;
constexpr std::size_t ReplyLength = 8;

struct KindCodes {
    std::array<std::string_view, 7> Codes;
};

// Bytes by the printers' published command sets, in slot order.
constexpr KindCodes LaserCodes{{
    "\x1b(s5B",
    "\x1b(s0B",
    "\x1b(s1S",
    "\x1b(s0S",
    "\x1b&dD",
    "\x1b&d@",
    "\x1b&lP",
}};
// The literals are split after the escape byte because a hex escape swallows any hex digit behind
// it, such as E or 4. The explicit length 3 keeps a final zero byte, which would otherwise end the
// string.
constexpr KindCodes DotMatrixCodes{{
    "\x1b"
    "E",
    "\x1b"
    "F",
    "\x1b"
    "4",
    "\x1b"
    "5",
    std::string_view("\x1b-\x01", 3),
    std::string_view("\x1b-\x00", 3),
    "\x1b"
    "C",
}};

// A failure, or a missing printer, is only noted in the job, so callers need not test each write;
// PrintDocument reports it once at the end.
void SendBytes(OutputState& output, PrintJob& job, std::string_view bytes) {
    bool ok = output.Printer != nullptr &&
              output.Printer->Write(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                    bytes.size(), job.Wait);
    if (!ok)
        job.AnyWriteFailed = true;
}

// Ends a page that another follows: six line ends on the laser kind, a form feed on the
// dot matrix kind.
void EndPage(OutputState& output, PrintJob& job) {
    if (output.LaserPrinter) {
        for (int i = 0; i < 6; ++i)
            SendBytes(output, job, LineEnd);
    } else {
        std::uint8_t ff = FormFeed;
        SendBytes(output, job, ByteText(ff));
    }
}

// The laser kind takes the number as digits in front of the code's last letter, so 66 turns "&lP"
// into "&l66P" behind the escape byte. The dot matrix kind takes it as a single byte after the
// code, which keeps only the low eight bits. The code must not be empty, so SetPrinterCodes has to
// run first.
void SendPageLength(OutputState& output, PrintJob& job) {
    std::string_view code = job.PrinterCodes[PageLengthCode].View();
    std::string command(code.substr(0, code.size() - 1));
    if (output.LaserPrinter) {
        command += NumberText(static_cast<std::uint16_t>(output.PageLength), 1);
        command += code.back();
    } else {
        command = code;
        command += static_cast<char>(static_cast<std::uint8_t>(output.PageLength));
    }
    SendBytes(output, job, command);
}

// The printer control string for a style mark.
PrinterCodeSlot MarkSlot(OutputMark mark) {
    // Every mark without a case of its own gives the underline end code, Text included, so
    // PrintWideLine must sort out text pieces before it calls this.
    switch (mark) {
    case OutputMark::BoldStart:
        return BoldOnCode;
    case OutputMark::BoldEnd:
        return BoldOffCode;
    case OutputMark::ItalicStart:
        return ItalicOnCode;
    case OutputMark::ItalicEnd:
        return ItalicOffCode;
    case OutputMark::UnderlineStart:
        return UnderlineOnCode;
    default:
        return UnderlineOffCode;
    }
}

// Line n of a wide document: its characters in code page 437, translated as a classic line's
// are, its styles as the printer's control strings.
void PrintWideLine(const Page& page, OutputState& output, PrintJob& job, std::uint32_t n) {
    for (const OutputPiece& piece : WideOutputLine(page, n)) {
        if (piece.Mark != OutputMark::Text) {
            SendPrinterCode(output, job, job.PrinterCodes[MarkSlot(piece.Mark)].View());
            continue;
        }
        std::string bytes;
        // The count adds up over the whole job, for the message PrintDocument shows after it.
        job.Replaced += AppendCp437(bytes, piece.Text, Cp437Target::Printer);
        for (char b : bytes)
            PrintChar(output, job, static_cast<std::uint8_t>(b));
    }
}

// The job's title: the classic title as it is, a wide one in code page 437.
std::string JobTitle(const Page& page) {
    if (!IsWide(page))
        return std::string(Title(page.Image));
    std::string title;
    AppendCp437(title, page.Wide->Fields.Title, Cp437Target::Printer);
    return title;
}

} // namespace

// A missing printer counts as not ready, which is why PrintDocument can use output.Printer without
// a test once this gave true.
bool PrinterReady(OutputState& output, const WaitCheck& wait) {
    return output.Printer != nullptr && output.Printer->Ready(wait);
}

void SetPrinterCodes(OutputState& output, PrintJob& job) {
    const KindCodes& kind = output.LaserPrinter ? LaserCodes : DotMatrixCodes;
    for (std::size_t slot = 0; slot < job.PrinterCodes.size(); ++slot)
        job.PrinterCodes[slot].Assign(kind.Codes[slot]);
    // This drops the length of the last job, so the codes must be set before the page length is
    // asked for, not after.
    output.PageLength = DefaultPageLength;
}

void SendPrinterCode(OutputState& output, PrintJob& job, std::string_view code) {
    SendBytes(output, job, code);
}

void PrintChar(OutputState& output, PrintJob& job, std::uint8_t c) {
    auto code = [&](PrinterCodeSlot slot) {
        SendPrinterCode(output, job, job.PrinterCodes[slot].View());
    };
    switch (c) {
    case UnderlineOn:
        code(UnderlineOnCode);
        break;
    case UnderlineOff:
        code(UnderlineOffCode);
        break;
    case BoldOff:
        code(BoldOffCode);
        break;
    case BoldOn:
        code(BoldOnCode);
        break;
    case ItalicOn:
        code(ItalicOnCode);
        break;
    case ItalicOff:
        code(ItalicOffCode);
        break;
    // A tab is eight blanks wherever it stands in the line, not a step to the next tab stop.
    case TabByte:
        SendBytes(output, job, "        ");
        break;
    case CarriageReturn:
        SendBytes(output, job, LineEnd);
        break;
    // The box characters of code page 437 listed here become plain ones: vertical lines a bar,
    // horizontal lines a hyphen, corners a blank. Each gives exactly one byte, so the columns stay
    // aligned.
    case 179:
    case 186:
        SendBytes(output, job, "|");
        break;
    case 196:
    case 205:
        SendBytes(output, job, "-");
        break;
    case 191:
    case 187:
    case 218:
    case 201:
    case 192:
    case 200:
    case 217:
    case 188:
        SendBytes(output, job, " ");
        break;
    default:
        SendBytes(output, job, ByteText(c));
        break;
    }
}

// The number's line and five empty ones make six lines, the upper half of the twelve that
// PrintRange takes off the page length.
void PrintPageHeader(OutputState& output, PrintJob& job) {
    std::string numberLine = NumberText(output.PageNumber, 73);
    numberLine += '.';
    numberLine += LineEnd;
    SendBytes(output, job, numberLine);
    for (int i = 0; i < 5; ++i)
        SendBytes(output, job, LineEnd);
}

void ShowPrintingBar(Page& page) {
    WriteAt(page.Screen, 1, ScreenRows(page), MakeAttr(14, 1), PrintingBar);
    PresentScreen(page.Screen);
}

void PrintRange(Page& page, OutputState& output, const LineRange& range, PrintJob& job) {
    SendPageLength(output, job);
    output.PageNumber = 1;
    output.LinesOnPage = 0;
    PrintPageHeader(output, job);

    // At the default of 66 a page holds 54 text lines: six lines of header, 54 of text and six at
    // the foot. The page length must be above 12, because the break below tests for equality with
    // a count that starts at 0.
    const int linesPerPage = output.PageLength - 12;
    std::uint32_t layout = page.Screen.Layouts;
    for (std::uint32_t n = range.First; n <= range.Last; ++n) {
        // The bar is on the terminal already and nothing else changes, so the test for Esc
        // brings no frame.
        if (job.Stopped || EscPressed(page.Screen)) {
            // An Esc typed during a stalled write was already taken from the keyboard by
            // AnswerWait, so Stopped is what still tells of it here. The page is left unfilled,
            // and PrintDocument still ends the job.
            DrawTopBar(page);
            return;
        }
        if (page.Screen.Layouts != layout) { // a new screen size: the bar on its bottom row
            ShowPrintingBar(page);
            layout = page.Screen.Layouts;
        }
        // The break is made before a line that no longer fits, not after the last one that did, so
        // a range that fills its page exactly is not followed by a page with only a header.
        if (output.LinesOnPage == linesPerPage) {
            EndPage(output, job);
            ++output.PageNumber;
            if (output.PauseEachPage) {
                // The question comes after the full page was ended and before the next header, so
                // a refusal leaves no page begun.
                if (!AskYesNo(page, ContinueQuestion))
                    return;
                ShowPrintingBar(page);
            }
            PrintPageHeader(output, job);
            output.LinesOnPage = 0;
        }
        if (IsWide(page)) {
            PrintWideLine(page, output, job, n);
        } else {
            const LineBuffer line = ExpandOutputLine(page, static_cast<std::uint16_t>(n));
            for (std::size_t i = 0; i < line.Size(); ++i)
                PrintChar(output, job, line[i]);
        }
        PrintChar(output, job, CarriageReturn);
        ++output.LinesOnPage;
    }
    // Fills the last page with line ends on both printer kinds. With length 66 and 10 lines
    // printed, the loop runs from 11 to 60 and sends 50, which with the six header lines makes 66.
    for (int n = output.LinesOnPage + 1; n <= output.PageLength - 6; ++n)
        SendBytes(output, job, LineEnd);
    DrawTopBar(page);
}

PageLengthReply ReadPageLength(std::string_view reply) {
    std::optional<std::int64_t> number = ReadWholeNumber(reply, true);
    if (!number)
        return {PageLengthReply::NotANumber, 0};
    if (*number < -32768 || *number > 65535)
        return {PageLengthReply::TooLarge, 0};
    // Numbers above 32767 wrap to negative ones, so 40000 becomes -25536; whether a length is
    // usable is left to the bounds test in PrintDocument.
    return {PageLengthReply::Number,
            static_cast<std::int16_t>(static_cast<std::uint16_t>(*number & 0xFFFF))};
}

// Every question that can end the command comes before BeginJob, so leaving there needs no
// clean-up at the printer. Once the job is begun, control always comes to EndJob, also after Esc
// or failed writes.
void PrintDocument(Page& page, OutputState& output, LineRange& range) {
    if (!PagePrintingAllowed(page))
        return;
    output.PauseEachPage = false;
    // A slow spooler is waited for with the page shown, laid out again at a new size.
    if (!PrinterReady(output, [&page] { return AnswerWait(page, {}); })) {
        SoundBell(page.Screen);
        ShowMessage(page, PrinterNotReadyMessage);
        DrawTopBar(page);
        return;
    }
    std::uint8_t kind = AskChoice(page, PrinterKindQuestion, "HE", true, page.View.PromptColour);
    if (kind == KeyEsc)
        return;
    output.LaserPrinter = kind == 'H';
    PrintJob job;
    SetPrinterCodes(output, job);
    // While the printer stalls, the bar stays on the bottom row, whatever the screen's size.
    job.Wait = [&page, &job] {
        PortWait answer = AnswerWait(page, [&page] { ShowPrintingBar(page); });
        // Stopped stays set once a wait was answered with anything but Go, so a later Go cannot
        // make PrintRange carry on with the next line.
        job.Stopped = job.Stopped || answer != PortWait::Go;
        return answer;
    };

    // A length that is not accepted leads back to the range question, not just to the length
    // prompt. The next prompt offers the default after a reply that is no number, the earlier
    // length after one too large for 16 bits, and the rejected number itself after one outside the
    // page bounds.
    for (;;) {
        if (!ChooseRange(page, range))
            return;
        // The unsigned cast shows a wrapped length as it was typed: -25536 appears as 40000 again.
        std::optional<std::string> reply = PromptText(
            page, PageLengthPrompt, NumberText(static_cast<std::uint16_t>(output.PageLength), 1));
        if (!reply)
            return;
        // Only the first eight characters of the reply are read; the rest is dropped without a
        // message.
        if (reply->size() > ReplyLength)
            reply->resize(ReplyLength);
        PageLengthReply length = ReadPageLength(*reply);
        if (length.What == PageLengthReply::NotANumber) {
            output.PageLength = DefaultPageLength;
            continue;
        }
        if (length.What == PageLengthReply::TooLarge)
            continue;
        output.PageLength = length.Value;
        if (output.PageLength >= ShortestPage && output.PageLength <= LongestPage)
            break;
    }

    DrawTopBar(page);
    output.PauseEachPage = AskYesNo(page, PauseQuestion);
    if (ConsoleEnded(page.Screen))
        return; // no job is started once the console ended
    ShowPrintingBar(page);
    if (!output.Printer->BeginJob(JobTitle(page)))
        job.AnyWriteFailed = true;
    PrintRange(page, output, range, job);
    if (!output.Printer->EndJob(job.Wait))
        job.AnyWriteFailed = true;
    // Writes that failed during the job are reported once it has ended.
    if (job.AnyWriteFailed) {
        SoundBell(page.Screen);
        ShowMessage(page, PrinterWriteErrorMessage);
    } else if (job.Replaced > 0) {
        // Shown only when no write failed, so the error message takes precedence. Only
        // PrintWideLine raises the count, so a classic document never gets here.
        ShowMessage(page, ReplacedMessage(job.Replaced));
    }
}

} // namespace tome
