// Builds the stored form of a document: the header fields by offset, the lines packed back to
// back in the body, the phrase table they were packed against.
#include "packing/document_packer.h"

#include "document/document_image.h"
#include "document/line_access.h"
#include "packing/phrase_packer.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace tome {

namespace {

// What the building tool leaves in the unused bytes of every String[n] field.
constexpr std::uint8_t StringFiller = 0x49;

// The fill starts one byte past offset, leaving the length byte alone, and it has to come before
// the text is written, since it covers the whole capacity and would otherwise wipe the characters.
void SetString(WritableImage& image, std::size_t offset, std::size_t capacity,
               std::string_view text) {
    std::memset(image.Header + offset + 1, StringFiller, capacity);
    SetHeaderString(image, offset, capacity, text);
}

// The counts are narrowed to one byte and the line count and section starts to 16-bit words
// without a check here, so the document must already keep to the limits of the format. Fields that
// are not written keep the zeros PackDocument fills the image with.
void WriteHeader(WritableImage& image, const SourceDocument& document, bool packing) {
    image.Header[LeftMarginOffset] = document.Margin;
    image.Header[SchemeNumberOffset] = document.Scheme;
    SetString(image, TitleOffset, TitleCapacity, document.Title);
    image.Header[HeadingCountOffset] = static_cast<std::uint8_t>(document.Headings.size());
    // Runs over all the slots, not just the headings present, so that an unused slot holds an
    // empty string with filler behind it instead of zeros. The slots count from 1, the vector from
    // 0.
    for (std::size_t k = 1; k <= MaxHeadings; ++k)
        SetString(image, HeadingOffset(k), HeadingCapacity,
                  k <= document.Headings.size() ? document.Headings[k - 1] : "");
    image.Header[MenuStyleOffset] = document.MenuStyle;
    std::size_t labels = 0;
    // Counts the sections with a label; the loop below then takes the labels of that many sections
    // from the front. This relies on labelled sections standing before unlabelled ones: labels
    // "A", "B", "" give 2 and the menu A, B.
    for (const DocumentSection& section : document.Sections)
        labels += section.Label.empty() ? 0u : 1u;
    image.Header[MenuCountOffset] = static_cast<std::uint8_t>(labels);
    for (std::size_t k = 1; k <= MaxMenuEntries; ++k)
        SetString(image, MenuLabelOffset(k), LabelCapacity,
                  k <= labels ? document.Sections[k - 1].Label : "");
    SetHeaderWord(image, LineCountOffset, static_cast<std::uint16_t>(document.Lines.size()));
    image.Header[SectionCountOffset] = static_cast<std::uint8_t>(document.Sections.size());
    for (std::size_t k = 1; k <= document.Sections.size(); ++k)
        SetHeaderWord(image, SectionStartOffset(k),
                      static_cast<std::uint16_t>(document.Sections[k - 1].FirstLine));
    image.Header[PackingOnOffset] = packing ? 1 : 0;
    image.Header[InfoCountOffset] = static_cast<std::uint8_t>(document.Info.size());
    for (std::size_t i = 1; i <= MaxInfoLines; ++i)
        SetString(image, InfoLineOffset(i), InfoCapacity,
                  i <= document.Info.size() ? document.Info[i - 1] : "");
    image.Header[OutputRightsOffset] = document.OutputRights;
}

} // namespace

bool NeedsLiteralLine(std::string_view bytes) {
    // Tested first so that a line is literal or goes through PackTildeLine, but not both, even
    // when it also holds bytes in the range of the phrase codes.
    if (bytes.find(VisibleTilde) != std::string_view::npos)
        return false;
    // The mark counts at the start of a line only; further in, the same byte does not make the
    // line literal.
    if (!bytes.empty() && static_cast<std::uint8_t>(bytes[0]) == LiteralMark)
        return true;
    for (char c : bytes) {
        // Where char is signed, a byte above 127 would be negative and fall below the range, so it
        // is compared unsigned.
        auto b = static_cast<std::uint8_t>(c);
        if (b >= FirstPhraseCode && b <= LastPhraseCode)
            return true;
    }
    return false;
}

// Each byte is judged as it stands in the source, so the "~" written for a visible tilde is not
// dropped again as a hidden mark. A tab gives eight blanks whatever its column: "a", tab, "b"
// shows as ten characters.
std::string ShownText(std::string_view bytes) {
    std::string shown;
    for (char c : bytes) {
        if (c == static_cast<char>(TabByte))
            shown.append(8, ' ');
        else if (c == VisibleTilde)
            shown += static_cast<char>(Tilde);
        else if (c != static_cast<char>(Tilde))
            shown += c;
    }
    return shown;
}

bool HasVisibleTilde(std::string_view bytes) {
    return bytes.find(VisibleTilde) != std::string_view::npos;
}

namespace {

// A byte of a line with a visible tilde that must go through a one-character phrase.
bool NeedsSlot(std::string_view bytes, std::size_t i) {
    auto b = static_cast<std::uint8_t>(bytes[i]);
    return bytes[i] == VisibleTilde || (b >= FirstPhraseCode && b <= LastPhraseCode) ||
           (i == 0 && b == LiteralMark);
}

// The phrase byte a slot holds for a line byte that needs one.
std::uint8_t SlotByte(char c) {
    return c == VisibleTilde ? Tilde : static_cast<std::uint8_t>(c);
}

// Adds the slots line needs to used; false, leaving used alone, when they do not all fit.
bool AddSlots(std::string_view bytes, std::array<bool, 256>& used, std::size_t& count) {
    // Works on a copy, so a line that fails halfway leaves none of its bytes behind. Bytes that
    // already have a slot cost nothing: with 127 slots taken, a line with one new byte fits and a
    // line with two is refused.
    std::array<bool, 256> added = used;
    std::size_t total = count;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (!NeedsSlot(bytes, i))
            continue;
        std::uint8_t b = SlotByte(bytes[i]);
        if (!added[b]) {
            added[b] = true;
            ++total;
        }
    }
    if (total > MaxPhraseCount)
        return false;
    used = added;
    count = total;
    return true;
}

// Packs a line with a visible tilde: the bytes that need a slot become its code, the runs
// between them are packed against the chosen phrases.
std::string PackTildeLine(std::string_view bytes, const PhraseIndex& index,
                          const std::array<std::uint8_t, 256>& slotCode) {
    std::string packed;
    std::size_t run = 0;
    // Goes one step past the last byte to pack the final run. With a visible tilde at index 2 of a
    // five-byte line, the steps are: pack bytes 0 and 1, add the tilde's code, then at i = 5 pack
    // bytes 3 and 4. Neighbouring slot bytes give an empty run between them.
    for (std::size_t i = 0; i <= bytes.size(); ++i) {
        if (i < bytes.size() && !NeedsSlot(bytes, i))
            continue;
        packed += PackLine(bytes.substr(run, i - run), index);
        if (i < bytes.size())
            packed += static_cast<char>(slotCode[SlotByte(bytes[i])]);
        run = i + 1;
    }
    return packed;
}

} // namespace

// The result of AddSlots is ignored on purpose of order: a line that does not fit adds nothing,
// and PackDocument finds it by its missing slots and refuses it. Walking the lines in the same
// order as FitVisibleTildes makes both accept the same ones.
std::vector<std::uint8_t> CharacterSlots(const SourceDocument& document) {
    std::array<bool, 256> used{};
    std::size_t count = 0;
    for (const DocumentLine& line : document.Lines)
        if (HasVisibleTilde(line.Bytes))
            AddSlots(line.Bytes, used, count);
    std::vector<std::uint8_t> slots;
    for (std::size_t b = 0; b < used.size(); ++b)
        if (used[b])
            slots.push_back(static_cast<std::uint8_t>(b));
    return slots;
}

// Has to run before PackDocument, which refuses what is left unfitted. Slots go to lines in
// document order, and with lossy a later line that needs fewer new slots can still fit after an
// earlier one has failed.
std::optional<Diagnostic> FitVisibleTildes(SourceDocument& document, const PackOptions& options) {
    std::array<bool, 256> used{};
    std::size_t count = 0;
    for (DocumentLine& line : document.Lines) {
        if (!HasVisibleTilde(line.Bytes))
            continue;
        if (options.Packing && AddSlots(line.Bytes, used, count))
            continue;
        if (!options.Lossy)
            return Diagnostic{line.SourceLine,
                              options.Packing
                                  ? "this line needs a phrase slot for ~ or a character above "
                                    "127, and all 128 are taken (--lossy writes - for ~ here)"
                                  : "~ is stored through a phrase slot, and --no-pack stores no "
                                    "phrases (--lossy writes - for it)"};
        // Changes the document itself, so VerifyPackedImage later compares against the dashes.
        // Without a visible tilde the line takes no slots any more, and NeedsLiteralLine may now
        // choose literal storage for its other bytes.
        std::replace(line.Bytes.begin(), line.Bytes.end(), VisibleTilde, '-');
    }
    return std::nullopt;
}

std::optional<Diagnostic> PackDocument(const SourceDocument& document, const PackOptions& options,
                                       PackedDocument& packed) {
    // Clears what an earlier call left. Raw is filled after the last check that can fail, so after
    // an error it is empty, though some of the counts may be set.
    packed = PackedDocument{};
    if (document.Lines.empty() || document.Lines.size() > MaxLines)
        return Diagnostic{0, "the document has " + GroupedNumber(document.Lines.size()) +
                                 " lines; it needs 1 to " + GroupedNumber(MaxLines)};
    // Without packing there are no slots, so the check below turns away every line that holds a
    // visible tilde.
    std::vector<std::uint8_t> slots =
        options.Packing ? CharacterSlots(document) : std::vector<std::uint8_t>{};
    std::array<bool, 256> inSlots{};
    for (std::uint8_t b : slots)
        inSlots[b] = true;
    for (const DocumentLine& line : document.Lines) {
        if (!HasVisibleTilde(line.Bytes))
            continue;
        for (std::size_t i = 0; i < line.Bytes.size(); ++i)
            if (NeedsSlot(line.Bytes, i) && !inSlots[SlotByte(line.Bytes[i])])
                return Diagnostic{line.SourceLine, "this line holds a ~ that cannot be stored"};
    }
    std::vector<bool> literal(document.Lines.size(), false);
    // Views into the document's own lines, which stay unchanged during the call. Literal lines are
    // left out because no phrase is applied to them, and they would sway the choice for nothing.
    std::vector<std::string_view> packable;
    for (std::size_t n = 0; n < document.Lines.size(); ++n) {
        const std::string& bytes = document.Lines[n].Bytes;
        packed.TextBytes += bytes.size() + 1;
        literal[n] = options.Packing && NeedsLiteralLine(bytes);
        if (literal[n])
            ++packed.LiteralLines;
        else
            packable.push_back(bytes);
    }
    // No line packs below one code for each six characters and its line end; a document
    // that cannot fit even so is refused before any phrase is chosen.
    std::size_t leastBytes = 0;
    // A literal line costs its length plus the mark and the line end, an unpacked one its length
    // plus the line end. A packable line of 13 characters needs at least (13 + 5) / 6 = 3 codes
    // and its line end, 4 bytes.
    for (std::size_t n = 0; n < document.Lines.size(); ++n) {
        std::size_t length = document.Lines[n].Bytes.size();
        leastBytes += literal[n] || !options.Packing
                          ? length + (literal[n] ? 2 : 1)
                          : (length + LongestPhrase - 1) / LongestPhrase + 1;
        if (leastBytes > BodySize && !options.LongBody)
            return Diagnostic{document.Lines[n].SourceLine,
                              "the text needs more than " + GroupedNumber(BodySize) +
                                  " body bytes however it is packed, and this line is the "
                                  "first that cannot fit"};
    }
    std::vector<std::string> phrases;
    if (options.Packing && options.GivenPhrases != nullptr) {
        // Phrases are taken in the order given while room remains, and unfit ones are passed over
        // without an error. The subtraction cannot wrap, as AddSlots holds the slots to
        // MaxPhraseCount; 3 slots leave room for 125 phrases.
        for (const std::string& phrase : *options.GivenPhrases)
            if (phrases.size() < MaxPhraseCount - slots.size() && phrase.size() >= ShortestPhrase &&
                phrase.size() <= LongestPhrase &&
                std::all_of(phrase.begin(), phrase.end(),
                            [](char c) { return IsPhraseCharacter(static_cast<std::uint8_t>(c)); }))
                phrases.push_back(phrase);
    } else if (options.Packing)
        phrases = ChoosePhrases(packable, MaxPhraseCount - slots.size(),
                                options.QuickPhrases ? PhraseEffort::Quick : PhraseEffort::Full);
    // Built before the one-character phrases are appended, so PackLine works with the chosen
    // phrases alone and the slot codes come from PackTildeLine.
    PhraseIndex index = BuildPhraseIndex(phrases);
    // The one-character phrases follow the chosen ones.
    std::array<std::uint8_t, 256> slotCode{};
    for (std::uint8_t b : slots) {
        // The code is taken before the phrase is appended, when the size equals its index in the
        // table. After 100 chosen phrases the first slot gets 127 + 100 = 227; the last possible
        // index, 127, gives 254 and still fits a byte.
        slotCode[b] = static_cast<std::uint8_t>(FirstPhraseCode + phrases.size());
        phrases.emplace_back(1, static_cast<char>(b));
    }
    packed.PhraseCount = phrases.size();
    packed.CharacterSlots = slots.size();

    // Without packing every line is stored as it is, read from the document in place.
    std::vector<std::string> stored(options.Packing ? document.Lines.size() : 0);
    auto storedLine = [&](std::size_t n) -> std::string_view {
        return options.Packing ? std::string_view(stored[n]) : document.Lines[n].Bytes;
    };
    // Zero means that no line has passed the limit yet. The loop carries on after the first one so
    // that the error can state the full size needed.
    std::size_t firstOver = 0;
    for (std::size_t n = 0; n < document.Lines.size(); ++n) {
        const std::string& bytes = document.Lines[n].Bytes;
        // The bytes after the mark are copied unpacked, which keeps those in the phrase code range
        // from being read as codes.
        if (options.Packing && literal[n])
            stored[n] = static_cast<char>(LiteralMark) + bytes;
        else if (options.Packing && HasVisibleTilde(bytes))
            stored[n] = PackTildeLine(bytes, index, slotCode);
        else if (options.Packing)
            stored[n] = PackLine(bytes, index);
        packed.BodyBytes += storedLine(n).size() + 1;
        if (packed.BodyBytes > BodySize && firstOver == 0 && !options.LongBody)
            firstOver = document.Lines[n].SourceLine;
    }
    if (firstOver != 0)
        return Diagnostic{firstOver, "the text needs " + GroupedNumber(packed.BodyBytes) +
                                         " body bytes" + (options.Packing ? " packed" : "") +
                                         "; the body holds " + GroupedNumber(BodySize) +
                                         ", and this line is the first that does not fit"};

    // The zeros remain in whatever is not written below, such as the line starts past the last
    // line and the unused phrase slots. The image points into Raw, so Raw must not be resized from
    // here on.
    packed.Raw.assign(RawImageSize, 0);
    WritableImage image = BindRawImage(packed.Raw.data());
    WriteHeader(image, document, options.Packing);
    // The body past the text stays blank, and with a long body all of it does, since the text then
    // goes to Long.
    std::memset(image.Body, ' ', BodySize);
    // True only when options.LongBody is set, because without it a body past the limit has already
    // been returned as an error.
    const bool longBody = packed.BodyBytes > BodySize;
    if (longBody) {
        packed.Long.Bytes.resize(packed.BodyBytes);
        // One element more than there are lines, so that Starts is indexed by line numbers from 1;
        // element 0 stays zero.
        packed.Long.Starts.resize(document.Lines.size() + 1);
    }
    std::uint8_t* body = longBody ? packed.Long.Bytes.data() : image.Body;
    std::size_t p = 0;
    // Each start is the offset at which the line begins: stored lines of 5 and 3 bytes start at 0
    // and 6, and p ends at 10. It ends equal to BodyBytes, which was summed the same way, so a
    // long body is filled exactly. A start within BodySize fits a 16-bit word, while a long body
    // needs the wider ones.
    for (std::size_t n = 0; n < document.Lines.size(); ++n) {
        if (longBody)
            packed.Long.Starts[n + 1] = static_cast<std::uint32_t>(p);
        else
            SetHeaderWord(image, LineStartOffset(n + 1), static_cast<std::uint16_t>(p));
        std::string_view line = storedLine(n);
        std::memcpy(body + p, line.data(), line.size());
        p += line.size();
        body[p++] = CarriageReturn;
    }
    // Table order is code order, so the phrases must be written in the order in which the codes
    // were given out. An entry is a length byte and then the characters.
    for (std::size_t slot = 0; slot < phrases.size(); ++slot) {
        std::uint8_t* entry = image.PhraseTable + PhraseSlotSize * slot;
        entry[0] = static_cast<std::uint8_t>(phrases[slot].size());
        std::memcpy(entry + 1, phrases[slot].data(), phrases[slot].size());
    }
    WriteStandardCodeSets(image.PhraseCodes, image.StyleCodes);
    return std::nullopt;
}

// Reads the lines from raw alone, so a body that went to PackedDocument::Long is outside this
// check. The document must be the one that was packed, after any change by FitVisibleTildes.
std::optional<std::string> VerifyPackedImage(std::vector<std::uint8_t>& raw,
                                             const SourceDocument& document) {
    // The size comes first because the view is bound from a bare pointer and cannot check it.
    if (raw.size() != RawImageSize)
        return "the image has " + std::to_string(raw.size()) + " bytes, not " +
               std::to_string(RawImageSize);
    // A view that outlives the line decoders below, which keep a pointer to it.
    const DocumentImage image = BindRawImage(static_cast<const std::uint8_t*>(raw.data()));
    std::string fault;
    if (!ValidateImage(image, fault))
        return fault;
    // Compared before the loop, which asks the image for each line of the document by number.
    if (LineCount(image) != document.Lines.size())
        return "it holds " + std::to_string(LineCount(image)) + " lines, not " +
               std::to_string(document.Lines.size());
    LineBuffer shown;
    for (std::size_t n = 1; n <= document.Lines.size(); ++n) {
        const std::string& bytes = document.Lines[n - 1].Bytes;
        ExpandLine(image, static_cast<std::uint16_t>(n), shown, true);
        // This comparison cannot notice a lost or misplaced hidden mark, since ShownText drops
        // them; the second pass over the elements is there for that.
        if (shown.View() != ShownText(bytes))
            return "line " + std::to_string(n) + " does not expand to its text";
        // The elements again, with each hidden mark and each visible tilde in its place.
        std::string elements;
        for (LineDecoder line = DecodeStoredLine(image, static_cast<std::uint16_t>(n));
             !line.AtEnd(); line.Next()) {
            switch (line.Kind()) {
            case LineElementKind::Tab:
            case LineElementKind::Style:
            case LineElementKind::Mark:
                elements += static_cast<char>(line.Byte());
                break;
            default:
                // Hidden marks arrive as elements of their own, so a "~" within text came from a
                // one-character phrase and is turned back into the visible tilde of the source.
                for (char c : line.Text())
                    elements += c == static_cast<char>(Tilde) ? VisibleTilde : c;
            }
        }
        if (elements != bytes)
            return "line " + std::to_string(n) + " does not hold its marks and tildes";
    }
    return std::nullopt;
}

} // namespace tome
