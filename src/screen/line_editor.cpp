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
    ScreenState& screen;
    int column; // the field's first cell
    int row;
    int width;
    std::string current;
    int position = 1; // from 1: where the next typed character goes

    int Length() const { return static_cast<int>(current.size()); }
    void PlaceCursor() { MoveCursor(screen, column + position - 1, row); }
    void Blank(int count) {
        ConsoleWrite(screen, std::string(static_cast<std::size_t>(count), ' '));
    }
};

void TypeChar(Field& field, std::uint8_t code, bool insertMode) {
    char c = static_cast<char>(code);
    if (insertMode) {
        if (field.Length() >= field.width)
            return;
        field.current.insert(static_cast<std::size_t>(field.position - 1), 1, c);
        ConsoleWriteAt(field.screen, field.column, field.row, field.current);
        if (field.position != field.width)
            ++field.position;
        return;
    }
    if (field.position <= field.Length())
        field.current[static_cast<std::size_t>(field.position - 1)] = c;
    else
        field.current.push_back(c);
    field.PlaceCursor();
    ConsoleWrite(field.screen, std::string_view(&c, 1));
    if (field.position != field.width)
        ++field.position; // at the last cell the cursor steps back onto it
}

// Removes the character at position and wipes the cell the text no longer reaches.
void DeleteAtPosition(Field& field) {
    if (field.position <= field.Length())
        field.current.erase(static_cast<std::size_t>(field.position - 1), 1);
    std::string shown = field.current + ' ';
    shown.resize(std::min<std::size_t>(shown.size(), static_cast<std::size_t>(field.width)));
    ConsoleWriteAt(field.screen, field.column, field.row, shown);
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
        if (field.position != 1)
            --field.position;
        break;
    case scan::Right:
        if (field.position < field.width && field.position < field.Length() + 1)
            ++field.position;
        break;
    case scan::Home:
        field.position = 1;
        break;
    case scan::End:
        field.position = field.Length() < field.width ? field.Length() + 1 : field.Length();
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
    field.current = initial;
    ConsoleWriteAt(screen, field.column, row, field.current);
    FieldCursor(screen, keyboard);
    field.position = field.Length() + 1;
    bool firstKey = true;

    // A field on the bottom row stays on the bottom row when the screen changes size.
    const bool onBottomRow = row == screen.rows;
    Key key;
    do {
        key = GetKey(screen);
        if (key == EndKey) // the console ended: the field takes no more keys
            break;
        if (key == ResizeKey) {
            if (onBottomRow)
                row = field.row = screen.rows;
            MoveCursor(screen, column, row);
            screen.CurrentAttr = static_cast<std::uint8_t>((callerAttr & 0x70) | 0x0F);
            ConsoleWrite(screen, prompt);
            screen.CurrentAttr = FieldColour(keyboard);
            ConsoleWrite(screen, std::string(static_cast<std::size_t>(width), ' '));
            ConsoleWriteAt(screen, field.column, row, field.current);
            field.PlaceCursor();
            continue;
        }
        const std::uint8_t code = key.code;
        const bool extended = key.extended;
        bool typing = TypingKey(code, extended);
        // A character typed first replaces the initial text; any other first key keeps it.
        if (firstKey && typing) {
            field.current.clear();
            field.position = 1;
            ConsoleWriteAt(screen, field.column, row,
                           std::string(static_cast<std::size_t>(width), ' '));
        }
        firstKey = false;

        if (typing) {
            if (field.position <= width)
                TypeChar(field, code, keyboard.InsertMode);
        } else if (extended) {
            ExtendedKey(field, keyboard, code);
        } else if (code == KeyBackspace) {
            if (field.position > 1) {
                --field.position;
                DeleteAtPosition(field);
            }
        } else if (code == KeyEsc) {
            field.current = initial;
            ConsoleWriteAt(screen, field.column, row, field.current);
            field.Blank(width - field.Length());
            break;
        }
        field.PlaceCursor();
    } while (!EndingKey(key.code, key.extended));

    text = field.current;
    // Prompt and text again in the caller's attribute; the rest of the field too.
    screen.CurrentAttr = callerAttr;
    ConsoleWriteAt(screen, column, row, std::string(prompt) + text);
    field.Blank(width - static_cast<int>(text.size()));
    return key;
}

} // namespace tome
