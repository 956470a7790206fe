// Printing: page layout, page headers and breaks, control strings of both printer kinds.
#include "output/printing.h"

#include "dialogs/prompt_dialogs.h"
#include "output/output_range.h"
#include "output/ports.h"
#include "output/send_to_file.h"
#include "page/page_drawing.h"
#include "support/whole_number.h"

#include <string>

namespace tome {

namespace {

constexpr std::string_view LineEnd = "\r\n";
constexpr std::uint8_t FormFeed = 12;
constexpr std::size_t ReplyLength = 8;

struct KindCodes {
    std::array<std::string_view, 7> codes;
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

void SendBytes(Reader& reader, PrintJob& job, std::string_view bytes) {
    bool ok =
        reader.printer != nullptr &&
        reader.printer->Write(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    if (!ok)
        job.anyWriteFailed = true;
}

// Ends a page that another follows: six line ends on the laser kind, a form feed on the
// dot matrix kind.
void EndPage(Reader& reader, PrintJob& job) {
    if (reader.output.LaserPrinter) {
        for (int i = 0; i < 6; ++i)
            SendBytes(reader, job, LineEnd);
    } else {
        std::uint8_t ff = FormFeed;
        SendBytes(reader, job, ByteText(ff));
    }
}

void SendPageLength(Reader& reader, PrintJob& job) {
    const OutputState& output = reader.output;
    std::string_view code = job.PrinterCodes[PageLengthCode].View();
    std::string command(code.substr(0, code.size() - 1));
    if (output.LaserPrinter) {
        command += NumberText(static_cast<std::uint16_t>(output.PageLength), 1);
        command += code.back();
    } else {
        command = code;
        command += static_cast<char>(static_cast<std::uint8_t>(output.PageLength));
    }
    SendBytes(reader, job, command);
}

} // namespace

bool PrinterReady(Reader& reader) {
    return reader.printer != nullptr && reader.printer->Ready();
}

void SetPrinterCodes(Reader& reader, PrintJob& job) {
    const KindCodes& kind = reader.output.LaserPrinter ? LaserCodes : DotMatrixCodes;
    for (std::size_t slot = 0; slot < job.PrinterCodes.size(); ++slot)
        job.PrinterCodes[slot].Assign(kind.codes[slot]);
    reader.output.PageLength = DefaultPageLength;
}

void SendPrinterCode(Reader& reader, PrintJob& job, std::string_view code) {
    SendBytes(reader, job, code);
}

void PrintChar(Reader& reader, PrintJob& job, std::uint8_t c) {
    auto code = [&](PrinterCodeSlot slot) {
        SendPrinterCode(reader, job, job.PrinterCodes[slot].View());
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
    case TabByte:
        SendBytes(reader, job, "        ");
        break;
    case CarriageReturn:
        SendBytes(reader, job, LineEnd);
        break;
    case 179:
    case 186:
        SendBytes(reader, job, "|");
        break;
    case 196:
    case 205:
        SendBytes(reader, job, "-");
        break;
    case 191:
    case 187:
    case 218:
    case 201:
    case 192:
    case 200:
    case 217:
    case 188:
        SendBytes(reader, job, " ");
        break;
    default:
        SendBytes(reader, job, ByteText(c));
        break;
    }
}

void PrintPageHeader(Reader& reader, PrintJob& job) {
    std::string numberLine = NumberText(reader.output.PageNumber, 73);
    numberLine += '.';
    numberLine += LineEnd;
    SendBytes(reader, job, numberLine);
    for (int i = 0; i < 5; ++i)
        SendBytes(reader, job, LineEnd);
}

void ShowPrintingBar(Reader& reader) {
    WriteAt(reader.screen, 1, reader.view.ScreenRows, MakeAttr(14, 1), PrintingBar);
    PresentScreen(reader.screen);
}

void PrintRange(Reader& reader, PrintJob& job) {
    OutputState& output = reader.output;
    SendPageLength(reader, job);
    output.PageNumber = 1;
    output.LinesOnPage = 0;
    PrintPageHeader(reader, job);

    const LineRange range = reader.lineRange;
    const int linesPerPage = output.PageLength - 12;
    std::uint32_t layout = reader.screen.layouts;
    for (unsigned n = range.first; n <= range.last; ++n) {
        // The bar is on the terminal already and nothing else changes, so the test for Esc
        // brings no frame.
        if (EscPressed(reader.screen)) {
            DrawTopBar(reader);
            return;
        }
        if (reader.screen.layouts != layout) { // a new screen size: the bar on its bottom row
            ShowPrintingBar(reader);
            layout = reader.screen.layouts;
        }
        if (output.LinesOnPage == linesPerPage) {
            EndPage(reader, job);
            ++output.PageNumber;
            if (output.PauseEachPage) {
                if (!AskYesNo(reader, ContinueQuestion))
                    return;
                ShowPrintingBar(reader);
            }
            PrintPageHeader(reader, job);
            output.LinesOnPage = 0;
        }
        ExpandOutputLine(reader, static_cast<std::uint16_t>(n));
        for (std::size_t i = 0; i < reader.LineBuf.Size(); ++i)
            PrintChar(reader, job, reader.LineBuf[i]);
        PrintChar(reader, job, CarriageReturn);
        ++output.LinesOnPage;
    }
    for (int n = output.LinesOnPage + 1; n <= output.PageLength - 6; ++n)
        SendBytes(reader, job, LineEnd);
    DrawTopBar(reader);
}

PageLengthReply ReadPageLength(std::string_view reply) {
    std::optional<std::int64_t> number = ReadWholeNumber(reply, true);
    if (!number)
        return {PageLengthReply::NotANumber, 0};
    if (*number < -32768 || *number > 65535)
        return {PageLengthReply::TooLarge, 0};
    return {PageLengthReply::Number,
            static_cast<std::int16_t>(static_cast<std::uint16_t>(*number & 0xFFFF))};
}

void PrintDocument(Reader& reader) {
    OutputState& output = reader.output;
    output.PauseEachPage = false;
    if (!PrinterReady(reader)) {
        SoundBell(reader.screen);
        ShowMessage(reader, PrinterNotReadyMessage);
        DrawTopBar(reader);
        return;
    }
    std::uint8_t kind =
        AskChoice(reader, PrinterKindQuestion, "HE", true, reader.view.PromptColour);
    if (kind == KeyEsc)
        return;
    output.LaserPrinter = kind == 'H';
    PrintJob job;
    SetPrinterCodes(reader, job);

    for (;;) {
        if (!ChooseRange(reader))
            return;
        std::optional<std::string> reply = PromptText(
            reader, PageLengthPrompt, NumberText(static_cast<std::uint16_t>(output.PageLength), 1));
        if (!reply)
            return;
        if (reply->size() > ReplyLength)
            reply->resize(ReplyLength);
        PageLengthReply length = ReadPageLength(*reply);
        if (length.kind == PageLengthReply::NotANumber) {
            output.PageLength = DefaultPageLength;
            continue;
        }
        if (length.kind == PageLengthReply::TooLarge)
            continue;
        output.PageLength = length.value;
        if (output.PageLength >= ShortestPage && output.PageLength <= LongestPage)
            break;
    }

    DrawTopBar(reader);
    output.PauseEachPage = AskYesNo(reader, PauseQuestion);
    ShowPrintingBar(reader);
    if (!reader.printer->BeginJob(Title(reader.image)))
        job.anyWriteFailed = true;
    PrintRange(reader, job);
    if (!reader.printer->EndJob())
        job.anyWriteFailed = true;
    // Writes that failed during the job are reported once it has ended.
    if (job.anyWriteFailed) {
        SoundBell(reader.screen);
        ShowMessage(reader, PrinterWriteErrorMessage);
    }
}

} // namespace tome
