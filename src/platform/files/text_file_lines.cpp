// Counting a large text's lines chunk by chunk and reading the lines a window at a time.
#include "platform/files/text_file_lines.h"

#include "document/text_line.h"
#include "packing/decompress.h"
#include "packing/document_file.h"
#include "packing/markdown_reader.h"
#include "packing/source_format.h"
#include "packing/wide_reader_file.h"
#include "packing/wide_source_reader.h"
#include "support/text_encoding.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tome {

namespace {

constexpr std::size_t CountChunk = 256u << 10;
constexpr std::size_t WindowBytes = 256u << 10;
// The most of one line that is read: enough for the widest wide line.
constexpr std::size_t MaxLineRead = MaxWideLineBytes;
// Every so many lines the index keeps where a line starts; a line between two marks is found
// by reading on from the mark before it, so a million lines take half a megabyte of index.
constexpr std::uint32_t MarkEvery = 16;

WideProblem Unreadable() {
    return {WideFault::Damaged, std::string("the file cannot be read: ") + std::strerror(errno)};
}

} // namespace

TextFileLines::TextFileLines(int fd, std::uint64_t size) : Fd_(fd), Size_(size), Marks_{0} {}

TextFileLines::~TextFileLines() {
    if (Fd_ >= 0)
        close(Fd_);
}

bool TextFileLines::ReadAt(std::uint64_t offset, std::size_t count, std::string& out) const {
    out.resize(count);
    std::size_t got = 0;
    while (got < count) {
        ssize_t n = pread(Fd_, out.data() + got, count - got, static_cast<off_t>(offset + got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    out.resize(got);
    return true;
}

bool TextFileLines::CountMore(std::size_t bytes) {
    std::size_t done = 0;
    while (!Counted() && done < bytes) {
        auto want = static_cast<std::size_t>(std::min<std::uint64_t>(CountChunk, Size_ - Scanned_));
        if (!ReadAt(Scanned_, want, Counting_)) {
            // The count ends here: what follows cannot be read, and says so as a line.
            Fault_ = Unreadable();
            Size_ = Scanned_;
            break;
        }
        if (Counting_.empty()) {
            Size_ = Scanned_; // cut short since it was opened
            break;
        }
        const char* begin = Counting_.data();
        const char* end = begin + Counting_.size();
        for (const char* p = begin; p < end && Count_ < UINT32_MAX - 1;) {
            const void* found = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
            if (found == nullptr)
                break;
            p = static_cast<const char*>(found) + 1;
            AfterFeed_ = Scanned_ + static_cast<std::uint64_t>(p - begin);
            if (++Count_ % MarkEvery == 0)
                Marks_.push_back(AfterFeed_);
        }
        Scanned_ += Counting_.size();
        done += Counting_.size();
    }
    // A last line without a line feed ends at the file's end; after a fault, one more line
    // is the fault, so that the screen and every output show it.
    if (Counted() && !LastCounted_) {
        LastCounted_ = true;
        Count_ += (AfterFeed_ < Size_ ? 1u : 0u) + (Fault_ ? 1u : 0u);
    }
    if (Counted())
        std::string().swap(Counting_);
    return Counted();
}

bool TextFileLines::WindowAt(std::uint64_t offset) {
    if (offset >= WindowStart_ && offset < WindowStart_ + Window_.size())
        return true;
    WindowStart_ = offset;
    if (ReadAt(offset, WindowBytes, Window_))
        return true;
    Window_.clear();
    return false;
}

std::optional<std::uint64_t> TextFileLines::LineEnd(std::uint64_t offset) {
    for (std::uint64_t at = offset; at < Size_;) {
        if (!WindowAt(at))
            return std::nullopt;
        if (Window_.empty())
            return at; // the file is shorter now than when it was counted
        auto from = static_cast<std::size_t>(at - WindowStart_);
        const void* found = std::memchr(Window_.data() + from, '\n', Window_.size() - from);
        if (found != nullptr)
            return WindowStart_ +
                   static_cast<std::uint64_t>(static_cast<const char*>(found) - Window_.data());
        at = WindowStart_ + Window_.size();
    }
    return Size_;
}

WideLineLookup TextFileLines::Line(std::uint32_t n) {
    while (n > Count_ && !Counted())
        CountMore(CountChunk);
    if (n < 1 || n > Count_)
        return {};
    if (Fault_ && n == Count_)
        return {{}, Fault_};
    // From the mark before the line, over the lines between.
    std::uint64_t begin = Marks_[(n - 1) / MarkEvery];
    for (std::uint32_t skip = (n - 1) % MarkEvery; skip > 0; --skip) {
        std::optional<std::uint64_t> end = LineEnd(begin);
        if (!end)
            return {{}, Unreadable()};
        begin = std::min(*end + 1, Size_);
    }
    std::optional<std::uint64_t> end = LineEnd(begin);
    if (!end)
        return {{}, Unreadable()};
    auto length = static_cast<std::size_t>(std::min<std::uint64_t>(*end - begin, MaxLineRead));
    // The window may have moved on while a long line's end was looked for.
    if (begin < WindowStart_ || begin + length > WindowStart_ + Window_.size()) {
        WindowStart_ = begin;
        if (!ReadAt(begin, std::max(length, WindowBytes), Window_)) {
            Window_.clear();
            return {{}, Unreadable()};
        }
    }
    auto from = static_cast<std::size_t>(begin - WindowStart_);
    std::string_view raw =
        std::string_view(Window_).substr(from, std::min(length, Window_.size() - from));
    if (raw.ends_with('\r'))
        raw.remove_suffix(1);
    Shown_.clear();
    AppendTextLine(raw, Shown_);
    return {Shown_, std::nullopt};
}

namespace {

// Whether a plain text's reading shows text as TextFileLines does: lines that end at a line
// feed (a CR before it at most), no control but a tab (no form feed, escape or backspace,
// which that reading makes a rule or styles), and UTF-8 without a C1 control throughout.
bool ReadsAsItIs(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte >= 0x20 && byte < 0x7F) {
            ++i;
            continue;
        }
        if (byte == '\r' && (i + 1 == text.size() || text[i + 1] == '\n')) {
            ++i;
            continue;
        }
        if (byte == '\t' || byte == '\n') {
            ++i;
            continue;
        }
        char32_t code = 0;
        std::size_t length = byte >= 0x80 ? DecodeUtf8(text, i, code) : 0;
        if (length == 0 || code < 0xA0)
            return false;
        i += length;
    }
    return true;
}

// Whether a text named path of size bytes whose first bytes are read (all of it below
// LargeTextBytes) is shown as it is: a plain text, and below LargeTextBytes one whose reading
// as a whole shows what TextFileLines shows.
bool ReadsAsIs(const std::string& path, std::string_view read, std::uint64_t size) {
    bool plain = !read.empty() && read.find('\0') == std::string_view::npos &&
                 TellImageFile(read) == ImageFileKind::Other &&
                 TellCompression(read) == Compression::None &&
                 ChooseSourceFormat(path, read) == SourceFormat::Text;
    if (plain && size < LargeTextBytes)
        plain = read.size() == size && ReadsAsItIs(read);
    return plain;
}

// The text of fd, size bytes, titled by path's name; the first chunks counted.
WideText LargeText(const std::string& path, int fd, std::uint64_t size) {
    WideText text;
    text.Fields.Title = WideTitleFromFileName(path);
    auto lines = std::make_unique<TextFileLines>(fd, size);
    // The first chunks, until they hold lines enough for a tall first page.
    for (std::size_t chunk = 0; chunk < 32 && lines->LineCount() < 256; ++chunk)
        if (lines->CountMore(1))
            break;
    text.Lines = std::move(lines);
    return text;
}

} // namespace

std::optional<WideText> OpenLargeTextWithin(const std::string& path, std::string_view bytes) {
    if (IsMarkdownFileName(path) || TellCompression(bytes) == Compression::None)
        return std::nullopt;
    Decompressed inside = Decompress(bytes, DocumentFileLimit);
    if (inside.Fault || inside.Text.size() < PlainTextBytes ||
        !ReadsAsIs(path,
                   std::string_view(inside.Text)
                       .substr(0, inside.Text.size() >= LargeTextBytes ? 4096 : inside.Text.size()),
                   inside.Text.size()))
        return std::nullopt;
    // The text goes into a file in memory, read as a large file is.
    int fd = memfd_create("tome-text", MFD_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    for (std::size_t done = 0; done < inside.Text.size();) {
        ssize_t n = write(fd, inside.Text.data() + done, inside.Text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            close(fd);
            return std::nullopt;
        }
        done += static_cast<std::size_t>(n);
    }
    return LargeText(path, fd, inside.Text.size());
}

std::optional<WideText> OpenLargeText(const std::string& path) {
    if (ChooseSourceFormat(path, {}) != SourceFormat::Text)
        return std::nullopt;
    int fd = open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
        static_cast<std::uint64_t>(info.st_size) < PlainTextBytes) {
        close(fd);
        return std::nullopt;
    }
    const auto size = static_cast<std::uint64_t>(info.st_size);
    // A large text is judged by its first bytes; a smaller one is read whole and must be a
    // plain text whose lines split as they do here, so that reading it as it is shows what
    // reading it whole would.
    std::string bytes(size >= LargeTextBytes ? BinaryLookBytes : static_cast<std::size_t>(size),
                      '\0');
    ssize_t got = pread(fd, bytes.data(), bytes.size(), 0);
    std::string_view read(bytes.data(), got > 0 ? static_cast<std::size_t>(got) : 0);
    if (!ReadsAsIs(path, read, size)) {
        close(fd);
        return std::nullopt;
    }
    return LargeText(path, fd, size);
}

} // namespace tome
