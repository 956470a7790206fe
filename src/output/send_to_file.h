// The T command: the chosen range as plain text into a file.
#pragma once

#include "viewer/reader.h"

namespace tome {

void SendToFile(Reader& reader);

} // namespace tome
