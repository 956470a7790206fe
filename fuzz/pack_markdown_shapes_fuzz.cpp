// The Markdown reader on the shapes that stress it: deep quotes and lists, long runs of
// emphasis and links, wide tables, made from fuzz bytes taken as commands.
#include "fuzz_support.h"

#include <string>

using namespace tome;

// Input: a control byte as for any source (encoding, lossy, strict), then the commands.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::optional<fuzz::FuzzSource> source = fuzz::SourceFromBytes(data, size);
    if (!source)
        return 0;
    const std::string text = fuzz::ShapedMarkdown(data + 1, size - 1);
    source->Text = text;
    fuzz::ReadAndCheckMarkdown(*source);
    return 0;
}
