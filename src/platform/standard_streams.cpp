/*
 * Tells whether standard input and output are terminals, points key input at the controlling
 * terminal, and settles the text encoding from the locale. LocaleEncoding also sets the process's
 * LC_CTYPE from the environment, which later wide-character calls depend on. Output goes straight
 * to the descriptor through WriteAll, not through stdio's buffer.
 */
#include "platform/standard_streams.h"

#include "platform/posix_io.h"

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
    // If descriptor 0 was closed beforehand, open can return 0 itself: no copy is needed then, and
    // closing it would lose the new input.
    bool moved = tty == STDIN_FILENO || dup2(tty, STDIN_FILENO) == STDIN_FILENO;
    if (tty != STDIN_FILENO)
        close(tty);
    return moved && isatty(STDIN_FILENO) == 1;
}

TextEncoding LocaleEncoding() {
    if (std::setlocale(LC_CTYPE, "") != nullptr) {
        const char* codeset = nl_langinfo(CODESET);
        return codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0 ? TextEncoding::Utf8
                                                                        : TextEncoding::Cp437;
    }
    // Where the named locale is not installed, its name still tells the character set.
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        // The first variable with a value decides alone: with LC_ALL=de_DE and LANG=en_US.UTF-8
        // the answer is Cp437.
        const char* value = std::getenv(name);
        if (value == nullptr || *value == '\0')
            continue;
        std::string text(value);
        for (char& ch : text)
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        bool utf8 =
            text.find("utf-8") != std::string::npos || text.find("utf8") != std::string::npos;
        return utf8 ? TextEncoding::Utf8 : TextEncoding::Cp437;
    }
    return TextEncoding::Cp437;
}

bool WriteStandardOutput(std::string_view text) {
    return WriteAll(STDOUT_FILENO, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

std::string WriteErrorMessage(int error) {
    return std::string("tome: write error: ") + std::strerror(error);
}

} // namespace tome
