// tome-pack's options and its three modes: pack a source, pack a raw image, dump an image.
#include "command_line.h"

#include "document/document_image.h"
#include "document/wide_image.h"
#include "pack_files.h"
#include "packing/decompress.h"
#include "packing/document_packer.h"
#include "packing/markdown_reader.h"
#include "packing/pack_source.h"
#include "packing/reader_file.h"
#include "packing/source_reader.h"
#include "packing/wide_reader_file.h"
#include "source_writer.h"

#include <optional>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#ifndef TOME_VERSION
// Stands in when the build does not define TOME_VERSION, so that --version still has something to
// print.
#define TOME_VERSION "unknown"
#endif

namespace tome {

namespace {

constexpr std::string_view Program = "tome-pack";

// The most tome-pack reads of a source or a reader. The largest document (16,800 lines of
// 255 characters, each up to three bytes of UTF-8, with style marks) stays far below it.
constexpr std::size_t SourceLimit = 64u << 20;
constexpr std::string_view SourceLimitText =
    "a source is at most 64 MiB (67,108,864 bytes), far more than 16,800 lines of 255 "
    "characters take";
// A reader's program is at most 64 MiB; an ELF program may carry a wide image after it, with
// the padding to its last page and the trailer.
constexpr std::size_t ProgramLimit = 64u << 20;
constexpr std::string_view ProgramLimitText =
    "a tome reader is at most 64 MiB (67,108,864 bytes); this is no reader";
// The parts are summed in the order in which they may stand in the file: program, padding, image,
// trailer. With 67,108,864 bytes of program and 134,217,728 of image, 65,580 bytes are left for
// the padding and the trailer.
constexpr std::size_t ReaderLimit =
    ProgramLimit + LargestPageSize + MaxWideImageBytes + WideTrailerSize;
// Ties the number typed into ReaderLimitText to the constants it comes from. When one of them
// changes the build stops here, and the text must be changed along with this number.
static_assert(ReaderLimit == 201'392'172);
constexpr std::string_view ReaderLimitText =
    "a tome reader is at most 201,392,172 bytes (a program of 64 MiB and a wide image of "
    "128 MiB); this is no reader";
// The number is typed in by hand with no assertion to hold it, so it must be changed together with
// RawImageSize.
constexpr std::string_view RawImageLimitText = "a raw image has 102,418 bytes";
constexpr std::string_view WideImageLimitText =
    "a wide image is at most 128 MiB (134,217,728 bytes)";

// The limit for a reader by its first bytes: an ELF program may carry a wide image; a raw
// wide image (which --unpack takes) is at most its bound; anything else is held to a program's.
FileLimit ReaderFileLimit(std::string_view head) {
    // The wide magic is asked for first, since a raw wide image is no ELF file and would otherwise
    // be held to the smaller limit for a program. A file shorter than the magic cannot match and
    // goes on to the tests below.
    if (head.starts_with(std::string_view(WideMagic, WideMagicSize)))
        return {MaxWideImageBytes, WideImageLimitText};
    // The literal is in two pieces because a \x escape takes as many hex digits as follow it:
    // written in one piece, the E of ELF would be read as part of the number.
    if (head.starts_with("\x7F"
                         "ELF"))
        return {ReaderLimit, ReaderLimitText};
    // Anything that is neither a wide image nor an ELF file cannot be a reader with an image after
    // it, so it does not get the larger allowance.
    return {ProgramLimit, ProgramLimitText};
}

// The limit for a raw image by its first bytes: a wide one by its magic, else the classic size.
FileLimit RawImageFileLimit(std::string_view head) {
    // This limit only holds a classic file from above; LoadRawImage tests for the exact size,
    // which catches one that is too short.
    if (head.starts_with(std::string_view(WideMagic, WideMagicSize)))
        return {MaxWideImageBytes, WideImageLimitText};
    return {RawImageSize, RawImageLimitText};
}

// Shared by all three modes, so that a reader meets the same limits whether it is copied, dumped
// or unpacked. Gives nothing on success and the text of the fault otherwise, as most helpers here
// do.
std::optional<std::string> ReadReader(const std::string& path, std::string& bytes) {
    return ReadWholeFileBy(path, WideMagicSize, ReaderFileLimit, bytes);
}

// Printed exactly as it stands, line breaks included. The limits in it are typed by hand and do
// not follow the constants, so a changed limit has to be changed here too. A closing parenthesis
// directly before a double quote would end the literal early.
constexpr std::string_view HelpText =
    R"(Usage: tome-pack [OPTION]... SOURCE -o OUTPUT
  or:  tome-pack [OPTION]... --from-image IMAGE -o OUTPUT
  or:  tome-pack --dump-image EXECUTABLE > IMAGE
  or:  tome-pack --unpack READER [-o SOURCE]
Pack the text document SOURCE into OUTPUT, a copy of the tome reader that
shows it: into the classic image when it holds the document unchanged, else
into a wide image carried after the reader's program. A SOURCE compressed with
gzip, xz, lzma, zstd or bzip2 (told by its first bytes) is read as the text
within, up to 64 MiB once decompressed; README.md.gz is Markdown.

  -o, --output=OUTPUT      the reader to write; replaced only once complete (a
                           link stays, the file it leads to is replaced); -
                           is standard output; a pipe or /dev/null is written
                           as a stream
      --arch=ARCH          pack into the reader for x86_64 or aarch64 (arm64)
                           beside tome-pack: tome-ARCH, else tome (default:
                           this machine's); with --reader, check the reader
      --reader=PATH        the reader to copy, of any architecture (default:
                           the one --arch picks)
      --classic            pack the classic image whatever the document (plain
                           forms and limits as below)
      --wide               pack a wide image whatever the document
      --format=FORMAT      read SOURCE as text, tome or markdown (default:
                           markdown for a name ending in .md or .markdown,
                           tome for one ending in .tome or for a SOURCE with a
                           directive line, else text: a plain text verbatim)
      --encoding=ENCODING  read SOURCE as utf-8 (the default) or cp437
      --lossy              in a classic image, write ? for characters code
                           page 437 cannot store (and - for a ~ that cannot
                           be stored); in a wide one, ? for a C1 control
      --strict             in a classic image, refuse characters code page
                           437 lacks even where they have a plain form
                           (quotes, dashes, (c), letters without their marks)
      --no-pack            store the lines as they are, without phrase packing
      --guide              mark a classic image as the reader's built-in guide:
                           run without FILE, it shows a piped standard input
      --from-image=IMAGE   pack a raw document image instead: a classic one of
                           102,418 bytes or a wide one (starting TOMEWIDE)
      --dump-image=EXECUTABLE
                           write the raw document image of a reader, classic
                           or wide, to standard output
      --unpack=READER      write the document of READER (or of a raw wide
                           image) back as a UTF-8 SOURCE (to standard output
                           without -o); a wide one starts with @wide
  -h, --help               show this help and exit
      --version            show the version and exit

A plain text (--format=text) is read as it is written: @, braces and ~ as
characters, a tab to the next multiple of eight columns, CR LF or a lone CR
ending a line, a form feed as a rule line (a wide image), a long line folded,
SGR and overstrike as styles, other escapes dropped, a control as ^X, a byte
that is no UTF-8 as Windows-1252.
A SOURCE without a directive, read in tome's format before, is now a plain
text: name it .tome or give --format=tome to read its braces as style marks.

In tome's format SOURCE holds one document line per line of text. Directives
stand on lines of their own:
  @title TEXT          the title on the top bar (default: the file name)
  @scheme N            colour scheme 0 to 18 (default 0)
  @margin N            blanks before every line, 0 to 80 (default 0)
  @output KIND         print, file, both (the default) or none
  @menu-style N        contents menu colours, 1 to 3 (default 1)
  @heading TEXT        a contents menu heading line (up to 3)
  @info [TEXT]         a line of the info box (up to 10)
  @section [LABEL]     the next line starts a section, with a contents menu
                       entry when it has a LABEL; labelled sections come first
  @wide                pack a wide image whatever the text
  @@TEXT               a text line that begins with @TEXT
In text lines {b}...{/b} is bold, {i}...{/i} italic, {u}...{/u} underline, {{ a
brace and {~} a hidden mark, which shows nothing; a tab shows as eight blanks.
A ~ shows as ~.

SOURCE is composed (NFC) and a leading byte-order mark is skipped. A wide
image keeps every character. In a classic image (--classic) characters
that code page 437 lacks are written in their plain form where they have one:
quotes as ' and ", dashes as -, ... for an ellipsis, (c) (R) (TM), other
bullets as the bullet, letters with marks as the letter, 3/4 for the fraction,
x for the multiplication sign, EUR for the euro sign, the square root sign for
a check mark, code page 437's own arrows for heavier or longer ones, => <= <=>
for double arrows; soft hyphens, zero-width characters and variation selectors
are dropped. The summary says how many characters were written so.

A Markdown SOURCE (CommonMark with GitHub's tables, task lists, strikethrough,
autolinks and footnotes) is laid out 78 columns wide after a margin of 2. The
first # heading is the title. # and ## headings are bold, underlined with a
double or single line, and start sections: the first 56 with a contents menu
entry labelled with the heading, the next up to 140 without; deeper ones are
bold lines. Paragraphs are reflowed at blanks; **strong** is bold, *emphasis*
italic, `code` underlined, ~~struck~~ plain; a link shows as TEXT <URL>, an
image as [image: ALT]. Lists get a bullet or their number and a hanging indent,
task items [x] or [ ]; quotes a bar; --- a line. Code blocks stay as written,
indented by 4, tabs kept. Tables are drawn with box lines, columns aligned as
the table says, the widest cells wrapped when the table is too wide. HTML
comments and tags are dropped, their text kept; <br> breaks a line. Footnotes
gather at the end under Notes.

The classic image holds 16,800 lines, 64,512 body bytes once packed, 140
sections of which 56 labelled, 255 characters a line (tabs as eight), a title
of 30, headings and labels of 40, 10 info lines of 58 characters. Any other
document is packed into a wide image, and the summary says why: 4,000,000
lines, 96 MiB of text, 16,384 columns a line, 100,000 sections, 10,000 menu
entries, a title of 80 columns, labels and headings of 74, 20 info lines of
120. A packed reader must not be stripped afterwards (strip it before
packing): strip drops the wide image.

A document for both kinds of Linux machine is two files, one for each reader:
  tome-pack manual.tome -o manual                        (x86-64)
  tome-pack manual.tome --arch=aarch64 -o manual-arm64   (arm64)
The second copies tome-aarch64, the aarch64 reader beside tome-pack. The
summary line starts with the reader's architecture, read from its ELF header.

Exit status is 0 on success and 1 after an error; OUTPUT is then left as it
was.
)";

// Filled by ParseOptions and then read by the modes. For the string fields empty means not given,
// so --reader= with nothing after it counts the same as no --reader at all.
struct Options {
    std::string Source;
    std::string Output;
    // When left empty, RunTomePack fills in the path of the reader beside the program; it notes
    // beforehand whether the user named one, because the error texts differ.
    std::string Reader;
    std::optional<Architecture> Arch; // as --arch named it
    std::string FromImage;
    std::string DumpImage;
    std::optional<SourceFormat> Format; // --format; none: as ChooseSourceFormat tells
    std::string Unpack;
    // Takes --encoding, --strict and --lossy; it is handed on as the Source part of the packing
    // options.
    SourceOptions Reading;
    // Takes --no-pack and its own copy of --lossy, and is handed on as the Pack part of the
    // packing options.
    PackOptions Packing;
    KindRequest Kind = KindRequest::Choose; // --classic, --wide
    bool Guide = false;                     // --guide
    bool Help = false;
    bool Version = false;
};

// Where messages go, and the locale's encoding they are written in.
struct Messages {
    // A reference to the caller's stream, so a Messages must not outlive it.
    std::ostream& Stream;
    TextEncoding Encoding;
};

// Writes a message line, made printable: a file name or a source's text in it never reaches
// the terminal as a control.
void Say(Messages& err, std::string_view line) {
    // The line comes in as UTF-8 whatever the locale and is converted here. The line end is added
    // after the conversion, which handles the text alone.
    err.Stream << PrintableText(line, TextEncoding::Utf8, err.Encoding) << '\n';
}

// Reports an error; gives the exit status for it.
int Fail(Messages& err, std::string_view message) {
    // The status is the same for each error, so a caller can report and leave in one statement:
    // return Fail(err, ...).
    Say(err, std::string(Program) + ": " + std::string(message));
    return 1;
}

// Reports a mistake in the command line, with the pointer to --help.
int Usage(Messages& err, std::string_view message) {
    Fail(err, message);
    // Written straight to the stream, not through Say, because it holds nothing that came from the
    // user.
    err.Stream << "Try '" << Program << " --help' for more information.\n";
    return 1;
}

// Reads the options into options; gives the usage fault of the first bad one.
std::optional<std::string> ParseOptions(const std::vector<std::string>& args, Options& options) {
    // Lists the options that need a value. A name added here also needs a branch in the chain
    // below: one without would fall through to the last branches, which take whatever is left to
    // be --encoding.
    auto takesValue = [](std::string_view name) {
        return name == "-o" || name == "--output" || name == "--reader" || name == "--encoding" ||
               name == "--format" || name == "--from-image" || name == "--dump-image" ||
               name == "--unpack" || name == "--arch";
    };
    // Set by a lone --, after which an argument that starts with a dash is a SOURCE too.
    bool onlyFiles = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        // The test for an empty argument must come before arg[0] is looked at. A lone - is no
        // option but names standard input. An empty argument lands here as well and leaves Source
        // empty, which RunTomePack treats as no SOURCE given.
        if (onlyFiles || arg.empty() || arg[0] != '-' || arg == "-") {
            // A second SOURCE is refused, while an option with a value that is given twice simply
            // keeps the last one.
            if (!options.Source.empty())
                return "more than one SOURCE: '" + options.Source + "' and '" + arg + "'";
            options.Source = arg;
            continue;
        }
        if (arg == "--") {
            onlyFiles = true;
            continue;
        }
        // Until a value is found attached, the whole argument is the name.
        std::string name = arg, value;
        bool hasValue = false;
        // Splits at the first equals sign, so --reader=a=b gives the value a=b. The short form has
        // no equals sign: -omanual gives manual, and -o=x gives =x.
        if (std::size_t equals = arg.find('='); arg.starts_with("--") && equals != arg.npos) {
            name = arg.substr(0, equals);
            value = arg.substr(equals + 1);
            hasValue = true;
        } else if (arg.starts_with("-o") && arg.size() > 2) {
            name = "-o";
            value = arg.substr(2);
            hasValue = true;
        }
        if (takesValue(name)) {
            // hasValue, not an empty value, decides whether the next argument is taken: --reader=
            // has a value, an empty one. The next argument is taken even when it starts with a
            // dash, which is what lets -o - name standard output. Stepping i keeps the loop from
            // reading that argument again.
            if (!hasValue) {
                if (i + 1 >= args.size())
                    return "option '" + name + "' needs a value";
                value = args[++i];
            }
            // --format and --arch have two branches each: the first matches when the value is
            // known, so the second is reached with an unknown one and reports it. The untested
            // name at the end of the chain is --encoding, the last one takesValue lets through.
            if (name == "-o" || name == "--output")
                options.Output = value;
            else if (name == "--reader")
                options.Reader = value;
            else if (name == "--from-image")
                options.FromImage = value;
            else if (name == "--dump-image")
                options.DumpImage = value;
            else if (name == "--format" && SourceFormatNamed(value))
                options.Format = SourceFormatNamed(value);
            else if (name == "--format")
                return "unknown format '" + value + "' (use text, tome or markdown)";
            else if (name == "--unpack")
                options.Unpack = value;
            else if (name == "--arch" && ArchitectureNamed(value))
                options.Arch = ArchitectureNamed(value);
            else if (name == "--arch")
                return "unknown architecture '" + value + "' (use x86_64 or aarch64)";
            else if (value == "utf-8" || value == "utf8" || value == "UTF-8")
                options.Reading.Encoding = SourceEncoding::Utf8;
            else if (value == "cp437" || value == "CP437" || value == "437")
                options.Reading.Encoding = SourceEncoding::Cp437;
            else
                return "unknown encoding '" + value + "' (use utf-8 or cp437)";
            continue;
        }
        // Tested before the names are, so --help=x is refused, and an unknown option with an
        // equals sign gets this message and not the one for unknown options.
        if (hasValue)
            return "option '" + name + "' takes no value";
        // --help and --version are just noted here, so a bad argument after them is still reported
        // as a usage fault. The branch that refuses --classic with --wide stands before the two
        // that set Kind, because it has to see the earlier choice; giving the same one twice is
        // accepted.
        if (name == "-h" || name == "--help")
            options.Help = true;
        else if (name == "--version")
            options.Version = true;
        else if (name == "--lossy")
            options.Reading.Lossy = options.Packing.Lossy = true;
        else if (name == "--strict")
            options.Reading.Strict = true;
        else if (name == "--no-pack")
            options.Packing.Packing = false;
        else if (name == "--guide")
            options.Guide = true;
        else if ((name == "--classic" && options.Kind == KindRequest::Wide) ||
                 (name == "--wide" && options.Kind == KindRequest::Classic))
            return "give either --classic or --wide, not both";
        else if (name == "--classic")
            options.Kind = KindRequest::Classic;
        else if (name == "--wide")
            options.Kind = KindRequest::Wide;
        else
            return "unknown option '" + arg + "'";
    }
    return std::nullopt;
}

// Compares device and inode numbers, so two spellings of a path, or a link and the file it leads
// to, count as the same file. If either path cannot be looked up the answer is false, which is the
// usual case for an OUTPUT that does not exist yet.
bool SameFile(const std::string& a, const std::string& b) {
    // The word struct is needed, since the function stat has the same name as the type.
    struct stat first {
    }, second{};
    return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// A source named "-" is standard input.
std::string SourcePath(const std::string& source) {
    // Giving standard input a path lets it go through the same calls as a named file. SameFile
    // then also notices when the file redirected into standard input is the OUTPUT.
    return source == "-" ? "/dev/stdin" : source;
}

// Warns that the program of a packed reader at path was changed after packing (strip, or
// any other tool), which drops or strands its wide image.
void WarnIfAltered(Messages& err, const std::string& path, const WideImagePlace& place) {
    // A warning and no fault: the image was found, and the caller goes on with it.
    if (place.Altered)
        Say(err, std::string(Program) + ": warning: " + path +
                     ": the reader was changed after it was packed (stripped?); a packed "
                     "reader must not be stripped afterwards: strip the reader before packing");
}

// The wide image a reader file carries: none for a classic reader, else where it stands; the
// fault of a damaged trailer.
std::optional<std::string> CarriedWideImage(Messages& err, const std::string& path,
                                            std::string_view reader,
                                            std::optional<WideImagePlace>& place) {
    // Three outcomes: a fault, which is returned with the path before it; no place, which leaves
    // place empty and means a classic reader; or a place, which the caller can use directly.
    WideImageFind find = FindWideImage(reader);
    if (find.Fault)
        return path + ": " + *find.Fault;
    place = find.Place;
    if (place)
        WarnIfAltered(err, path, *place);
    return std::nullopt;
}

// The checked header, fields and index of a wide image, every frame decoded and checked.
std::optional<std::string> CheckWideImage(const std::vector<std::uint8_t>& bytes,
                                          std::optional<WideImage>& image) {
    // Works in two stages. The second, which decodes the text, can run only on an image that the
    // first could read; when there is none, the problem of the first stage is taken instead.
    WideImageRead read = ReadWideImage(bytes);
    std::optional<WideProblem> problem =
        read.Image ? CheckWideText(*read.Image) : std::optional<WideProblem>(read.Problem);
    // The image is handed over only when both stages found nothing, so a caller that gets no fault
    // may dereference it without a further test.
    if (!problem) {
        image = std::move(read.Image);
        return std::nullopt;
    }
    // An image from a newer program is not damaged, so it gets words of its own that tell the user
    // what is really the matter.
    return problem->Fault == WideFault::Newer
               ? "the wide image was made by a newer tome-pack: " + problem->What
               : "the wide image is damaged: " + problem->What;
}

// Looks for a wide image first and falls back to the classic one inside the program. Messages go
// to the error stream, so standard output carries nothing but the image.
int DumpImage(const Options& options, std::ostream& out, Messages& err) {
    std::string reader;
    if (auto fault = ReadReader(options.DumpImage, reader))
        return Fail(err, *fault);
    std::optional<WideImagePlace> place;
    if (auto fault = CarriedWideImage(err, options.DumpImage, reader, place))
        return Fail(err, *fault);
    if (place) {
        // The bytes are copied from where they stand in the reader, without being decoded first,
        // so this mode can also write out an image that --unpack would refuse.
        out.write(reader.data() + place->Offset, static_cast<std::streamsize>(place->Size));
        // Flushed before the stream is tested, because a full disk may show only when the buffered
        // bytes are really written.
        out.flush();
        if (!out)
            return Fail(err, "cannot write the image to standard output");
        return 0;
    }
    // No wide image is carried, so the document is the classic image within the program.
    std::vector<std::uint8_t> raw;
    if (auto fault = ExtractImage(reader, raw))
        return Fail(err, options.DumpImage + ": " + *fault);
    out.write(reinterpret_cast<const char*>(raw.data()), static_cast<std::streamsize>(raw.size()));
    out.flush();
    if (!out)
        return Fail(err, "cannot write the image to standard output");
    return 0;
}

// Writes the document of a reader back as a source, to OUTPUT or standard output.
int Unpack(const Options& options, std::ostream& out, Messages& err) {
    // Has two ways to the same source text: a wide image is cut out, checked and unpacked, a
    // classic one is extracted, validated and unpacked. Nothing is written until the whole text
    // stands in memory.
    std::string reader;
    if (auto fault = ReadReader(options.Unpack, reader))
        return Fail(err, *fault);
    std::string source;
    std::vector<std::string> notes;
    std::optional<WideImagePlace> place;
    // A raw wide image is treated as a reader whose image starts at byte 0 and fills the file, so
    // the code below needs no case for it. It has no program around it that could have been
    // altered.
    if (TellImageFile(reader) == ImageFileKind::WideImage)
        place = WideImagePlace{0, reader.size(), false};
    else if (auto fault = CarriedWideImage(err, options.Unpack, reader, place))
        return Fail(err, *fault);
    if (place) {
        // The image gets a buffer of its own, since the checks take a vector of just its bytes and
        // not a view into the file.
        std::vector<std::uint8_t> bytes(
            reader.begin() + static_cast<std::ptrdiff_t>(place->Offset),
            reader.begin() + static_cast<std::ptrdiff_t>(place->Offset + place->Size));
        std::optional<WideImage> image;
        // The check comes before the unpacking and is also what fills image, so the dereference
        // below relies on it having given no fault.
        if (auto fault = CheckWideImage(bytes, image))
            return Fail(err, options.Unpack + ": " + *fault);
        if (auto cannot = UnpackWideImage(*image, source))
            return Fail(err, options.Unpack + ": " + *cannot + "; nothing was written");
    } else {
        std::vector<std::uint8_t> raw;
        if (auto fault = ExtractImage(reader, raw))
            return Fail(err, options.Unpack + ": " + *fault);
        // image is bound to the bytes of raw, which therefore stays in the same scope until the
        // unpacking is done.
        DocumentImage image = BindRawImage(raw.data());
        std::string fault;
        // Validated before it is unpacked, so that damage is reported as such and is not met
        // halfway through the lines.
        if (!ValidateImage(image, fault))
            return Fail(err, options.Unpack + ": the document image is damaged: " + fault);
        if (auto cannot = UnpackImage(image, source, notes))
            return Fail(err, options.Unpack + ": " + *cannot + "; nothing was written");
    }
    // Only the classic branch hands notes over to be filled. They go to the error stream, to stay
    // out of a source written to standard output.
    for (const std::string& note : notes)
        Say(err, std::string(Program) + ": " + options.Unpack + ": " + note);
    // Without -o the source goes to standard output; -o - ends there too, but by way of
    // ChooseOutput and WriteOutput.
    if (!options.Output.empty()) {
        OutputTarget target;
        if (auto cannot = ChooseOutput(options.Output, target))
            return Fail(err, *cannot);
        // Without this test the reader would be replaced by its own text. Standard output is left
        // out because it is no path to compare.
        if (target.Way != OutputWay::StandardOutput && SameFile(options.Unpack, options.Output))
            return Fail(err, "OUTPUT " + options.Output + " is the reader itself");
        // A source is a text to edit, so it gets 0644 and not the mode of the reader it came from.
        if (auto cannot = WriteOutput(target, source, 0644, out))
            return Fail(err, *cannot);
        return 0;
    }
    out << source;
    out.flush();
    if (!out)
        return Fail(err, "cannot write the source to standard output");
    return 0;
}

// The image of a raw image file, checked as the reader checks its own at start-up: a wide
// image (told by its magic) into wide, with every frame decoded, else a classic one into raw.
int LoadRawImage(const Options& options, std::vector<std::uint8_t>& raw,
                 std::vector<std::uint8_t>& wide, Messages& err) {
    std::string bytes;
    // Just enough of the start is asked for to tell a wide image by its magic; RawImageFileLimit
    // then picks the bound for the rest.
    if (auto fault = ReadWholeFileBy(options.FromImage, WideMagicSize, RawImageFileLimit, bytes))
        return Fail(err, *fault);
    // Fills either wide or raw and leaves the other empty. RunTomePack later tells the kind by
    // whether wide is empty, so the two must not both be filled.
    if (TellImageFile(bytes) == ImageFileKind::WideImage) {
        wide.assign(bytes.begin(), bytes.end());
        std::optional<WideImage> image;
        // The decoded image is wanted for the check alone; what is packed are the bytes in wide.
        if (auto fault = CheckWideImage(wide, image))
            return Fail(err, options.FromImage + ": " + *fault);
        return 0;
    }
    // The size must match exactly before the bytes are bound, since a classic image has a fixed
    // layout and a shorter file would be read past its end.
    if (bytes.size() != RawImageSize)
        return Fail(err, options.FromImage + ": a raw image has " + GroupedNumber(RawImageSize) +
                             " bytes; this file has " + GroupedNumber(bytes.size()));
    raw.assign(bytes.begin(), bytes.end());
    std::string fault;
    if (!ValidateImage(BindRawImage(raw.data()), fault))
        return Fail(err, options.FromImage + ": the document image is damaged: " + fault);
    return 0;
}

// Body bytes a raw image uses: up to the line end of the line that ends last.
std::size_t BodyBytesUsed(const DocumentImage& image) {
    std::size_t used = 0;
    for (std::size_t n = 1; n <= LineCount(image); ++n) {
        std::size_t p = LineStart(image, n);
        // The bound is tested before the byte is read, so the scan stays within the body. Lines
        // are counted from 1.
        while (p < BodySize && image.Body[p] != CarriageReturn)
            ++p;
        // One is added because p is the position of the carriage return, which takes up a byte
        // too.
        used = std::max(used, p + 1);
    }
    return used;
}

// "1 line", "2 lines", "16,800 lines".
std::string Counted(std::size_t count, std::string_view thing) {
    // Makes the plural by adding an s, so thing must be a word for which that is right;
    // WideSummary writes out "entries" itself for this reason. A count of 0 takes the plural.
    std::string text = GroupedNumber(count);
    text += ' ';
    text += thing;
    if (count != 1)
        text += 's';
    return text;
}

// What the Markdown mapping left out, for the end of the summary.
std::string MarkdownNotes(const MarkdownCounts& counts) {
    // Each part starts with a comma and a blank, so the result can be put straight after a
    // summary; when all counts are zero it is empty and adds nothing.
    std::string notes;
    if (counts.UnlabelledSections)
        notes += ", " + Counted(counts.UnlabelledSections, "heading") + " without a menu entry";
    if (counts.PlainHeadings)
        notes += ", " + Counted(counts.PlainHeadings, "heading") + " past the 140 sections";
    if (counts.CutLines)
        notes += ", " + Counted(counts.CutLines, "line") + " cut at 255 columns";
    return notes;
}

// What a reader file is, for the message that refuses it.
std::string WhatReaderIs(std::string_view reader) {
    // Goes from the most exact answer to the least: a known architecture, then the machine number
    // of some other ELF program, then no ELF program at all. A machine type of 243, for example,
    // gives "it is a program for ELF machine type 243".
    if (Architecture found = ReaderArchitecture(reader); found != Architecture::Unknown)
        return "it is a reader for " + std::string(ArchitectureName(found));
    std::optional<ElfHeader> elf = ReadElfHeader(reader);
    if (elf && elf->BigEndian)
        return "it is a big-endian program for ELF machine type " + std::to_string(elf->Machine);
    if (elf)
        return "it is a program for ELF machine type " + std::to_string(elf->Machine);
    return "it is no ELF program";
}

// What the summary calls the reader: its architecture, or the machine type of an ELF program
// of any other; nothing for a file that is no ELF program.
std::string ReaderKind(std::string_view reader) {
    // Asks the same questions as WhatReaderIs, but gives a bare name to stand before the word
    // reader. The empty result makes both summaries leave that part out.
    if (Architecture found = ReaderArchitecture(reader); found != Architecture::Unknown)
        return std::string(ArchitectureName(found));
    std::optional<ElfHeader> elf = ReadElfHeader(reader);
    if (!elf)
        return {};
    return std::string(elf->BigEndian ? "big-endian " : "") + "ELF machine type " +
           std::to_string(elf->Machine);
}

// packed is null for an image from --from-image, which was not packed here, so nothing is known of
// the text it came from; the summary then ends after the body bytes.
std::string Summary(const std::string& output, std::string_view readerKind,
                    const DocumentImage& image, const PackedDocument* packed,
                    std::size_t plainForms) {
    std::string summary = output + ": ";
    if (!readerKind.empty())
        summary += std::string(readerKind) + " reader, ";
    summary += Counted(LineCount(image), "line") + ", " + Counted(SectionCount(image), "section") +
               ", " + GroupedNumber(BodyBytesUsed(image)) + " of " + GroupedNumber(BodySize) +
               " body bytes used";
    if (!packed)
        return summary;
    if (plainForms != 0)
        summary += ", " + Counted(plainForms, "character") + " in plain form";
    // Asked of the image itself and not of the options, so the summary tells what the written
    // reader really holds.
    if (!PackingOn(image))
        return summary + ", not packed";
    // The sizes are unsigned: when the packed body is no smaller than the text, a plain
    // subtraction would wrap round to a huge number, so the saving is then 0.
    std::size_t saved =
        packed->TextBytes > packed->BodyBytes ? packed->TextBytes - packed->BodyBytes : 0;
    // Adding half the divisor rounds to the nearest whole percent: 800 bytes packed into 500 save
    // 300, and (30,000 + 400) / 800 gives 38 for 37.5. A text of no bytes gives 0 and avoids a
    // division by zero.
    std::size_t percent =
        packed->TextBytes ? (saved * 100 + packed->TextBytes / 2) / packed->TextBytes : 0;
    return summary + ", packing saved " + Counted(saved, "byte") + " (" + std::to_string(percent) +
           "%)";
}

// The summary of a wide image: the kind and why it was chosen, then what it holds.
std::string WideSummary(const std::string& output, std::string_view readerKind,
                        std::string_view reason, const WideImage& image) {
    std::string summary = output + ": ";
    if (!readerKind.empty())
        summary += std::string(readerKind) + " reader, ";
    summary += "wide image";
    // reason is empty for an image from --from-image, where no choice of kind was made.
    if (!reason.empty())
        summary += " (" + std::string(reason) + ")";
    std::size_t entries = image.Menu.size();
    return summary + ", " + Counted(image.LineCount, "line") + ", " +
           Counted(image.SectionStarts.size(), "section") + ", " + GroupedNumber(entries) +
           (entries == 1 ? " menu entry" : " menu entries") + ", " +
           Counted(image.TextBytes, "byte") + " of text in " +
           Counted(image.Frames.size(), "frame") + ", an image of " +
           Counted(image.Bytes.size(), "byte");
}

} // namespace

// Settles the mode first, then checks the target, the reader and the source in that order, builds
// the new reader in memory and writes it last. Since nothing is written before WriteOutput, an
// error on the way leaves OUTPUT untouched. Each step returns as soon as it fails.
int RunTomePack(const std::vector<std::string>& args, std::ostream& out, std::ostream& errors,
                TextEncoding encoding) {
    Messages err{errors, encoding};
    Options options;
    if (auto fault = ParseOptions(args, options))
        return Usage(err, *fault);
    // Help is answered before the version and before the options are checked against each other,
    // so it is shown even with options that do not go together.
    if (options.Help) {
        out << HelpText;
        return 0;
    }
    if (options.Version) {
        out << Program << " (tome) " << TOME_VERSION << '\n';
        return 0;
    }
    if (!options.DumpImage.empty()) {
        // Refused and not ignored, so that nobody takes the dump to have gone to the file named
        // with -o.
        if (!options.Source.empty() || !options.Output.empty() || !options.FromImage.empty())
            return Usage(err, "--dump-image takes no SOURCE, OUTPUT or --from-image");
        return DumpImage(options, out, err);
    }
    if (!options.Unpack.empty()) {
        // Unlike --dump-image this mode does take an OUTPUT, so it is not among the options
        // refused.
        if (!options.Source.empty() || !options.FromImage.empty() || !options.DumpImage.empty())
            return Usage(err, "--unpack takes no SOURCE, --from-image or --dump-image");
        return Unpack(options, out, err);
    }
    // After this test and the next, exactly one of Source and FromImage is set; the choice of
    // input below and the branch that loads the document both rely on it.
    if (options.Source.empty() && options.FromImage.empty())
        return Usage(err, "no SOURCE given");
    if (!options.Source.empty() && !options.FromImage.empty())
        return Usage(err, "give either SOURCE or --from-image, not both");
    if (options.Output.empty())
        return Usage(err, "no OUTPUT given (-o OUTPUT)");
    const std::string& input = options.Source.empty() ? options.FromImage : options.Source;
    OutputTarget target;
    // The way of writing is settled before anything is read, since the checks against the input,
    // the reader and the program itself need the target.
    if (auto cannot = ChooseOutput(options.Output, target))
        return Fail(err, *cannot);
    // What is replaced is checked through any links: the file they lead to.
    bool replaces = target.Way == OutputWay::Replace;
    // Tested only where a file is replaced: a stream such as a pipe or /dev/null has no old
    // content that could be lost.
    if (replaces && SameFile(SourcePath(input), target.Path))
        return Fail(err, "OUTPUT " + options.Output + " is the input file itself");

    // The reader beside tome-pack is checked against the architecture asked for, by default
    // this machine's; one named with --reader only when --arch is given too.
    Architecture wanted =
        options.Arch.value_or(options.Reader.empty() ? OwnArchitecture() : Architecture::Unknown);
    std::string wantedName(ArchitectureName(wanted));
    // Kept now because options.Reader is filled in below, after which it no longer tells whether
    // the user named it.
    bool readerNamed = !options.Reader.empty();
    if (!readerNamed) {
        std::string folder = ProgramFolder();
        if (folder.empty())
            return Fail(err, "cannot find the folder of tome-pack; name the reader with "
                             "--reader");
        // The plain name is the fallback, and the one with the architecture is taken if it exists:
        // a tome-aarch64 in the folder is used before tome. Whether the fallback suits the machine
        // is found out below, from its header.
        options.Reader = folder + "/tome";
        if (!wantedName.empty() && access((options.Reader + "-" + wantedName).c_str(), F_OK) == 0)
            options.Reader += "-" + wantedName;
    }
    std::string reader;
    // Catches an -o that points at the reader about to be copied, also through a link, which would
    // turn the unpacked reader into one document.
    if (replaces && SameFile(target.Path, options.Reader))
        return Fail(err, "OUTPUT " + options.Output + " is the reader being copied (" +
                             options.Reader + "); write the new reader elsewhere");
    // On Linux /proc/self/exe leads to the running program, so this holds whatever name or path it
    // was started by.
    if (replaces && SameFile(target.Path, "/proc/self/exe"))
        return Fail(err, "OUTPUT " + options.Output + " is tome-pack itself");
    if (auto fault = ReadReader(options.Reader, reader))
        return Fail(err, *fault + " (the reader to copy; name another with --reader)");
    Architecture architecture = ReaderArchitecture(reader);
    // Judged by the content and not by the file name, so a wrongly named reader is caught here and
    // not on the machine it is meant for.
    if (wanted != Architecture::Unknown && architecture != wanted)
        return Fail(err, options.Reader + ": " + WhatReaderIs(reader) + ", not " + wantedName +
                             " (--arch=" + wantedName + "); " +
                             (readerNamed
                                  ? "name a reader for " + wantedName + " with --reader"
                                  : "put the " + wantedName + " reader beside tome-pack as tome-" +
                                        wantedName + ", or name one with --reader"));
    // A reader packed before gives its program alone: a new wide image replaces the one it
    // carries, and a classic document must not leave the old one behind to be shown.
    std::optional<WideImagePlace> carried;
    // Also gives the warning for a reader that was altered after packing, before its old image is
    // taken off.
    if (auto fault = CarriedWideImage(err, options.Reader, reader, carried))
        return Fail(err, *fault);
    if (carried) {
        std::string program;
        if (auto fault = DetachWideImage(reader, program))
            return Fail(err, options.Reader + ": " + *fault);
        // From here on reader holds the program alone, which the classic search, the attaching and
        // the summary all work on.
        reader = std::move(program);
    }
    std::size_t offset = 0;
    // The offset is not used further; the call is made for its fault, so that a file without a
    // place for an image is refused before the source is read and packed.
    if (auto fault = FindImage(reader, offset))
        return Fail(err, options.Reader + ": " + *fault);
    // The mode is asked of the reader being copied and handed to WriteOutput, since the new file
    // is a program to be run as well.
    mode_t mode = 0755;
    if (auto fault = FileMode(options.Reader, mode))
        return Fail(err, *fault);

    // Exactly one of raw and wide is filled by the branches below, and wide.empty() is the test
    // for the kind from there to the end.
    std::vector<std::uint8_t> raw;
    std::vector<std::uint8_t> wide; // a wide image, when one is packed
    std::string reason;             // why a wide image
    // Kept beyond the packing for its byte counts, which Summary turns into the saving.
    PackedDocument packed;
    std::size_t plainForms = 0;
    MarkdownCounts counts;
    if (!options.FromImage.empty()) {
        if (int status = LoadRawImage(options, raw, wide, err))
            return status;
    } else {
        std::string source;
        if (auto fault =
                ReadWholeFile(SourcePath(options.Source), SourceLimit, SourceLimitText, source))
            return Fail(err, *fault);
        // A compressed source is read as the text inside it, bounded as a source is.
        if (TellCompression(source) != Compression::None) {
            // The limit is given to the decompression itself, so that it bounds the text inside
            // and not just the compressed file.
            Decompressed inside = Decompress(source, SourceLimit);
            if (inside.Fault)
                return Fail(err, options.Source + ": " + *inside.Fault);
            source = std::move(inside.Text);
        }
        SourcePackOptions packing;
        // Chosen after decompression, because a directive line can be found only in the text
        // itself.
        packing.Format = ChooseSourceFormat(options.Source, source, options.Format);
        packing.Source = options.Reading;
        packing.Pack = options.Packing;
        // The choice brings the packed classic result along, so the classic branch below takes it
        // from there and does not pack a second time.
        KindChoice choice = ChooseImageKind(options.Source, source, packing, options.Kind);
        // Shared by both kinds. Warnings are printed even when a fault follows, as they may help
        // to explain it; the result is 0 when there is no fault, so the caller can test it as a
        // status.
        auto failed = [&](const std::vector<Diagnostic>& warnings,
                          const std::optional<PackFault>& fault) {
            for (const Diagnostic& warning : warnings)
                Say(err, FormatDiagnostic(options.Source,
                                          {warning.Line, "warning: " + warning.Message}));
            // A fault of this kind is reported as the program's own, under its name; the others
            // are given with the name of the source, in the same form as the warnings.
            if (fault && fault->Kind == PackFaultKind::Check)
                return Fail(err, fault->Detail.Message + "; nothing was written");
            if (fault) {
                Say(err, FormatDiagnostic(options.Source, fault->Detail));
                return 1;
            }
            return 0;
        };
        if (choice.Kind == ImageKind::Wide) {
            PackedWideSource packedWide = PackWideSourceText(options.Source, source, packing);
            if (int status = failed(packedWide.Warnings, packedWide.Fault))
                return status;
            wide = std::move(packedWide.Image.Bytes);
            // Used in the summary only, to tell the user why the image is not a classic one.
            reason = std::move(choice.Reason);
        } else {
            PackedSource& packedSource = choice.Classic;
            if (int status = failed(packedSource.Warnings, packedSource.Fault))
                return status;
            // The order matters: packed is taken over first and its bytes are then moved on into
            // raw. After that packed is good for its counts but no longer for its bytes.
            packed = std::move(packedSource.Packed);
            raw = std::move(packed.Raw);
            plainForms = packedSource.PlainForms;
            counts = packedSource.Counts;
        }
    }

    if (options.Guide && !wide.empty())
        return Fail(err, "--guide marks a classic image only; this document packs a wide one");
    // raw is filled whenever wide is empty, which the test above has just made sure of, so the
    // index is within the image. The mark must be set before the image is written into the reader.
    if (options.Guide)
        raw[GuideMarkOffset] = GuideMark;

    std::string executable;
    if (!wide.empty()) {
        // A view without a copy, so wide must stay unchanged while it is in use.
        std::string_view image(reinterpret_cast<const char*>(wide.data()), wide.size());
        if (auto fault = AttachWideImage(reader, image, executable))
            return Fail(err, options.Reader + ": " + *fault);
    } else if (auto fault = WriteReader(reader, raw, executable)) {
        return Fail(err, options.Reader + ": " + *fault);
    }
    // The first and only write of this mode; by now the whole new reader stands in memory.
    if (auto fault = WriteOutput(target, executable, mode, out))
        return Fail(err, *fault);
    // A reader sent to standard output leaves the summary to standard error.
    std::ostream& summaryStream = target.Way == OutputWay::StandardOutput ? errors : out;
    // The kind of reader is read from the program that was copied, not from the finished file. A
    // wide image is read back from its bytes for the figures, so they tell what was really packed;
    // the dereference relies on the image having been checked or just made. For --from-image a
    // null pointer stands for the packing counts.
    std::string summary =
        (wide.empty()
             ? Summary(options.Output, ReaderKind(reader), BindRawImage(raw.data()),
                       options.FromImage.empty() ? &packed : nullptr, plainForms) +
                   MarkdownNotes(counts)
             : WideSummary(options.Output, ReaderKind(reader), reason, *ReadWideImage(wide).Image));
    // The summary holds the OUTPUT name as the user gave it, so it is made printable like a
    // message, whichever stream it goes to.
    summaryStream << PrintableText(summary, TextEncoding::Utf8, encoding) << '\n';
    return 0;
}

} // namespace tome
