// The P command: the chosen range on an HP PCL or Epson ESC/P printer.
#pragma once

#include "viewer/reader.h"

namespace tome {

void PrintDocument(Reader& reader);

} // namespace tome
