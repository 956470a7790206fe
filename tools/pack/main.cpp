// tome-pack: packs a text document into a copy of the tome reader.
#include "command_line.h"

#include <clocale>
#include <cstring>
#include <iostream>
#include <langinfo.h>

namespace {

// The locale's character set, for messages, decided as the reader decides it: UTF-8 when the
// locale says so, code page 437 otherwise.
tome::TextEncoding LocaleEncoding() {
    if (tome::LocaleNameSaysUtf8())
        return tome::TextEncoding::Utf8;
    if (std::setlocale(LC_CTYPE, "") == nullptr)
        return tome::TextEncoding::Cp437;
    const char* codeset = nl_langinfo(CODESET);
    return codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0 ? tome::TextEncoding::Utf8
                                                                    : tome::TextEncoding::Cp437;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    int status = tome::RunTomePack(args, std::cout, std::cerr, LocaleEncoding());
    // What standard output did not take is an error, as for any Unix tool: --help into a full
    // disk must not end with 0. The stream keeps no errno of the failed write to name.
    if (!std::cout.flush()) {
        std::cerr << "tome-pack: write error on standard output\n";
        return status == 0 ? 1 : status;
    }
    return status;
}
