// A plain text's reading: any bytes give lines whose characters hold no control, whose style
// marks pair up within each line, and whose columns are the ones the reading counted; read
// whole, classic or wide, they give an error at a limit or lines each kind's check accepts.
#include "fuzz_support.h"

#include "document/wide_image.h"
#include "packing/plain_text.h"
#include "packing/wide_source_reader.h"
#include "support/char_width.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>

using namespace tome;

namespace {

// Checks one decoded line; gives the columns its characters take.
std::size_t CheckedColumns(const std::u32string& text) {
    int bold = 0, italic = 0, underline = 0;
    std::size_t columns = 0;
    for (std::size_t k = 0; k < text.size(); ++k) {
        char32_t c = text[k];
        if (c < 0x20 || (c >= 0x7F && c < 0xA0))
            std::abort(); // a control reaches the document
        if (c == '{') {
            std::u32string_view rest = std::u32string_view(text).substr(k);
            if (rest.starts_with(U"{{")) {
                ++columns;
                ++k;
                continue;
            }
            struct Mark {
                std::u32string_view Text;
                int* Count;
                int Step;
            };
            const Mark marks[] = {{U"{b}", &bold, 1},      {U"{/b}", &bold, -1},
                                  {U"{i}", &italic, 1},    {U"{/i}", &italic, -1},
                                  {U"{u}", &underline, 1}, {U"{/u}", &underline, -1}};
            bool found = false;
            for (const Mark& mark : marks) {
                if (rest.starts_with(mark.Text)) {
                    *mark.Count += mark.Step;
                    if (*mark.Count < 0 || *mark.Count > 1)
                        std::abort(); // a style ended that was never started, or started twice
                    k += mark.Text.size() - 1;
                    found = true;
                    break;
                }
            }
            if (!found)
                std::abort(); // a lone brace, which the source reading would take for a mark
            continue;
        }
        columns += static_cast<std::size_t>(std::max(0, CharWidth(c)));
    }
    if (bold != 0 || italic != 0 || underline != 0)
        std::abort(); // a style left open at the line's end
    return columns;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // Each line on its own, the styles carried from one to the next.
    TextStyles styles;
    PlainLine line;
    for (std::size_t at = 0; at <= bytes.size();) {
        std::size_t end = std::min(bytes.find('\n', at), bytes.size());
        std::size_t column = 0;
        DecodePlainLine(bytes.substr(at, end - at), styles, column, line);
        if (CheckedColumns(line.Text) != column)
            std::abort();
        at = end + 1;
    }
    // Read whole, as tome FILE reads a plain text in either kind.
    WideDocument wide;
    if (!ReadWidePlainText("fuzz.txt", bytes, {}, wide)) {
        for (const std::string& text : wide.Lines)
            if (CheckWideLine(text, nullptr))
                std::abort();
    }
    SourceDocument classic;
    if (ReadPlainText("fuzz.txt", bytes, {}, classic) && classic.Limit == KindLimit::None &&
        !classic.Lines.empty())
        std::abort(); // only a limit stops a classic reading of a text that has lines
    return 0;
}
