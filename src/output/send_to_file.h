// The T command: the chosen range as plain text into a file.
#pragma once

#include "page/reader.h"

#include <cstddef>
#include <string_view>

namespace tome {

constexpr std::size_t FileBufferSize = 1024;
constexpr std::string_view FileNamePrompt = "Filename to send to: ";
constexpr std::string_view OverwriteQuestion = " File already exists, Overwrite? (Y/N) Y ";
constexpr std::string_view SendingNotice = " . . . sending text to ";
constexpr std::string_view CannotCreateMessage = "Cannot create ";
constexpr std::string_view FileWriteErrorMessage = "File write error";

// Asks for the range and the file name and writes the lines there.
void SendToFile(Reader& reader);

// Sets WriteFailed from the error the last output operation left in pendingError, and
// clears that error.
void CheckWrite(OutputState& output, bool& pendingError);

// Writes LineRange to the file named LastFileName, from creating it to the closing message.
// replaceExisting: the file exists and the reader agreed to overwrite it; the old file then
// stays as it was unless the whole new text is written.
void WriteRangeToFile(Reader& reader, bool replaceExisting);

} // namespace tome
