// Key dispatch. Every code is upper-cased first, scan codes included, so Alt-F1 acts as Up;
// only g and G, the start and the end as in less, tell the case of a letter.
#include "viewer/key_loop.h"

#include "dialogs/contents_menu.h"
#include "dialogs/help_box.h"
#include "dialogs/info_box.h"
#include "dialogs/prompt_dialogs.h"
#include "output/printing.h"
#include "output/send_to_file.h"
#include "page/page_drawing.h"
#include "search/search.h"
#include "viewer/startup.h"

namespace tome {

namespace {

constexpr std::string_view QuitQuestion = "  Quit? (Y/N) Y  ";

int PageStep(const Reader& reader) {
    return ScreenRows(reader) - 3;
}

void GoToStart(Reader& reader) {
    SetFirstShownLine(reader.view, 1);
    RedrawText(reader);
}

void GoToEnd(Reader& reader) {
    ViewState& view = reader.view;
    if (ScreenRows(reader) - 2 < LineCount(reader)) {
        SetFirstShownLine(view, LineCount(reader) - PageStep(reader));
        RedrawText(reader);
    }
}

void PageDown(Reader& reader) {
    ViewState& view = reader.view;
    if (view.FirstShownLine + PageStep(reader) < LineCount(reader)) {
        SetFirstShownLine(view, view.FirstShownLine + PageStep(reader));
        RedrawText(reader);
    }
}

void PageUp(Reader& reader) {
    ViewState& view = reader.view;
    if (LinesAbove(view) > 0) {
        if (view.FirstShownLine < ScreenRows(reader) - 2)
            SetFirstShownLine(view, 1);
        else
            SetFirstShownLine(view, view.FirstShownLine - PageStep(reader));
        RedrawText(reader);
    }
}

void RepeatFind(Reader& reader) {
    if (!reader.search.SearchText.Empty())
        SearchDocument(reader, reader.search, reader.chosenLines, true);
}

// Control keys as less reads them (st sends Ctrl-E and Ctrl-Y for the mouse wheel).
constexpr std::uint8_t Ctrl(char letter) {
    return static_cast<std::uint8_t>(letter - 'A' + 1);
}

void ExtendedKey(Reader& reader, std::uint8_t code) {
    ViewState& view = reader.view;
    switch (code) {
    case scan::Up:
        LineUp(reader);
        break;
    case scan::Down:
        LineDown(reader);
        break;
    case scan::Left:
        if (view.ColumnOffset > 0) {
            --view.ColumnOffset;
            RedrawText(reader);
        }
        break;
    case scan::Right:
        if (view.ColumnOffset <= 185) {
            ++view.ColumnOffset;
            RedrawText(reader);
        }
        break;
    case scan::ShiftTab:
        view.ColumnOffset =
            view.ColumnOffset > 7 ? static_cast<std::uint8_t>(view.ColumnOffset - 8) : 0;
        RedrawText(reader);
        break;
    case scan::PgDn:
        PageDown(reader);
        break;
    case scan::PgUp:
        PageUp(reader);
        break;
    case scan::F1:
        HelpBox(reader);
        break;
    case scan::Home:
    case scan::CtrlPgUp:
        GoToStart(reader);
        break;
    case scan::End:
    case scan::ShiftF3:
        GoToEnd(reader);
        break;
    case scan::AltC:
        if (ColourScreen(reader.screen)) {
            std::uint8_t scheme = SchemeNumber(reader.image);
            StoreSchemeNumber(reader.edits,
                              static_cast<std::uint8_t>(scheme >= LastScheme ? 0 : scheme + 1));
            ApplyScheme(reader, SchemeNumber(reader.image));
            SetPromptColour(reader);
            DrawTopBar(reader);
            RedrawText(reader);
        }
        break;
    default:
        break;
    }
}

// True when the reader confirmed quitting.
bool AskQuit(Reader& reader) {
    std::uint8_t answer = AskChoice(reader, QuitQuestion, "YN", true, MakeAttr(7, 0));
    if (answer == 'Y')
        return true;
    CursorOff(reader.screen);
    DrawTopBar(reader);
    return false;
}

// Carries out an ordinary key's command, the key as typed; true when the key ends the reader.
bool PlainKey(Reader& reader, std::uint8_t typed) {
    ViewState& view = reader.view;
    if (typed == 'g') {
        GoToStart(reader);
        return false;
    }
    switch (UpperCaseChar(typed)) {
    case ' ':
    case 'J':
    case Ctrl('E'):
    case Ctrl('N'):
        LineDown(reader);
        break;
    case 'K':
    case Ctrl('Y'):
    case Ctrl('P'):
        LineUp(reader);
        break;
    case 'B':
    case Ctrl('B'):
        PageUp(reader);
        break;
    case Ctrl('F'):
        PageDown(reader);
        break;
    case '<':
        GoToStart(reader);
        break;
    case 'G':
    case '>':
        GoToEnd(reader);
        break;
    case 'H':
    case '?':
        HelpBox(reader);
        break;
    case KeyTab:
        if (view.ColumnOffset <= 185) {
            view.ColumnOffset = static_cast<std::uint8_t>(view.ColumnOffset + 8);
            RedrawText(reader);
        }
        break;
    case 'I':
        InfoBox(reader);
        break;
    case 'F':
    case '/':
        SearchDocument(reader, reader.search, reader.chosenLines, false);
        break;
    case 'R':
    case 'N':
        RepeatFind(reader);
        break;
    case 'T':
        if (SendingAllowed(reader.image))
            SendToFile(reader, reader.output, reader.chosenLines);
        break;
    case 'P':
        if (PrintingAllowed(reader.image))
            PrintDocument(reader, reader.output, reader.chosenLines);
        break;
    case 'M':
        if (MenuCount(reader.image) >= 2)
            ContentsMenu(reader, reader.menu);
        break;
    case 'Q':
        return true;
    case KeyEsc:
        return AskQuit(reader);
    default:
        break;
    }
    return false;
}

} // namespace

std::optional<ConsoleEnd> KeyLoop(Reader& reader, DocumentWatch* watch) {
    std::string followFault; // shown on the bottom row until the next good version
    for (;;) {
        // With a watch the wait also ends when the followed file has news.
        std::optional<Key> got = watch ? GetKeyOrEvent(reader.screen) : GetKey(reader.screen);
        if (!got) {
            TakeFollowNews(reader, *watch, followFault);
            continue;
        }
        Key key = *got;
        if (key == EndKey) // Ctrl-Break or the end of input: the viewer ends here
            return reader.screen.console->Ended();
        if (key == ResizeKey) {
            // The page is laid out again already; the fault goes back over the new bar.
            if (!followFault.empty())
                DrawFollowFault(reader, followFault);
            continue;
        }
        // Here, unlike in an answer field, a character a terminal sent for Alt is the Alt key.
        if (key.meta != 0)
            key = Key{true, key.meta};
        // Scan codes are upper-cased too, as letters are: Ctrl-PgDn (118) acts as Shift-F3 (86).
        if (key.extended)
            ExtendedKey(reader, UpperCaseChar(key.code));
        else if (PlainKey(reader, key.code))
            return std::nullopt;
        DrawBottomBar(reader);
        if (!followFault.empty())
            DrawFollowFault(reader, followFault);
    }
}

void LineDown(Reader& reader) {
    ViewState& view = reader.view;
    if (LinesAbove(view) + ScreenRows(reader) - 2 < LineCount(reader)) {
        ScrollText(reader, false);
        SetFirstShownLine(view, view.FirstShownLine + 1);
        DrawLine(reader, static_cast<std::uint16_t>(LinesAbove(view) + ScreenRows(reader) - 2),
                 ScreenRows(reader) - 1);
    }
}

void LineUp(Reader& reader) {
    ViewState& view = reader.view;
    if (LinesAbove(view) > 0) {
        ScrollText(reader, true);
        SetFirstShownLine(view, view.FirstShownLine - 1);
        DrawLine(reader, view.FirstShownLine, 2);
    }
}

} // namespace tome
