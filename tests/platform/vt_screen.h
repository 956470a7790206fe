// A small VT100/xterm screen for tests: it takes what the frame writer sends and keeps the
// cells, so a test can compare them with the frame. It knows the sequences that terminfo's
// xterm, screen, linux and vt100 entries use, and the three behaviours that matter to a
// writer: auto margins, xterm's delayed wrap (xenl), and erasing in the current background.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tome::test {

struct VtCell {
    char32_t ch = U' ';
    int foreground = -1, background = -1; // -1: the terminal's default colour
    bool bold = false, underline = false, reverse = false, blink = false;
};

// Feed decodes the bytes and hands them to Control, Print or Escape, which change the cells, the
// cursor and the pen; a test then reads the result through the accessors. Rows and columns count
// from 0 in here, while the sequences count from 1. The cursor must lie inside the grid whenever a
// character is printed, since Cell and At index the vector without a range check.
class VtScreen {
  public:
    VtScreen(int rows, int columns, bool autoMargin, bool delayedWrap, bool eraseInBackground)
        : rows_(rows), columns_(columns), autoMargin_(autoMargin), delayedWrap_(delayedWrap),
          bce_(eraseInBackground), cells_(static_cast<std::size_t>(rows * columns)),
          bottom_(rows - 1) {}

    const VtCell& At(int row, int column) const {
        return cells_[static_cast<std::size_t>(row * columns_ + column)];
    }
    int Row() const { return row_; }
    int Column() const { return column_; }
    bool CursorVisible() const { return cursorVisible_; }
    int CursorShape() const { return cursorShape_; }
    int Scrolls() const { return scrolls_; }
    // Bytes the screen did not understand (a writer must send none).
    const std::string& Unknown() const { return unknown_; }

    // No half-read input is kept for the next call, so each call needs whole sequences and whole
    // UTF-8 characters. An escape sequence cut short at the end of the bytes is dropped.
    void Feed(std::string_view bytes) {
        for (std::size_t i = 0; i < bytes.size();) {
            auto b = static_cast<unsigned char>(bytes[i]);
            if (b == 0x1B) {
                i = Escape(bytes, i);
            } else if (b < 0x20 || b == 0x7F) {
                Control(b);
                ++i;
            } else {
                // The lead byte gives the length, and the mask keeps its payload bits. For E2 94
                // 80 the length is 3 and the mask 0xFF >> 4 = 0x0F, which leaves 2; the next two
                // bytes add 0x14 and 0x00, which makes U+2500.
                std::size_t length = b < 0xE0 ? (b < 0xC0 ? 1 : 2) : (b < 0xF0 ? 3 : 4);
                char32_t u = length == 1 ? b : static_cast<char32_t>(b & (0xFF >> (length + 1)));
                for (std::size_t k = 1; k < length && i + k < bytes.size(); ++k)
                    u = (u << 6) | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
                Print(u);
                i += length;
            }
        }
    }

  private:
    VtCell& Cell(int row, int column) {
        return cells_[static_cast<std::size_t>(row * columns_ + column)];
    }
    // Takes at most the background from the pen, never its foreground, bold or underline. After
    // SGR 44 an erased cell has background 4 on a terminal that erases in the current background,
    // and -1 on one that does not.
    VtCell Blank() const {
        VtCell cell;
        if (bce_)
            cell.background = pen_.background;
        return cell;
    }
    void ClearRow(int row, int from, int to) {
        for (int c = from; c <= to && c < columns_; ++c)
            Cell(row, c) = Blank();
    }
    // Rows top..bottom move up by n (down when n is negative); blanks come in.
    void ScrollRegion(int top, int bottom, int n) {
        // Counts calls, not rows: CSI 3 S moves the region by three rows but adds 1.
        ++scrolls_;
        for (int step = 0; step < (n < 0 ? -n : n); ++step) {
            if (n > 0) {
                // The copy starts at the edge the rows move towards, so each row is read before it
                // is overwritten. The downward case runs from the bottom for the same reason; the
                // wrong direction would smear one row over the whole region.
                for (int r = top; r < bottom; ++r)
                    for (int c = 0; c < columns_; ++c)
                        Cell(r, c) = Cell(r + 1, c);
                ClearRow(bottom, 0, columns_ - 1);
            } else {
                for (int r = bottom; r > top; --r)
                    for (int c = 0; c < columns_; ++c)
                        Cell(r, c) = Cell(r - 1, c);
                ClearRow(top, 0, columns_ - 1);
            }
        }
    }
    // Keeps the column; a caller that wraps sets it to 0 first. The region scrolls only when the
    // cursor is on its bottom row. Below the region the cursor goes down to the last row and then
    // stays there.
    void LineFeed() {
        pending_ = false;
        if (row_ == bottom_)
            ScrollRegion(top_, bottom_, 1);
        else if (row_ < rows_ - 1)
            ++row_;
    }
    void Control(unsigned char b) {
        switch (b) {
        case '\r':
            column_ = 0;
            pending_ = false;
            break;
        case '\n':
            LineFeed();
            break;
        case '\b':
            if (column_ > 0)
                --column_;
            pending_ = false;
            break;
        case 0x07: // bell
        case 0x0E: // shift out, shift in: character sets the writer never uses
        case 0x0F:
        case 0x18: // cancel: ends an escape sequence, shows nothing here
            break;
        default:
            unknown_ += static_cast<char>(b);
        }
    }
    void Print(char32_t u) {
        // The wrap that the previous character put off happens now, before this one is placed. On
        // 80 columns the 80th character leaves the cursor in column 79 with pending_ set, and the
        // 81st lands in column 0 of the next row. A carriage return or cursor move in between
        // clears pending_, so the line does not wrap a second time.
        if (pending_ && autoMargin_) {
            column_ = 0;
            LineFeed();
        }
        pending_ = false;
        VtCell& cell = Cell(row_, column_);
        cell = pen_;
        cell.ch = u;
        last_ = u;
        // In the last column, without auto margins or after CSI ?7l, the cursor stays put and the
        // next character overwrites this one.
        if (column_ < columns_ - 1) {
            ++column_;
        } else if (autoMargin_ && wrap_) {
            if (delayedWrap_) {
                pending_ = true;
            } else {
                column_ = 0;
                LineFeed();
            }
        }
    }
    // Returns the index at which Feed goes on, just behind the sequence. For a character set
    // designation cut short this can lie past the end of the bytes, which ends the loop in Feed as
    // well.
    std::size_t Escape(std::string_view bytes, std::size_t i) {
        if (i + 1 >= bytes.size())
            return bytes.size();
        char next = bytes[i + 1];
        if (next == '[')
            return Csi(bytes, i + 2);
        if (next == '(' || next == ')')
            return i + 3; // character set designation
        if (next == 'M') {
            pending_ = false;
            if (row_ == top_)
                ScrollRegion(top_, bottom_, -1);
            else if (row_ > 0)
                --row_;
            return i + 2;
        }
        if (next == '=' || next == '>' || next == '7' || next == '8')
            return i + 2; // keypad modes; save and restore of the cursor are not used
        unknown_ += bytes.substr(i, 2);
        return i + 2;
    }
    std::size_t Csi(std::string_view bytes, std::size_t i) {
        std::string params;
        bool privateMode = false;
        std::string intermediates;
        while (i < bytes.size() && bytes[i] >= 0x30 && bytes[i] <= 0x3F) {
            if (bytes[i] == '?' || bytes[i] == '>')
                privateMode = true;
            else
                params += bytes[i];
            ++i;
        }
        while (i < bytes.size() && bytes[i] >= 0x20 && bytes[i] <= 0x2F)
            intermediates += bytes[i++];
        if (i >= bytes.size())
            return i;
        char final = bytes[i++];
        std::vector<int> p;
        std::size_t start = 0;
        // The <= makes an empty parameter string yield one entry of -1, so CSI m reaches Sgr as a
        // reset and CSI H falls back to the top left. A field left empty also gives -1: CSI ;5H
        // makes p {-1, 5} and puts the cursor in row 0, column 4.
        while (start <= params.size()) {
            std::size_t end = params.find(';', start);
            if (end == std::string::npos)
                end = params.size();
            std::string part = params.substr(start, end - start);
            p.push_back(part.empty() ? -1 : std::stoi(part));
            start = end + 1;
        }
        auto arg = [&](std::size_t k, int fallback) {
            return k < p.size() && p[k] >= 0 ? p[k] : fallback;
        };
        if (intermediates == " " && final == 'q') {
            cursorShape_ = arg(0, 0);
            return i;
        }
        // Private modes have to be handled before the switch, where h and l are ignored. Only 25,
        // the cursor's visibility, and 7, wrapping, have an effect; other private modes pass
        // without being recorded as unknown.
        if (privateMode) {
            for (int mode : p) {
                if (mode == 25)
                    cursorVisible_ = final == 'h';
                if (mode == 7)
                    wrap_ = final == 'h';
            }
            return i;
        }
        switch (final) {
        case 'H':
        case 'f':
            row_ = std::min(arg(0, 1), rows_) - 1;
            column_ = std::min(arg(1, 1), columns_) - 1;
            pending_ = false;
            break;
        case 'A': // stops at the region's top when it starts inside or below it, as xterm
            // With top_ at 5, CSI 8 A gives max(5, 2) = 5 from row 10, but max(0, -5) = 0 from row
            // 3, which is above the region.
            row_ = std::max(row_ >= top_ ? top_ : 0, row_ - arg(0, 1));
            pending_ = false;
            break;
        case 'B': // and at its bottom when it starts inside or above it
            row_ = std::min(row_ <= bottom_ ? bottom_ : rows_ - 1, row_ + arg(0, 1));
            pending_ = false;
            break;
        case 'C':
            column_ = std::min(columns_ - 1, column_ + arg(0, 1));
            pending_ = false;
            break;
        case 'D':
            column_ = std::max(0, column_ - arg(0, 1));
            pending_ = false;
            break;
        case 'G':
            column_ = std::min(arg(0, 1), columns_) - 1;
            pending_ = false;
            break;
        case 'd':
            row_ = std::min(arg(0, 1), rows_) - 1;
            pending_ = false;
            break;
        case 'K':
            ClearRow(row_, arg(0, 0) == 0 ? column_ : 0, arg(0, 0) == 1 ? column_ : columns_ - 1);
            break;
        case 'J':
            if (arg(0, 0) == 2) {
                for (int r = 0; r < rows_; ++r)
                    ClearRow(r, 0, columns_ - 1);
            } else {
                ClearRow(row_, column_, columns_ - 1);
                for (int r = row_ + 1; r < rows_; ++r)
                    ClearRow(r, 0, columns_ - 1);
            }
            break;
        case 'X':
            ClearRow(row_, column_, column_ + arg(0, 1) - 1);
            break;
        case 'b':
            for (int k = 0; k < arg(0, 1); ++k)
                Print(last_);
            break;
        case 'r':
            // CSI 3;20r makes the region rows 2 to 19 in here. It also sends the cursor to the top
            // left of the screen, so a writer has to position it again afterwards.
            top_ = arg(0, 1) - 1;
            bottom_ = std::min(arg(1, rows_), rows_) - 1;
            row_ = column_ = 0;
            pending_ = false;
            break;
        case 'S':
            ScrollRegion(top_, bottom_, arg(0, 1));
            break;
        case 'T':
            ScrollRegion(top_, bottom_, -arg(0, 1));
            break;
        // Inserting and deleting lines scroll only the part from the cursor's row to the region's
        // bottom, so the rows above the cursor keep their text. With the cursor outside the region
        // nothing happens.
        case 'L':
            if (row_ >= top_ && row_ <= bottom_)
                ScrollRegion(row_, bottom_, -arg(0, 1));
            break;
        case 'M':
            if (row_ >= top_ && row_ <= bottom_)
                ScrollRegion(row_, bottom_, arg(0, 1));
            break;
        case 'm':
            Sgr(p);
            break;
        case 'h':
        case 'l':
        case 't':
            break; // insert mode off, window operations
        default:
            unknown_ += "CSI" + params + final;
        }
        return i;
    }
    // Applies the parameters from left to right, so 0;1;33 first clears the pen and then sets bold
    // and foreground 3. The bright codes carry on the numbering after 7: 93 gives 93 - 90 + 8 =
    // 11.
    void Sgr(const std::vector<int>& p) {
        for (std::size_t k = 0; k < p.size(); ++k) {
            int v = p[k] < 0 ? 0 : p[k];
            if (v == 0)
                pen_ = VtCell{};
            else if (v == 1)
                pen_.bold = true;
            else if (v == 4)
                pen_.underline = true;
            else if (v == 5)
                pen_.blink = true;
            else if (v == 7)
                pen_.reverse = true;
            else if (v >= 30 && v <= 37)
                pen_.foreground = v - 30;
            else if (v == 39)
                pen_.foreground = -1;
            else if (v >= 40 && v <= 47)
                pen_.background = v - 40;
            else if (v == 49)
                pen_.background = -1;
            else if (v >= 90 && v <= 97)
                pen_.foreground = v - 90 + 8;
            else if (v >= 100 && v <= 107)
                pen_.background = v - 100 + 8;
            else if ((v == 38 || v == 48) && k + 2 < p.size() && p[k + 1] == 5) {
                (v == 38 ? pen_.foreground : pen_.background) = p[k + 2];
                // Skips the 5 and the colour index, which would otherwise be read as attributes of
                // their own: 38;5;7 would also turn on blink and reverse.
                k += 2;
            } else
                unknown_ += "SGR" + std::to_string(v);
        }
    }

    int rows_, columns_;
    bool autoMargin_, delayedWrap_, bce_;
    std::vector<VtCell> cells_;
    int row_ = 0, column_ = 0;
    bool pending_ = false;
    bool wrap_ = true;
    int top_ = 0, bottom_;
    VtCell pen_;
    char32_t last_ = U' ';
    bool cursorVisible_ = true;
    int cursorShape_ = 0;
    int scrolls_ = 0;
    std::string unknown_;
};

} // namespace tome::test
