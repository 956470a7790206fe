// A small VT100/xterm screen for tests: it takes what the frame writer sends and keeps the
// cells, so a test can compare them with the frame. It knows the sequences that terminfo's
// xterm, screen, linux and vt100 entries use, and the three behaviours that matter to a
// writer: auto margins, xterm's delayed wrap (xenl), and erasing in the current background.
#pragma once

#include "support/char_width.h"

#include <string>
#include <string_view>
#include <vector>

namespace tome::test {

struct VtCell {
    char32_t Ch = U' ';
    std::u32string Marks;                 // characters of no width that stay with it
    bool Wide = false, Tail = false;      // the left and right half of a wide character
    int Foreground = -1, Background = -1; // -1: the terminal's default colour
    bool Bold = false, Underline = false, Reverse = false, Blink = false;
};

class VtScreen {
  public:
    VtScreen(int rows, int columns, bool autoMargin, bool delayedWrap, bool eraseInBackground)
        : Rows_(rows), Columns_(columns), AutoMargin_(autoMargin), DelayedWrap_(delayedWrap),
          Bce_(eraseInBackground), Cells_(static_cast<std::size_t>(rows * columns)),
          Bottom_(rows - 1) {}

    const VtCell& At(int row, int column) const {
        return Cells_[static_cast<std::size_t>(row * Columns_ + column)];
    }
    int Row() const { return Row_; }
    int Column() const { return Column_; }
    bool CursorVisible() const { return CursorVisible_; }
    int CursorShape() const { return CursorShape_; }
    int Scrolls() const { return Scrolls_; }
    // From now on characters take the columns CharWidth gives them, as a UTF-8 xterm's do:
    // a wide one two cells, a mark none (it joins the cell before the cursor). Writing over
    // half of a wide character blanks its other half.
    void MeasureWidths() { Widths_ = true; }
    // Bytes the screen did not understand (a writer must send none).
    const std::string& Unknown() const { return Unknown_; }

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
        return Cells_[static_cast<std::size_t>(row * Columns_ + column)];
    }
    VtCell Blank() const {
        VtCell cell;
        if (Bce_)
            cell.Background = Pen_.Background;
        return cell;
    }
    void ClearRow(int row, int from, int to) {
        for (int c = from; c <= to && c < Columns_; ++c)
            Cell(row, c) = Blank();
    }
    // Rows top..bottom move up by n (down when n is negative); blanks come in.
    void ScrollRegion(int top, int bottom, int n) {
        ++Scrolls_;
        for (int step = 0; step < (n < 0 ? -n : n); ++step) {
            if (n > 0) {
                for (int r = top; r < bottom; ++r)
                    for (int c = 0; c < Columns_; ++c)
                        Cell(r, c) = Cell(r + 1, c);
                ClearRow(bottom, 0, Columns_ - 1);
            } else {
                for (int r = bottom; r > top; --r)
                    for (int c = 0; c < Columns_; ++c)
                        Cell(r, c) = Cell(r - 1, c);
                ClearRow(top, 0, Columns_ - 1);
            }
        }
    }
    void LineFeed() {
        Pending_ = false;
        if (Row_ == Bottom_)
            ScrollRegion(Top_, Bottom_, 1);
        else if (Row_ < Rows_ - 1)
            ++Row_;
    }
    void Control(unsigned char b) {
        switch (b) {
        case '\r':
            Column_ = 0;
            Pending_ = false;
            break;
        case '\n':
            LineFeed();
            break;
        case '\b':
            if (Column_ > 0)
                --Column_;
            Pending_ = false;
            break;
        case 0x07: // bell
        case 0x0E: // shift out, shift in: character sets the writer never uses
        case 0x0F:
        case 0x18: // cancel: ends an escape sequence, shows nothing here
            break;
        default:
            Unknown_ += static_cast<char>(b);
        }
    }
    // Blanks the other half of a wide character that column belongs to.
    void Unpair(int row, int column) {
        VtCell& cell = Cell(row, column);
        if (cell.Tail && column > 0)
            Cell(row, column - 1) = Blank();
        if (cell.Wide && column + 1 < Columns_)
            Cell(row, column + 1) = Blank();
    }
    void Print(char32_t u) {
        int width = Widths_ ? CharWidth(u) : 1;
        if (width == 0) {
            // As xterm, with the character printed last, even where the cursor wrapped since.
            if (MarkRow_ >= 0)
                Cell(MarkRow_, MarkColumn_).Marks += u;
            else
                Unknown_ += "a mark with no character before it";
            return;
        }
        MarkRow_ = -1;
        if (width == 2) {
            if (Column_ + 1 >= Columns_ || Pending_) {
                Unknown_ += "a wide character at the last column";
                return;
            }
            Unpair(Row_, Column_);
            Unpair(Row_, Column_ + 1);
            VtCell& left = Cell(Row_, Column_);
            left = Pen_;
            left.Ch = u;
            left.Wide = true;
            VtCell& right = Cell(Row_, Column_ + 1);
            right = Pen_;
            right.Ch = u;
            right.Tail = true;
            MarkRow_ = Row_;
            MarkColumn_ = Column_;
            ++Column_;
            Last_ = U' ';
            Advance();
            return;
        }
        if (Pending_ && AutoMargin_) {
            Column_ = 0;
            LineFeed();
        }
        Pending_ = false;
        if (Widths_)
            Unpair(Row_, Column_);
        VtCell& cell = Cell(Row_, Column_);
        cell = Pen_;
        cell.Ch = u;
        Last_ = u;
        MarkRow_ = Row_;
        MarkColumn_ = Column_;
        Advance();
    }
    // The cursor after a character that ends in its column.
    void Advance() {
        if (Column_ < Columns_ - 1) {
            ++Column_;
        } else if (AutoMargin_ && Wrap_) {
            if (DelayedWrap_) {
                Pending_ = true;
            } else {
                Column_ = 0;
                LineFeed();
            }
        }
    }
    std::size_t Escape(std::string_view bytes, std::size_t i) {
        if (i + 1 >= bytes.size())
            return bytes.size();
        char next = bytes[i + 1];
        if (next == '[')
            return Csi(bytes, i + 2);
        if (next == '(' || next == ')')
            return i + 3; // character set designation
        if (next == 'M') {
            Pending_ = false;
            if (Row_ == Top_)
                ScrollRegion(Top_, Bottom_, -1);
            else if (Row_ > 0)
                --Row_;
            return i + 2;
        }
        if (next == '=' || next == '>' || next == '7' || next == '8')
            return i + 2; // keypad modes; save and restore of the cursor are not used
        Unknown_ += bytes.substr(i, 2);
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
            CursorShape_ = arg(0, 0);
            return i;
        }
        if (privateMode) {
            for (int mode : p) {
                if (mode == 25)
                    CursorVisible_ = final == 'h';
                if (mode == 7)
                    Wrap_ = final == 'h';
            }
            return i;
        }
        switch (final) {
        case 'H':
        case 'f':
            Row_ = std::min(arg(0, 1), Rows_) - 1;
            Column_ = std::min(arg(1, 1), Columns_) - 1;
            Pending_ = false;
            break;
        case 'A': // stops at the region's top when it starts inside or below it, as xterm
            Row_ = std::max(Row_ >= Top_ ? Top_ : 0, Row_ - arg(0, 1));
            Pending_ = false;
            break;
        case 'B': // and at its bottom when it starts inside or above it
            Row_ = std::min(Row_ <= Bottom_ ? Bottom_ : Rows_ - 1, Row_ + arg(0, 1));
            Pending_ = false;
            break;
        case 'C':
            Column_ = std::min(Columns_ - 1, Column_ + arg(0, 1));
            Pending_ = false;
            break;
        case 'D':
            Column_ = std::max(0, Column_ - arg(0, 1));
            Pending_ = false;
            break;
        case 'G':
            Column_ = std::min(arg(0, 1), Columns_) - 1;
            Pending_ = false;
            break;
        case 'd':
            Row_ = std::min(arg(0, 1), Rows_) - 1;
            Pending_ = false;
            break;
        case 'K':
            ClearRow(Row_, arg(0, 0) == 0 ? Column_ : 0, arg(0, 0) == 1 ? Column_ : Columns_ - 1);
            break;
        case 'J':
            if (arg(0, 0) == 2) {
                for (int r = 0; r < Rows_; ++r)
                    ClearRow(r, 0, Columns_ - 1);
            } else {
                ClearRow(Row_, Column_, Columns_ - 1);
                for (int r = Row_ + 1; r < Rows_; ++r)
                    ClearRow(r, 0, Columns_ - 1);
            }
            break;
        case 'X':
            ClearRow(Row_, Column_, Column_ + arg(0, 1) - 1);
            break;
        case 'b':
            for (int k = 0; k < arg(0, 1); ++k)
                Print(Last_);
            break;
        case 'r':
            Top_ = arg(0, 1) - 1;
            Bottom_ = std::min(arg(1, Rows_), Rows_) - 1;
            Row_ = Column_ = 0;
            Pending_ = false;
            break;
        case 'S':
            ScrollRegion(Top_, Bottom_, arg(0, 1));
            break;
        case 'T':
            ScrollRegion(Top_, Bottom_, -arg(0, 1));
            break;
        case 'L':
            if (Row_ >= Top_ && Row_ <= Bottom_)
                ScrollRegion(Row_, Bottom_, -arg(0, 1));
            break;
        case 'M':
            if (Row_ >= Top_ && Row_ <= Bottom_)
                ScrollRegion(Row_, Bottom_, arg(0, 1));
            break;
        case 'm':
            Sgr(p);
            break;
        case 'h':
        case 'l':
        case 't':
            break; // insert mode off, window operations
        default:
            Unknown_ += "CSI" + params + final;
        }
        return i;
    }
    void Sgr(const std::vector<int>& p) {
        for (std::size_t k = 0; k < p.size(); ++k) {
            int v = p[k] < 0 ? 0 : p[k];
            if (v == 0)
                Pen_ = VtCell{};
            else if (v == 1)
                Pen_.Bold = true;
            else if (v == 4)
                Pen_.Underline = true;
            else if (v == 5)
                Pen_.Blink = true;
            else if (v == 7)
                Pen_.Reverse = true;
            else if (v >= 30 && v <= 37)
                Pen_.Foreground = v - 30;
            else if (v == 39)
                Pen_.Foreground = -1;
            else if (v >= 40 && v <= 47)
                Pen_.Background = v - 40;
            else if (v == 49)
                Pen_.Background = -1;
            else if (v >= 90 && v <= 97)
                Pen_.Foreground = v - 90 + 8;
            else if (v >= 100 && v <= 107)
                Pen_.Background = v - 100 + 8;
            else if ((v == 38 || v == 48) && k + 2 < p.size() && p[k + 1] == 5) {
                (v == 38 ? Pen_.Foreground : Pen_.Background) = p[k + 2];
                k += 2;
            } else
                Unknown_ += "SGR" + std::to_string(v);
        }
    }

    int Rows_, Columns_;
    bool AutoMargin_, DelayedWrap_, Bce_;
    std::vector<VtCell> Cells_;
    int Row_ = 0, Column_ = 0;
    bool Pending_ = false;
    bool Wrap_ = true;
    bool Widths_ = false;
    int MarkRow_ = -1, MarkColumn_ = 0; // the cell a mark joins
    int Top_ = 0, Bottom_;
    VtCell Pen_;
    char32_t Last_ = U' ';
    bool CursorVisible_ = true;
    int CursorShape_ = 0;
    int Scrolls_ = 0;
    std::string Unknown_;
};

} // namespace tome::test
