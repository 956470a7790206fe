// Sending text to a file: two empty lines, then each line with the margin, styles as < and >.
#include "output/send_to_file.h"

#include "dialogs/prompt_dialogs.h"
#include "output/output_range.h"
#include "output/ports.h"
#include "output/wide_output.h"
#include "page/page_drawing.h"

#include <array>
#include <cstdint>
#include <string>

namespace tome {

namespace {

// The output stream of one T command: bytes collect in FileBuffer and reach the file system
// a full buffer at a time and at close. Each write says whether the bytes got through. Wait
// is asked while a device or pipe takes no bytes; Stopped tells that it ended a write (Esc or
// the console's end), after which the file goes as after Esc.
struct FileOutput {
    FileSystem* Files = nullptr;
    FileHandle File = NoFile;
    std::array<std::uint8_t, FileBufferSize> FileBuffer{};
    std::size_t Buffered = 0;
    WaitCheck Wait;
    bool Stopped = false;
};

[[nodiscard]] bool FlushBuffer(FileOutput& out) {
    bool ok = out.Buffered == 0 ||
              out.Files->WriteFile(out.File, out.FileBuffer.data(), out.Buffered, out.Wait);
    out.Buffered = 0;
    return ok;
}

[[nodiscard]] bool PutByte(FileOutput& out, std::uint8_t c) {
    out.FileBuffer[out.Buffered++] = c;
    return out.Buffered < FileBufferSize || FlushBuffer(out);
}

// Code page 437 text ends its lines with CR LF, UTF-8 text with LF alone.
[[nodiscard]] bool PutLineEnd(FileOutput& out, TextEncoding encoding) {
    return (encoding == TextEncoding::Utf8 || PutByte(out, 13)) && PutByte(out, 10);
}

// A character of the file in its encoding: one byte, or the bytes of its glyph in UTF-8.
[[nodiscard]] bool PutCharacter(FileOutput& out, std::uint8_t c, TextEncoding encoding) {
    if (encoding == TextEncoding::Cp437)
        return PutByte(out, c);
    std::string bytes;
    AppendEncoded(bytes, c, encoding);
    for (char b : bytes)
        if (!PutByte(out, static_cast<std::uint8_t>(b)))
            return false;
    return true;
}

// How the command's file was made, which decides what giving up leaves behind.
enum class Target {
    NewFile,     // did not exist: Esc deletes it, a write error keeps what was written
    Replacement, // a stand-in for the old file: giving up removes it, the old file stays
    InPlace,     // a device or pipe, written where it is
};

// Hands over what is left in the buffer and closes; a stand-in then takes the old file's
// place, unless a write failed; a write that was stopped leaves nothing, as Esc does. False
// when any of it failed.
bool CloseOutput(FileOutput& out, Target target) {
    bool flushed = FlushBuffer(out);
    bool closed = false;
    if (flushed || (target != Target::Replacement && !out.Stopped))
        closed = out.Files->CloseFile(out.File);
    else
        out.Files->DiscardFile(out.File);
    out.File = NoFile;
    return flushed && closed;
}

// Giving up after Esc or the console's end: a new file or a stand-in goes, an old file is
// never touched.
void GiveUpOnEsc(FileOutput& out) {
    out.Files->DiscardFile(out.File);
    out.File = NoFile;
}

// Giving up after a write error: a stand-in goes, any other file keeps what it was sent.
void GiveUpOnError(FileOutput& out, Target target) {
    if (target == Target::Replacement) {
        out.Files->DiscardFile(out.File);
        out.File = NoFile;
        return;
    }
    CloseOutput(out, target);
}

std::uint8_t FileByte(std::uint8_t c) {
    switch (c) {
    case UnderlineOn:
    case BoldOn:
    case ItalicOn:
        return '<';
    case UnderlineOff:
    case BoldOff:
    case ItalicOff:
        return '>';
    default:
        return c;
    }
}

} // namespace

void SendToFile(Page& page, OutputState& output, LineRange& range) {
    if (!PageSendingAllowed(page) || !ChooseRange(page, range))
        return;
    std::optional<std::string> reply = PromptText(page, FileNamePrompt, output.LastFileName.View());
    // An empty answer names no file: it ends the command as Esc does.
    if (!reply || reply->empty()) {
        DrawTopBar(page);
        return;
    }
    output.LastFileName.Assign(*reply);
    std::string_view name = output.LastFileName.View();
    auto look = [&] { return output.Files != nullptr ? output.Files->Examine(name) : NameState{}; };
    // The answer holds for the file the question was about: when the name stands for
    // another file once it is given (removed, replaced, made a link), that one is asked about.
    NameState state = look();
    while (state.Kind == NameKind::File || state.Kind == NameKind::ReadOnlyFile ||
           state.Kind == NameKind::Other) {
        std::string_view question =
            state.Kind == NameKind::ReadOnlyFile ? ReadOnlyQuestion : OverwriteQuestion;
        std::uint8_t answer = AskChoice(page, question, "YN", true, page.View.PromptColour);
        if (answer != 'Y')
            return;
        NameState now = look();
        if (now == state)
            break;
        state = now;
    }
    WriteRangeToFile(page, output, range, state.Kind);
}

void WriteRangeToFile(Page& page, OutputState& output, const LineRange& range, NameKind kind) {
    std::string_view name = output.LastFileName.View();
    FileOutput out;
    out.Files = output.Files;
    Target target = Target::NewFile;
    std::string refusal = std::string(CannotCreateMessage) + std::string(name);
    if (out.Files != nullptr) {
        switch (kind) {
        case NameKind::File:
        case NameKind::ReadOnlyFile:
            target = Target::Replacement;
            out.File = out.Files->CreateReplacement(name);
            refusal = CannotReplaceMessage;
            break;
        case NameKind::Other:
            target = Target::InPlace;
            out.File = out.Files->OpenInPlace(name);
            break;
        case NameKind::Free:
        case NameKind::Folder:
            out.File = out.Files->CreateFile(name);
            break;
        }
    }
    if (out.File == NoFile) {
        ShowMessage(page, refusal);
        DrawTopBar(page);
        return;
    }

    std::string notice(SendingNotice);
    notice += UpperCase(name).View();
    notice += ' ';
    // The notice goes to the terminal at once, before a write to a slow file can hold the
    // reader up; nothing else on the screen changes while the lines are written.
    auto showNotice = [&] {
        WriteAt(page.Screen, 1, ScreenRows(page), page.View.PromptColour, notice);
        PresentScreen(page.Screen);
    };
    showNotice();
    std::uint32_t layout = page.Screen.Layouts;
    // A file that takes no bytes is waited for with the notice shown at any screen size.
    out.Wait = [&page, &out, &showNotice] {
        PortWait answer = AnswerWait(page, showNotice);
        out.Stopped = out.Stopped || answer != PortWait::Go;
        return answer;
    };

    const TextEncoding encoding = output.FileEncoding;
    auto failWrite = [&] {
        ShowMessage(page, FileWriteErrorMessage);
        // A stopped write, or the console's end at the message: the half-written file goes,
        // as after Esc.
        if (ConsoleEnded(page.Screen) || out.Stopped)
            GiveUpOnEsc(out);
        else
            GiveUpOnError(out, target);
        DrawTopBar(page);
    };
    if (!PutLineEnd(out, encoding) || !PutLineEnd(out, encoding)) {
        failWrite();
        return;
    }

    // One output line and its end; false at the first byte that did not get through.
    auto writeLine = [&out, encoding](const LineBuffer& line) {
        for (std::size_t i = 0; i < line.Size(); ++i) {
            if (!PutCharacter(out, FileByte(line[i]), encoding))
                return false;
        }
        return PutLineEnd(out, encoding);
    };
    // A wide document's line in the file's encoding, its styles as < and >; the characters
    // that code page 437 lacks are counted.
    std::size_t replaced = 0;
    auto writeWideLine = [&out, &page, &replaced, encoding](std::uint32_t n) {
        std::string bytes;
        for (const OutputPiece& piece : WideOutputLine(page, n)) {
            if (piece.Mark == OutputMark::Text)
                replaced += AppendInEncoding(bytes, piece.Text, encoding);
            else
                bytes += IsStyleStart(piece.Mark) ? '<' : '>';
        }
        for (char b : bytes) {
            if (!PutByte(out, static_cast<std::uint8_t>(b)))
                return false;
        }
        return PutLineEnd(out, encoding);
    };
    for (std::uint32_t n = range.First; n <= range.Last; ++n) {
        bool written = IsWide(page)
                           ? writeWideLine(n)
                           : writeLine(ExpandOutputLine(page, static_cast<std::uint16_t>(n)));
        if (EscPressed(page.Screen)) {
            GiveUpOnEsc(out);
            DrawTopBar(page);
            RedrawText(page);
            return;
        }
        if (page.Screen.Layouts != layout) { // a new screen size: the notice again
            showNotice();
            layout = page.Screen.Layouts;
        }
        if (!written) {
            failWrite();
            return;
        }
    }

    // The last bytes reach the file only at close, so a failure there is a write error too.
    if (!CloseOutput(out, target)) {
        ShowMessage(page, FileWriteErrorMessage);
        return;
    }
    if (replaced > 0) {
        ShowMessage(page, ReplacedMessage(replaced));
        return;
    }
    DrawTopBar(page);
}

} // namespace tome
