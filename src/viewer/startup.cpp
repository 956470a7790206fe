// The viewer's state is set up here, in the order the screen expects it.
#include "viewer/startup.h"

#include "dialogs/contents_menu.h"
#include "page/page_drawing.h"
#include "support/whole_number.h"
#include "viewer/key_loop.h"

namespace tome {

std::optional<std::uint8_t> ColourArgumentNumber(std::string_view argument) {
    std::optional<std::int64_t> number = ReadWholeNumber(argument.substr(0, 6), false);
    if (!number || *number < 0 || *number > LastScheme)
        return std::nullopt;
    return static_cast<std::uint8_t>(*number);
}

bool ReadColourArgument(Reader& reader, const std::vector<std::string>& arguments) {
    ApplyScheme(reader, ColourScreen(reader.screen) ? SchemeNumber(reader.image) : 0);
    if (arguments.size() != 1)
        return true;
    std::optional<std::uint8_t> scheme = ColourArgumentNumber(arguments[0]);
    if (!scheme)
        return false;
    ApplyScheme(reader, *scheme);
    return true;
}

void StartScreenLayers(Reader& reader, Console& console) {
    DetectVideo(reader.screen, console);
    reader.boxes.depth = 0;
    StartKeyboard(reader.keyboard, reader.screen);
}

bool StartViewer(Reader& reader, const std::vector<std::string>& arguments) {
    ScreenState& screen = reader.screen;
    ViewState& view = reader.view;
    view.SavedAttr = screen.CurrentAttr;
    reader.backdrop.page = &reader;
    screen.backdrop = &reader.backdrop;
    BlinkOff(screen);
    reader.search.GlobalSearch = true;
    if (!ReadColourArgument(reader, arguments))
        return false;
    view.SavedAttr = screen.CurrentAttr;
    reader.search.SearchText.Clear();
    reader.output.LastFileName.Clear();
    view.ColumnOffset = 0;
    ResetCurrentAttr(reader);
    if (ColourScreen(screen)) {
        view.MatchColour = MakeAttr(0, 3);
        SetPromptColour(reader);
    } else {
        view.MatchColour = MakeAttr(0, 7);
        view.PromptColour = MakeAttr(15, 0);
    }
    FillArea(screen, 1, 1, screen.columns, ScreenRows(reader), 7, 0, ' ');
    CursorOff(screen);
    view.FirstShownLine = 1;
    reader.menu.MenuSelection = 1;
    view.MarginText.Clear();
    view.MarginText.AppendRepeated(' ', LeftMargin(reader.image));
    view.LabelWidth = PadMenuLabels(reader.image, reader.edits);
    if (MenuCount(reader.image) >= 2) {
        ContentsMenu(reader, reader.menu);
    } else {
        DrawTopBar(reader);
        RedrawText(reader);
    }
    return true;
}

void StopViewer(Reader& reader) {
    ScreenState& screen = reader.screen;
    BlinkOn(screen);
    CursorOn(screen);
    screen.CurrentAttr = reader.view.SavedAttr;
    ConsoleClear(screen);
    PresentScreen(screen);
}

ViewerEnd RunViewer(Reader& reader, const std::vector<std::string>& arguments,
                    DocumentWatch* watch) {
    if (!StartViewer(reader, arguments))
        return ViewerEnd::BadColourArgument;
    std::optional<ConsoleEnd> ended = KeyLoop(reader, watch);
    if (!ended) {
        StopViewer(reader);
        return ViewerEnd::Quit;
    }
    return *ended == ConsoleEnd::Break ? ViewerEnd::Break : ViewerEnd::EndOfInput;
}

int ExitStatus(ViewerEnd end) {
    switch (end) {
    case ViewerEnd::Quit:
    case ViewerEnd::BadColourArgument: // refused on the command line before the viewer runs
    case ViewerEnd::EndOfInput:
        return 0;
    case ViewerEnd::Break:
        return 255;
    }
    return 0;
}

} // namespace tome
