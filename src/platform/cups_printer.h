// Printing through CUPS: one raw job per print command on the default destination.
#pragma once

#include "output/ports.h"

#include <memory>

namespace tome {

// The default destination is looked up afresh for each readiness test and job, so a
// printer added or started while the reader runs is found. Ready when the destination
// exists, accepts jobs and is not stopped. Bytes reach the printer unchanged.
std::unique_ptr<PrinterPort> OpenCupsPrinter();

} // namespace tome
