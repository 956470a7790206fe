// The line editor writes through the console so that its cursor follows the typing.
#include "screen/line_editor.h"

#include <algorithm>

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

} // namespace tome
