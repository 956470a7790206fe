/*
 * Wires a reader to an in-memory console, printer and file system, so a test can queue keys, run
 * the key loop and read the screen back cell by cell.
 */
#include "test_reader.h"

#include "viewer/key_loop.h"
#include "viewer/startup.h"

namespace tome::test {

TestReader::TestReader(const DocumentPlan& plan, std::uint8_t rows, bool colour)
    : TestReader(BuildImage(plan), rows, colour) {}

TestReader::TestReader(TestImage testImage, std::uint8_t rows, bool colour)
    : image(std::move(testImage)), console(rows, colour) {
    // The parameter has been moved from, so the reader gets the member. The output pointers below
    // also refer to members, which ties the reader to this object's address.
    UseImage(reader, image.image);
    reader.output.printer = &printer;
    reader.output.files = &files;
    StartScreenLayers(reader, console);
}

bool TestReader::Start(const std::vector<std::string>& arguments) {
    return StartViewer(reader, arguments);
}

void TestReader::Type(std::string_view text) {
    for (char c : text)
        console.PushChar(static_cast<std::uint8_t>(c));
}

void TestReader::RunKeys() {
    console.PushChar('q');
    KeyLoop(reader);
}

std::string TestReader::RowText(int row) const {
    std::string text;
    for (int column = 1; column <= 80; ++column)
        text += static_cast<char>(CharAt(column, row));
    return text;
}

std::string TestReader::ShownRowText(int row) const {
    std::string text;
    // Rows and columns count from 1 and the frame is stored row by row: row 2, column 1 is index
    // 80.
    for (int column = 1; column <= 80; ++column)
        text += static_cast<char>(
            console.lastFrame[static_cast<std::size_t>((row - 1) * 80 + column - 1)].ch);
    return text;
}

std::uint8_t TestReader::CharAt(int column, int row) const {
    return ScreenCharAt(reader.screen, column, row);
}

std::uint8_t TestReader::AttrAt(int column, int row) const {
    return ScreenAttrAt(reader.screen, column, row);
}

} // namespace tome::test
