// The name of the hidden file that stands in for a file while its new contents are written.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tome {

// "." + name + suffix, with name cut short at the start of a UTF-8 character where the
// whole would pass most bytes, so any name the folder takes leaves room for its stand-in.
std::string StandInName(std::string_view name, std::string_view suffix, std::size_t most);

} // namespace tome
