// A new version of the followed document replaces the shown one in the reader's state.
#include "viewer/follow.h"

#include "dialogs/contents_menu.h"
#include "page/page_drawing.h"

#include <algorithm>

namespace tome {

void ShowNewDocument(Reader& reader, const WritableImage& image, WideText* wide) {
    // Alt-C keeps its scheme in the header; the new header would bring the document's own.
    std::uint8_t scheme = PageScheme(reader);
    // A page that showed the last line goes on showing it, as a followed log's tail does.
    const bool atEnd = LinesAbove(reader.View) + TextRows(reader) >= LineCount(reader);
    if (wide == nullptr)
        UseImage(reader, image);
    reader.Wide = wide;
    reader.LongestLine = 0;
    StorePageScheme(reader, scheme);

    ViewState& view = reader.View;
    // Else the top line stays where it was, but never so far down that the page runs out early.
    int lastTop = std::max(1, static_cast<int>(LineCount(reader)) - (ScreenRows(reader) - 3));
    SetFirstShownLine(view,
                      atEnd ? lastTop : std::min(static_cast<int>(view.FirstShownLine), lastTop));
    view.MarginText.Clear();
    view.MarginText.AppendRepeated(' ', static_cast<std::size_t>(PageMargin(reader)));
    if (wide == nullptr)
        view.LabelWidth = PadMenuLabels(reader.Image, reader.Edits);

    // A repeated search goes on over the new lines, never past them.
    SearchState& search = reader.Search;
    if (search.FoundLine > LineCount(reader))
        search.FoundLine = 0;
    LineRange& range = reader.ChosenLines;
    if (range.Last != 0) {
        if (search.GlobalSearch) {
            range = {1, LineCount(reader)};
        } else {
            range = SectionRange(reader, view.FirstShownLine);
        }
    }
    if (reader.Menu.MenuSelection > PageMenuCount(reader))
        reader.Menu.MenuSelection = 1;

    DrawTopBar(reader);
    RedrawText(reader);
}

void DrawFollowFault(Reader& reader, std::string_view fault) {
    std::size_t width = reader.Screen.Columns;
    std::string row(fault.substr(0, width));
    row.resize(width, ' ');
    WriteAt(reader.Screen, 1, ScreenRows(reader), reader.View.PromptColour, row);
}

void TakeFollowNews(Reader& reader, DocumentWatch& watch, std::string& fault) {
    FollowNews news = watch.Take();
    switch (news.Kind) {
    case FollowNews::Kind::Nothing:
        return;
    case FollowNews::Kind::NewDocument:
        fault.clear();
        ShowNewDocument(reader, news.Image, news.Wide);
        return;
    case FollowNews::Kind::Fault:
        fault = std::move(news.Fault);
        DrawFollowFault(reader, fault);
        return;
    }
}

void RunContentsMenu(Reader& reader) {
    while (ContentsMenu(reader, reader.Menu) == MenuEnd::News && reader.Watch != nullptr) {
        TakeFollowNews(reader, *reader.Watch, reader.FollowFault);
        if (PageMenuCount(reader) == 0)
            return;
    }
}

} // namespace tome
