// Placeholder dialogs until the bottom-row dialogs are built.
#include "dialogs/prompt_dialogs.h"

#include "viewer/page_drawing.h"

namespace tome {

std::uint8_t AskChoice(Reader& reader, std::string_view, std::string_view, bool, std::uint8_t) {
    DrawTopBar(reader);
    return KeyEsc;
}

bool AskYesNo(Reader& reader, std::string_view) {
    DrawTopBar(reader);
    return false;
}

std::string PromptText(Reader& reader, std::string_view, std::string_view defaultText) {
    reader.dialogs.Cancelled = KeyEsc;
    DrawTopBar(reader);
    return std::string(defaultText);
}

void ShowMessage(Reader& reader, std::string_view) { DrawTopBar(reader); }

} // namespace tome
