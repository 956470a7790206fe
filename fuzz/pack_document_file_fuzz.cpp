// The reader's reading of a document file (tome FILE): any bytes give a fault line, a classic
// image that the reader's own check accepts and whose every line can be shown, or a wide
// document whose every line passes the wide image's line check.
#include "document/document_image.h"
#include "document/line_access.h"
#include "packing/document_file.h"

#include <cstdlib>
#include <string>

using namespace tome;

// Input: one control byte, then the file. Bit 0 of the control byte puts the image marker in
// front, so short inputs reach the reader path; bit 1 pads the file to a raw image's size;
// bit 2 names the file fuzz.md, so a source is read as Markdown; bit 3 (without bit 2) names
// it fuzz.txt, so a source without a directive is read as a plain text.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    std::string file;
    if ((data[0] & 1) != 0)
        file.assign(ImageMarker, ImageMarkerSize);
    file.append(reinterpret_cast<const char*>(data + 1), size - 1);
    if ((data[0] & 2) != 0 && file.size() < RawImageSize)
        file.resize(RawImageSize, '\0');

    const char* name = (data[0] & 4) != 0   ? "fuzz.md"
                       : (data[0] & 8) != 0 ? "fuzz.txt"
                                            : "fuzz.tome";
    DocumentFile document = ReadDocumentFile(name, file);
    if (document.Fault) {
        if (document.Fault->empty() || !document.Raw.empty())
            std::abort();
        return 0;
    }
    if (document.Wide) {
        // A wide document: every line it gives is one the wide image's check accepts.
        if (!document.Raw.empty() || !document.Wide->Lines)
            std::abort();
        WideLines& lines = *document.Wide->Lines;
        for (std::uint32_t n = 1; n <= lines.LineCount(); ++n) {
            WideLineLookup found = lines.Line(n);
            if (!found.Problem && CheckWideLine(found.Line, nullptr))
                std::abort();
        }
        return 0;
    }
    if (document.Raw.size() != RawImageSize || document.KindSettled != document.Long.Bytes.empty())
        std::abort();
    WritableImage shown = BindRawImage(document.Raw.data());
    if (!document.KindSettled)
        shown = WithLongBody(shown, document.Long);
    const DocumentImage image = shown;
    std::string fault;
    if (!ValidateImage(image, fault))
        std::abort();
    LineBuffer line;
    for (std::uint16_t n = 1; n <= LineCount(image); ++n)
        ExpandLine(image, n, line, true);
    return 0;
}
