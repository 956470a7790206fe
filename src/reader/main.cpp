// The reader's entry: check the document carried in this program, answer --help and
// --version, read the document file named, write the text where the output is no terminal,
// or else take over the terminal, run the viewer, and put the terminal back.
#include "output/plain_text.h"
#include "output/wide_output.h"
#include "packing/document_file.h"
#include "platform/files/document_file_reading.h"
#include "platform/files/followed_file.h"
#include "platform/files/kind_settling.h"
#include "platform/files/own_program.h"
#include "platform/files/own_wide_image.h"
#include "platform/files/posix_file_system.h"
#include "platform/files/standard_streams.h"
#include "platform/files/stream_lines.h"
#include "platform/files/text_file_lines.h"
#include "platform/printing/printer_stream.h"
#include "platform/terminal/terminal_console.h"
#include "reader/embedded_image.h"
#include "viewer/command_line.h"
#include "viewer/startup.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

// A message line, made printable in the locale's encoding: a file name or a source's text in
// it never reaches the terminal as a control.
void PrintLine(std::FILE* stream, std::string_view first, std::string_view second = {}) {
    tome::TextEncoding encoding = tome::LocaleEncoding();
    for (std::string_view part : {first, second}) {
        std::string shown = tome::PrintableText(part, tome::TextEncoding::Utf8, encoding);
        std::fwrite(shown.data(), 1, shown.size(), stream);
    }
    std::fputc('\n', stream);
    std::fflush(stream);
}

// The facts of a document whose kind is all the reader knows of it besides what it shows.
tome::DocumentFacts FactsOf(std::string name, tome::DocumentKind kind) {
    tome::DocumentFacts facts;
    facts.Name = std::move(name);
    facts.Kind = kind;
    return facts;
}

// What the info box tells of a document file that ReadDocumentFile read.
tome::DocumentFacts FactsOf(const std::string& name, const tome::DocumentFile& file) {
    using namespace tome;
    DocumentFacts facts;
    facts.Name = name;
    switch (file.Kind) {
    case DocumentFileKind::Reader:
        facts.Kind = DocumentKind::PackedReader;
        return facts;
    case DocumentFileKind::RawImage:
        facts.Kind = DocumentKind::Image;
        return facts;
    case DocumentFileKind::Source:
        break;
    }
    switch (file.Read.Format) {
    case SourceFormat::Tome:
        facts.Kind = DocumentKind::TomeSource;
        break;
    case SourceFormat::Markdown:
        facts.Kind = DocumentKind::Markdown;
        break;
    case SourceFormat::Text:
        facts.Kind = DocumentKind::PlainText;
        break;
    }
    facts.Windows1252Bytes = file.Read.Windows1252Bytes;
    facts.FoldedLines = file.Read.FoldedLines;
    return facts;
}

// Writes text to standard output; gives the exit status.
int WriteOut(std::string_view text) {
    if (tome::WriteStandardOutput(text))
        return 0;
    PrintLine(stderr, tome::WriteErrorMessage(errno));
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    using namespace tome;
    // The image is checked before the terminal is touched, so a damaged one leaves it alone.
    WritableImage image = EmbeddedDocumentImage();
    std::string fault;
    if (!ValidateImage(image, fault)) {
        PrintLine(stderr, DamagedImageMessage, fault);
        return 1;
    }
    std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    TextEncoding encoding = LocaleEncoding();
    CommandLine command = ReadCommandLine(arguments);
    auto badArgument = [](std::string_view why) {
        if (!why.empty())
            PrintLine(stderr, why);
        PrintLine(stderr, ValidColoursMessage);
        PrintLine(stderr, TryHelpMessage);
        return 2;
    };
    switch (command.Action) {
    case CommandAction::Help:
        return WriteOut(ReaderHelpText());
    case CommandAction::Version: // the title is known once the document is read
        break;
    case CommandAction::BadArgument:
        return badArgument(command.Fault);
    case CommandAction::View:
        break;
    }

    // Standard input is the document for "-", and for the built-in guide's reader run on a
    // pipe; a packed document's reader shows its own document wherever its input comes from.
    const bool version = command.Action == CommandAction::Version;
    const bool fromInput =
        !version && (command.StandardInput ||
                     (command.File.empty() && IsBuiltInGuide(image) && StandardInputIsPipe()));
    if (fromInput && !StandardOutputIsTerminal()) {
        if (CopyStandardInput())
            return 0;
        PrintLine(stderr, WriteErrorMessage(errno));
        return 1;
    }
    if (fromInput && StandardInputIsTerminal()) {
        PrintLine(stderr, "tome: -: standard input is a terminal, not a document");
        return 1;
    }
    std::optional<StreamText> stream;
    if (fromInput) {
        int fd = DuplicateStandardInput();
        if (fd < 0) {
            PrintLine(stderr, "tome: standard input cannot be read");
            return 1;
        }
        stream = OpenStreamText(fd);
    }

    // A document file is read whole into memory and checked like the carried one, all before
    // the terminal is touched. A reader file's bytes are data here: it is never run.
    std::vector<std::uint8_t> fileImage;
    LongBody fileBody;            // fileImage's body, when it passes the image's
    std::optional<WideText> wide; // the document, when it is a wide one
    FollowedFile followed;
    SettlingDocument settling; // the kind of a source shown before its phrases are chosen
    // What the info box tells of a document read here.
    std::optional<DocumentFacts> facts;
    if (stream) {
        wide = std::move(stream->Text);
        facts = FactsOf("standard input", DocumentKind::PlainText);
        facts->StandardInput = true;
    } else if (command.File.empty()) {
        // A packed reader may carry a wide image after its program; a file that ends where
        // its program does (a classic reader) is not opened to look.
        CarriedWideText carried = FileGoesPast("/proc/self/exe", OwnProgramEnd())
                                      ? OpenOwnWideImage()
                                      : CarriedWideText{};
        if (carried.Status == CarriedWide::Damaged) {
            // A damaged image's own message names the fault; a damaged trailer's needs one.
            if (carried.Fault.starts_with("tome: "))
                PrintLine(stderr, carried.Fault);
            else
                PrintLine(stderr, DamagedImageMessage, carried.Fault);
            return 1;
        }
        if (carried.Status == CarriedWide::Found) {
            wide = std::move(carried.Text);
            // A wide image packed without info lines has the reader's facts in its info box.
            if (wide->Fields.Info.empty() && argc > 0) {
                facts = FactsOf(argv[0], DocumentKind::PackedReader);
            }
        }
    } else if (std::optional<WideText> large =
                   command.Follow ? std::nullopt : OpenLargeText(command.File)) {
        wide = std::move(large);
        facts = FactsOf(command.File, DocumentKind::PlainText); // its lines read as shown
    } else {
        FileBytes file = ReadDocumentBytes(command.File, DocumentFileLimit);
        if (file.Status == FileReading::Missing)
            return badArgument(file.Fault);
        if (file.Status == FileReading::Refused) {
            PrintLine(stderr, file.Fault);
            return 1;
        }
        // A compressed text that would open as it is opens so, from memory.
        std::optional<WideText> within =
            command.Follow ? std::nullopt : OpenLargeTextWithin(command.File, file.Bytes);
        DocumentFile document =
            within ? DocumentFile{} : ReadDocumentFile(command.File, file.Bytes);
        // A compressed file's text stands for its bytes from here on.
        if (document.Inflated)
            file.Bytes = std::move(*document.Inflated);
        // Written out, the text has no first frame to wait for: the kind is settled first.
        // A title is the same in either kind.
        if (!document.KindSettled && !StandardOutputIsTerminal() && !version)
            document = SettleDocumentKind(command.File, file.Bytes);
        if (document.Fault) {
            PrintLine(stderr, *document.Fault);
            return 1;
        }
        facts = within ? FactsOf(command.File, DocumentKind::PlainText)
                       : FactsOf(command.File, document);
        if (version)
            return WriteOut(within ? ReaderVersionText(within->Fields, encoding)
                            : document.Wide
                                ? ReaderVersionText(document.Wide->Fields, encoding)
                                : ReaderVersionText(BindRawImage(document.Raw.data()), encoding));
        if (within) {
            wide = std::move(within);
        } else if (command.Follow) {
            if (auto watchFault =
                    followed.Start(command.File, std::move(document), std::move(file.Bytes))) {
                PrintLine(stderr, *watchFault);
                return 1;
            }
            image = followed.Image();
        } else if (document.Wide) {
            wide = std::move(document.Wide);
        } else {
            fileImage = std::move(document.Raw);
            fileBody = std::move(document.Long);
            image = BindRawImage(fileImage.data());
            if (!fileBody.Bytes.empty())
                image = WithLongBody(image, fileBody);
            if (!document.KindSettled)
                settling.Start(command.File, std::move(file.Bytes));
        }
    }

    // Into a pipe or a file, the reader writes the text, as less and man do.
    WideText* shownWide = wide ? &*wide : followed.Wide();
    if (version) // of the carried document, or of a large text opened as it is
        return WriteOut(shownWide != nullptr ? ReaderVersionText(shownWide->Fields, encoding)
                                             : ReaderVersionText(image, encoding));
    if (!StandardOutputIsTerminal()) {
        if (shownWide != nullptr) {
            if ((shownWide->Fields.OutputRights & 2) == 0) {
                PrintLine(stderr, CopyRefusedMessage);
                return 1;
            }
            WideTextWritten written =
                WriteWideDocumentText(*shownWide, encoding, WriteStandardOutput);
            if (!written.Written) {
                PrintLine(stderr, WriteErrorMessage(errno));
                return 1;
            }
            if (written.Replaced > 0)
                PrintLine(stderr, "tome: ", ReplacedMessage(written.Replaced));
            return 0;
        }
        if (!SendingAllowed(image)) {
            PrintLine(stderr, CopyRefusedMessage);
            return 1;
        }
        if (WriteDocumentText(image, encoding, WriteStandardOutput))
            return 0;
        PrintLine(stderr, WriteErrorMessage(errno));
        return 1;
    }
    if (!StandardInputIsTerminal() && !TakeKeysFromControllingTerminal()) {
        PrintLine(stderr, NotATerminalMessage);
        return 1;
    }

    TerminalConsole terminal;
    switch (terminal.Open()) {
    case OpenStatus::Opened:
        break;
    case OpenStatus::NotATerminal:
        PrintLine(stderr, NotATerminalMessage);
        return 1;
    case OpenStatus::TooSmall:
        PrintLine(stderr, TooSmallMessage);
        return 1;
    case OpenStatus::UnknownTerminal:
        PrintLine(stderr, UnknownTerminalMessage);
        return 1;
    }

    // The printer stream is opened at start-up and kept open (a device or pipe that
    // TOME_PRINTER names), else CUPS is asked at each print command. The print command
    // answers its waits (Esc, a new size, the end of input).
    std::unique_ptr<PrinterPort> printer = OpenSystemPrinter();
    const char* home = std::getenv("HOME");
    PosixFileSystem files(NameRules{home != nullptr ? home : "", terminal.Utf8()});
    auto reader = std::make_unique<Reader>();
    UseImage(*reader, image);
    reader->Wide = shownWide;
    reader->Facts = std::move(facts);
    reader->Output.Printer = printer.get();
    reader->Output.Files = &files;
    reader->Output.FileEncoding = encoding;
    StartScreenLayers(*reader, terminal);
    DocumentWatch* watch = nullptr;
    std::optional<StreamWatch> streamWatch;
    if (stream) {
        // The key loop sleeps on the input too, and reads what comes between keys.
        terminal.WakeOn(stream->Lines->Fd());
        streamWatch.emplace(*stream->Lines, [&terminal](int fd) { terminal.WakeOn(fd); });
        watch = &*streamWatch;
    } else if (command.Follow) {
        terminal.WakeOn(followed.Fd());
        watch = &followed;
    } else if (settling.Fd() >= 0) {
        terminal.WakeOn(settling.Fd());
        watch = &settling;
    }
    std::vector<std::string> colour;
    if (!command.Colour.empty())
        colour.push_back(command.Colour);
    ViewerEnd end = RunViewer(*reader, colour, watch);
    terminal.Close();
    return ExitStatus(end);
}
