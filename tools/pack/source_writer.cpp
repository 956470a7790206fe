// The source of an image: header fields as directives, each stored line walked byte by byte
// and written with the marks that read back to the same bytes.
#include "source_writer.h"

#include "document/line_access.h"
#include "packing/document_packer.h"
#include "packing/source_reader.h"
#include "packing/wide_image_writer.h"
#include "packing/wide_source_reader.h"
#include "support/cp437.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace tome {

namespace {

// How the source writes the hidden mark.
constexpr std::string_view HiddenMarkText = "{~}";

// Ties a stored style code to the mark the source writes for it. LineText looks codes up here, and
// a code in the image's StyleCodes without an entry here ends in a fault, so a new style needs a
// row as well as a reader for its mark.
struct StyleText {
    std::uint8_t Code;
    std::string_view Text;
};
constexpr std::array<StyleText, 6> StyleTexts = {{
    {BoldOn, "{b}"},
    {BoldOff, "{/b}"},
    {ItalicOn, "{i}"},
    {ItalicOff, "{/i}"},
    {UnderlineOn, "{u}"},
    {UnderlineOff, "{/u}"},
}};

// What may follow an opening brace and make a mark of it: a second brace or a mark's rest.
constexpr std::array<std::string_view, 8> MarkRests = {"{",   "b}", "/b}", "i}",
                                                       "/i}", "u}", "/u}", "~}"};

// Names a line in fault texts; n counts from 1, as the image's own line numbers do.
std::string LineName(std::size_t n) {
    return "line " + std::to_string(n);
}

// A byte that has a meaning inside a stored line, so it cannot be written as a character
// of a text line. A tilde in a phrase is a visible one, which the source writes as "~".
bool MeansSomethingInALine(const DocumentImage& image, std::uint8_t c, bool fromPhrase) {
    // Style codes count even when the byte comes from a phrase, because LineText does not turn a
    // phrase's bytes into marks. Only the tilde is judged differently by where it stands.
    return c == CarriageReturn || c == TabByte || (c == Tilde && !fromPhrase) ||
           InCodeSet(image.StyleCodes, c);
}

// The source text of a character that shows as code c. Code 0 shows as a blank, which
// reads back as code 32, so it has none.
std::optional<std::string> CharacterText(std::uint8_t c) {
    if (c == 0)
        return std::nullopt;
    std::string text;
    // Codes 32 to 126 are the same in ASCII and go out as they are. The rest, 1 to 31 and 127
    // included, go out as the character code page 437 shows for them: 65 gives "A", while 130
    // gives "é" in two UTF-8 bytes.
    if (c >= 32 && c < 127)
        text += static_cast<char>(c);
    else
        AppendUtf8(text, Cp437ToUnicode(c));
    return text;
}

// The text of a directive's value; a fault when a leading or trailing blank would be
// trimmed away or a character cannot be written.
std::optional<std::string> PlainText(std::string_view value, const std::string& what,
                                     std::string& out) {
    out.clear();
    // The test for an empty value must come first, since front() and back() are undefined on an
    // empty view.
    if (!value.empty() && (value.front() == ' ' || value.back() == ' '))
        return what + " begins or ends with a blank, which a directive cannot hold";
    for (char c : value) {
        std::optional<std::string> text = CharacterText(static_cast<std::uint8_t>(c));
        if (!text)
            return what + " holds byte 0, which no source character stands for";
        out += *text;
    }
    return std::nullopt;
}

// Appends one line, "@name value", to source. The value is converted into a separate string first,
// so a fault leaves source as it was. The what argument serves only to name the field in the
// fault.
std::optional<std::string> Directive(std::string& source, std::string_view name,
                                     std::string_view value, const std::string& what) {
    std::string text;
    if (auto fault = PlainText(value, what, text))
        return fault;
    source += '@';
    source += name;
    // An empty value gives the bare directive with no blank after it; UnpackImage relies on this
    // to write "@section" for a section that has no menu label.
    if (!text.empty()) {
        source += ' ';
        source += text;
    }
    source += '\n';
    return std::nullopt;
}

// One element of a line as source text; a brace is marked so that a mark can be told apart.
struct Piece {
    std::string Text;
    // Set only for a brace that is text of the document. The marks the writer makes itself, such
    // as "{b}", leave it false, so they are not doubled later.
    bool Brace = false;
};

// Adds one visible character to pieces, or gives a fault that names the line and byte. For a byte
// straight from the line, LineText has already dealt with tabs, tildes, style codes and the line
// end, so only byte 0 can fail; a phrase's bytes come here untested.
std::optional<std::string> CharacterPiece(const DocumentImage& image, std::uint8_t c, std::size_t n,
                                          bool fromPhrase, std::vector<Piece>& pieces) {
    std::optional<std::string> text = CharacterText(c);
    if (!text || MeansSomethingInALine(image, c, fromPhrase))
        return LineName(n) + ": byte " + std::to_string(c) + " stands as a character" +
               (fromPhrase ? " in a phrase" : "") +
               ", and the source format has no way to write it there";
    pieces.push_back({*text, c == '{'});
    return std::nullopt;
}

// Works in two passes: the stored bytes become pieces from left to right, then the pieces are
// joined from right to left so that each brace can be judged by the text after it. out is set only
// on success.
std::optional<std::string> LineText(const DocumentImage& image, std::size_t n, std::string& out) {
    std::vector<Piece> pieces;
    std::size_t p = LineStart(image, n);
    bool packing = PackingOn(image);
    // The literal mark has a meaning only as the first byte of a line in a packed image. It is
    // skipped and not written; after it, bytes from PhraseCodes stand for their own characters
    // instead of phrases.
    bool literal = packing && image.Body[p] == LiteralMark;
    if (literal)
        ++p;
    // A carriage return ends the line, and the BodySize test ends one that runs to the end of the
    // body without it.
    for (; p < BodySize && image.Body[p] != CarriageReturn; ++p) {
        std::uint8_t c = image.Body[p];
        if (c == TabByte) {
            pieces.push_back({"\t"});
        } else if (packing && !literal && InCodeSet(image.PhraseCodes, c)) {
            // A phrase is opened one level deep: a byte inside it that is itself a phrase code is
            // written as a character, not expanded again. The test stands before the one for style
            // codes, so a code in both sets counts as a phrase.
            for (char b : Phrase(image, c))
                if (auto fault =
                        CharacterPiece(image, static_cast<std::uint8_t>(b), n, true, pieces))
                    return fault;
        } else if (InCodeSet(image.StyleCodes, c)) {
            const StyleText* style = nullptr;
            for (const StyleText& s : StyleTexts)
                if (s.Code == c)
                    style = &s;
            // The image may count a byte among its style codes that StyleTexts does not list;
            // dropping it silently would lose formatting, so the line is refused.
            if (!style)
                return LineName(n) + ": byte " + std::to_string(c) +
                       " is a style code that the source format has no mark for";
            pieces.push_back({std::string(style->Text)});
        } else if (c == Tilde) {
            pieces.push_back({std::string(HiddenMarkText)});
        } else if (auto fault = CharacterPiece(image, c, n, false, pieces)) {
            return fault;
        }
    }
    // A brace is doubled only where what follows it would make it a mark.
    std::string tail;
    // tail holds the finished source text of everything after piece i, which is just what a reader
    // would meet after the brace. Text "{b}" reaches its brace with tail "b}" and becomes "{{b}",
    // while "{x" keeps its single brace. Two text braces in a row become three: the first is
    // doubled, the last is not. The decrement inside the condition lets the unsigned index stop
    // after piece 0.
    for (std::size_t i = pieces.size(); i-- > 0;) {
        std::string text = pieces[i].Text;
        if (pieces[i].Brace)
            for (std::string_view rest : MarkRests)
                if (tail.starts_with(rest)) {
                    text = "{{";
                    break;
                }
        tail.insert(0, text);
    }
    // A source line that starts with "@" is a directive, so a text line that starts so gets a
    // second one: "@title" is written as "@@title".
    out = tail.starts_with('@') ? "@" + tail : tail;
    return std::nullopt;
}

// A String[capacity] field whose length byte says more: the reader shows it cut, a source
// cannot give it.
std::optional<std::string> FieldFits(const DocumentImage& image, std::size_t offset,
                                     std::size_t capacity, const std::string& what) {
    // offset must be that of the field's length byte, not of its first character; a length equal
    // to capacity still fits.
    std::size_t length = HeaderByte(image, offset);
    if (length <= capacity)
        return std::nullopt;
    return what + " is " + std::to_string(length) + " characters long; the limit is " +
           std::to_string(capacity);
}

// Checks the header fields before it appends the first directive. Directive can still fail later
// on a field's characters, so source may be left half filled on a fault; UnpackImage passes a
// local string for that reason.
std::optional<std::string> HeaderText(const DocumentImage& image, std::string& source) {
    std::uint8_t scheme = HeaderByte(image, SchemeNumberOffset);
    std::uint8_t margin = HeaderByte(image, LeftMarginOffset);
    std::uint8_t menuStyle = HeaderByte(image, MenuStyleOffset);
    std::uint8_t rights = OutputRights(image);
    std::uint8_t headings = HeaderByte(image, HeadingCountOffset);
    std::uint8_t infoLines = HeaderByte(image, InfoCountOffset);
    if (scheme > 18)
        return "the colour scheme is " + std::to_string(scheme) + "; @scheme takes 0 to 18";
    if (margin > MaxLeftMargin)
        return "the margin is " + std::to_string(margin) + "; @margin takes 0 to 80";
    if (menuStyle < 1 || menuStyle > 3)
        return "the menu style is " + std::to_string(menuStyle) + "; @menu-style takes 1 to 3";
    // Must stay ahead of the lookup in RightsNames, which has four entries and is indexed by this
    // value.
    if (rights > 3)
        return "the output rights are " + std::to_string(rights) +
               "; @output takes print, file, both or none";
    // The two counts are bounded before the loops below use them to work out field offsets; a
    // larger count would lead those loops past the room for headings or info lines.
    if (headings > MaxHeadings)
        return "the image has " + std::to_string(headings) + " headings; the limit is 3";
    if (infoLines > MaxInfoLines)
        return "the image has " + std::to_string(infoLines) + " info lines; the limit is 10";
    if (auto fault = FieldFits(image, TitleOffset, TitleCapacity, "the title"))
        return fault;
    for (std::size_t k = 1; k <= headings; ++k)
        if (auto fault =
                FieldFits(image, HeadingOffset(k), HeadingCapacity, "heading " + std::to_string(k)))
            return fault;
    for (std::size_t i = 1; i <= infoLines; ++i)
        if (auto fault =
                FieldFits(image, InfoLineOffset(i), InfoCapacity, "info line " + std::to_string(i)))
            return fault;
    // Indexed by the rights value: 1 is print, 2 is file and 3 is both, so an image with rights 2
    // gets "@output file".
    constexpr std::array<std::string_view, 4> RightsNames = {"none", "print", "file", "both"};
    if (auto fault = Directive(source, "title", Title(image), "the title"))
        return fault;
    // to_string takes the one-byte value as an int, so 7 comes out as the digit "7" and not as the
    // character with code 7.
    source += "@scheme " + std::to_string(scheme) + "\n";
    source += "@margin " + std::to_string(margin) + "\n";
    source += "@output " + std::string(RightsNames[rights]) + "\n";
    source += "@menu-style " + std::to_string(menuStyle) + "\n";
    for (std::size_t k = 1; k <= headings; ++k)
        if (auto fault =
                Directive(source, "heading", MenuHeading(image, k), "heading " + std::to_string(k)))
            return fault;
    for (std::size_t i = 1; i <= infoLines; ++i)
        if (auto fault =
                Directive(source, "info", InfoLine(image, i), "info line " + std::to_string(i)))
            return fault;
    return std::nullopt;
}

// Menu entry k labels section k, so a menu with 5 entries for 4 sections has no source form. It
// must pass before UnpackImage takes labels by section number.
std::optional<std::string> SectionCheck(const DocumentImage& image) {
    std::size_t menu = HeaderByte(image, MenuCountOffset);
    if (menu > SectionCount(image) || menu > MaxMenuEntries)
        return "the contents menu has " + std::to_string(menu) + " entries for " +
               std::to_string(SectionCount(image)) + " sections";
    for (std::size_t k = 1; k <= menu; ++k) {
        if (auto fault = FieldFits(image, MenuLabelOffset(k), LabelCapacity,
                                   "the label of menu entry " + std::to_string(k)))
            return fault;
        // A section beyond the menu is written as a bare "@section". An entry with an empty label
        // would be written the same way, and the two could not be told apart.
        if (MenuLabel(image, k).empty())
            return "menu entry " + std::to_string(k) +
                   " has an empty label, which @section cannot give";
    }
    return std::nullopt;
}

// The source read back must give the image's fields and lines, or nothing is written.
std::optional<std::string> CheckReadsBack(const DocumentImage& image, const std::string& source) {
    SourceDocument document;
    // Warnings are collected because ReadSource asks for a place to put them; they are not passed
    // on, and only an error or a difference is a fault.
    std::vector<Diagnostic> warnings;
    if (auto error = ReadSource("source", source, {}, document, warnings))
        return "the written source does not read back (" + FormatDiagnostic("source", *error) + ")";
    auto fault = [](std::string_view what) {
        return "the written source gives another " + std::string(what);
    };
    if (document.Title != Title(image))
        return fault("title");
    if (document.Scheme != SchemeNumber(image) || document.Margin != LeftMargin(image) ||
        document.OutputRights != OutputRights(image) || document.MenuStyle != MenuStyle(image))
        return fault("header field");
    if (document.Headings.size() != HeadingCount(image) || document.Info.size() != InfoCount(image))
        return fault("heading or info line count");
    for (std::size_t k = 1; k <= document.Headings.size(); ++k)
        if (document.Headings[k - 1] != MenuHeading(image, k))
            return fault("heading " + std::to_string(k));
    for (std::size_t i = 1; i <= document.Info.size(); ++i)
        if (document.Info[i - 1] != InfoLine(image, i))
            return fault("info line " + std::to_string(i));
    if (document.Sections.size() != SectionCount(image))
        return fault("section count");
    for (std::size_t k = 1; k <= document.Sections.size(); ++k) {
        const DocumentSection& section = document.Sections[k - 1];
        // Sections after the last menu entry are expected to come back with an empty label, which
        // matches what UnpackImage writes for them.
        std::string_view label = k <= MenuCount(image) ? MenuLabel(image, k) : std::string_view{};
        if (section.FirstLine != SectionStart(image, k) || section.Label != label)
            return fault("section " + std::to_string(k));
    }
    if (document.Lines.size() != LineCount(image))
        return fault("line count");
    LineBuffer shown;
    for (std::size_t n = 1; n <= document.Lines.size(); ++n) {
        ExpandLine(image, static_cast<std::uint16_t>(n), shown, true);
        // Compares the text as shown, not the stored bytes: the source spells phrases out and
        // drops the literal mark, so the bytes of a packed line may differ while the line is the
        // same.
        if (ShownText(document.Lines[n - 1].Bytes) != shown.View())
            return fault(LineName(n));
    }
    return std::nullopt;
}

} // namespace

// Header and menu are checked first, then the lines are written into a local string with their
// section directives, and the whole is read back. source is emptied at the start and filled only
// at the end, so it is empty after a fault. notes is added to, not cleared.
std::optional<std::string> UnpackImage(const DocumentImage& image, std::string& source,
                                       std::vector<std::string>& notes) {
    source.clear();
    std::string text;
    if (auto fault = HeaderText(image, text))
        return fault;
    if (auto fault = SectionCheck(image))
        return fault;
    std::size_t section = 1;
    for (std::size_t n = 1; n <= LineCount(image); ++n) {
        for (; section <= SectionCount(image) && SectionStart(image, section) == n; ++section) {
            std::string_view label =
                section <= MenuCount(image) ? MenuLabel(image, section) : std::string_view{};
            if (auto fault = Directive(text, "section", label,
                                       "the label of section " + std::to_string(section)))
                return fault;
        }
        std::string line;
        if (auto fault = LineText(image, n, line))
            return fault;
        text += line;
        text += '\n';
    }
    if (auto fault = CheckReadsBack(image, text))
        return fault;
    // Not a fault, since fields and lines are all kept; only the way of storing would change when
    // the source is packed again.
    if (!PackingOn(image))
        notes.push_back("the document is stored without packing, which the source format has "
                        "no directive for; pack it again with --no-pack to store it so");
    source = std::move(text);
    return std::nullopt;
}

namespace {

// The source text of a wide line's elements; a fault for an element that has no mark.
std::optional<std::string> WideLineText(std::string_view line, std::size_t n, std::string& out) {
    std::vector<Piece> pieces;
    while (!line.empty()) {
        // NextWideElement moves line past the element it returns, which is what brings the loop to
        // its end.
        WideElement element = NextWideElement(line);
        switch (element.Kind) {
        case WideKind::Text:
            // Text is split into single bytes so that each brace gets its own piece. Characters of
            // several UTF-8 bytes come to no harm: those bytes are all 128 or above, so none
            // equals "{", and they are joined again in order.
            for (char c : element.Text)
                pieces.push_back({std::string(1, c), c == '{'});
            break;
        case WideKind::BoldStart:
            pieces.push_back({"{b}"});
            break;
        case WideKind::BoldEnd:
            pieces.push_back({"{/b}"});
            break;
        case WideKind::ItalicStart:
            pieces.push_back({"{i}"});
            break;
        case WideKind::ItalicEnd:
            pieces.push_back({"{/i}"});
            break;
        case WideKind::UnderlineStart:
            pieces.push_back({"{u}"});
            break;
        case WideKind::UnderlineEnd:
            pieces.push_back({"{/u}"});
            break;
        case WideKind::Tab:
            pieces.push_back({"\t"});
            break;
        case WideKind::HiddenMark:
            pieces.push_back({std::string(HiddenMarkText)});
            break;
        case WideKind::FoldMark:
            break; // the line goes on from the one before it: the caller joins them
        // Kinds without a mark are refused by number, so a kind added later also ends here until
        // it gets a case of its own.
        default:
            return LineName(n) + ": an element of kind " +
                   std::to_string(static_cast<int>(element.Kind)) +
                   " (code, strikethrough, a rule, a fold or a link), which the source format "
                   "has no mark for";
        }
    }
    std::string tail;
    // The same backward pass as in LineText: a brace is doubled when the text already built after
    // it would complete a mark, so the text "{u}" becomes "{{u}".
    for (std::size_t i = pieces.size(); i-- > 0;) {
        std::string text = pieces[i].Text;
        if (pieces[i].Brace)
            for (std::string_view rest : MarkRests)
                if (tail.starts_with(rest)) {
                    text = "{{";
                    break;
                }
        tail.insert(0, text);
    }
    out = tail.starts_with('@') ? "@" + tail : tail;
    return std::nullopt;
}

// A directive with a wide field's text as its value.
std::optional<std::string> WideDirective(std::string& source, std::string_view name,
                                         std::string_view value, const std::string& what) {
    // The value needs no conversion, unlike in Directive, so the blanks at its ends are the only
    // thing tested. The test comes before the first append, so a fault leaves source unchanged.
    if (!value.empty() && (value.front() == ' ' || value.back() == ' '))
        return what + " begins or ends with a blank, which a directive cannot hold";
    source += '@';
    source += name;
    if (!value.empty()) {
        source += ' ';
        source += value;
    }
    source += '\n';
    return std::nullopt;
}

// Unlike HeaderText, this does not test the ranges of scheme, margin, rights and menu style; they
// are written as they stand and left to CheckWideReadsBack to compare.
std::optional<std::string> WideHeaderText(const WideImage& image, std::string& source) {
    constexpr std::array<std::string_view, 4> RightsNames = {"none", "print", "file", "both"};
    source += "@wide\n";
    if (auto fault = WideDirective(source, "title", image.Title, "the title"))
        return fault;
    source += "@scheme " + std::to_string(image.Scheme) + "\n";
    source += "@margin " + std::to_string(image.Margin) + "\n";
    // The mask keeps the index inside the four names. It does not hide a larger value: 6 is
    // written as "file", which is 2, and CheckWideReadsBack compares with the full 6 and refuses
    // it.
    source += "@output " + std::string(RightsNames[image.OutputRights & 3]) + "\n";
    source += "@menu-style " + std::to_string(image.MenuStyle) + "\n";
    for (std::size_t k = 0; k < image.Headings.size(); ++k)
        if (auto fault = WideDirective(source, "heading", image.Headings[k],
                                       "heading " + std::to_string(k + 1)))
            return fault;
    for (std::size_t i = 0; i < image.Info.size(); ++i)
        if (auto fault =
                WideDirective(source, "info", image.Info[i], "info line " + std::to_string(i + 1)))
            return fault;
    // The source labels sections in order from the first, each a level-1 entry.
    for (std::size_t k = 0; k < image.Menu.size(); ++k) {
        const WideMenuEntry& entry = image.Menu[k];
        if (entry.Level != 1)
            return "menu entry " + std::to_string(k + 1) + " is at level " +
                   std::to_string(entry.Level) + ", which @section cannot give";
        // Entry k, counted from 0, must lead to section k + 1: a second entry that leads to
        // section 3 is refused. UnpackWideImage depends on this when it uses one index for both a
        // section and its label.
        if (entry.Section != k + 1)
            return "menu entry " + std::to_string(k + 1) + " leads to section " +
                   std::to_string(entry.Section) + "; the source labels the first sections only";
    }
    return std::nullopt;
}

// The source read back must give the image's fields and lines, or nothing is written.
std::optional<std::string> CheckWideReadsBack(const WideImage& image,
                                              const std::vector<std::string>& lines,
                                              const std::string& source) {
    WideDocument document;
    std::vector<Diagnostic> warnings;
    if (auto error = ReadWideSource("source", source, {}, document, warnings))
        return "the written source does not read back (" + FormatDiagnostic("source", *error) + ")";
    auto fault = [](std::string_view what) {
        return "the written source gives another " + std::string(what);
    };
    if (document.Title != image.Title)
        return fault("title");
    if (document.Scheme != image.Scheme || document.Margin != image.Margin ||
        document.OutputRights != image.OutputRights || document.MenuStyle != image.MenuStyle)
        return fault("header field");
    // With both ends given for each side, std::equal also reports a difference in length, so the
    // headings and info lines need no count test of their own.
    if (!std::equal(document.Headings.begin(), document.Headings.end(), image.Headings.begin(),
                    image.Headings.end()))
        return fault("menu heading");
    if (!std::equal(document.Info.begin(), document.Info.end(), image.Info.begin(),
                    image.Info.end()))
        return fault("info line");
    if (document.Sections != image.SectionStarts)
        return fault("section");
    // The sizes must match before the loop below indexes both menus with one k.
    if (document.Menu.size() != image.Menu.size())
        return fault("menu");
    for (std::size_t k = 0; k < document.Menu.size(); ++k)
        if (document.Menu[k].Label != image.Menu[k].Label ||
            document.Menu[k].Section != image.Menu[k].Section ||
            document.Menu[k].Level != image.Menu[k].Level)
            return fault("menu entry " + std::to_string(k + 1));
    if (document.Lines.size() != lines.size())
        return fault("line count");
    for (std::size_t n = 0; n < lines.size(); ++n)
        if (document.Lines[n] != lines[n])
            return fault(LineName(n + 1));
    return std::nullopt;
}

} // namespace

// Decodes all frames first, then writes the lines with their section directives, and last reads
// the text back. As in UnpackImage, source stays empty unless every step succeeds.
std::optional<std::string> UnpackWideImage(const WideImage& image, std::string& source) {
    source.clear();
    std::string text;
    if (auto fault = WideHeaderText(image, text))
        return fault;
    // Holds copies because a decoded frame lasts for only one round of the loop below, while the
    // lines are needed both for writing and for the final comparison.
    std::vector<std::string> lines;
    lines.reserve(image.LineCount);
    for (std::size_t k = 0; k < image.Frames.size(); ++k) {
        WideFrameRead read = DecodeWideFrame(image, k);
        if (!read.Frame)
            return read.Problem.What;
        const WideFrame& frame = image.Frames[k];
        for (std::uint32_t n = frame.FirstLine; n < frame.FirstLine + frame.LineCount; ++n)
            lines.emplace_back(WideFrameLine(frame, *read.Frame, n));
    }
    std::size_t section = 0;
    for (std::size_t n = 1; n <= lines.size(); ++n) {
        // Works as in UnpackImage, but section counts from 0 here, so the fault text adds 1 while
        // the stored starts still count lines from 1.
        for (; section < image.SectionStarts.size() && image.SectionStarts[section] == n;
             ++section) {
            std::string_view label =
                section < image.Menu.size() ? image.Menu[section].Label : std::string_view{};
            if (auto fault = WideDirective(text, "section", label,
                                           "the label of section " + std::to_string(section + 1)))
                return fault;
        }
        std::string line;
        if (auto fault = WideLineText(lines[n - 1], n, line))
            return fault;
        // A folded line's further pieces go back onto its source line.
        std::string_view rest = lines[n - 1];
        if (n > 1 && !rest.empty() && NextWideElement(rest).Kind == WideKind::FoldMark &&
            text.ends_with('\n'))
            text.pop_back();
        text += line;
        text += '\n';
    }
    if (auto fault = CheckWideReadsBack(image, lines, text))
        return fault;
    source = std::move(text);
    return std::nullopt;
}

} // namespace tome
