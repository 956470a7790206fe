// The one-line input field of the prompt line, edited at the console's cursor.
#pragma once

#include "screen/keyboard.h"
#include "screen/text_screen.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace tome {

// The field's attribute: black on light grey on a monochrome screen, white on blue otherwise.
inline std::uint8_t FieldColour(const KeyboardState& keyboard) {
    return keyboard.MonoScreen ? 0x70 : 0x1F;
}

// Shows the underline cursor the field edits with.
void FieldCursor(ScreenState& screen, const KeyboardState& keyboard);

// Moves the console's cursor to (column, row) and writes text there in CurrentAttr, leaving
// the cursor just behind it.
void ConsoleWriteAt(ScreenState& screen, int column, int row, std::string_view text);

// Shows prompt at (column, row) with a field of `width` cells behind it and lets the reader
// edit text (at most `width` characters; a longer one is cut). Ends on Enter, Esc, Up or
// Down, or EndKey once the console ended, and returns that key; text gets the result (the
// initial text after Esc).
// The caller keeps column + prompt length + width - 1 at 79 or less. CurrentAttr is left
// as found, the cursor visible behind the field; InsertMode carries over to the next call.
Key EditLine(ScreenState& screen, KeyboardState& keyboard, int column, int row, int width,
             std::string_view prompt, std::string& text);

// EditLine for a field that takes any script: text is UTF-8 of at most `width` columns (a
// wide character takes two, a combining mark stays with its character), and a key types its
// Char, else the code page 437 character of its Code. The cursor moves, and Del and
// Backspace delete, a whole character at a time.
Key EditUtf8Line(ScreenState& screen, KeyboardState& keyboard, int column, int row, int width,
                 std::string_view prompt, std::string& text);

} // namespace tome
