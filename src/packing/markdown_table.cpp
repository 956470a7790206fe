// Tables: the cells read as styled text, the columns sized to fit and the rows drawn in boxes.
#include "packing/markdown_table.h"

#include "document/document_image.h"

#include <cmark-gfm-core-extensions.h>

#include <algorithm>
#include <vector>

namespace tome::markdown {

namespace {

// Narrows the widest column above its floor by one, the first of equals, until total is at
// most target or no column can narrow. All the columns of one width narrow in a single pass,
// so the passes are as many as the widths, not as the columns narrowed.
void Narrow(std::vector<std::size_t>& widths, const std::vector<std::size_t>& floors,
            std::size_t target, std::size_t& total, std::size_t& steps) {
    while (total > target) {
        std::size_t widest = 0;
        for (std::size_t c = 0; c < widths.size(); ++c)
            if (widths[c] > floors[c])
                widest = std::max(widest, widths[c]);
        steps += widths.size();
        if (widest == 0)
            return;
        for (std::size_t c = 0; c < widths.size() && total > target; ++c)
            if (widths[c] == widest && widest > floors[c]) {
                --widths[c];
                --total;
            }
    }
}

} // namespace

void Table(Renderer& r, cmark_node* table, std::size_t line, std::size_t width,
           std::size_t capacity, Lines& out) {
    std::size_t columns = cmark_gfm_extensions_get_table_columns(table);
    const std::uint8_t* alignments = cmark_gfm_extensions_get_table_alignments(table);
    if (columns == 0)
        return;
    struct Row {
        std::vector<Text> Cells;
        bool Header = false;
        std::size_t Line = 0;
    };
    std::vector<Row> rows;
    for (cmark_node* row = cmark_node_first_child(table); row && !r.Error;
         row = cmark_node_next(row)) {
        Row shaped;
        shaped.Header = IsType(row, "table_header");
        shaped.Line = StartLine(r, row, line);
        for (cmark_node* cell = cmark_node_first_child(row); cell && shaped.Cells.size() < columns;
             cell = cmark_node_next(cell)) {
            shaped.Cells.emplace_back();
            Inlines(r, cell, shaped.Header ? Bold : 0, shaped.Line, shaped.Cells.back());
        }
        shaped.Cells.resize(columns);
        rows.push_back(std::move(shaped));
    }
    // The columns' widths for lines of at most limit columns (capacity where nested deeper).
    auto layout = [&](std::size_t limit, std::size_t room, std::size_t& total) {
        std::vector<std::size_t> widths(columns, 1), leastWidths(columns, 1);
        for (const Row& row : rows) {
            for (std::size_t c = 0; c < columns; ++c) {
                for (const Text& piece : Reflow(row.Cells[c], limit, limit))
                    widths[c] = std::max(widths[c], Width(piece));
                for (const Text& word : Reflow(row.Cells[c], 1, limit))
                    leastWidths[c] = std::max(leastWidths[c], Width(word));
            }
        }
        total = 3 * columns + 1;
        for (std::size_t w : widths)
            total += w;
        // The widest column narrows while the table is too wide, never below its longest
        // word; words are split only when the table would not fit the room otherwise.
        if (total > room)
            Narrow(widths, std::vector<std::size_t>(columns, 1), room, total, r.Steps);
        if (total > width && total <= room)
            Narrow(widths, leastWidths, width, total, r.Steps);
        return widths;
    };
    std::size_t total = 0;
    std::vector<std::size_t> widths = layout(r.LineLimit, capacity, total);
    // A table wider than a classic line is kept whole only while its lines hold at most
    // MaxWideTableColumns columns in all, so that what it takes stays in proportion to its
    // source; past that it is laid out as the classic reading lays it out.
    if (total > LineCapacity && r.LineLimit > LineCapacity) {
        std::size_t lines = 2 + (rows.size() > 1 ? 1 : 0);
        for (const Row& row : rows) {
            std::size_t height = 1;
            for (std::size_t c = 0; c < columns; ++c)
                height = std::max(height, Reflow(row.Cells[c], widths[c], widths[c]).size());
            lines += height;
            r.Steps += columns;
        }
        if (lines * total > MaxWideTableColumns)
            widths = layout(LineCapacity, std::min(capacity, LineCapacity), total);
    }
    auto border = [&](char32_t left, char32_t middle, char32_t right, std::size_t at) {
        Text text{{Drawn(r.Wide, left), 0}};
        for (std::size_t c = 0; c < columns; ++c) {
            AppendText(text, Repeat(Drawn(r.Wide, U'─'), widths[c] + 2));
            text.push_back({Drawn(r.Wide, c + 1 < columns ? middle : right), 0});
        }
        out.push_back({std::move(text), at, 0, {}, true});
    };
    border(U'┌', U'┬', U'┐', line);
    const StyledChar bar{Drawn(r.Wide, U'│'), 0};
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const Row& row = rows[k];
        std::vector<std::vector<Text>> cellLines;
        std::size_t height = 1;
        for (std::size_t c = 0; c < columns; ++c) {
            cellLines.push_back(Reflow(row.Cells[c], widths[c], widths[c]));
            height = std::max(height, cellLines.back().size());
        }
        for (std::size_t h = 0; h < height; ++h) {
            Text text{bar};
            for (std::size_t c = 0; c < columns; ++c) {
                Text cell = h < cellLines[c].size() ? cellLines[c][h] : Text{};
                std::size_t room = widths[c] > Width(cell) ? widths[c] - Width(cell) : 0;
                std::uint8_t align = alignments ? alignments[c] : 0;
                std::size_t before = align == 'r' ? room : align == 'c' ? room / 2 : 0;
                text.push_back({' ', 0});
                AppendText(text, Repeat(' ', before));
                AppendText(text, cell);
                AppendText(text, Repeat(' ', room - before));
                text.push_back({' ', 0});
                text.push_back(bar);
            }
            out.push_back({std::move(text), row.Line, 0, {}, true});
        }
        if (row.Header && k + 1 < rows.size())
            border(U'├', U'┼', U'┤', row.Line);
    }
    border(U'└', U'┴', U'┘', rows.empty() ? line : rows.back().Line);
}

} // namespace tome::markdown
