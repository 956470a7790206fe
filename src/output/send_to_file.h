// The T command: the chosen range as plain text into a file.
#pragma once

#include "output/output_state.h"
#include "output/ports.h"
#include "page/page.h"

#include <cstddef>
#include <string_view>

namespace tome {

constexpr std::size_t FileBufferSize = 1024;
constexpr std::string_view FileNamePrompt = "Filename to send to: ";
constexpr std::string_view OverwriteQuestion = " File already exists, Overwrite? (Y/N) Y ";
constexpr std::string_view ReadOnlyQuestion = " File is read-only, Overwrite? (Y/N) N ";
constexpr std::string_view SendingNotice = " . . . sending text to ";
constexpr std::string_view CannotCreateMessage = "Cannot create ";
constexpr std::string_view CannotReplaceMessage = "Cannot replace the file in this folder";
constexpr std::string_view FileWriteErrorMessage = "File write error";

// Asks for the range (which sets `range`) and the file name and writes the lines there.
void SendToFile(Page& page, OutputState& output, LineRange& range);

// Writes range to the file named LastFileName, from creating it to the closing message.
// kind: what the name stood for when the reader agreed to write there. An ordinary file is
// replaced whole once the new text is complete, or left as it was; where no replacement can
// be made beside it, nothing is written.
void WriteRangeToFile(Page& page, OutputState& output, const LineRange& range, NameKind kind);

} // namespace tome
