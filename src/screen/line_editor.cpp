// The line editor writes through the console so that its cursor follows the typing.
#include "screen/line_editor.h"

#include "support/char_width.h"
#include "support/cp437.h"
#include "support/text_encoding.h"

#include <algorithm>
#include <optional>

namespace tome {

namespace {

// Codes that go into the field: every character of code page 437 from the blank up, the
// tilde, the accented letters, Greek and the box-drawing set included. Below 32 the codes
// are the control keys (Backspace, Tab, Enter, Esc).
bool TypingKey(std::uint8_t code, bool extended) {
    return !extended && code >= 32;
}

bool EndingKey(std::uint8_t code, bool extended) {
    return extended ? (code == scan::Up || code == scan::Down)
                    : (code == KeyEnter || code == KeyEsc);
}

// One call's editing state. The cursor always stands on the cell of `position`.
struct Field {
    ScreenState& Screen;
    int Column; // the field's first cell
    int Row;
    int Width;
    std::string Current;
    int Position = 1; // from 1: where the next typed character goes

    int Length() const { return static_cast<int>(Current.size()); }
    void PlaceCursor() { MoveCursor(Screen, Column + Position - 1, Row); }
    void Blank(int count) {
        ConsoleWrite(Screen, std::string(static_cast<std::size_t>(count), ' '));
    }
};

void TypeChar(Field& field, std::uint8_t code, bool insertMode) {
    char c = static_cast<char>(code);
    if (insertMode) {
        if (field.Length() >= field.Width)
            return;
        field.Current.insert(static_cast<std::size_t>(field.Position - 1), 1, c);
        ConsoleWriteAt(field.Screen, field.Column, field.Row, field.Current);
        if (field.Position != field.Width)
            ++field.Position;
        return;
    }
    if (field.Position <= field.Length())
        field.Current[static_cast<std::size_t>(field.Position - 1)] = c;
    else
        field.Current.push_back(c);
    field.PlaceCursor();
    ConsoleWrite(field.Screen, std::string_view(&c, 1));
    if (field.Position != field.Width)
        ++field.Position; // at the last cell the cursor steps back onto it
}

// Removes the character at position and wipes the cell the text no longer reaches.
void DeleteAtPosition(Field& field) {
    if (field.Position <= field.Length())
        field.Current.erase(static_cast<std::size_t>(field.Position - 1), 1);
    std::string shown = field.Current + ' ';
    shown.resize(std::min<std::size_t>(shown.size(), static_cast<std::size_t>(field.Width)));
    ConsoleWriteAt(field.Screen, field.Column, field.Row, shown);
}

void ExtendedKey(Field& field, KeyboardState& keyboard, std::uint8_t code) {
    switch (code) {
    case scan::Del:
        DeleteAtPosition(field);
        break;
    case scan::Ins:
        keyboard.InsertMode = !keyboard.InsertMode;
        break;
    case scan::Left:
        if (field.Position != 1)
            --field.Position;
        break;
    case scan::Right:
        if (field.Position < field.Width && field.Position < field.Length() + 1)
            ++field.Position;
        break;
    case scan::Home:
        field.Position = 1;
        break;
    case scan::End:
        field.Position = field.Length() < field.Width ? field.Length() + 1 : field.Length();
        break;
    default:
        break;
    }
}

} // namespace

void FieldCursor(ScreenState& screen, const KeyboardState& keyboard) {
    if (keyboard.MonoScreen)
        SetCursorShape(screen, 12, 13);
    else
        SetCursorShape(screen, 6, 7);
}

void ConsoleWriteAt(ScreenState& screen, int column, int row, std::string_view text) {
    MoveCursor(screen, column, row);
    ConsoleWrite(screen, text);
}

Key EditLine(ScreenState& screen, KeyboardState& keyboard, int column, int row, int width,
             std::string_view prompt, std::string& text) {
    width = std::clamp(width, 1, 255);

    // The prompt in white on the caller's background, then the empty field.
    MoveCursor(screen, column, row);
    std::uint8_t callerAttr = screen.CurrentAttr;
    screen.CurrentAttr = static_cast<std::uint8_t>((callerAttr & 0x70) | 0x0F);
    ConsoleWrite(screen, prompt);
    screen.CurrentAttr = FieldColour(keyboard);
    ConsoleWrite(screen, std::string(static_cast<std::size_t>(width), ' '));

    Field field{screen, column + static_cast<int>(prompt.size()), row, width, {}};
    const std::string initial = text.substr(0, static_cast<std::size_t>(width));
    field.Current = initial;
    ConsoleWriteAt(screen, field.Column, row, field.Current);
    FieldCursor(screen, keyboard);
    field.Position = field.Length() + 1;
    bool firstKey = true;

    // A field on the bottom row stays on the bottom row when the screen changes size.
    const bool onBottomRow = row == screen.Rows;
    Key key;
    do {
        key = GetKey(screen);
        if (key == EndKey) // the console ended: the field takes no more keys
            break;
        if (key == ResizeKey) {
            if (onBottomRow)
                row = field.Row = screen.Rows;
            MoveCursor(screen, column, row);
            screen.CurrentAttr = static_cast<std::uint8_t>((callerAttr & 0x70) | 0x0F);
            ConsoleWrite(screen, prompt);
            screen.CurrentAttr = FieldColour(keyboard);
            ConsoleWrite(screen, std::string(static_cast<std::size_t>(width), ' '));
            ConsoleWriteAt(screen, field.Column, row, field.Current);
            field.PlaceCursor();
            continue;
        }
        const std::uint8_t code = key.Code;
        const bool extended = key.Extended;
        bool typing = TypingKey(code, extended);
        // A character typed first replaces the initial text; any other first key keeps it.
        if (firstKey && typing) {
            field.Current.clear();
            field.Position = 1;
            ConsoleWriteAt(screen, field.Column, row,
                           std::string(static_cast<std::size_t>(width), ' '));
        }
        firstKey = false;

        if (typing) {
            if (field.Position <= width)
                TypeChar(field, code, keyboard.InsertMode);
        } else if (extended) {
            ExtendedKey(field, keyboard, code);
        } else if (code == KeyBackspace) {
            if (field.Position > 1) {
                --field.Position;
                DeleteAtPosition(field);
            }
        } else if (code == KeyEsc) {
            field.Current = initial;
            ConsoleWriteAt(screen, field.Column, row, field.Current);
            field.Blank(width - field.Length());
            break;
        }
        field.PlaceCursor();
    } while (!EndingKey(key.Code, key.Extended));

    text = field.Current;
    // Prompt and text again in the caller's attribute; the rest of the field too.
    screen.CurrentAttr = callerAttr;
    ConsoleWriteAt(screen, column, row, std::string(prompt) + text);
    field.Blank(width - static_cast<int>(text.size()));
    return key;
}

namespace {

// A field of UTF-8 text, held as code points; Position always stands where a character (a
// base and the marks that stay with it) begins.
struct Utf8Field {
    ScreenState& Screen;
    int Column; // the field's first cell
    int Row;
    int Width;
    std::u32string Current;
    std::size_t Position = 0; // the code point before which the next character goes

    std::string Text(std::size_t end) const {
        std::string out;
        for (std::size_t i = 0; i < end; ++i)
            AppendUtf8(out, Current[i]);
        return out;
    }
    std::string Text() const { return Text(Current.size()); }
    int Columns() const { return TextColumns(Text()); }
    // Where the character after (before) code point i begins.
    std::size_t NextStart(std::size_t i) const {
        if (i >= Current.size())
            return Current.size();
        for (++i; i < Current.size() && StaysWithCharacterBefore(Current[i]);)
            ++i;
        return i;
    }
    std::size_t PreviousStart(std::size_t i) const {
        while (i > 0 && StaysWithCharacterBefore(Current[i - 1]))
            --i;
        return i > 0 ? i - 1 : 0;
    }
    // The whole field again, the cursor on the cell of Position (the last cell at most).
    void Show() {
        WriteAt(Screen, Column, Row, Screen.CurrentAttr,
                std::string(static_cast<std::size_t>(Width), ' '));
        WriteText(Screen, Column, Row, Width, 0, Screen.CurrentAttr, Text());
        PlaceCursor();
    }
    void PlaceCursor() {
        MoveCursor(Screen, Column + std::min(TextColumns(Text(Position)), Width - 1), Row);
    }
};

// The character a key types in the field, if any.
std::optional<char32_t> TypedChar(Key key) {
    if (key.Char != 0 && (!key.Extended || key.Code == 0))
        return key.Char;
    if (!key.Extended && key.Code >= 32)
        return Cp437ToUnicode(key.Code);
    return std::nullopt;
}

void TypeUtf8Char(Utf8Field& field, char32_t u, bool insertMode) {
    std::u32string typed = field.Current;
    std::size_t at = field.Position;
    if (insertMode || StaysWithCharacterBefore(u) || at >= typed.size())
        typed.insert(at, 1, u);
    else
        typed.replace(at, field.NextStart(at) - at, 1, u);
    std::u32string old = std::move(field.Current);
    field.Current = std::move(typed);
    if (field.Columns() > field.Width) {
        field.Current = std::move(old); // no room: the character is not taken
        return;
    }
    field.Position = at + 1; // a character (or a mark) typed at a start ends at the next
}

void DeleteCharacterAt(Utf8Field& field) {
    std::size_t at = field.Position;
    field.Current.erase(at, field.NextStart(at) - at);
}

// The code points of UTF-8 text, U+FFFD for a byte that is no UTF-8.
std::u32string CodePoints(std::string_view text) {
    std::u32string chars;
    for (std::size_t i = 0; i < text.size();) {
        char32_t u = 0;
        std::size_t length = DecodeUtf8(text, i, u);
        if (length == 0) {
            u = 0xFFFD;
            length = 1;
        }
        chars.push_back(u);
        i += length;
    }
    return chars;
}

} // namespace

Key EditUtf8Line(ScreenState& screen, KeyboardState& keyboard, int column, int row, int width,
                 std::string_view prompt, std::string& text) {
    width = std::clamp(width, 1, 255);
    std::uint8_t callerAttr = screen.CurrentAttr;
    auto showPrompt = [&](int at) {
        MoveCursor(screen, column, at);
        screen.CurrentAttr = static_cast<std::uint8_t>((callerAttr & 0x70) | 0x0F);
        ConsoleWrite(screen, prompt);
        screen.CurrentAttr = FieldColour(keyboard);
    };
    showPrompt(row);
    Utf8Field field{screen, column + static_cast<int>(prompt.size()), row, width, {}};
    // The initial text, cut to whole characters that fit.
    for (char32_t u : CodePoints(text)) {
        field.Current.push_back(u);
        if (field.Columns() > width) {
            field.Current.pop_back();
            break;
        }
    }
    const std::u32string initial = field.Current;
    field.Position = field.Current.size();
    field.Show();
    FieldCursor(screen, keyboard);
    bool firstKey = true;

    const bool onBottomRow = row == screen.Rows;
    Key key;
    do {
        key = GetCharacterKey(screen);
        if (key == EndKey)
            break;
        if (key == ResizeKey) {
            if (onBottomRow)
                row = field.Row = screen.Rows;
            showPrompt(row);
            field.Show();
            continue;
        }
        std::optional<char32_t> typed = TypedChar(key);
        // A character typed first replaces the initial text; any other first key keeps it.
        if (firstKey && typed) {
            field.Current.clear();
            field.Position = 0;
        }
        firstKey = false;
        if (typed) {
            TypeUtf8Char(field, *typed, keyboard.InsertMode);
        } else if (key.Extended) {
            switch (key.Code) {
            case scan::Del:
                DeleteCharacterAt(field);
                break;
            case scan::Ins:
                keyboard.InsertMode = !keyboard.InsertMode;
                break;
            case scan::Left:
                field.Position = field.PreviousStart(field.Position);
                break;
            case scan::Right:
                field.Position = field.NextStart(field.Position);
                break;
            case scan::Home:
                field.Position = 0;
                break;
            case scan::End:
                field.Position = field.Current.size();
                break;
            default:
                break;
            }
        } else if (key.Code == KeyBackspace) {
            if (field.Position > 0) {
                field.Position = field.PreviousStart(field.Position);
                DeleteCharacterAt(field);
            }
        } else if (key.Code == KeyEsc) {
            field.Current = initial;
            field.Position = field.Current.size();
            field.Show();
            break;
        }
        field.Show();
    } while (!EndingKey(key.Code, key.Extended));

    text = field.Text();
    // Prompt and text again in the caller's attribute; the rest of the field too.
    screen.CurrentAttr = callerAttr;
    MoveCursor(screen, column, row);
    ConsoleWrite(screen, prompt);
    WriteAt(screen, field.Column, row, callerAttr,
            std::string(static_cast<std::size_t>(width), ' '));
    WriteText(screen, field.Column, row, width, 0, callerAttr, text);
    MoveCursor(screen, field.Column + width, row); // behind the field, as EditLine leaves it
    return key;
}

} // namespace tome
