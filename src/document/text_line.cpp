// Text lines into wide lines: ASCII copied a run at a time, anything else a character at a time.
#include "document/text_line.h"

#include "document/wide_image.h"
#include "support/char_width.h"
#include "support/cp437.h"
#include "support/nfc.h"
#include "support/text_encoding.h"

namespace tome {

bool AppendTextLine(std::string_view raw, std::string& out) {
    const std::size_t start = out.size();
    bool changed = false;
    std::size_t columns = 0;
    std::string run; // characters since the last element, composed when the run ends
    auto endRun = [&] {
        AppendNfc(run, out);
        run.clear();
    };
    for (std::size_t i = 0; i < raw.size();) {
        auto byte = static_cast<std::uint8_t>(raw[i]);
        if (byte >= 0x20 && byte < 0x7F) {
            std::size_t end = i + 1;
            while (end < raw.size() && static_cast<std::uint8_t>(raw[end]) >= 0x20 &&
                   static_cast<std::uint8_t>(raw[end]) < 0x7F)
                ++end;
            std::size_t take =
                std::min(end - i, MaxWideLineColumns - std::min(columns, MaxWideLineColumns));
            run.append(raw.substr(i, take));
            columns += take;
            if (take < end - i) {
                changed = true;
                break;
            }
            i = end;
            continue;
        }
        char32_t code = 0;
        std::size_t length = byte >= 0x80 ? DecodeUtf8(raw, i, code) : 0;
        if (byte == '\t') {
            // Blanks to the next tab stop, every eight columns.
            const std::size_t stop = (columns / 8 + 1) * 8;
            if (stop > MaxWideLineColumns) {
                changed = true;
                break;
            }
            run.append(stop - columns, ' ');
            columns = stop;
            ++i;
            continue;
        }
        if (length == 0) {
            code = Cp437ToUnicode(byte); // a control or a byte that is no UTF-8
            length = 1;
            changed = true;
        } else if (code < 0xA0) {
            code = U'?'; // a C1 control
            changed = true;
        }
        int width = CharWidth(code);
        std::size_t w = width > 0 ? static_cast<std::size_t>(width) : 0;
        if (columns + w > MaxWideLineColumns ||
            out.size() - start + run.size() + 4 > MaxWideLineBytes) {
            changed = true;
            break;
        }
        AppendUtf8(run, code);
        columns += w;
        i += length;
    }
    endRun();
    return changed;
}

} // namespace tome
