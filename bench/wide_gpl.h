// The GNU GPL version 3 as a wide document of any number of lines, for the wide benchmarks.
#pragma once

#include "bench_data.h"
#include "document/text_line.h"
#include "packing/wide_image_writer.h"

#include <map>
#include <string_view>

namespace tome::bench {

// The first `lines` lines of the GPL repeated, each read as a text file's line is; empty when
// bench/data cannot be read.
inline const WideDocument& WideGplDocument(std::size_t lines) {
    static std::map<std::size_t, WideDocument> documents;
    WideDocument& document = documents[lines];
    if (!document.Lines.empty())
        return document;
    std::string text = BenchData("GPL-3");
    std::vector<std::string> gpl;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        AppendTextLine(std::string_view(text).substr(start, end - start), gpl.emplace_back());
        start = end + 1;
    }
    if (gpl.empty())
        return document;
    document.Title = "GPL-3";
    document.Lines.reserve(lines);
    for (std::size_t n = 0; n < lines; ++n)
        document.Lines.push_back(gpl[n % gpl.size()]);
    return document;
}

} // namespace tome::bench
