// Placeholder until printing is built.
#include "output/printing.h"

namespace tome {

void PrintDocument(Reader&) {}

} // namespace tome
