#include "support/stand_in_name.h"

namespace tome {

std::string StandInName(std::string_view name, std::string_view suffix, std::size_t most) {
    std::size_t room = most > suffix.size() + 1 ? most - suffix.size() - 1 : 0;
    std::size_t kept = name.size() <= room ? name.size() : room;
    // A continuation byte (10xxxxxx) would leave a character cut in two.
    while (kept < name.size() && kept > 0 &&
           (static_cast<unsigned char>(name[kept]) & 0xC0) == 0x80)
        --kept;
    std::string standIn = ".";
    standIn += name.substr(0, kept);
    standIn += suffix;
    return standIn;
}

} // namespace tome
