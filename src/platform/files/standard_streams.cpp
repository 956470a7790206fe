#include "platform/files/standard_streams.h"

#include "platform/files/posix_io.h"

#include <fcntl.h>
#include <langinfo.h>
#include <unistd.h>

#include <cctype>
#include <clocale>
#include <cstdlib>
#include <cstring>

namespace tome {

bool StandardInputIsTerminal() {
    return isatty(STDIN_FILENO) == 1;
}

bool StandardOutputIsTerminal() {
    return isatty(STDOUT_FILENO) == 1;
}

bool TakeKeysFromControllingTerminal() {
    int tty = open("/dev/tty", O_RDWR | O_NOCTTY);
    if (tty < 0)
        return false;
    bool moved = tty == STDIN_FILENO || dup2(tty, STDIN_FILENO) == STDIN_FILENO;
    if (tty != STDIN_FILENO)
        close(tty);
    return moved && isatty(STDIN_FILENO) == 1;
}

namespace {

// The environment's name for the character type (LC_ALL, LC_CTYPE, then LANG, as setlocale
// reads them), or none.
const char* LocaleName() {
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0')
            return value;
    }
    return nullptr;
}

bool NameSaysUtf8(const char* name) {
    std::string text(name);
    for (char& ch : text)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return text.find("utf-8") != std::string::npos || text.find("utf8") != std::string::npos;
}

} // namespace

TextEncoding LocaleEncoding() {
    const char* name = LocaleName();
    // A name that says UTF-8 settles it without loading the locale, a tenth of the start-up.
    if (name != nullptr && NameSaysUtf8(name))
        return TextEncoding::Utf8;
    if (std::setlocale(LC_CTYPE, "") != nullptr) {
        const char* codeset = nl_langinfo(CODESET);
        return codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0 ? TextEncoding::Utf8
                                                                        : TextEncoding::Cp437;
    }
    // A locale that is not installed, and whose name does not say UTF-8.
    return TextEncoding::Cp437;
}

bool WriteStandardOutput(std::string_view text) {
    return WriteEvery(STDOUT_FILENO, text.data(), text.size());
}

std::string WriteErrorMessage(int error) {
    return std::string("tome: write error: ") + std::strerror(error);
}

} // namespace tome
