// The key loop: each key runs the command the key table gives it.
#include "viewer/key_loop.h"

#include "page/page_drawing.h"
#include "viewer/key_table.h"

namespace tome {

namespace {

// Counts a large text's lines while no key waits, the page shown first; the bottom bar's
// percentage shows once the count is whole. A text that arrives on a pipe is read as far as
// it has come: the rows it had not reached are drawn, and after End its last page follows.
void CountInBackground(Reader& reader) {
    if (LinesCounted(reader))
        return;
    PresentScreen(reader.Screen);
    Console& console = *reader.Screen.ConsolePort;
    WideLines& lines = *reader.Wide->Lines;
    const std::uint32_t before = LineCount(reader);
    // Rows past the lines known so far are drawn again once those lines are counted.
    const std::uint32_t rowsEnd = LinesAbove(reader.View) + TextRows(reader);
    const bool rowsShort = rowsEnd > before;
    // A text that keeps arriving is shown as soon as it fills the rows, or after each step
    // while End follows it, not only once the writer pauses.
    auto shownAgain = [&] {
        return (rowsShort && LineCount(reader) >= rowsEnd) ||
               (reader.EndFollowed && LineCount(reader) != before);
    };
    for (bool first = true; !LinesCounted(reader) && (first || !lines.Waiting()) && !shownAgain() &&
                            !console.KeyAvailable();
         first = false)
        lines.CountMore(rowsShort || reader.EndFollowed ? std::size_t{64} << 10
                                                        : std::size_t{4} << 20);
    if (LinesCounted(reader))
        DrawTopBar(reader);
    if (LineCount(reader) == before)
        return;
    if (reader.EndFollowed)
        GoToEnd(reader);
    else if (rowsShort)
        RedrawText(reader);
    DrawBottomBar(reader);
}

} // namespace

std::optional<ConsoleEnd> KeyLoop(Reader& reader, DocumentWatch* watch) {
    if (watch != nullptr)
        reader.Watch = watch;
    std::string& followFault = reader.FollowFault;
    for (;;) {
        CountInBackground(reader);
        // With a watch the wait also ends when the followed file has news.
        std::optional<Key> got =
            reader.Watch ? GetKeyOrEvent(reader.Screen) : GetKey(reader.Screen);
        if (!got) {
            if (reader.Watch)
                TakeFollowNews(reader, *reader.Watch, followFault);
            continue;
        }
        Key key = *got;
        if (key == EndKey) // Ctrl-Break or the end of input: the viewer ends here
            return reader.Screen.ConsolePort->Ended();
        if (key == ResizeKey) {
            // The page is laid out again already; the fault goes back over the new bar.
            if (!followFault.empty())
                DrawFollowFault(reader, followFault);
            continue;
        }
        // Here, unlike in an answer field, a character a terminal sent for Alt is the Alt key.
        if (key.Meta != 0)
            key = Key{true, key.Meta};
        reader.EndFollowed = false;
        if (RunKey(reader, key) == AfterKey::EndReader)
            return std::nullopt;
        DrawBottomBar(reader);
        if (!followFault.empty())
            DrawFollowFault(reader, followFault);
    }
}

void GoToEnd(Reader& reader) {
    CountAllLines(reader);
    ViewState& view = reader.View;
    if (static_cast<std::uint32_t>(TextRows(reader)) < LineCount(reader)) {
        SetFirstShownLine(view, std::int64_t{LineCount(reader)} - (ScreenRows(reader) - 3));
        RedrawText(reader);
    }
    reader.EndFollowed = !LinesCounted(reader);
}

void LineDown(Reader& reader) {
    ViewState& view = reader.View;
    if (LinesAbove(view) + TextRows(reader) < LineCount(reader)) {
        ScrollText(reader, false);
        SetFirstShownLine(view, view.FirstShownLine + 1);
        DrawLine(reader, LinesAbove(view) + TextRows(reader), ScreenRows(reader) - 1);
    }
}

void LineUp(Reader& reader) {
    ViewState& view = reader.View;
    if (LinesAbove(view) > 0) {
        ScrollText(reader, true);
        SetFirstShownLine(view, view.FirstShownLine - 1);
        DrawLine(reader, view.FirstShownLine, 2);
    }
}

} // namespace tome
