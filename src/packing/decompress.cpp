// Decompressing a whole file in memory with zlib, liblzma, libzstd and libbz2, into a text
// that grows by doubling up to one byte past the limit, where a bomb is refused.
#include "packing/decompress.h"

#include "support/whole_number.h"

#include <bzlib.h>
#include <lzma.h>
#include <zlib.h>
#include <zstd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cstdint>
#include <cstring>

namespace tome {

namespace {

// The most memory liblzma may take for a stream's dictionary: xz -9 needs 65 MiB.
constexpr std::uint64_t LzmaMemoryLimit = 256u << 20;

constexpr std::array<unsigned char, 3> GzipMagic = {0x1F, 0x8B, 0x08};
constexpr std::array<unsigned char, 6> XzMagic = {0xFD, '7', 'z', 'X', 'Z', 0x00};
constexpr std::array<unsigned char, 4> ZstdMagic = {0x28, 0xB5, 0x2F, 0xFD};
// A bzip2 stream's first block, or its end when it holds no block.
constexpr std::array<unsigned char, 6> Bzip2Block = {0x31, 0x41, 0x59, 0x26, 0x53, 0x59};
constexpr std::array<unsigned char, 6> Bzip2End = {0x17, 0x72, 0x45, 0x38, 0x50, 0x90};

template <std::size_t N>
bool StartsWith(std::string_view bytes, const std::array<unsigned char, N>& magic,
                std::size_t at = 0) {
    return bytes.size() >= at + N && std::memcmp(bytes.data() + at, magic.data(), N) == 0;
}

unsigned char Byte(std::string_view bytes, std::size_t at) {
    return static_cast<unsigned char>(bytes[at]);
}

std::uint64_t LittleEndian(std::string_view bytes, std::size_t at, std::size_t count) {
    std::uint64_t value = 0;
    for (std::size_t k = count; k-- > 0;)
        value = value << 8 | Byte(bytes, at + k);
    return value;
}

bool IsGzip(std::string_view bytes) {
    return StartsWith(bytes, GzipMagic);
}

bool IsBzip2(std::string_view bytes) {
    return bytes.size() >= 10 && bytes.starts_with("BZh") && Byte(bytes, 3) >= '1' &&
           Byte(bytes, 3) <= '9' &&
           (StartsWith(bytes, Bzip2Block, 4) || StartsWith(bytes, Bzip2End, 4));
}

// The legacy lzma format has no magic: its header is judged as xz's own tools judge it, a
// properties byte, a dictionary of 2^n or 2^n + 2^(n-1) bytes and a size that is unknown
// (all ones) or below 256 GiB.
bool IsLzma(std::string_view bytes) {
    if (bytes.size() < 13 || Byte(bytes, 0) >= 9 * 5 * 5)
        return false;
    std::uint64_t dictionary = LittleEndian(bytes, 1, 4);
    if (dictionary < 4096)
        return false;
    std::uint64_t top = std::bit_floor(dictionary);
    if (dictionary != top && dictionary != top + top / 2)
        return false;
    std::uint64_t size = LittleEndian(bytes, 5, 8);
    return size == UINT64_MAX || size < (std::uint64_t{1} << 38);
}

bool IsZstd(std::string_view bytes) {
    // A zstd frame, or a skippable frame that zstd passes over.
    return StartsWith(bytes, ZstdMagic) ||
           (bytes.size() >= 8 && (Byte(bytes, 0) & 0xF0) == 0x50 && Byte(bytes, 1) == 0x2A &&
            Byte(bytes, 2) == 0x4D && Byte(bytes, 3) == 0x18);
}

// The text being decompressed: room for the next output, up to one byte past the limit.
class Output {
  public:
    // expected: the size the stream's own header or trailer gives, when it gives one: room
    // for it is kept at once (never past the limit), so the text is not copied as it grows.
    Output(std::string& text, std::size_t limit, std::uint64_t expected = 0)
        : Text_(text), Limit_(limit), Room_(limit == SIZE_MAX ? limit : limit + 1) {
        if (expected > 0)
            Text_.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(expected + 1, Room_)));
    }

    // Makes room for more; false when the text already passes the limit.
    bool Grow() {
        if (Used_ < Text_.size())
            return true;
        if (Used_ >= Room_)
            return false;
        Text_.resize(std::min(Room_, std::max<std::size_t>(Text_.size() * 2, 64u << 10)));
        return true;
    }
    char* Next() { return Text_.data() + Used_; }
    // The room free, at most what an interface with 32-bit counts takes at a call.
    std::size_t Free() const { return std::min<std::size_t>(Text_.size() - Used_, UINT_MAX); }
    void Wrote(std::size_t count) { Used_ += count; }
    // Whether the text passes the limit, so far or once whole.
    bool Passed() const { return Used_ > Limit_; }
    void Finish() { Text_.resize(Used_); }

  private:
    std::string& Text_;
    std::size_t Limit_;
    std::size_t Room_;
    std::size_t Used_ = 0;
};

Decompressed Damaged(Compression format, std::string_view why) {
    Decompressed result;
    result.Fault = "the " + std::string(CompressionName(format)) + " data is damaged: ";
    result.Fault->append(why);
    return result;
}

Decompressed TooLarge(std::size_t limit) {
    Decompressed result;
    result.Fault = "more than " + GroupedNumber(limit) + " bytes once decompressed";
    return result;
}

constexpr std::string_view CutShort = "it ends before the data does";

// What one call of a decoder did with the room it was given.
struct Step {
    std::size_t Wrote = 0;
    bool Ended = false;               // the stream is whole
    std::optional<std::string> Fault; // the data is damaged, and how
};

// Runs step (the free room's start and size in, what it did out) until the stream ends, the
// data fails or the text passes limit. expected: the size the stream's header or trailer
// gives, if any.
template <typename DecodeStep>
Decompressed Drive(Compression format, std::size_t limit, std::uint64_t expected, DecodeStep step) {
    Decompressed result;
    Output out(result.Text, limit, expected);
    std::optional<std::string> why;
    bool bomb = false;
    for (;;) {
        if (!out.Grow()) {
            bomb = true;
            break;
        }
        Step done = step(out.Next(), out.Free());
        out.Wrote(done.Wrote);
        if (done.Fault) {
            why = std::move(done.Fault);
            break;
        }
        if (done.Ended)
            break;
    }
    if (bomb || out.Passed())
        return TooLarge(limit);
    if (why)
        return Damaged(format, *why);
    out.Finish();
    return result;
}

// Every gzip member in turn; bytes after the last member that begin no other are left, as
// gzip leaves them.
Decompressed Gunzip(std::string_view bytes, std::size_t limit) {
    // The last member's size, from its trailer, where deflate could make it (at most 1,032
    // bytes from one).
    std::uint64_t trailer = bytes.size() >= 18 ? LittleEndian(bytes, bytes.size() - 4, 4) : 0;
    z_stream z{};
    if (inflateInit2(&z, 15 + 16) != Z_OK)
        return Damaged(Compression::Gzip, "zlib could not start");
    const auto* base = reinterpret_cast<const Bytef*>(bytes.data());
    std::size_t at = 0;
    Decompressed result = Drive(
        Compression::Gzip, limit, trailer <= 1032 * std::uint64_t{bytes.size()} ? trailer : 0,
        [&](char* room, std::size_t free) {
            Step done;
            z.next_in = const_cast<Bytef*>(base + at);
            z.avail_in = static_cast<uInt>(std::min<std::size_t>(bytes.size() - at, UINT_MAX));
            z.next_out = reinterpret_cast<Bytef*>(room);
            z.avail_out = static_cast<uInt>(free);
            int status = inflate(&z, Z_NO_FLUSH);
            at = static_cast<std::size_t>(z.next_in - base);
            done.Wrote = free - z.avail_out;
            if (status == Z_STREAM_END) {
                done.Ended = !IsGzip(bytes.substr(at));
                if (!done.Ended)
                    inflateReset(&z);
            } else if (status == Z_OK || status == Z_BUF_ERROR) {
                if (at == bytes.size() && z.avail_out > 0)
                    done.Fault = std::string(CutShort);
            } else {
                done.Fault = z.msg != nullptr ? z.msg : "zlib gave error " + std::to_string(status);
            }
            return done;
        });
    inflateEnd(&z);
    return result;
}

std::string LzmaFault(lzma_ret status) {
    switch (status) {
    case LZMA_FORMAT_ERROR:
        return "its header is in no format liblzma knows";
    case LZMA_OPTIONS_ERROR:
        return "it asks for options liblzma does not know";
    case LZMA_DATA_ERROR:
        return "the data is corrupt";
    case LZMA_BUF_ERROR:
        return std::string(CutShort);
    case LZMA_MEMLIMIT_ERROR:
        return "it needs more than " + GroupedNumber(LzmaMemoryLimit) + " bytes of memory";
    case LZMA_MEM_ERROR:
        return "out of memory";
    default:
        return "liblzma gave error " + std::to_string(static_cast<int>(status));
    }
}

// Every xz stream in turn (with the padding between them), or one legacy lzma stream.
Decompressed Unxz(Compression format, std::string_view bytes, std::size_t limit) {
    lzma_stream s = LZMA_STREAM_INIT;
    lzma_ret status = format == Compression::Xz
                          ? lzma_stream_decoder(&s, LzmaMemoryLimit, LZMA_CONCATENATED)
                          : lzma_alone_decoder(&s, LzmaMemoryLimit);
    if (status != LZMA_OK)
        return Damaged(format, LzmaFault(status));
    s.next_in = reinterpret_cast<const std::uint8_t*>(bytes.data());
    s.avail_in = bytes.size();
    Decompressed result = Drive(format, limit, 0, [&](char* room, std::size_t free) {
        Step done;
        s.next_out = reinterpret_cast<std::uint8_t*>(room);
        s.avail_out = free;
        status = lzma_code(&s, LZMA_FINISH);
        done.Wrote = free - s.avail_out;
        done.Ended = status == LZMA_STREAM_END;
        if (status != LZMA_OK && !done.Ended)
            done.Fault = LzmaFault(status);
        return done;
    });
    lzma_end(&s);
    return result;
}

// Every zstd frame in turn, skippable frames passed over.
Decompressed Unzstd(std::string_view bytes, std::size_t limit) {
    // The first frame's size, from its header, where one block a byte could make it.
    unsigned long long header = ZSTD_getFrameContentSize(bytes.data(), bytes.size());
    bool known = header != ZSTD_CONTENTSIZE_UNKNOWN && header != ZSTD_CONTENTSIZE_ERROR &&
                 header / 1024 <= bytes.size();
    ZSTD_DCtx* context = ZSTD_createDCtx();
    if (context == nullptr)
        return Damaged(Compression::Zstd, "out of memory");
    ZSTD_inBuffer in{bytes.data(), bytes.size(), 0};
    Decompressed result =
        Drive(Compression::Zstd, limit, known ? header : 0, [&](char* room, std::size_t free) {
            Step done;
            ZSTD_outBuffer chunk{room, free, 0};
            std::size_t status = ZSTD_decompressStream(context, &chunk, &in);
            done.Wrote = chunk.pos;
            if (ZSTD_isError(status) != 0)
                done.Fault = ZSTD_getErrorName(status);
            else if (in.pos == in.size && status == 0)
                done.Ended = true; // the last frame whole and written out
            else if (in.pos == in.size && chunk.pos < chunk.size)
                done.Fault = std::string(CutShort);
            return done;
        });
    ZSTD_freeDCtx(context);
    return result;
}

std::string Bzip2Fault(int status) {
    switch (status) {
    case BZ_DATA_ERROR:
        return "the data is corrupt";
    case BZ_DATA_ERROR_MAGIC:
        return "a stream has no bzip2 header";
    case BZ_MEM_ERROR:
        return "out of memory";
    default:
        return "libbz2 gave error " + std::to_string(status);
    }
}

// Every bzip2 stream in turn; bytes after the last stream that begin no other are left, as
// bzip2 leaves them.
Decompressed Bunzip2(std::string_view bytes, std::size_t limit) {
    bz_stream b{};
    if (BZ2_bzDecompressInit(&b, 0, 0) != BZ_OK)
        return Damaged(Compression::Bzip2, "libbz2 could not start");
    std::size_t at = 0;
    Decompressed result = Drive(Compression::Bzip2, limit, 0, [&](char* room, std::size_t free) {
        Step done;
        const unsigned offered =
            static_cast<unsigned>(std::min<std::size_t>(bytes.size() - at, UINT_MAX));
        b.next_in = const_cast<char*>(bytes.data() + at);
        b.avail_in = offered;
        b.next_out = room;
        b.avail_out = static_cast<unsigned>(free);
        int status = BZ2_bzDecompress(&b);
        at += offered - b.avail_in;
        done.Wrote = free - b.avail_out;
        if (status == BZ_STREAM_END) {
            done.Ended = !IsBzip2(bytes.substr(at));
            if (!done.Ended) {
                BZ2_bzDecompressEnd(&b);
                b = bz_stream{};
                if (BZ2_bzDecompressInit(&b, 0, 0) != BZ_OK)
                    done.Fault = "libbz2 could not start";
            }
        } else if (status == BZ_OK) {
            if (at == bytes.size() && b.avail_out > 0)
                done.Fault = std::string(CutShort);
        } else {
            done.Fault = Bzip2Fault(status);
        }
        return done;
    });
    BZ2_bzDecompressEnd(&b);
    return result;
}

} // namespace

Compression TellCompression(std::string_view bytes) {
    if (IsGzip(bytes))
        return Compression::Gzip;
    if (StartsWith(bytes, XzMagic))
        return Compression::Xz;
    if (IsZstd(bytes))
        return Compression::Zstd;
    if (IsBzip2(bytes))
        return Compression::Bzip2;
    if (IsLzma(bytes))
        return Compression::Lzma;
    return Compression::None;
}

std::string_view CompressionName(Compression format) {
    switch (format) {
    case Compression::Gzip:
        return "gzip";
    case Compression::Xz:
        return "xz";
    case Compression::Lzma:
        return "lzma";
    case Compression::Zstd:
        return "zstd";
    case Compression::Bzip2:
        return "bzip2";
    case Compression::None:
        break;
    }
    return "uncompressed";
}

Decompressed Decompress(std::string_view bytes, std::size_t limit) {
    switch (Compression format = TellCompression(bytes)) {
    case Compression::Gzip:
        return Gunzip(bytes, limit);
    case Compression::Xz:
    case Compression::Lzma:
        return Unxz(format, bytes, limit);
    case Compression::Zstd:
        return Unzstd(bytes, limit);
    case Compression::Bzip2:
        return Bunzip2(bytes, limit);
    case Compression::None:
        break;
    }
    Decompressed whole;
    if (bytes.size() > limit)
        return TooLarge(limit);
    whole.Text.assign(bytes);
    return whole;
}

std::string_view WithoutCompressionSuffix(std::string_view name) {
    for (std::string_view suffix : {".gz", ".xz", ".lzma", ".zst", ".bz2"}) {
        if (name.size() > suffix.size() &&
            std::equal(suffix.begin(), suffix.end(),
                       name.end() - static_cast<std::ptrdiff_t>(suffix.size()),
                       [](char a, char b) { return a == (b | 0x20); }))
            return name.substr(0, name.size() - suffix.size());
    }
    return name;
}

} // namespace tome
