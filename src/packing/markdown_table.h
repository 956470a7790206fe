// A GitHub table of a Markdown document, drawn in box-drawing characters.
#pragma once

#include "packing/markdown_text.h"
#include "packing/markdown_walk.h"

#include <cmark-gfm.h>

#include <cstddef>

namespace tome::markdown {

// The columns that the lines of a table wider than a classic line may hold in all, in wide
// text: about what a classic table of 255 columns takes for as much source.
constexpr std::size_t MaxWideTableColumns = std::size_t{1} << 20;

// A GitHub table in box-drawing characters, each column as wide as its widest cell; when that
// is too wide for the text width the widest columns wrap their cells at blanks.
void Table(Renderer& r, cmark_node* table, std::size_t line, std::size_t width,
           std::size_t capacity, Lines& out);

} // namespace tome::markdown
