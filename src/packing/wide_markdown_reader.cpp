// Markdown into a wide document: the walk the classic reader takes, with the text kept as
// Unicode, and the assembly of the wide image's lines, sections and levelled menu.
#include "packing/wide_markdown_reader.h"

#include "document/wide_image.h"
#include "packing/character_mapping.h"
#include "packing/markdown_pieces.h"
#include "packing/markdown_sections.h"
#include "packing/markdown_text.h"
#include "packing/wide_source_reader.h"
#include "support/char_width.h"
#include "support/cp437.h"
#include "support/text_encoding.h"
#include "support/whole_number.h"

#include <algorithm>
#include <string>
#include <vector>

namespace tome {

namespace {

constexpr std::string_view Ellipsis = "…";

// text (UTF-8) composed to NFC.
std::string Composed(std::string_view text) {
    std::u32string codes;
    for (std::size_t i = 0; i < text.size();) {
        char32_t code = 0;
        std::size_t length = DecodeUtf8(text, i, code);
        codes += length ? code : U'?';
        i += length ? length : 1;
    }
    std::string out;
    for (char32_t code : ComposeText(codes))
        AppendUtf8(out, code);
    return out;
}

// The wide document as the sink of the walk's lines: headings of levels 1 to 3 as sections
// and menu entries, each line encoded with its elements.
class WideSink final : public markdown::LineSink {
  public:
    WideSink(std::string_view fileName, WideDocument& document)
        : FileName_(fileName), Document_(document) {}

    void Clear() override {
        Document_ = WideDocument{};
        Document_.Title = WideTitleFromFileName(FileName_);
        Document_.Margin = MarkdownMargin;
        Titled_ = false;
        Open_.clear();
        LinesPast_ = 0;
        PastLine_ = 0;
        TextBytes_ = 0;
    }

    std::size_t LineCount() const override { return Document_.Lines.size() + LinesPast_; }

    void Reserve(std::size_t lines) override {
        Document_.Lines.reserve(std::min(lines, MaxWideLines));
    }

    void Append(markdown::Lines& lines, const std::vector<std::string>& links,
                MarkdownCounts& counts) override {
        std::string bytes;
        for (markdown::OutLine& l : lines) {
            if (!l.Verbatim)
                while (!l.Chars.empty() && markdown::IsBlank(l.Chars.back()))
                    l.Chars.pop_back();
            if (l.Heading != 0 && WideColumns(l.Label) > 0)
                Heading(l.Heading, l.Label, counts);
            if (markdown::EncodeWide(l.Chars, links, bytes))
                ++counts.CutLines;
            if (l.Rule)
                bytes.insert(0, RuleElement());
            markdown::Text().swap(l.Chars);
            // Lines past the limit are counted, not kept: the reading fails at its end.
            if (Document_.Lines.size() >= MaxWideLines) {
                if (LinesPast_++ == 0)
                    PastLine_ = l.SourceLine;
                continue;
            }
            TextBytes_ += bytes.size() + 1;
            Document_.Lines.emplace_back(bytes);
        }
        markdown::Lines().swap(lines);
    }

    std::optional<Diagnostic> Finish() override {
        if (Document_.Lines.empty())
            return Diagnostic{1, "the document has no text lines; it needs at least one"};
        if (LinesPast_ > 0)
            return Diagnostic{PastLine_, "the document has " +
                                             GroupedNumber(Document_.Lines.size() + LinesPast_) +
                                             " lines; the limit is " + GroupedNumber(MaxWideLines)};
        if (TextBytes_ > MaxWideTextBytes)
            return Diagnostic{0, "the document's text is " + GroupedNumber(TextBytes_) +
                                     " bytes in UTF-8; the limit is " +
                                     GroupedNumber(MaxWideTextBytes)};
        return std::nullopt;
    }

  private:
    static std::string RuleElement() {
        std::string element;
        AppendWideElement(element, WideKind::RuleLine);
        return element;
    }

    // A heading of level (1 to 3) starting the next line: the title for the first of level
    // 1, a section, and a menu entry one level below the nearest heading of a lower level
    // before it, so that headings of one level are siblings whatever level they start at.
    void Heading(int level, const std::string& label, MarkdownCounts& counts) {
        if (level == 1 && !Titled_) {
            Document_.Title = CutWideField(label, MaxWideTitleColumns);
            Titled_ = true;
        }
        if (Document_.Sections.size() >= MaxWideSections) {
            ++counts.PlainHeadings;
            return;
        }
        Document_.Sections.push_back(static_cast<std::uint32_t>(Document_.Lines.size() + 1));
        while (!Open_.empty() && Open_.back() >= level)
            Open_.pop_back();
        auto shown = static_cast<std::uint8_t>(Open_.size() + 1);
        Open_.push_back(level);
        if (Document_.Menu.size() >= MaxWideMenuEntries) {
            ++counts.UnlabelledSections;
            return;
        }
        Document_.Menu.push_back({shown, static_cast<std::uint32_t>(Document_.Sections.size()),
                                  CutWideField(label, MaxWideLabelColumns)});
    }

    std::string_view FileName_;
    WideDocument& Document_;
    bool Titled_ = false;
    std::vector<int> Open_; // the levels of the headings the next one may stand under
    std::size_t LinesPast_ = 0;
    std::size_t PastLine_ = 0; // the source line of the first line past the limit
    std::size_t TextBytes_ = 0;
};

} // namespace

std::string CutWideField(std::string_view text, std::size_t columns) {
    if (WideColumns(text) <= columns && text.size() <= MaxWideFieldBytes)
        return std::string(text);
    // Cut before a character that takes a column, so that the marks that stay with the one
    // before it stay too, leaving room for the ellipsis.
    std::size_t room = columns - 1, used = 0, cut = 0;
    for (std::size_t i = 0; i < text.size();) {
        char32_t code = 0;
        std::size_t length = std::max<std::size_t>(DecodeUtf8(text, i, code), 1);
        auto width = static_cast<std::size_t>(std::max(0, CharWidth(code)));
        if (used + width > room || i + length + Ellipsis.size() > MaxWideFieldBytes)
            break;
        used += width;
        i += length;
        cut = i;
    }
    std::string out(text.substr(0, cut));
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    out += Ellipsis;
    return Composed(out);
}

std::optional<Diagnostic> ReadWideMarkdown(std::string_view fileName, std::string_view source,
                                           const SourceOptions& options, WideDocument& document,
                                           MarkdownCounts& counts) {
    return ReadWideMarkdown(fileName, source, options, document, counts, markdown::PieceSize);
}

std::optional<Diagnostic> ReadWideMarkdown(std::string_view fileName, std::string_view source,
                                           const SourceOptions& options, WideDocument& document,
                                           MarkdownCounts& counts, std::size_t pieceSize) {
    WideSink sink(fileName, document);
    ConversionTally tally;
    std::optional<Diagnostic> error =
        ReadMarkdownInto(source, options, true, sink, tally, counts, pieceSize);
    counts.LossyCharacters = tally.LossyCharacters;
    return error;
}

} // namespace tome
