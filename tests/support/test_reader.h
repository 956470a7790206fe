// A whole reader in memory on the headless console, with read-back helpers.
#pragma once

#include "headless/headless_console.h"
#include "headless/memory_file_system.h"
#include "headless/memory_printer.h"
#include "image_builder.h"
#include "viewer/reader.h"

#include <initializer_list>
#include <string>
#include <string_view>

namespace tome::test {

struct TestReader {
    explicit TestReader(const DocumentPlan& plan, std::uint8_t rows = 25, bool colour = true);
    explicit TestReader(TestImage image, std::uint8_t rows = 25, bool colour = true);

    // Runs StartViewer with these command-line arguments; false on a bad colour argument.
    bool Start(const std::vector<std::string>& arguments = {});
    // Queues keys: plain text characters, one by one.
    void Type(std::string_view text);
    void Scan(std::uint8_t code) { console.PushScan(code); }
    void Char(std::uint8_t c) { console.PushChar(c); }
    // Queues the keys, then runs the key loop until it ends (a Q is added at the end).
    void RunKeys();

    // The 80 characters of a row, and one cell's character and attribute.
    std::string RowText(int row) const;
    // A row as the console last showed it (at the last key read or wait).
    std::string ShownRowText(int row) const;
    std::uint8_t CharAt(int column, int row) const;
    std::uint8_t AttrAt(int column, int row) const;

    TestImage image;
    HeadlessConsole console;
    MemoryPrinter printer;
    MemoryFileSystem files;
    Reader reader;
};

} // namespace tome::test
