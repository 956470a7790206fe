// The range question (the screen range ends on the last text row, never past the document),
// the output line, and the answer to a port that waits.
#include "output/output_range.h"

#include "dialogs/prompt_dialogs.h"

#include <algorithm>

namespace tome {

bool PagePrintingAllowed(const Page& page) {
    return IsWide(page) ? (PageOutputRights(page) & 1) != 0 : PrintingAllowed(page.Image);
}

bool PageSendingAllowed(const Page& page) {
    return IsWide(page) ? (PageOutputRights(page) & 2) != 0 : SendingAllowed(page.Image);
}

bool ChooseRange(Page& page, LineRange& range) {
    const ViewState& view = page.View;
    std::uint8_t choice = AskChoice(page, RangeQuestion, "WSC", true, view.PromptColour);
    if (choice == KeyEsc)
        return false;
    SetOutputRange(page, range, choice);
    return true;
}

void SetOutputRange(const Page& page, LineRange& range, std::uint8_t choice) {
    const ViewState& view = page.View;
    // A range that may reach the end of a wide text still being counted counts it first.
    if (choice != 'C')
        CountAllLines(page);
    if (choice == 'S' && PageSectionCount(page) == 0)
        choice = 'W';
    switch (choice) {
    case 'S':
        range = SectionRange(page, view.FirstShownLine);
        break;
    case 'C': {
        std::uint32_t last = std::min(LinesAbove(view) + TextRows(page), LineCount(page));
        range.First = LinesAbove(view) + 1;
        range.Last = last;
        break;
    }
    default:
        range.First = 1;
        range.Last = LineCount(page);
        break;
    }
}

LineBuffer ExpandOutputLine(const Page& page, std::uint16_t n) {
    LineBuffer expanded;
    ExpandLine(page.Image, n, expanded, true);
    LineBuffer line;
    line.Assign(page.View.MarginText.View());
    line.Append(expanded.View());
    return line;
}

PortWait AnswerWait(Page& page, const std::function<void()>& redraw) {
    ScreenState& screen = page.Screen;
    while (!ConsoleEnded(screen) && screen.ConsolePort->KeyAvailable()) {
        Key key = GetKey(screen);
        if (IsPlain(key, KeyEsc))
            return PortWait::GiveUp;
        if (key == ResizeKey) {
            if (redraw)
                redraw();
            PresentScreen(screen);
        }
    }
    return ConsoleEnded(screen) ? PortWait::Leave : PortWait::Go;
}

} // namespace tome
