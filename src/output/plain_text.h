// The document's text as plain lines, for a reader whose standard output is no terminal.
#pragma once

#include "document/document_image.h"
#include "support/text_encoding.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace tome {

constexpr std::string_view CopyRefusedMessage =
    "tome: this document does not allow its text to be copied";

// Appends line n as plain text: tabs as eight blanks, phrases written out, style codes and
// hidden marks dropped, no margin, in encoding; no line end.
void AppendPlainLine(const DocumentImage& image, std::uint16_t n, TextEncoding encoding,
                     std::string& out);

// Hands the whole document to write, each line followed by a line feed, in pieces of some
// kilobytes. Stops when write gives false and gives false then.
bool WriteDocumentText(const DocumentImage& image, TextEncoding encoding,
                       const std::function<bool(std::string_view)>& write);

} // namespace tome
