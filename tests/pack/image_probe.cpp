// A small program that carries the embedded document image as the reader does. Run alone, it
// prints its document's title and lines; with --self-test TOME_PACK it packs a document into
// a copy of itself with tome-pack, runs the copy and checks what the copy prints.
#include "document/document_image.h"
#include "document/line_access.h"
#include "reader/embedded_image.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

int PrintDocument() {
    tome::DocumentImage image = tome::EmbeddedDocumentImage();
    std::string fault;
    if (!tome::ValidateImage(image, fault)) {
        // The message has a size and need not end in a zero byte, so the precision in %.*s sets
        // how much is printed.
        std::fprintf(stderr, "%.*s%s\n", static_cast<int>(tome::DamagedImageMessage.size()),
                     tome::DamagedImageMessage.data(), fault.c_str());
        return 1;
    }
    std::string out(tome::Title(image));
    out += '\n';
    tome::LineBuffer line;
    for (std::uint16_t n = 1; n <= tome::LineCount(image); ++n) {
        tome::ExpandLine(image, n, line, false);
        out += line.View();
        out += '\n';
    }
    // Written by length because the lines hold raw code page bytes, which are not UTF-8.
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}

// Runs program with args; gives its exit status and what it wrote on standard output.
int Run(const std::vector<std::string>& args, std::string& output) {
    // The child writes into the pipe as its standard output while the parent reads the other end.
    // posix_spawn does not search PATH, so args[0] must be a path to the program.
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    std::vector<char*> argv;
    // The pointers borrow from args, which must stay unchanged until the spawn is done.
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // While the parent holds a write end open, read would never report the end of the output.
    close(pipeEnds[1]);
    output.clear();
    char buffer[4096];
    // The output is drained before waitpid: a child blocked on a full pipe would never exit.
    for (ssize_t got; (got = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        output.append(buffer, static_cast<std::size_t>(got));
    close(pipeEnds[0]);
    // After a failed spawn there is no child to wait for.
    if (spawned != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal has no exit status and gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Returns 1 so that callers can report and set their result in one step.
int Fail(const std::string& what, const std::string& output) {
    std::fprintf(stderr, "image probe: %s\n--- output:\n%s---\n", what.c_str(), output.c_str());
    return 1;
}

int SelfTest(const std::string& tomePack) {
    char self[PATH_MAX];
    // readlink adds no terminating zero, so one byte is kept back for it.
    ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        return Fail("cannot find this program", "");
    self[length] = '\0';
    std::string folderTemplate = (std::filesystem::temp_directory_path() / "tome-probe-XXXXXX");
    if (!mkdtemp(folderTemplate.data()))
        return Fail("cannot make a folder", "");
    std::filesystem::path folder = folderTemplate;
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before tome-pack opens it.
    std::ofstream(folder / "doc.tome")
        << "@title Probe\n@section One\nfirst {b}line{/b}\n"
           "@section Two\n\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97 box\n";
    std::string copy = (folder / "copy").string();
    std::string output;
    int status =
        Run({tomePack, (folder / "doc.tome").string(), "-o", copy, "--reader", self}, output);
    // From here a failure is recorded and not returned at once, so the folder is removed in either
    // case. Each step runs only if the ones before it passed.
    int result = 0;
    if (status != 0) {
        result = Fail("tome-pack failed", output);
    } else if (Run({copy}, output) != 0 || output != "Probe\nfirst line\n\xC9\xCD\xBB box\n") {
        result = Fail("the packed copy does not show its document", output);
    } else if (Run({self}, output) != 0 || output.find("no document") == std::string::npos) {
        result = Fail("this program lost its placeholder document", output);
    } else if (Run({tomePack, "--dump-image", tomePack}, output) != 1) {
        result = Fail("tome-pack takes its own file for a reader", "");
    }
    std::filesystem::remove_all(folder);
    return result;
}

} // namespace

// Other arguments are ignored and the document is printed, as the packed copy does when it runs
// alone.
int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--self-test")
        return SelfTest(argv[2]);
    return PrintDocument();
}
