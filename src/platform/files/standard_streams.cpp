/*
 * Answers what the standard descriptors are, moves them about and copies bytes through them. When
 * keys are to come from the terminal, DuplicateStandardInput has to run before
 * TakeKeysFromControllingTerminal, which replaces descriptor 0 and with it the way to the piped
 * document.
 */
#include "platform/files/standard_streams.h"

#include "platform/files/posix_io.h"

#include <cerrno>
#include <fcntl.h>
#include <langinfo.h>
#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <cstring>

namespace tome {

bool StandardInputIsTerminal() {
    return isatty(STDIN_FILENO) == 1;
}

bool StandardOutputIsTerminal() {
    return isatty(STDOUT_FILENO) == 1;
}

bool StandardInputIsPipe() {
    struct stat info {};
    return fstat(STDIN_FILENO, &info) == 0 && S_ISFIFO(info.st_mode);
}

int DuplicateStandardInput() {
    // The copy gets the lowest free number from 3 up, so it cannot land on a standard stream that
    // happens to be closed.
    return fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 3);
}

bool CopyStandardInput() {
    char buffer[64 * 1024];
    for (;;) {
        ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        if (!WriteEvery(STDOUT_FILENO, buffer, static_cast<std::size_t>(n)))
            return false;
    }
}

bool TakeKeysFromControllingTerminal() {
    int tty = open("/dev/tty", O_RDWR | O_NOCTTY);
    if (tty < 0)
        return false;
    // If standard input was closed, open may give descriptor 0 itself; it is then already in place
    // and must not be closed below.
    bool moved = tty == STDIN_FILENO || dup2(tty, STDIN_FILENO) == STDIN_FILENO;
    if (tty != STDIN_FILENO)
        close(tty);
    return moved && isatty(STDIN_FILENO) == 1;
}

TextEncoding LocaleEncoding() {
    // A name that says UTF-8 settles it without loading the locale, a tenth of the start-up.
    if (LocaleNameSaysUtf8())
        return TextEncoding::Utf8;
    // The empty name takes the locale from the environment; until it is set, nl_langinfo would
    // answer for the "C" locale.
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
