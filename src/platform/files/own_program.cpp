// The running program's end from the ELF header the linker maps with it (__ehdr_start) and
// the segment table the kernel names (AT_PHDR); a file's size from stat(2).
#include "platform/files/own_program.h"

#include <algorithm>
#include <elf.h>
#include <link.h>
#include <sys/auxv.h>
#include <sys/stat.h>

// The linker's name for the ELF header, where the first segment maps it; weak, so that a
// program laid out otherwise links and its end is unknown.
extern "C" [[gnu::weak]] const ElfW(Ehdr) __ehdr_start;

namespace tome {

std::optional<std::uint64_t> OwnProgramEnd() {
    const ElfW(Ehdr)* header = &__ehdr_start;
    const auto* segments = reinterpret_cast<const ElfW(Phdr)*>(getauxval(AT_PHDR));
    const std::uint64_t segmentCount = getauxval(AT_PHNUM);
    if (header == nullptr || segments == nullptr || header->e_phnum != segmentCount)
        return std::nullopt;
    // A count too large for the header lives in section 0, which is not mapped.
    if (header->e_shnum == 0 && header->e_shoff != 0)
        return std::nullopt;
    std::uint64_t end = std::max<std::uint64_t>(
        {sizeof(ElfW(Ehdr)), header->e_phoff + std::uint64_t{header->e_phnum} * header->e_phentsize,
         header->e_shoff + std::uint64_t{header->e_shnum} * header->e_shentsize});
    for (std::uint64_t k = 0; k < segmentCount; ++k)
        end = std::max<std::uint64_t>(end, segments[k].p_offset + segments[k].p_filesz);
    return end;
}

bool FileGoesPast(const std::string& path, std::optional<std::uint64_t> end) {
    struct stat info {};
    if (!end || stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return true;
    return static_cast<std::uint64_t>(info.st_size) > *end;
}

} // namespace tome
