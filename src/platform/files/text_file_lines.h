// A large text file shown as it is, without reading it whole first: its lines are counted in
// steps between keys and read with pread(2) a window at a time as the screen, a search or an
// output needs them.
#pragma once

#include "document/wide_text.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tome {

// Texts from this size up open this way: no classic image could hold one, so there is no
// kind to choose, and reading them whole would keep the first page waiting.
constexpr std::uint64_t LargeTextBytes = 8u << 20;
// Texts from this size up are too large for any classic image too (its 64,512 body bytes hold
// at most six characters each): one that holds no directive and no style mark, which is
// then the same read as a source or as it is, opens this way as well.
constexpr std::uint64_t PlainTextBytes = 512u << 10;

class TextFileLines final : public WideLines {
  public:
    // Takes fd (an ordinary file of size bytes, open for reading) and closes it at the end.
    TextFileLines(int fd, std::uint64_t size);
    TextFileLines(const TextFileLines&) = delete;
    TextFileLines& operator=(const TextFileLines&) = delete;
    ~TextFileLines() override;

    std::uint32_t LineCount() const override { return Count_; }
    bool Counted() const override { return Scanned_ >= Size_; }
    bool CountMore(std::size_t bytes) override;
    WideLineLookup Line(std::uint32_t n) override;

  private:
    // Reads count bytes at offset into out (fewer at the file's end); false on an error.
    bool ReadAt(std::uint64_t offset, std::size_t count, std::string& out) const;
    // Where the line that starts at offset ends (its line feed, or the file's end), read
    // through the window; nothing when the file cannot be read.
    std::optional<std::uint64_t> LineEnd(std::uint64_t offset);
    // Puts the window over offset, unless it holds it already; false on an error.
    bool WindowAt(std::uint64_t offset);

    int Fd_ = -1;
    std::uint64_t Size_ = 0;
    std::uint64_t Scanned_ = 0;
    std::uint32_t Count_ = 0;          // the lines counted so far
    std::uint64_t AfterFeed_ = 0;      // just past the last line feed counted
    bool LastCounted_ = false;         // the lines after the last line feed, counted once
    std::vector<std::uint64_t> Marks_; // Marks_[k]: where line k * MarkEvery + 1 starts
    std::string Counting_;             // the bytes being counted
    std::string Window_;               // the file's bytes from WindowStart_
    std::uint64_t WindowStart_ = 0;
    std::string Shown_; // the last line asked for, as a wide line
    std::optional<WideProblem> Fault_;
};

// Opens path as a large text when it is an ordinary file of at least LargeTextBytes whose
// first bytes are a plain text (no zero byte, no program, image or compressed file, no
// directive), or of at least PlainTextBytes that is a plain text whole (ChooseSourceFormat) in
// UTF-8 with no control but tabs and line ends (no lone CR): a wide document titled by the
// file's name, its lines read as they are needed. Nothing otherwise, for the whole reading to
// take or refuse.
std::optional<WideText> OpenLargeText(const std::string& path);

// The text within the compressed bytes of the file at path, opened as OpenLargeText opens a
// file when it would open the text so, from a file in memory (up to DocumentFileLimit bytes).
// Nothing for any other text, and for a fault, which the whole reading (ReadDocumentFile)
// reports.
std::optional<WideText> OpenLargeTextWithin(const std::string& path, std::string_view bytes);

} // namespace tome
