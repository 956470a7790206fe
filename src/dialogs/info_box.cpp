// Placeholder until the info box is built.
#include "dialogs/info_box.h"

namespace tome {

void InfoBox(Reader&) {}

} // namespace tome
