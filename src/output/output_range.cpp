// The range question; the screen range ends on the last text row, never past the document.
#include "output/output_range.h"

#include "dialogs/prompt_dialogs.h"

#include <algorithm>

namespace tome {

bool ChooseRange(Reader& reader) {
    const ViewState& view = reader.view;
    std::uint8_t choice = AskChoice(reader, RangeQuestion, "WSC", true, view.PromptColour);
    if (choice == KeyEsc)
        return false;
    SetOutputRange(reader, choice);
    return true;
}

void SetOutputRange(Reader& reader, std::uint8_t choice) {
    const ViewState& view = reader.view;
    if (choice == 'S' && SectionCount(reader.image) == 0)
        choice = 'W';
    LineRange& range = reader.lineRange;
    switch (choice) {
    case 'S':
        range.first = SectionFirstLine(reader.image, view.FirstShownLine);
        range.last = SectionLastLine(reader.image, view.FirstShownLine);
        break;
    case 'C': {
        int last = std::min(LinesAbove(view) + view.ScreenRows - 2, int{view.LineCount});
        range.first = static_cast<std::uint16_t>(LinesAbove(view) + 1);
        range.last = static_cast<std::uint16_t>(last);
        break;
    }
    // W lands here, and so would any choice without a case of its own.
    default:
        range.first = 1;
        range.last = view.LineCount;
        break;
    }
}

void ExpandOutputLine(Reader& reader, std::uint16_t n) {
    // ExpandLine clears the buffer it fills, so expanding straight into LineBuf would wipe out the
    // margin. The margin and the kept style codes both use up the 255 characters.
    LineBuffer expanded;
    ExpandLine(reader.image, n, expanded, true);
    reader.LineBuf.Assign(reader.view.MarginText.View());
    reader.LineBuf.Append(expanded.View());
}

} // namespace tome
