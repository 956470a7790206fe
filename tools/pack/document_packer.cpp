// Builds the stored form of a document: the header fields by offset, the lines packed back to
// back in the body, the phrase table they were packed against.
#include "document_packer.h"

#include "document/document_image.h"
#include "document/line_access.h"
#include "phrase_packer.h"

#include <cstring>

namespace tome {

namespace {

// What the building tool leaves in the unused bytes of every String[n] field.
constexpr std::uint8_t StringFiller = 0x49;

// capacity does not include the length byte at offset, so the filler starts one byte later. The
// filler has to go in first, as it would otherwise wipe out the text.
void SetString(WritableImage& image, std::size_t offset, std::size_t capacity,
               std::string_view text) {
    std::memset(image.header + offset + 1, StringFiller, capacity);
    SetHeaderString(image, offset, capacity, text);
}

// Counts are narrowed to one byte without a test, so the document must already keep within the
// limits on headings, sections and info lines.
void WriteHeader(WritableImage& image, const SourceDocument& document, bool packing) {
    image.header[LeftMarginOffset] = document.margin;
    image.header[SchemeNumberOffset] = document.scheme;
    SetString(image, TitleOffset, TitleCapacity, document.title);
    image.header[HeadingCountOffset] = static_cast<std::uint8_t>(document.headings.size());
    // Unused slots are written too, as empty strings with filler, and do not keep the zeros of the
    // new image.
    for (std::size_t k = 1; k <= MaxHeadings; ++k)
        SetString(image, HeadingOffset(k), HeadingCapacity,
                  k <= document.headings.size() ? document.headings[k - 1] : "");
    image.header[MenuStyleOffset] = document.menuStyle;
    // Menu entry k takes the label of section k, which works only while labelled sections come
    // first. With labels A and B followed by an unlabelled section, labels is 2 and the third
    // section gets no entry.
    std::size_t labels = 0;
    for (const DocumentSection& section : document.sections)
        labels += section.label.empty() ? 0u : 1u;
    image.header[MenuCountOffset] = static_cast<std::uint8_t>(labels);
    for (std::size_t k = 1; k <= MaxMenuEntries; ++k)
        SetString(image, MenuLabelOffset(k), LabelCapacity,
                  k <= labels ? document.sections[k - 1].label : "");
    SetHeaderWord(image, LineCountOffset, static_cast<std::uint16_t>(document.lines.size()));
    image.header[SectionCountOffset] = static_cast<std::uint8_t>(document.sections.size());
    // Starts past the last section stay zero from the allocation in PackDocument.
    for (std::size_t k = 1; k <= document.sections.size(); ++k)
        SetHeaderWord(image, SectionStartOffset(k),
                      static_cast<std::uint16_t>(document.sections[k - 1].firstLine));
    image.header[PackingOnOffset] = packing ? 1 : 0;
    image.header[InfoCountOffset] = static_cast<std::uint8_t>(document.info.size());
    for (std::size_t i = 1; i <= MaxInfoLines; ++i)
        SetString(image, InfoLineOffset(i), InfoCapacity,
                  i <= document.info.size() ? document.info[i - 1] : "");
    image.header[OutputRightsOffset] = document.outputRights;
}

} // namespace

// In a packed line a byte in the phrase code range would expand to a phrase, and a leading literal
// mark would be taken as the mark itself. Such a line is stored unpacked behind a mark of its own.
// Elsewhere in a line the mark's byte value needs no such care.
bool NeedsLiteralLine(std::string_view bytes) {
    if (!bytes.empty() && static_cast<std::uint8_t>(bytes[0]) == LiteralMark)
        return true;
    for (char c : bytes) {
        auto b = static_cast<std::uint8_t>(c);
        if (b >= FirstPhraseCode && b <= LastPhraseCode)
            return true;
    }
    return false;
}

// A tab becomes eight blanks at any column, not a jump to the next tab stop: a, tab, b gives ten
// characters. VerifyPackedImage compares expanded lines with this text, so it must follow the same
// rule as ExpandLine.
std::string ShownText(std::string_view bytes) {
    std::string shown;
    for (char c : bytes) {
        if (c == static_cast<char>(TabByte))
            shown.append(8, ' ');
        else
            shown += c;
    }
    return shown;
}

// Sizes are worked out completely before the image is allocated. After an error packed.raw is
// therefore empty, though some of the counters may already be set.
std::optional<Diagnostic> PackDocument(const SourceDocument& document, const PackOptions& options,
                                       PackedDocument& packed) {
    packed = PackedDocument{};
    if (document.lines.empty() || document.lines.size() > MaxLines)
        return Diagnostic{0, "the document has " + GroupedNumber(document.lines.size()) +
                                 " lines; it needs 1 to " + GroupedNumber(MaxLines)};
    std::vector<bool> literal(document.lines.size(), false);
    // Literal lines are left out so that they do not influence the choice of phrases they cannot
    // use. The views point into document.lines, which stays unchanged throughout.
    std::vector<std::string_view> packable;
    for (std::size_t n = 0; n < document.lines.size(); ++n) {
        const std::string& bytes = document.lines[n].bytes;
        // The line end counts here as it does in bodyBytes, so the two totals can be compared for
        // the saving.
        packed.textBytes += bytes.size() + 1;
        literal[n] = options.packing && NeedsLiteralLine(bytes);
        if (literal[n])
            ++packed.literalLines;
        else
            packable.push_back(bytes);
    }
    // No line packs below one code for each six characters and its line end; a document
    // that cannot fit even so is refused before any phrase is chosen.
    std::size_t leastBytes = 0;
    // With a longest phrase of six, a line of 13 characters needs at least (13 + 5) / 6 + 1 = 4
    // bytes. The same line takes 15 as a literal, with mark and line end, and 14 when packing is
    // off.
    for (std::size_t n = 0; n < document.lines.size(); ++n) {
        std::size_t length = document.lines[n].bytes.size();
        leastBytes += literal[n] || !options.packing
                          ? length + (literal[n] ? 2 : 1)
                          : (length + LongestPhrase - 1) / LongestPhrase + 1;
        if (leastBytes > BodySize)
            return Diagnostic{document.lines[n].sourceLine,
                              "the text needs more than " + GroupedNumber(BodySize) +
                                  " body bytes however it is packed, and this line is the "
                                  "first that cannot fit"};
    }
    std::vector<std::string> phrases;
    if (options.packing)
        phrases = ChoosePhrases(packable);
    PhraseIndex index = BuildPhraseIndex(phrases);
    packed.phraseCount = phrases.size();

    // The packed lines are kept, so the copy into the body below stores exactly the bytes counted
    // here.
    std::vector<std::string> stored(document.lines.size());
    std::size_t firstOver = 0;
    for (std::size_t n = 0; n < document.lines.size(); ++n) {
        const std::string& bytes = document.lines[n].bytes;
        if (literal[n])
            stored[n] = static_cast<char>(LiteralMark) + bytes;
        else
            stored[n] = options.packing ? PackLine(bytes, index) : bytes;
        packed.bodyBytes += stored[n].size() + 1;
        // Only the first line over the limit is noted, with 0 standing for none. The loop still
        // runs to the end, because the message gives the size of the whole text.
        if (packed.bodyBytes > BodySize && firstOver == 0)
            firstOver = document.lines[n].sourceLine;
    }
    if (firstOver != 0)
        return Diagnostic{firstOver, "the text needs " + GroupedNumber(packed.bodyBytes) +
                                         " body bytes" + (options.packing ? " packed" : "") +
                                         "; the body holds " + GroupedNumber(BodySize) +
                                         ", and this line is the first that does not fit"};

    // Zeros cover the parts that are not written later, such as unused line starts and phrase
    // slots.
    packed.raw.assign(RawImageSize, 0);
    WritableImage image = BindRawImage(packed.raw.data());
    WriteHeader(image, document, options.packing);
    // Done before the lines are copied in, so blanks remain only behind the last line end.
    std::memset(image.body, ' ', BodySize);
    std::size_t p = 0;
    for (std::size_t n = 0; n < stored.size(); ++n) {
        // The total was held to BodySize above, so each start fits into 16 bits and the copy stays
        // inside the body. Unpacked lines "ab" and "c" start at 0 and 3, since the line end takes
        // a byte.
        SetHeaderWord(image, LineStartOffset(n + 1), static_cast<std::uint16_t>(p));
        std::memcpy(image.body + p, stored[n].data(), stored[n].size());
        p += stored[n].size();
        image.body[p++] = CarriageReturn;
    }
    // An entry is a length byte followed by the characters. Slots keep the order of phrases, the
    // same list the index for PackLine was built from; another order would make the codes expand
    // to the wrong text.
    for (std::size_t slot = 0; slot < phrases.size(); ++slot) {
        std::uint8_t* entry = image.phraseTable + PhraseSlotSize * slot;
        entry[0] = static_cast<std::uint8_t>(phrases[slot].size());
        std::memcpy(entry + 1, phrases[slot].data(), phrases[slot].size());
    }
    WriteStandardCodeSets(image.phraseCodes, image.styleCodes);
    return std::nullopt;
}

std::optional<std::string> VerifyPackedImage(std::vector<std::uint8_t>& raw,
                                             const SourceDocument& document) {
    // Size first, then validity, then the line count: each test makes the next one possible, and
    // ExpandLine is called only for lines the image really has.
    if (raw.size() != RawImageSize)
        return "the image has " + std::to_string(raw.size()) + " bytes, not " +
               std::to_string(RawImageSize);
    WritableImage image = BindRawImage(raw.data());
    std::string fault;
    if (!ValidateImage(image, fault))
        return fault;
    if (LineCount(image) != document.lines.size())
        return "it holds " + std::to_string(LineCount(image)) + " lines, not " +
               std::to_string(document.lines.size());
    LineBuffer shown;
    for (std::size_t n = 1; n <= document.lines.size(); ++n) {
        ExpandLine(image, static_cast<std::uint16_t>(n), shown, true);
        // Compares what a reader would show, not the stored bytes, so one test covers packed,
        // literal and plain lines alike.
        if (shown.View() != ShownText(document.lines[n - 1].bytes))
            return "line " + std::to_string(n) + " does not expand to its text";
    }
    return std::nullopt;
}

} // namespace tome
