// The console port: what the screen layer needs from a real terminal or a test double.
#pragma once

#include "support/char_width.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tome {

constexpr int ScreenColumns = 80; // the narrowest screen, and the layout of every box
constexpr int MaxScreenRows = 255;
constexpr int MaxScreenColumns = 255; // a wider window shows this many at its left

// How a cell takes part in a character: the whole of it, or the left or right half (the
// tail) of a wide one. Both halves hold the same Ch; the tail shows nothing of its own.
enum class CellKind : std::uint8_t { Narrow, Wide, Tail };

// Ch values from here on name a cluster of the screen's ClusterTable (a character with its
// combining marks and joiners) instead of a lone character.
constexpr char32_t FirstClusterCh = 0x110000;
constexpr std::size_t MaxClusters = 8192;

// Ch values fit in CellChBits bits: Unicode and then the cluster numbers.
constexpr int CellChBits = 21;
constexpr char32_t CellChMask = (char32_t{1} << CellChBits) - 1;

// One screen cell: a Unicode character (code page 437 code 0 is U+0000, every other code its
// glyph, so a classic screen holds what it always showed) and a PC attribute byte, in four
// bytes as a classic screen's two were: the character in bits 0-20, the attribute in bits
// 21-28, the kind in bits 29-30 and bit 31 clear.
struct Cell {
    char32_t Ch : CellChBits = U' ';
    std::uint32_t Attr : 8 = 0x07;
    CellKind Kind : 2 = CellKind::Narrow;
    std::uint32_t Clear : 1 = 0; // always 0, so that every bit of a cell is known
    friend bool operator==(const Cell&, const Cell&) = default;
};
static_assert(sizeof(Cell) == 4);
static_assert(FirstClusterCh + MaxClusters - 1 <= CellChMask);

// The characters with marks that cells of one screen name, each kept once, at most
// MaxClusters of at most MaxClusterMarks marks each: a cluster once named keeps its number
// for the screen's lifetime, so cells saved under a box and what a terminal shows stay
// right. Past the bound a new cluster shows as its base character alone.
struct ClusterTable {
    std::vector<char32_t> Points;         // the clusters' characters, one after another
    std::vector<std::uint32_t> Starts{0}; // cluster i is Points[Starts[i]] .. Starts[i + 1]
    std::unordered_map<std::u32string, std::uint32_t> Numbers; // a cluster's index
};

// The characters a cell whose Ch is ch shows: its cluster's, or ch alone (the view is of ch
// then, which the caller keeps).
inline std::u32string_view CellPoints(const char32_t& ch, const ClusterTable* clusters) {
    if (ch >= FirstClusterCh && clusters) {
        std::size_t i = ch - FirstClusterCh;
        if (i + 1 < clusters->Starts.size())
            return std::u32string_view(clusters->Points.data() + clusters->Starts[i],
                                       clusters->Starts[i + 1] - clusters->Starts[i]);
    }
    return std::u32string_view(&ch, 1);
}

// One key as the keyboard delivers it: an ordinary character, or an extended key's scan code.
struct Key {
    bool Extended = false;
    std::uint8_t Code = 0;
    // The scan code of the Alt key this key also stands for, where the terminal sends Alt by
    // setting the eighth bit (Alt-C arrives as "ã"); 0 for none. With no character to
    // give, the key is extended with scan code 0, which no PC key has.
    std::uint8_t Meta = 0;
    // The character typed, beyond ASCII (a key from the terminal's character set); 0 for an
    // ASCII key or no character. A character that code page 437 lacks comes as an extended key
    // with scan code 0 and no Alt key: only a field for any script takes it (GetCharacterKey).
    char32_t Char = 0;
    friend bool operator==(const Key&, const Key&) = default;
};

// A character that code page 437 lacks: a key only for a field that takes any script.
constexpr bool BeyondCp437(Key key) {
    return key.Extended && key.Code == 0 && key.Meta == 0 && key.Char != 0;
}

// What ReadKey gives when the console's size changed: Rows() and Columns() have their new
// values, and the screen is to be laid out again. Scan code 255 is no PC key.
constexpr Key ResizeKey{true, 0xFF};

// Why a console ended for good: Ctrl-Break, or the end of its input (the terminal hung up or
// failed, or q was typed under the notice of a window too small).
enum class ConsoleEnd : std::uint8_t { Break, EndOfInput };

// What every read gives once the console has ended: open dialogs and commands give up as
// after Esc and the viewer ends, showing nothing more. Scan code 254 is no PC key.
constexpr Key EndKey{true, 0xFE};

// What a console shows: the cells, the cursor and the meaning of attribute bit 7.
struct Frame {
    std::uint8_t Rows = 25;
    std::uint8_t Columns = ScreenColumns;     // 80 or more
    const std::vector<Cell>* Cells = nullptr; // rows * columns, row after row
    const ClusterTable* Clusters = nullptr;   // what cells with a cluster's Ch show
    std::uint8_t CursorColumn = 1;            // from 1
    std::uint8_t CursorRow = 1;               // from 1
    std::uint8_t CursorStart = 6;             // scan lines of the cursor; start > end hides it
    std::uint8_t CursorEnd = 7;
    bool BlinkOff = false; // bit 7 is a bright background instead of blinking
};

// The port to the text console. The terminal and the headless test console implement it.
class Console {
  public:
    virtual ~Console() = default;
    // Row count (24 or more) and column count (80 or more) of the console; they change only
    // where ReadKey gives ResizeKey.
    virtual std::uint8_t Rows() const = 0;
    virtual std::uint8_t Columns() const { return ScreenColumns; }
    // True when the console shows colours; false for a monochrome screen.
    virtual bool ColourCapable() const = 0;
    // Brings the frame to the screen; only changed cells need to be sent.
    virtual void Present(const Frame& frame) = 0;
    // Tells the console that rows top..bottom of the model moved one row down (down) or up,
    // so it can let the terminal scroll them instead of redrawing.
    virtual void ScrollRows(std::uint8_t top, std::uint8_t bottom, bool down) = 0;
    // True when a key is waiting; never blocks.
    virtual bool KeyAvailable() = 0;
    // Waits for a key and returns it, sleeping meanwhile.
    virtual Key ReadKey() = 0;
    // ReadKey for a field that takes any script: a character that code page 437 lacks comes
    // too. Every other read, KeyAvailable and WaitForKey pass such a character over (it is
    // read and dropped), so that no other reader of keys meets it.
    virtual Key ReadCharacterKey() = 0;
    // Like ReadKey, but also ends, giving no key, when the console's event source (a watched
    // file, say) has news. A console without one only waits for a key.
    virtual std::optional<Key> ReadKeyOrEvent() { return ReadKey(); }
    // ReadCharacterKey that also ends, giving no key, on the event source's news.
    virtual std::optional<Key> ReadCharacterKeyOrEvent() { return ReadCharacterKey(); }
    // Waits the given number of milliseconds; keys pressed meanwhile stay queued.
    virtual void Wait(unsigned milliseconds) = 0;
    // Waits up to the given number of milliseconds, ending as soon as a key is waiting (it
    // stays queued). True when a key is waiting.
    virtual bool WaitForKey(unsigned milliseconds) = 0;
    // A steady clock in milliseconds, for pacing what a long command shows.
    virtual std::uint64_t Milliseconds() = 0;
    // Sounds the bell.
    virtual void Bell() = 0;
    // How the console ended, once it has: from then on every read gives EndKey at once,
    // KeyAvailable and WaitForKey are true, and nothing more reaches the screen.
    virtual std::optional<ConsoleEnd> Ended() const = 0;
    // Ctrl-Break: the console ends so.
    virtual void Break() = 0;
};

} // namespace tome
