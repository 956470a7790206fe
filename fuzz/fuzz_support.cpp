#include "fuzz_support.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "document/wide_image.h"
#include "packing/markdown_reader.h"
#include "packing/wide_image_writer.h"
#include "packing/wide_markdown_reader.h"

namespace tome::fuzz {

namespace {

constexpr std::size_t ControlBytes = 16;

void FillString(WritableImage& image, std::size_t offset, std::size_t capacity,
                const std::uint8_t* from, std::size_t available, std::uint8_t lengthByte) {
    image.Header[offset] = lengthByte; // may exceed the capacity on purpose
    if (available > 0)
        std::memcpy(image.Header + offset + 1, from, std::min(available, capacity));
}

// Pieces this small cut ordinary fuzz inputs too, so the cuts are tried on every shape.
constexpr std::size_t SmallPieces = 64;

// Appends count copies of piece, as many as fit under the generator's cap.
void Repeat(std::string& out, std::string_view piece, std::size_t count) {
    for (std::size_t k = 0; k < count && out.size() + piece.size() <= MaxShapedMarkdown; ++k)
        out.append(piece);
}

} // namespace

std::string ShapedMarkdown(const std::uint8_t* data, std::size_t size) {
    static constexpr std::string_view Markers[] = {"> ", "- ", "1. ", "* ",
                                                   "  ", ">",  "+ ",  "- [ ] "};
    static constexpr std::string_view Delimiters[] = {"*", "_", "~", "**", "`", "[", "](", "<"};
    static constexpr std::string_view Pieces[] = {
        "[a](b) *c* ", "`c` ",        "<b>x</b> ", "**a** _b_ ", "[x] ",          "\\* ",
        "&amp; ",      "<!-- c --> ", "![i](p) ",  "a\\\n",      "<http://a.b> ", "~~s~~ ",
        "[^1] ",       "*a",          "![",        "| "};
    std::string out;
    std::string prefix; // the quote and list markers that open each line made
    std::size_t i = 0;
    auto next = [&]() -> std::size_t { return i < size ? data[i++] : 0; };
    auto text = [&](std::size_t bytes) {
        bytes = std::min(bytes, size - i);
        out.append(reinterpret_cast<const char*>(data + i), bytes);
        i += bytes;
    };
    while (i < size && out.size() < MaxShapedMarkdown) {
        const std::size_t command = next();
        // A count from the next byte, or the next two when the command's top bit is set.
        std::size_t count = next();
        if ((command & 0x80) != 0)
            count |= next() << 8;
        const std::size_t variant = (command >> 4) & 7;
        switch (command & 15) {
        case 0: // deeper: quote or list markers for the lines that follow
            for (std::size_t k = 0; k < count && prefix.size() < MaxShapedMarkdown / 16; ++k)
                prefix.append(Markers[variant]);
            break;
        case 1: // shallower
            prefix.resize(prefix.size() - std::min(prefix.size(), count));
            break;
        case 2: // a line of raw text
            out += prefix;
            text(count % 64);
            out += '\n';
            break;
        case 3: // a word inside a run of one delimiter on either side
            out += prefix;
            Repeat(out, Delimiters[variant], count);
            out += 'w';
            Repeat(out, Delimiters[(variant + (count & 1)) % 8], count);
            out += '\n';
            break;
        case 4: // a run of links, code spans, HTML and the like in one paragraph
            out += prefix;
            Repeat(out, Pieces[variant + ((count & 1) << 3)], count);
            out += '\n';
            break;
        case 5: { // a table as wide as count, with a few body rows
            const std::size_t rows = 2 + variant;
            for (std::size_t row = 0; row <= rows; ++row) {
                out += prefix;
                Repeat(out, row == 1 ? "|-" : (row == 0 ? "|h" : "|c"), count);
                out += "|\n";
            }
            break;
        }
        case 6: // a heading, ATX or setext
            out += prefix;
            if (variant < 4) {
                out.append(count % 8, '#');
                out += " h\n";
            } else {
                out += "h\n" + prefix + std::string(1 + count % 4, variant & 1 ? '=' : '-') + "\n";
            }
            break;
        case 7: // a fenced or indented code block round raw text
            out += prefix + (variant < 4 ? "```\n" : "    ");
            text(count % 64);
            out += "\n" + prefix + (variant < 4 ? "```\n" : "\n");
            break;
        default: // a blank line
            out += prefix + "\n";
            break;
        }
    }
    if (out.size() > MaxShapedMarkdown)
        out.resize(MaxShapedMarkdown);
    return out;
}

// The same source read in small pieces gives what the whole read gives, error or document.
void CheckPieces(const FuzzSource& source, const std::optional<Diagnostic>& whole,
                 const SourceDocument& document) {
    SourceDocument pieced;
    MarkdownCounts counts;
    std::optional<Diagnostic> error =
        ReadMarkdown("fuzz.md", source.Text, source.Options, pieced, counts, SmallPieces);
    if (error.has_value() != whole.has_value() ||
        (error && (error->Line != whole->Line || error->Message != whole->Message)))
        std::abort();
    if (whole)
        return;
    if (pieced.Lines.size() != document.Lines.size() ||
        pieced.Sections.size() != document.Sections.size())
        std::abort();
    for (std::size_t k = 0; k < document.Lines.size(); ++k)
        if (pieced.Lines[k].Bytes != document.Lines[k].Bytes)
            std::abort();
    for (std::size_t k = 0; k < document.Sections.size(); ++k)
        if (pieced.Sections[k].FirstLine != document.Sections[k].FirstLine ||
            pieced.Sections[k].Label != document.Sections[k].Label)
            std::abort();
}

// Frames so small that every document has several, with a first and a last frame smaller
// still: they tile the text, each line reads back as written, and the first and the last
// frame hold no more than their size and one line.
void CheckSmallFrames(const WideDocument& document) {
    WideWriteOptions options{1, 256, 64};
    WrittenWideImage written;
    if (WriteWideImage(document, options, written))
        std::abort();
    WideImageRead read = ReadWideImage(written.Bytes);
    if (!read.Image || CheckWideText(*read.Image))
        std::abort();
    const std::vector<WideFrame>& frames = read.Image->Frames;
    if (written.TextBytes > options.FrameTextBytes) {
        for (const WideFrame* edge : {&frames.front(), &frames.back()}) {
            std::uint32_t lastLine = edge == &frames.front() ? edge->LineCount : edge->FirstLine;
            if (edge->DecodedBytes >=
                options.EdgeFrameTextBytes + document.Lines[lastLine - 1].size() + 1)
                std::abort();
        }
    }
    WideFrameCache cache;
    for (std::uint32_t n = 1; n <= document.Lines.size(); ++n)
        if (cache.Line(*read.Image, n).Line != document.Lines[n - 1])
            std::abort();
}

// The wide reading of the same source: it holds whatever the classic one holds, the same in
// pieces as whole, and every line, label and field passes the wide image's writer and its
// reader's checks.
void ReadAndCheckWideMarkdown(const FuzzSource& source, bool classicRead) {
    WideDocument document;
    MarkdownCounts counts;
    std::optional<Diagnostic> whole =
        ReadWideMarkdown("fuzz.md", source.Text, source.Options, document, counts);
    if (whole && classicRead)
        std::abort();
    if ((source.Control & 16) != 0) {
        WideDocument pieced;
        std::optional<Diagnostic> error =
            ReadWideMarkdown("fuzz.md", source.Text, source.Options, pieced, counts, SmallPieces);
        if (error.has_value() != whole.has_value() ||
            (error && (error->Line != whole->Line || error->Message != whole->Message)))
            std::abort();
        if (!whole &&
            (pieced.Lines != document.Lines || pieced.Sections != document.Sections ||
             pieced.Menu.size() != document.Menu.size() || pieced.Title != document.Title))
            std::abort();
        for (std::size_t k = 0; !whole && k < document.Menu.size(); ++k)
            if (pieced.Menu[k].Level != document.Menu[k].Level ||
                pieced.Menu[k].Section != document.Menu[k].Section ||
                pieced.Menu[k].Label != document.Menu[k].Label)
                std::abort();
    }
    if (whole)
        return;
    WideWriteOptions options;
    options.Level = 1;
    WrittenWideImage written;
    if (WriteWideImage(document, options, written))
        std::abort();
    WideImageRead read = ReadWideImage(written.Bytes);
    if (!read.Image || read.Image->LineCount != document.Lines.size() ||
        read.Image->Menu.size() != document.Menu.size() || CheckWideText(*read.Image))
        std::abort();
    if ((source.Control & 32) != 0)
        CheckSmallFrames(document);
}

void ReadAndCheckMarkdown(const FuzzSource& source) {
    SourceDocument document;
    MarkdownCounts counts;
    std::optional<Diagnostic> whole =
        ReadMarkdown("fuzz.md", source.Text, source.Options, document, counts);
    if ((source.Control & 16) != 0)
        CheckPieces(source, whole, document);
    ReadAndCheckWideMarkdown(source, !whole);
    if (whole)
        return;
    if (document.Sections.size() > MaxSections || document.Title.size() > TitleCapacity)
        std::abort();
    for (const DocumentLine& line : document.Lines)
        if (ExpandedWidth(line.Bytes) > LineCapacity)
            std::abort();
    for (std::size_t k = 0; k < document.Sections.size(); ++k)
        if (document.Sections[k].Label.size() > LabelCapacity ||
            (k >= MaxMenuEntries && !document.Sections[k].Label.empty()))
            std::abort();
    PackOptions packOptions;
    packOptions.Packing = false;
    PackAndVerify(document, packOptions);
}

FuzzImage ImageFromBytes(const std::uint8_t* data, std::size_t size) {
    FuzzImage result = NewBlankImage();
    WritableImage image = result.Image;

    std::uint8_t control[ControlBytes] = {};
    if (size > 0)
        std::memcpy(control, data, std::min(size, ControlBytes));
    const std::uint8_t* body = size > ControlBytes ? data + ControlBytes : data;
    std::size_t bodySize = size > ControlBytes ? size - ControlBytes : 0;
    bodySize = std::min(bodySize, BodySize);
    std::memset(image.Body, ' ', BodySize);
    if (bodySize > 0)
        std::memcpy(image.Body, body, bodySize);

    image.Header[LeftMarginOffset] = control[0];
    image.Header[SchemeNumberOffset] = control[1];
    image.Header[HeadingCountOffset] = control[2] & 7;
    image.Header[MenuStyleOffset] = control[3] & 7;
    image.Header[PackingOnOffset] = control[6] & 1;
    image.Header[InfoCountOffset] = control[7] & 15;
    image.Header[OutputRightsOffset] = control[8] & 3;

    // Strings and phrases are cut from the body bytes, cycling through them.
    auto slice = [&](std::size_t at) { return bodySize ? body + (at % bodySize) : body; };
    auto left = [&](std::size_t at) { return bodySize ? bodySize - (at % bodySize) : 0; };
    std::uint8_t lengthSeed = control[9];
    FillString(image, TitleOffset, TitleCapacity, slice(3), left(3), lengthSeed % 40);
    for (std::size_t k = 1; k <= MaxHeadings; ++k)
        FillString(image, HeadingOffset(k), HeadingCapacity, slice(k * 11), left(k * 11),
                   static_cast<std::uint8_t>((lengthSeed + k * 7) % 48));
    for (std::size_t k = 1; k <= MaxMenuEntries; ++k)
        FillString(image, MenuLabelOffset(k), LabelCapacity, slice(k * 5), left(k * 5),
                   static_cast<std::uint8_t>((lengthSeed * k + 3) % 48));
    for (std::size_t i = 1; i <= MaxInfoLines; ++i)
        FillString(image, InfoLineOffset(i), InfoCapacity, slice(i * 13), left(i * 13),
                   static_cast<std::uint8_t>((lengthSeed + i * 9) % 64));
    for (std::size_t c = 0; c < 128; ++c) {
        std::uint8_t* slot = image.PhraseTable + PhraseSlotSize * c;
        slot[0] = static_cast<std::uint8_t>(1 + (c + control[10]) % 8); // 7 and 8 overlong
        if (bodySize > 0)
            std::memcpy(slot + 1, slice(c * 7), std::min<std::size_t>(left(c * 7), 6));
    }

    // Lines: split at carriage returns, or starts read straight from the body.
    std::size_t lines = 0;
    if (control[11] & 1) {
        lines = std::min<std::size_t>(static_cast<std::size_t>(control[12] | (control[13] << 8)),
                                      MaxLines + 2);
        for (std::size_t n = 1; n <= lines && n <= MaxLines; ++n) {
            std::size_t at = (2 * n) % (bodySize ? bodySize : 1);
            std::uint16_t start =
                bodySize >= 2
                    ? static_cast<std::uint16_t>(body[at] | (body[(at + 1) % bodySize] << 8))
                    : 0;
            SetHeaderWord(image, LineStartOffset(n), start);
        }
    } else {
        std::size_t start = 0;
        for (std::size_t p = 0; p < bodySize && lines < MaxLines; ++p) {
            if (image.Body[p] == CarriageReturn) {
                SetHeaderWord(image, LineStartOffset(++lines), static_cast<std::uint16_t>(start));
                start = p + 1;
            }
        }
    }
    SetHeaderWord(image, LineCountOffset, static_cast<std::uint16_t>(lines));

    // Sections: ascending starts spaced by a control byte, sometimes broken on purpose.
    std::size_t sections = control[5] % 150;
    image.Header[SectionCountOffset] = static_cast<std::uint8_t>(sections);
    std::size_t step = 1 + control[14] % 16;
    for (std::size_t k = 1; k <= std::min(sections, MaxSections); ++k)
        SetHeaderWord(image, SectionStartOffset(k), static_cast<std::uint16_t>(1 + (k - 1) * step));
    if (control[15] & 1 && sections >= 2)
        SetHeaderWord(image, SectionStartOffset(2), 1);
    image.Header[MenuCountOffset] = control[4] % 64;
    return result;
}

std::optional<FuzzImage> ValidImageFromBytes(const std::uint8_t* data, std::size_t size) {
    FuzzImage fuzzed = ImageFromBytes(data, size);
    std::string fault;
    if (!ValidateImage(fuzzed.Image, fault))
        return std::nullopt;
    return fuzzed;
}

std::optional<FuzzSource> SourceFromBytes(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return std::nullopt;
    FuzzSource source;
    source.Control = data[0];
    source.Options.Encoding = (data[0] & 1) ? SourceEncoding::Cp437 : SourceEncoding::Utf8;
    source.Options.Lossy = (data[0] & 2) != 0;
    source.Options.Strict = (data[0] & 8) != 0;
    source.Text = std::string_view(reinterpret_cast<const char*>(data + 1), size - 1);
    return source;
}

void PackAndVerify(const SourceDocument& document, const PackOptions& options) {
    PackedDocument packed;
    if (PackDocument(document, options, packed))
        return;
    if (VerifyPackedImage(packed.Raw, document))
        std::abort();
}

} // namespace tome::fuzz
