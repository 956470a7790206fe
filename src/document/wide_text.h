// A wide document as the reader holds it: its fields and its lines, read from a wide image's
// frames or held in memory, behind one interface that the page, the dialogs, the search and
// the output read.
#pragma once

#include "document/wide_image.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tome {

struct WideMenuItem {
    std::uint8_t Level = 1;    // 1 to 3
    std::uint32_t Section = 0; // from 1, into WideFields::Sections
    std::string Label;
};

// Everything of a wide document but its lines.
struct WideFields {
    std::string Title;
    std::uint8_t Scheme = 0;
    std::uint8_t Margin = 0;
    std::uint8_t OutputRights = 3;
    std::uint8_t MenuStyle = 1;
    std::vector<std::string> Headings;
    std::vector<std::string> Info;
    std::vector<std::uint32_t> Sections; // first lines, from 1, ascending
    std::vector<WideMenuItem> Menu;
};

// The fields of a checked image, copied out of its bytes.
WideFields FieldsOf(const WideImage& image);

// One line of a wide document: a checked line (its elements as NextWideElement reads them),
// valid until the next call on the lines it came from, or the problem that keeps it from
// being shown.
struct WideLineLookup {
    std::string_view Line;
    std::optional<WideProblem> Problem;
};

// The lines of a wide document. A text too large to index before the first frame counts its
// lines in steps (CountMore, between keys); until then LineCount gives the lines known.
class WideLines {
  public:
    virtual ~WideLines() = default;
    // The lines known so far; all of them once Counted.
    virtual std::uint32_t LineCount() const = 0;
    virtual bool Counted() const { return true; }
    // Counts up to about `bytes` more bytes of the text; gives whether all are counted. A text
    // that cannot be read on is counted where it stopped, its next line giving the fault.
    virtual bool CountMore(std::size_t bytes) {
        (void)bytes;
        return Counted();
    }
    // Whether the last CountMore found nothing more yet: a text that arrives on a pipe
    // waits for its writer, and whoever counts stops here rather than wait.
    virtual bool Waiting() const { return false; }
    // Line n, from 1 to LineCount.
    virtual WideLineLookup Line(std::uint32_t n) = 0;
};

// Lines held in memory, each a checked wide line without its line feed.
class MemoryWideLines final : public WideLines {
  public:
    explicit MemoryWideLines(std::vector<std::string> lines) : Lines_(std::move(lines)) {}
    std::uint32_t LineCount() const override { return static_cast<std::uint32_t>(Lines_.size()); }
    WideLineLookup Line(std::uint32_t n) override;

  private:
    std::vector<std::string> Lines_;
};

// The lines of a checked wide image, each frame decoded when a line of it is asked for.
class ImageWideLines final : public WideLines {
  public:
    // image's views point into bytes, which this keeps.
    ImageWideLines(std::vector<std::uint8_t> bytes, WideImage image)
        : Bytes_(std::move(bytes)), Image_(std::move(image)) {}
    // Of an image read by its head alone (bytes), each frame fetched when it is needed.
    ImageWideLines(std::vector<std::uint8_t> head, WideImage image, WideFrameCache::Fetch fetch)
        : Bytes_(std::move(head)), Image_(std::move(image)) {
        Cache_.FetchWith(std::move(fetch));
    }
    std::uint32_t LineCount() const override { return Image_.LineCount; }
    WideLineLookup Line(std::uint32_t n) override;
    const WideImage& Image() const { return Image_; }

  private:
    std::vector<std::uint8_t> Bytes_;
    WideImage Image_;
    WideFrameCache Cache_;
};

// A wide document: its fields and its lines.
struct WideText {
    WideFields Fields;
    std::unique_ptr<WideLines> Lines;
};

// Reads a wide image (its whole bytes) into a WideText, or gives the problem.
struct WideTextRead {
    std::optional<WideText> Text;
    WideProblem Problem;
};
WideTextRead OpenWideImage(std::vector<std::uint8_t> bytes);
// Reads an image of wholeSize bytes by its head (header, fields and index), its frames
// fetched with fetch as they are needed.
WideTextRead OpenWideImageHead(std::vector<std::uint8_t> head, std::size_t wholeSize,
                               WideFrameCache::Fetch fetch);

// Appends the characters line (a checked wide line) shows to out: its text, a tab as eight
// blanks, no element.
void AppendWidePlainText(std::string_view line, std::string& out);

} // namespace tome
