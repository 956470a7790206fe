// The viewer's state is set up here, in the order the screen expects it.
#include "viewer/startup.h"

#include "dialogs/contents_menu.h"
#include "page/page_drawing.h"
#include "support/whole_number.h"
#include "viewer/key_loop.h"

namespace tome {

// Takes the viewer from a console and a colour argument to its first screen, and from the end of
// its run to an exit status. StartScreenLayers has to come first, because StartViewer reads the
// screen's size, colours and attribute. RunViewer then calls StartViewer, the key loop and, after
// an ordinary quit, StopViewer, which restores the attribute that StartViewer saved.
std::optional<std::uint8_t> ColourArgumentNumber(std::string_view argument) {
    std::optional<std::int64_t> number = ReadWholeNumber(argument.substr(0, 6), false);
    // The range is checked before the number is narrowed to 8 bits, where 256 would turn into 0, a
    // valid scheme.
    if (!number || *number < 0 || *number > LastScheme)
        return std::nullopt;
    return static_cast<std::uint8_t>(*number);
}

bool ReadColourArgument(Reader& reader, const std::vector<std::string>& arguments) {
    // This comes before the argument is looked at, so the document's scheme stands when there are
    // no arguments or several. A screen without colour starts from scheme 0.
    ApplyScheme(reader, ColourScreen(reader.Screen) ? PageScheme(reader) : 0);
    if (arguments.size() != 1)
        return true;
    std::optional<std::uint8_t> scheme = ColourArgumentNumber(arguments[0]);
    if (!scheme)
        return false;
    ApplyScheme(reader, *scheme);
    return true;
}

void StartScreenLayers(Reader& reader, Console& console) {
    DetectVideo(reader.Screen, console);
    reader.Boxes.Depth = 0;
    StartKeyboard(reader.Keyboard, reader.Screen);
}

bool StartViewer(Reader& reader, const std::vector<std::string>& arguments) {
    ScreenState& screen = reader.Screen;
    ViewState& view = reader.View;
    view.SavedAttr = screen.CurrentAttr;
    reader.Backdrop.Owner = &reader;
    // The backdrop and the screen now hold pointers into this reader, which must therefore stay at
    // its address while the screen is in use.
    screen.Underneath = &reader.Backdrop;
    BlinkOff(screen);
    reader.Search.GlobalSearch = true;
    if (!ReadColourArgument(reader, arguments))
        return false;
    // Saved a second time, now that the scheme is applied; this is the value StopViewer puts back.
    view.SavedAttr = screen.CurrentAttr;
    reader.Search.SearchText.Clear();
    reader.Output.LastFileName.Clear();
    view.ColumnOffset = 0;
    ResetCurrentAttr(reader);
    if (ColourScreen(screen)) {
        view.MatchColour = MakeAttr(0, 3);
        SetPromptColour(reader);
    } else {
        view.MatchColour = MakeAttr(0, 7);
        view.PromptColour = MakeAttr(15, 0);
    }
    FillArea(screen, 1, 1, screen.Columns, ScreenRows(reader), 7, 0, ' ');
    CursorOff(screen);
    view.FirstShownLine = 1;
    reader.Menu.MenuSelection = 1;
    view.MarginText.Clear();
    view.MarginText.AppendRepeated(' ', static_cast<std::size_t>(PageMargin(reader)));
    // The label width is set before the menu or the top bar is drawn.
    if (!IsWide(reader))
        view.LabelWidth = PadMenuLabels(reader.Image, reader.Edits);
    if (PageMenuCount(reader) >= 2) {
        RunContentsMenu(reader);
    } else {
        DrawTopBar(reader);
        RedrawText(reader);
    }
    return true;
}

void StopViewer(Reader& reader) {
    ScreenState& screen = reader.Screen;
    BlinkOn(screen);
    CursorOn(screen);
    // The attribute goes back before the clearing, so that the screen is cleared with it.
    screen.CurrentAttr = reader.View.SavedAttr;
    ConsoleClear(screen);
    PresentScreen(screen);
}

ViewerEnd RunViewer(Reader& reader, const std::vector<std::string>& arguments,
                    DocumentWatch* watch) {
    reader.Watch = watch;
    if (!StartViewer(reader, arguments))
        return ViewerEnd::BadColourArgument;
    std::optional<ConsoleEnd> ended = KeyLoop(reader);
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
