// Raw HTML in a Markdown document: its tags dropped, its text kept, a line break and an
// image's alternative text understood.
#pragma once

#include "packing/markdown_text.h"
#include "packing/markdown_walk.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tome::markdown {

// Raw HTML inside text: a line break, an image's alternative text, or nothing.
void InlineHtml(Renderer& r, std::string_view html, std::size_t line, std::uint8_t style,
                Text& out);

// A block of raw HTML: comments and tags dropped, the text between them kept as paragraphs.
void HtmlBlock(Renderer& r, std::string_view html, std::size_t line, std::size_t width,
               std::size_t capacity, Lines& out);

} // namespace tome::markdown
