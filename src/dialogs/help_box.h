// The help box of the h, ? and F1 keys.
#pragma once

#include "page/page.h"

#include <string>
#include <vector>

namespace tome {

// One line of the help box: the keys and what they do.
struct HelpEntry {
    std::string Keys;
    std::string Action;
};

// The reader's keys in two columns: moving on the left, commands on the right.
struct HelpColumns {
    std::vector<HelpEntry> Moving;
    std::vector<HelpEntry> Commands;
};

// Shows the keys in a framed box, drawn like the info box, until a key; then the screen is
// as it was.
void HelpBox(Page& page, const HelpColumns& keys);

} // namespace tome
