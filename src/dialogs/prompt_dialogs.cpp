// Questions, typed answers and messages on the bottom row; each puts both bars back.
#include "dialogs/prompt_dialogs.h"

#include "page/page_drawing.h"
#include "page/schemes.h"
#include "screen/line_editor.h"

#include <algorithm>

namespace tome {

namespace {

constexpr std::string_view YesNoEnding = " ? (Y/N) Y ";
constexpr std::string_view MessageEnding = ".  Press Esc.  ";
constexpr int PromptFieldWidth = 37;

// Column (from 1) of the last character of question that is not a blank: the default letter.
int DefaultLetterColumn(std::string_view question) {
    std::size_t last = question.find_last_not_of(' ');
    return last == std::string_view::npos ? 1 : static_cast<int>(last) + 1;
}

} // namespace

std::uint8_t AskChoice(Page& page, std::string_view question, std::string_view letters,
                       bool escAccepted, std::uint8_t attr) {
    ScreenState& screen = page.Screen;
    int defaultColumn = DefaultLetterColumn(question);
    // Asked again on the new bottom row when the screen changes size.
    auto ask = [&] {
        int row = ScreenRows(page);
        MoveCursor(screen, 1, row);
        screen.CurrentAttr = attr;
        WriteHere(screen, question);
        MoveCursor(screen, defaultColumn, row);
    };
    ask();
    CursorOn(screen);

    std::uint8_t code = 0;
    for (;;) {
        Key key = GetKey(screen);
        if (key == EndKey) { // the console ended: the question is given up as after Esc
            code = KeyEsc;
            break;
        }
        if (key == ResizeKey)
            ask();
        if (key.Extended)
            continue; // an extended key never answers, whatever its code
        code = UpperCaseChar(key.Code);
        if (code == KeyEnter || (code == KeyEsc && escAccepted) ||
            letters.find(static_cast<char>(code)) != std::string_view::npos)
            break;
    }

    CursorOff(screen);
    ResetCurrentAttr(page);
    DrawTopBar(page);
    if (code == KeyEnter)
        return static_cast<std::uint8_t>(question[static_cast<std::size_t>(defaultColumn - 1)]);
    return code;
}

bool AskYesNo(Page& page, std::string_view question) {
    std::string text = " ";
    text.append(question);
    text.append(YesNoEnding);
    return AskChoice(page, text, "YN", false, page.View.PromptColour) == 'Y';
}

std::optional<std::string> PromptText(Page& page, std::string_view prompt,
                                      std::string_view defaultText) {
    ScreenState& screen = page.Screen;
    screen.CurrentAttr = page.View.PromptColour;
    std::string shownPrompt = " ";
    shownPrompt.append(prompt);
    std::string text(defaultText.substr(0, PromptFieldWidth));
    Key last =
        EditLine(screen, page.Keyboard, 1, ScreenRows(page), PromptFieldWidth, shownPrompt, text);
    CursorOff(screen);
    ResetCurrentAttr(page);
    DrawTopBar(page);
    if (IsPlain(last, KeyEsc) || last == EndKey)
        return std::nullopt;
    return text;
}

void ShowMessage(Page& page, std::string_view message) {
    ScreenState& screen = page.Screen;
    std::string line = "  ";
    line.append(message.substr(0, 80));
    line.append(MessageEnding);
    // A long message would run past column 80; the bottom row ends there.
    line.resize(std::min<std::size_t>(line.size(), ScreenColumns));
    WriteAt(screen, 1, ScreenRows(page), page.View.PromptColour, line);
    for (Key key = GetKey(screen); !IsPlain(key, KeyEsc) && key != EndKey; key = GetKey(screen)) {
        if (key == ResizeKey)
            WriteAt(screen, 1, ScreenRows(page), page.View.PromptColour, line);
    }
    DrawTopBar(page);
}

} // namespace tome
