// Placeholder until sending to a file is built.
#include "output/send_to_file.h"

namespace tome {

void SendToFile(Reader&) {}

} // namespace tome
