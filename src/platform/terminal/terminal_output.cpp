// The frame writer: a diff against what the terminal shows, composed into one string.
#include "platform/terminal/terminal_output.h"

#include "support/cp437.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <optional>

namespace tome {

namespace {

// Frames and the shown cells have the screen's width (the console composes no other).
std::size_t CellIndex(const TerminalScreen& s, int row, int column) {
    return static_cast<std::size_t>(row * s.Columns + column);
}

std::uint8_t AttrOf(std::uint32_t value) {
    return static_cast<std::uint8_t>(value >> 21);
}
char32_t CharOf(std::uint32_t value) {
    return value & CellChMask;
}
CellKind KindOf(std::uint32_t value) {
    return static_cast<CellKind>((value >> 29) & 3);
}
// A narrow cell of an ASCII character.
bool IsNarrowAscii(std::uint32_t value) {
    return (value & (CellChMask | 3u << 29)) < 0x80;
}

// Half of a wide character, as WantedAt gives it.
std::uint32_t WideValueAt(const TerminalScreen& s, const Frame& frame, int row, int column) {
    const std::vector<Cell>& cells = *frame.Cells;
    std::size_t i = CellIndex(s, row, column);
    const Cell& cell = cells[i];
    int width = std::min(s.Columns, s.Abilities.Columns);
    if (cell.Kind == CellKind::Wide) {
        if (column + 1 < width && cells[i + 1].Kind == CellKind::Tail && cells[i + 1].Ch == cell.Ch)
            return CellValueOf(cell.Ch, cell.Attr, CellKind::Wide);
    } else if (column > 0 && column < width && cells[i - 1].Kind == CellKind::Wide &&
               cells[i - 1].Ch == cell.Ch) {
        return CellValueOf(cell.Ch, cells[i - 1].Attr, CellKind::Tail);
    }
    return CellValueOf(U' ', cell.Attr, CellKind::Narrow);
}

// Cell (row, column) of the frame as the writer compares it. Half of a wide character whose
// other half is missing, or that the right edge cuts, is a blank; a tail takes the attribute
// of its left half, in which the terminal draws the whole character.
inline std::uint32_t WantedAt(const TerminalScreen& s, const Frame& frame, int row, int column) {
    const Cell& cell = (*frame.Cells)[CellIndex(s, row, column)];
    if (cell.Kind == CellKind::Narrow) [[likely]]
        return CellValueOf(cell.Ch, cell.Attr, CellKind::Narrow);
    return WideValueAt(s, frame, row, column);
}

// One row of the frame as the writer compares its cells.
using RowValues = std::array<std::uint32_t, MaxScreenColumns>;

// A cell's fields as the writer compares them: on a little-endian machine a cell's own four
// bytes (its bit-fields are laid out from bit 0 in the order of CellValueOf).
inline std::uint32_t ValueOfCell(const Cell& cell) {
    if constexpr (std::endian::native == std::endian::little)
        return std::bit_cast<std::uint32_t>(cell);
    else
        return CellValueOf(cell.Ch, static_cast<std::uint8_t>(cell.Attr), cell.Kind);
}

// Every cell of a row of the frame as WantedAt gives it: the narrow cells' values in one pass,
// then the halves of wide characters, where there are any, as WideValueAt gives them.
inline void TakeWantedRow(const TerminalScreen& s, const Frame& frame, int row, RowValues& values) {
    const Cell* cells = frame.Cells->data() + CellIndex(s, row, 0);
    std::uint32_t* wanted = values.data();
    const int columns = s.Columns; // held here: a store to wanted could be to s.Columns
    std::uint32_t together = 0;    // every cell's bits, for their kinds
    for (int column = 0; column < columns; ++column) {
        std::uint32_t value = ValueOfCell(cells[column]);
        wanted[column] = value;
        together |= value;
    }
    if (KindOf(together) == CellKind::Narrow)
        return;
    for (int column = 0; column < columns; ++column)
        if (cells[column].Kind != CellKind::Narrow)
            wanted[column] = WideValueAt(s, frame, row, column);
}

// A character for a UTF-8 terminal; '?' for one that a terminal could take for a control.
void AppendShown(std::string& out, char32_t u) {
    if (u < 0x20 || (u >= 0x7F && u < 0xA0) || (u >= 0xD800 && u < 0xE000) || u > 0x10FFFF)
        out += '?';
    else
        AppendUtf8(out, u);
}

// GlyphOf for a cell that is no narrow ASCII character.
const std::string& GlyphBeyondAscii(TerminalScreen& s, const Frame& frame, std::uint32_t value) {
    char32_t ch = CharOf(value);
    bool wide = KindOf(value) == CellKind::Wide;
    // A UTF-8 terminal shows a look-alike (a Greek beta beside the German sharp s) as itself;
    // only a code page 437 glyph goes through the glyph table.
    if (!wide && ch < FirstClusterCh)
        if (std::optional<std::uint8_t> code = UnicodeToCp437(ch);
            code && (!s.Utf8 || Cp437ToUnicode(*code) == ch))
            return s.Glyphs[*code];
    std::u32string_view points = CellPoints(ch, frame.Clusters);
    s.Scratch.clear();
    if (s.Utf8) {
        for (char32_t u : points)
            AppendShown(s.Scratch, u);
    } else if (wide) {
        s.Scratch = "??";
    } else if (std::optional<std::uint8_t> code = UnicodeToCp437(points[0]);
               code && points[0] < FirstClusterCh) {
        return s.Glyphs[*code];
    } else {
        s.Scratch = "?";
    }
    return s.Scratch;
}

// The bytes that show a cell: a code page 437 character as it always showed, anything else
// as itself on a UTF-8 terminal, elsewhere as its base character where code page 437 has
// it, else '?' ("??" for a wide character, so that the columns stay).
inline const std::string& GlyphOf(TerminalScreen& s, const Frame& frame, std::uint32_t value) {
    if (IsNarrowAscii(value)) [[likely]]
        return s.Glyphs[value & 0x7F];
    return GlyphBeyondAscii(s, frame, value);
}

// A capability of s.abilities with its parameters filled in, from the cache where it was
// filled in before: filling in is far slower than the rest of composing a frame.
const std::string& Expand(const TerminalScreen& s, Capability capability, int first,
                          int second = 0) {
    static const std::string none;
    const std::string& text = s.Abilities[capability];
    if (text.empty() || s.Abilities.Expand == nullptr)
        return none;
    std::uint64_t key = static_cast<std::uint64_t>(capability) << 48 |
                        (static_cast<std::uint64_t>(first) & 0xFFFFFF) << 24 |
                        (static_cast<std::uint64_t>(second) & 0xFFFFFF);
    auto found = s.Expansions.find(key);
    if (found == s.Expansions.end())
        found = s.Expansions.emplace(key, s.Abilities.Expand(text, first, second)).first;
    return found->second;
}

std::string Repeat(const std::string& text, int count) {
    std::string result;
    for (int i = 0; i < count; ++i)
        result += text;
    return result;
}

// The shorter of n single steps and the parametrised move; none when the terminal has
// neither.
std::optional<std::string> Steps(const TerminalScreen& s, Capability oneStep, Capability many,
                                 int n) {
    const std::string& one = s.Abilities[oneStep];
    if (n == 0)
        return std::string();
    std::optional<std::string> best;
    constexpr int MostSteps = 4; // beyond this the parametrised move is always shorter
    if (!one.empty() && (n <= MostSteps || s.Abilities[many].empty()))
        best = Repeat(one, n);
    const std::string& parametrised = Expand(s, many, n);
    if (!parametrised.empty() && (!best || parametrised.size() < best->size()))
        best = parametrised;
    return best;
}

// Moves along the cursor's row from column from to column to.
std::optional<std::string> Along(const TerminalScreen& s, int from, int to) {
    const TerminalAbilities& a = s.Abilities;
    if (from == to)
        return std::string();
    std::optional<std::string> best;
    auto consider = [&](std::optional<std::string> candidate) {
        if (candidate && (!best || candidate->size() < best->size()))
            best = std::move(candidate);
    };
    if (to > from)
        consider(Steps(s, Capability::CursorRight1, Capability::CursorRight, to - from));
    else
        consider(Steps(s, Capability::CursorLeft1, Capability::CursorLeft, from - to));
    if (std::optional<std::string> right =
            Steps(s, Capability::CursorRight1, Capability::CursorRight, to))
        consider(a[Capability::LineStart] + *right);
    if (const std::string& hpa = Expand(s, Capability::ColumnAddress, to); !hpa.empty())
        consider(hpa);
    return best;
}

// True when line feeds from the cursor's row down to row pass no bottom of the scroll region,
// where a line feed would scroll.
bool LineFeedsSafe(const TerminalScreen& s, int row) {
    return !(s.CursorRow <= s.RegionBottom && s.RegionBottom < row);
}

// True when moving up from the cursor's row to row is not stopped by the region's top.
bool UpSafe(const TerminalScreen& s, int row) {
    return !(row < s.RegionTop && s.CursorRow >= s.RegionTop);
}

// The cheapest string that takes the cursor to (row, column): an absolute address, or from
// where it is with a carriage return, line feeds or upward steps and steps along the row.
std::string MoveString(const TerminalScreen& s, int row, int column) {
    const TerminalAbilities& a = s.Abilities;
    if (!s.WrapPending && s.CursorRow == row && s.CursorColumn == column)
        return {};
    std::string best = Expand(s, Capability::CursorAddress, row, column);
    auto consider = [&](const std::optional<std::string>& candidate) {
        if (candidate && (best.empty() || candidate->size() < best.size()))
            best = *candidate;
    };
    if (s.CursorRow >= 0 && s.CursorColumn >= 0) {
        std::optional<std::string> fromStart =
            Steps(s, Capability::CursorRight1, Capability::CursorRight, column);
        if (row == s.CursorRow) {
            // A carriage return also ends a pending wrap.
            if (s.WrapPending) {
                if (fromStart)
                    consider(a[Capability::LineStart] + *fromStart);
            } else {
                consider(Along(s, s.CursorColumn, column));
            }
        } else if (row > s.CursorRow && row - s.CursorRow <= 4 && fromStart &&
                   LineFeedsSafe(s, row)) {
            // Carriage return first, so a terminal in newline mode goes to the same place.
            consider(a[Capability::LineStart] + Repeat(a[Capability::LineFeed], row - s.CursorRow) +
                     *fromStart);
        } else if (row < s.CursorRow && UpSafe(s, row)) {
            if (std::optional<std::string> up =
                    Steps(s, Capability::CursorUp1, Capability::CursorUp, s.CursorRow - row)) {
                if (fromStart)
                    consider(a[Capability::LineStart] + *up + *fromStart);
                if (!s.WrapPending)
                    if (std::optional<std::string> along = Along(s, s.CursorColumn, column))
                        consider(*up + *along);
            }
        }
        if (!s.WrapPending) {
            const std::string& vpa = Expand(s, Capability::RowAddress, row);
            std::optional<std::string> along = Along(s, s.CursorColumn, column);
            if (!vpa.empty() && along)
                consider(vpa + *along);
        }
    }
    return best;
}

void MoveTo(TerminalScreen& s, int row, int column) {
    s.Out += MoveString(s, row, column);
    s.CursorRow = row;
    s.CursorColumn = column;
    s.WrapPending = false;
}

// The parameters of a lone select-graphic-rendition sequence (ESC [ digits and ; m), or none.
std::optional<std::string_view> SgrParameters(std::string_view text) {
    if (text.size() < 3 || text.substr(0, 2) != "\x1b[" || text.back() != 'm')
        return std::nullopt;
    std::string_view parameters = text.substr(2, text.size() - 3);
    if (parameters.find_first_not_of("0123456789;") != std::string_view::npos)
        return std::nullopt;
    return parameters;
}

// Appends the attribute strings of one look change, each select-graphic-rendition sequence
// joined to one just before it: ESC[37m ESC[40m goes out as ESC[37;40m.
struct LookWriter {
    std::string& Out;
    std::size_t SgrAt = std::string::npos; // where the sequence that ends out starts

    void Add(const std::string& piece) {
        std::optional<std::string_view> parameters = SgrParameters(piece);
        if (parameters && SgrAt != std::string::npos) {
            Out.pop_back(); // the m
            if (Out.size() == SgrAt + 2)
                Out += '0'; // ESC[m is ESC[0m
            Out += ';';
            Out += parameters->empty() ? std::string_view("0") : *parameters;
            Out += 'm';
            return;
        }
        // A string such as ESC(B ESC[m can end in one that the next joins.
        std::size_t start = piece.rfind("\x1b[");
        bool endsInSgr =
            start != std::string::npos && SgrParameters(std::string_view(piece).substr(start));
        SgrAt = endsInSgr ? Out.size() + start : std::string::npos;
        Out += piece;
    }
};

void SetLook(TerminalScreen& s, const CellLook& look) {
    const TerminalAbilities& a = s.Abilities;
    if (s.LookKnown && s.Look == look)
        return;
    LookWriter writer{s.Out};
    const CellLook& now = s.Look;
    bool reset = !s.LookKnown || (now.Bold && !look.Bold) || (now.Underline && !look.Underline) ||
                 (now.Reverse && !look.Reverse) || (now.Blink && !look.Blink);
    if (reset) {
        writer.Add(a[Capability::AttributesOff]);
        s.Look = CellLook{};
        s.LookKnown = true;
    }
    if (look.Bold && !s.Look.Bold)
        writer.Add(a[Capability::Bold]);
    if (look.Underline && !s.Look.Underline)
        writer.Add(a[Capability::Underline]);
    if (look.Reverse && !s.Look.Reverse)
        writer.Add(a[Capability::Reverse]);
    if (look.Blink && !s.Look.Blink)
        writer.Add(a[Capability::Blink]);
    if (look.Foreground >= 0 && look.Foreground != s.Look.Foreground)
        writer.Add(Expand(s, Capability::Foreground, look.Foreground));
    if (look.Background >= 0 && look.Background != s.Look.Background)
        writer.Add(Expand(s, Capability::Background, look.Background));
    s.Look = look;
}

const CellLook& LookOf(const TerminalScreen& s, std::uint32_t value) {
    return s.Looks[AttrOf(value)];
}

// Writes a cell, a wide character over its tail too, at the cursor; gives the cells written.
int PutAnyCell(TerminalScreen& s, const Frame& frame, int row, int column, std::uint32_t value) {
    const TerminalAbilities& a = s.Abilities;
    SetLook(s, LookOf(s, value));
    int cells = KindOf(value) == CellKind::Wide ? 2 : 1;
    int end = column + cells - 1;
    // Writing over half of a wide character blanks its other half.
    if (column > 0 && KindOf(s.Shown[CellIndex(s, row, column)]) == CellKind::Tail)
        s.Shown[CellIndex(s, row, column - 1)] = UnknownCell;
    if (end + 1 < s.Columns && KindOf(s.Shown[CellIndex(s, row, end)]) == CellKind::Wide)
        s.Shown[CellIndex(s, row, end + 1)] = UnknownCell;
    s.Shown[CellIndex(s, row, column)] = value;
    if (cells == 2)
        s.Shown[CellIndex(s, row, end)] = CellValueOf(CharOf(value), AttrOf(value), CellKind::Tail);
    const std::string& glyph = GlyphOf(s, frame, value);
    bool lastColumn = end == a.Columns - 1;
    if (lastColumn && row == a.Lines - 1 && a.AutoMargin && !a.EatNewlineGlitch) {
        // The bottom-right cell of a terminal that wraps at once would scroll the screen:
        // it is written with the margins off, or left as it is where they cannot be.
        if (!a[Capability::MarginsOff].empty() && !a[Capability::MarginsOn].empty())
            s.Out += a[Capability::MarginsOff] + glyph + a[Capability::MarginsOn];
        s.CursorRow = s.CursorColumn = -1;
        return cells;
    }
    s.Out += glyph;
    if (!lastColumn) {
        s.CursorColumn = end + 1;
    } else if (!a.AutoMargin) {
        s.CursorColumn = end;
    } else if (a.EatNewlineGlitch) {
        s.CursorColumn = end;
        s.WrapPending = true;
    } else {
        s.CursorRow = row + 1;
        s.CursorColumn = 0;
    }
    return cells;
}

// PutAnyCell, with the usual cell written here: a narrow ASCII character in the look the
// terminal has, short of the last column, over a cell that shows no half of a wide one (a
// narrow one, or one not known).
inline int PutCell(TerminalScreen& s, const Frame& frame, int row, int column,
                   std::uint32_t value) {
    std::size_t i = CellIndex(s, row, column);
    CellKind under = KindOf(s.Shown[i]);
    if (IsNarrowAscii(value) && column + 1 < s.Abilities.Columns && under != CellKind::Wide &&
        under != CellKind::Tail && s.LookKnown && LookOf(s, value) == s.Look) [[likely]] {
        s.Shown[i] = value;
        s.Out += s.Glyphs[value & 0x7F];
        s.CursorColumn = column + 1;
        return 1;
    }
    return PutAnyCell(s, frame, row, column, value);
}

// True when erasing (or scrolling) in this look leaves blanks that look like its cells:
// blanks show only their background, and the terminal erases in the current one (bce), or
// there are no colours at all.
bool Erasable(const TerminalScreen& s, const CellLook& look) {
    if (look.Underline || look.Reverse || look.Blink)
        return false;
    return s.Abilities.Depth == ColourDepth::Mono || s.Abilities.BackColourErase;
}

bool IsBlank(std::uint32_t value) {
    return KindOf(value) == CellKind::Narrow && (CharOf(value) == ' ' || CharOf(value) == 0);
}

// One row of the frame as the writer compares it, and where the blanks in one attribute that
// end it begin: from BlankFrom on, and from no column before it, the rest of the row is blank
// in the attribute of its first cell (BlankFrom is the width where the row ends otherwise).
struct WantedRow {
    const std::uint32_t* Cells = nullptr;
    int BlankFrom = 0;
};

WantedRow RowOfWanted(const RowValues& values, int width) {
    WantedRow wanted{values.data(), width};
    if (width == 0 || !IsBlank(wanted.Cells[width - 1]))
        return wanted;
    std::uint8_t attr = AttrOf(wanted.Cells[width - 1]);
    int from = width - 1;
    while (from > 0 && IsBlank(wanted.Cells[from - 1]) && AttrOf(wanted.Cells[from - 1]) == attr)
        --from;
    wanted.BlankFrom = from;
    return wanted;
}

// Ends a row whose remaining cells are all blanks in one attribute with one erase, where the
// terminal erases in that attribute's look: blanks only show their background (bce, or no
// colours at all) and carry no underline or reverse. Erasing to the end of the line is used
// only where the row ends at column 80; on a wider terminal the count of cells is erased.
bool EraseRest(TerminalScreen& s, const WantedRow& wanted, int row, int column, int width) {
    const TerminalAbilities& a = s.Abilities;
    if (column < wanted.BlankFrom)
        return false;
    std::uint32_t first = wanted.Cells[column];
    CellLook look = LookOf(s, first);
    if (!Erasable(s, look))
        return false;
    std::string erase;
    if (width == a.Columns)
        erase = a[Capability::ClearToEnd];
    if (erase.empty())
        erase = Expand(s, Capability::EraseChars, width - column);
    if (erase.empty() || static_cast<int>(erase.size()) >= width - column)
        return false;
    MoveTo(s, row, column);
    SetLook(s, look);
    s.Out += erase;
    std::copy(wanted.Cells + column, wanted.Cells + width,
              s.Shown.begin() + static_cast<std::ptrdiff_t>(CellIndex(s, row, column)));
    return true;
}

// Repeats the cell just written, with the terminal's own repeat where that is shorter: the
// bars' long runs of blanks.
int RepeatRun(TerminalScreen& s, const WantedRow& wanted, int row, int column, int width) {
    const TerminalAbilities& a = s.Abilities;
    if (a[Capability::RepeatChar].empty() || column == 0 || s.WrapPending)
        return 0;
    std::uint32_t value = wanted.Cells[column - 1];
    char32_t ch = CharOf(value);
    if (ch < 0x20 || ch > 0x7E || KindOf(value) != CellKind::Narrow)
        return 0; // plain ASCII only: every terminal repeats that the same way
    int end = column;
    while (end < width && wanted.Cells[end] == value && s.Shown[CellIndex(s, row, end)] != value)
        ++end;
    int count = end - column;
    // Stop short of the last column, so the cursor never waits to wrap after a repeat.
    if (end == a.Columns)
        --count;
    constexpr int ShortestRepeat = 8; // a repeat costs about as many bytes as this
    if (count < ShortestRepeat)
        return 0;
    std::string repeat = Expand(s, Capability::RepeatChar, static_cast<int>(ch), count);
    if (repeat.empty() || static_cast<int>(repeat.size()) >= count)
        return 0;
    s.Out += repeat;
    for (int c = column; c < column + count; ++c)
        s.Shown[CellIndex(s, row, c)] = value;
    s.CursorColumn = column + count;
    return count;
}

void DrawRow(TerminalScreen& s, const Frame& frame, int row, int width) {
    RowValues values;
    TakeWantedRow(s, frame, row, values);
    const std::uint32_t* shown = s.Shown.data() + CellIndex(s, row, 0);
    if (std::equal(values.data(), values.data() + width, shown))
        return; // the terminal shows the row already
    WantedRow cells = RowOfWanted(values, width);
    auto wanted = [&](int c) { return cells.Cells[c]; };
    auto same = [&](int c) { return shown[c] == cells.Cells[c]; };
    int c = 0;
    while (c < width) {
        if (same(c)) {
            ++c;
            continue;
        }
        // A tail is drawn with its left half (WantedAt gives none without one).
        if (KindOf(wanted(c)) == CellKind::Tail)
            --c;
        if (EraseRest(s, cells, row, c, width))
            return;
        MoveTo(s, row, c);
        for (;;) {
            c += PutCell(s, frame, row, c, wanted(c));
            c += RepeatRun(s, cells, row, c, width);
            if (c >= width)
                return;
            if (!same(c)) {
                if (KindOf(wanted(c)) == CellKind::Tail)
                    break;
                if (EraseRest(s, cells, row, c, width))
                    return;
                continue;
            }
            // Cells that already show right: step over them, or write them again where
            // that is shorter than moving (a few plain characters in the same look).
            int next = c;
            while (next < width && same(next))
                ++next;
            if (next == width)
                return;
            std::size_t rewrite = 0;
            bool sameLook = true;
            for (int k = c; k < next && sameLook; ++k) {
                std::uint32_t v = wanted(k);
                if (KindOf(v) == CellKind::Tail)
                    continue;
                sameLook = LookOf(s, v) == s.Look;
                rewrite += GlyphOf(s, frame, v).size();
            }
            // No move is shorter than three bytes.
            if (s.WrapPending || !sameLook ||
                (rewrite > 3 && rewrite > MoveString(s, row, next).size())) {
                c = next;
                break;
            }
            while (c < next)
                c += PutCell(s, frame, row, c, wanted(c));
            if (c >= width)
                return;
        }
    }
}

// A terminal that wraps at once after its last column would scroll a kept region when the
// region's bottom row is written to its end, so there the region is reset after each scroll.
bool KeepsRegion(const TerminalAbilities& a) {
    return !a.AutoMargin || a.EatNewlineGlitch;
}

// The whole screen as the scroll region again; the cursor's place is then unknown.
void ResetRegion(TerminalScreen& s) {
    const TerminalAbilities& a = s.Abilities;
    if (s.RegionTop == 0 && s.RegionBottom == a.Lines - 1)
        return;
    s.Out += Expand(s, Capability::ScrollRegion, 0, a.Lines - 1);
    s.RegionTop = 0;
    s.RegionBottom = a.Lines - 1;
    s.CursorRow = s.CursorColumn = -1;
    s.WrapPending = false;
}

void MarkUnknown(TerminalScreen& s, int top, int bottom) {
    for (int row = top; row <= bottom; ++row)
        std::fill_n(s.Shown.begin() + static_cast<std::ptrdiff_t>(CellIndex(s, row - 1, 0)),
                    s.Columns, UnknownCell);
}

bool CanScroll(const TerminalAbilities& a) {
    bool region = !a[Capability::ScrollRegion].empty() && !a[Capability::ScrollForward].empty() &&
                  !a[Capability::ScrollReverse].empty();
    bool lines = (!a[Capability::InsertLine].empty() || !a[Capability::InsertLines].empty()) &&
                 (!a[Capability::DeleteLine].empty() || !a[Capability::DeleteLines].empty());
    return region || lines;
}

std::string LinesOp(const TerminalScreen& s, Capability one, Capability many, int n) {
    std::optional<std::string> op = Steps(s, one, many, n);
    return op ? *op : std::string();
}

// The terminal's scrolls, before anything is drawn. The rows a scroll uncovers come in blank
// in the current background (bce): where the frame wants blanks in an attribute that erases
// like that, the writer sets it first and the rows need no erasing afterwards.
void EmitScrolls(TerminalScreen& s, const Frame& frame) {
    const TerminalAbilities& a = s.Abilities;
    bool single = s.Scrolls.size() == 1; // uncovered rows are known only for a lone scroll
    for (const TerminalScroll& scroll : s.Scrolls) {
        int n = std::abs(scroll.Count);
        bool up = scroll.Count > 0;
        if (n == 0)
            continue;
        int uncovered = up ? scroll.Bottom - n : scroll.Top - 1; // first uncovered row, from 0
        std::uint32_t fill = UnknownCell;
        if (a.Columns > s.Columns && a.BackColourErase) {
            // The uncovered rows are blank across the whole width: in the terminal's own
            // colours, so nothing right of column 80 takes a colour.
            s.Out += a[Capability::AttributesOff];
            s.Look = CellLook{};
            s.LookKnown = !a[Capability::AttributesOff].empty();
        } else if (single && scroll.Bottom <= frame.Rows) {
            std::uint32_t v = WantedAt(s, frame, uncovered, s.Columns - 1);
            if (IsBlank(v) && Erasable(s, LookOf(s, v))) {
                fill = CellValueOf(U' ', AttrOf(v), CellKind::Narrow);
                SetLook(s, LookOf(s, v));
            }
        }
        int cursorAt = -1;
        if (!a[Capability::ScrollRegion].empty() && !a[Capability::ScrollForward].empty() &&
            !a[Capability::ScrollReverse].empty()) {
            if (s.RegionTop != scroll.Top - 1 || s.RegionBottom != scroll.Bottom - 1) {
                // Setting the region homes the cursor on most terminals: its place is unknown.
                s.Out += Expand(s, Capability::ScrollRegion, scroll.Top - 1, scroll.Bottom - 1);
                s.RegionTop = scroll.Top - 1;
                s.RegionBottom = scroll.Bottom - 1;
                s.CursorRow = s.CursorColumn = -1;
            }
            int at = up ? scroll.Bottom - 1 : scroll.Top - 1;
            MoveTo(s, at, 0);
            s.Out += up ? LinesOp(s, Capability::ScrollForward, Capability::ScrollForwardN, n)
                        : LinesOp(s, Capability::ScrollReverse, Capability::ScrollReverseN, n);
            // The scroll leaves the cursor where it was, on the region's edge.
            cursorAt = at;
            if (!KeepsRegion(a)) {
                ResetRegion(s);
                cursorAt = -1;
            }
        } else {
            // Delete and insert lines: the rows below the region go up and come back.
            int removeAt = up ? scroll.Top - 1 : scroll.Bottom - n;
            int insertAt = up ? scroll.Bottom - n : scroll.Top - 1;
            s.Out += Expand(s, Capability::CursorAddress, removeAt, 0);
            s.Out += LinesOp(s, Capability::DeleteLine, Capability::DeleteLines, n);
            s.Out += Expand(s, Capability::CursorAddress, insertAt, 0);
            s.Out += LinesOp(s, Capability::InsertLine, Capability::InsertLines, n);
        }
        if (fill != UnknownCell) {
            for (int row = uncovered; row < uncovered + n; ++row)
                std::fill_n(s.Shown.begin() + static_cast<std::ptrdiff_t>(CellIndex(s, row, 0)),
                            s.Columns, fill);
        }
        s.CursorRow = cursorAt;
        s.CursorColumn = cursorAt < 0 ? -1 : 0;
        s.WrapPending = false;
    }
    s.Scrolls.clear();
}

// The rows of a frame that the terminal already shows elsewhere (PgDn keeps the last line
// of the page at the top): one scroll of a region moves them there, where that saves more
// bytes than the scroll costs. Scrolls queued by the program itself come first.
void PlanScroll(TerminalScreen& s, const Frame& frame, int rows) {
    if (!s.Scrolls.empty() || !CanScroll(s.Abilities) || rows < 3)
        return;
    constexpr std::uint64_t Unmatched = 0;
    std::vector<std::uint64_t> wanted(static_cast<std::size_t>(rows)), shown(wanted.size());
    std::vector<int> weight(wanted.size());
    bool anyKnown = false;
    for (int r = 0; r < rows; ++r) {
        RowValues values;
        TakeWantedRow(s, frame, r, values);
        std::uint64_t hashWanted = 14695981039346656037ull, hashShown = hashWanted;
        bool known = true;
        int length = 0;
        for (int c = 0; c < s.Columns; ++c) {
            std::uint32_t v = values[static_cast<std::size_t>(c)];
            std::uint32_t w = s.Shown[CellIndex(s, r, c)];
            hashWanted = (hashWanted ^ v) * 1099511628211ull;
            hashShown = (hashShown ^ w) * 1099511628211ull;
            known = known && w != UnknownCell;
            if (!IsBlank(v))
                length = c + 1;
        }
        auto i = static_cast<std::size_t>(r);
        wanted[i] = hashWanted | 1;
        shown[i] = known ? hashShown | 1 : Unmatched;
        anyKnown = anyKnown || known;
        weight[i] = length + 3; // about what drawing the row costs
    }
    if (!anyKnown)
        return; // no row of the terminal's is known: nothing to move (after a clear)
    auto at = [](const std::vector<std::uint64_t>& v, int r) {
        return v[static_cast<std::size_t>(r)];
    };
    constexpr int ScrollCost = 36; // region, address, scroll, region again, an address after
    // A scroll gains at most the weight of the rows that change.
    int changing = 0;
    for (int r = 0; r < rows; ++r)
        if (at(wanted, r) != at(shown, r))
            changing += weight[static_cast<std::size_t>(r)];
    if (changing <= ScrollCost)
        return;
    int bestNet = 0, bestTop = 0, bestBottom = 0, bestShift = 0;
    for (int shift = 1 - rows; shift < rows; ++shift) {
        if (shift == 0)
            continue;
        // Rows r that show what the terminal has on row r + shift now.
        int top = rows, bottom = -1, gain = 0;
        for (int r = 0; r < rows; ++r) {
            int from = r + shift;
            if (from < 0 || from >= rows || at(wanted, r) != at(shown, from) ||
                at(wanted, r) == at(shown, r))
                continue;
            top = std::min({top, r, from});
            bottom = std::max({bottom, r, from});
            gain += weight[static_cast<std::size_t>(r)];
        }
        if (gain <= ScrollCost)
            continue;
        // Rows of the region that show right already and would not after the scroll.
        int loss = 0;
        for (int r = top; r <= bottom; ++r) {
            int from = r + shift;
            bool movedRight = from >= top && from <= bottom && at(wanted, r) == at(shown, from);
            if (at(wanted, r) == at(shown, r) && !movedRight)
                loss += weight[static_cast<std::size_t>(r)];
        }
        int net = gain - loss - ScrollCost;
        if (net > bestNet) {
            bestNet = net;
            bestTop = top;
            bestBottom = bottom;
            bestShift = shift;
        }
    }
    if (bestNet <= 0)
        return;
    auto rowAt = [&](int row) {
        return s.Shown.begin() + static_cast<std::ptrdiff_t>(CellIndex(s, row, 0));
    };
    int n = std::abs(bestShift);
    if (bestShift > 0) {
        std::copy(rowAt(bestTop + n), rowAt(bestBottom + 1), rowAt(bestTop));
        MarkUnknown(s, bestBottom - n + 2, bestBottom + 1);
    } else {
        std::copy_backward(rowAt(bestTop), rowAt(bestBottom - n + 1), rowAt(bestBottom + 1));
        MarkUnknown(s, bestTop + 1, bestTop + n);
    }
    s.Scrolls.push_back(TerminalScroll{bestTop + 1, bestBottom + 1, bestShift});
}

} // namespace

void StartTerminalScreen(TerminalScreen& screen, int rows, int columns) {
    screen.Rows = rows;
    screen.Columns = columns;
    screen.Shown.assign(static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns),
                        UnknownCell);
    screen.CursorRow = screen.CursorColumn = -1;
    screen.RegionTop = 0;
    screen.RegionBottom = screen.Abilities.Lines - 1;
    screen.WrapPending = false;
    screen.LookKnown = false;
    screen.CursorVisible = -1;
    screen.Scrolls.clear();
    screen.Out.clear();
    screen.LooksFor = -1;
    screen.Expansions.clear();
}

void ComposeClear(TerminalScreen& screen) {
    const TerminalAbilities& a = screen.Abilities;
    ResetRegion(screen);
    // In plain attributes, so the terminal clears in its own colours.
    screen.Out += a[Capability::AttributesOff];
    screen.LookKnown = !a[Capability::AttributesOff].empty();
    screen.Look = CellLook{};
    screen.Out += a[Capability::ClearScreen];
    screen.CursorRow = a[Capability::ClearScreen].empty() ? -1 : 0;
    screen.CursorColumn = screen.CursorRow;
    screen.WrapPending = false;
    screen.Scrolls.clear();
    std::fill(screen.Shown.begin(), screen.Shown.end(), UnknownCell);
}

void QueueScroll(TerminalScreen& screen, int top, int bottom, bool down) {
    if (top < 1 || bottom <= top || bottom > screen.Rows)
        return;
    auto rowAt = [&](int row) {
        return screen.Shown.begin() + static_cast<std::ptrdiff_t>(CellIndex(screen, row - 1, 0));
    };
    if (down) {
        std::copy_backward(rowAt(top), rowAt(bottom), rowAt(bottom + 1));
        MarkUnknown(screen, top, top);
    } else {
        std::copy(rowAt(top + 1), rowAt(bottom + 1), rowAt(top));
        MarkUnknown(screen, bottom, bottom);
    }
    if (!CanScroll(screen.Abilities) || bottom > screen.Abilities.Lines) {
        MarkUnknown(screen, top, bottom);
        return;
    }
    int step = down ? -1 : 1;
    if (!screen.Scrolls.empty() && screen.Scrolls.back().Top == top &&
        screen.Scrolls.back().Bottom == bottom) {
        TerminalScroll& last = screen.Scrolls.back();
        last.Count += step;
        if (last.Count == 0) {
            screen.Scrolls.pop_back();
        } else if (std::abs(last.Count) >= bottom - top + 1) {
            // Scrolled out of sight altogether: drawing the rows afresh is cheaper.
            screen.Scrolls.pop_back();
            MarkUnknown(screen, top, bottom);
        }
        return;
    }
    screen.Scrolls.push_back(TerminalScroll{top, bottom, step});
}

void ComposeFrame(TerminalScreen& screen, const Frame& frame) {
    const TerminalAbilities& a = screen.Abilities;
    // A frame of another width than the screen's is of a layout that is over.
    if (frame.Cells == nullptr || frame.Columns != screen.Columns)
        return;
    if (frame.BlinkOff != screen.BlinkOff) {
        screen.BlinkOff = frame.BlinkOff; // bit 7 looks different in every cell
        std::fill(screen.Shown.begin(), screen.Shown.end(), UnknownCell);
    }
    int looksFor = (screen.BlinkOff ? 4 : 0) | static_cast<int>(a.Depth);
    if (screen.LooksFor != looksFor) {
        for (int attr = 0; attr < 256; ++attr)
            screen.Looks[static_cast<std::size_t>(attr)] =
                LookOfAttribute(static_cast<std::uint8_t>(attr), screen.BlinkOff, a.Depth);
        screen.LooksFor = looksFor;
    }
    bool cursorWanted = frame.CursorStart <= frame.CursorEnd;
    // Hidden before drawing, shown after, so it does not flicker across the screen.
    if (!cursorWanted && screen.CursorVisible != 0 && !a[Capability::CursorHidden].empty()) {
        screen.Out += a[Capability::CursorHidden];
        screen.CursorVisible = 0;
    }
    int rows = std::min({int(frame.Rows), screen.Rows, a.Lines,
                         int(frame.Cells->size() / static_cast<std::size_t>(screen.Columns))});
    PlanScroll(screen, frame, rows);
    EmitScrolls(screen, frame);
    int width = std::min(screen.Columns, a.Columns);
    for (int row = 0; row < rows; ++row)
        DrawRow(screen, frame, row, width);
    if (cursorWanted) {
        int row = std::clamp(int(frame.CursorRow) - 1, 0, std::max(0, rows - 1));
        int column = std::clamp(int(frame.CursorColumn) - 1, 0, std::max(0, width - 1));
        MoveTo(screen, row, column);
        if (screen.CursorVisible != 1) {
            screen.Out += a[Capability::CursorNormal];
            if (!a.CursorShape.empty()) {
                screen.Out += a.CursorShape;
                screen.ShapeSent = true;
            }
            screen.CursorVisible = 1;
        }
    }
}

} // namespace tome
