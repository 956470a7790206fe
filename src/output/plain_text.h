// The document's text as plain lines, for a reader whose standard output is no terminal.
#pragma once

#include "document/document_image.h"
#include "document/wide_text.h"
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

// What writing a wide document's text gave: whether every piece was taken, and how many
// characters were written otherwise than as themselves (code page 437 lacks them).
struct WideTextWritten {
    bool Written = false;
    std::size_t Replaced = 0;
};

// Hands a wide document's text to write as WriteDocumentText does a classic one's: each line
// plain (tabs as eight blanks, no element, no margin, a rule line as a rule of 80 columns)
// and followed by a line feed, in encoding; a character that code page 437 lacks as its plain
// form or "?". Lines still being counted are counted as they are reached.
WideTextWritten WriteWideDocumentText(WideText& text, TextEncoding encoding,
                                      const std::function<bool(std::string_view)>& write);

} // namespace tome
