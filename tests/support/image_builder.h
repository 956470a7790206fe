// Builds small document images in memory for tests.
#pragma once

#include "document/document_image.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tome::test {

// A document described field by field; Build() lays it out in the stored byte format.
struct DocumentPlan {
    std::string title = "Test";
    std::uint8_t scheme = 0;
    std::uint8_t margin = 0;
    std::uint8_t outputRights = 3;
    std::uint8_t menuStyle = 1;
    std::uint8_t packing = 1;
    std::vector<std::string> headings;
    std::vector<std::string> labels;     // menu entries 1..n
    std::vector<std::uint16_t> sections; // section start lines
    std::vector<std::string> info;
    std::vector<std::string> phrases; // phrase of code 127 + i
    std::vector<std::string> lines;   // each line's stored bytes, without the CR
};

using TestImage = OwnedImage;

TestImage BuildImage(const DocumentPlan& plan);
// A document of these lines without phrase packing, so bytes above 127 stand for themselves.
DocumentPlan UnpackedLines(std::vector<std::string> lines, std::uint8_t margin = 0);
// An image whose lines are "Line 1" .. "Line n", no sections.
TestImage NumberedLines(int count);

} // namespace tome::test
