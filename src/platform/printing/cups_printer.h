// Printing through CUPS: one raw job per print command on the destination lp prints to.
#pragma once

#include "output/ports.h"

#include <memory>
#include <string_view>

namespace tome {

// The destination is looked up afresh for each readiness test and job (lpstat, lp), so a
// printer added or started while the reader runs is found. Ready when the destination
// exists, accepts jobs and is not stopped. Bytes reach the printer unchanged. A spooler
// that does not answer within a few seconds is not ready; while it is waited for, the wait
// each call is given tells what the wait does (see PortWait).
std::unique_ptr<PrinterPort> OpenCupsPrinter();

// Whether lp's destination is ready, from what `lpstat -d -p -a` prints in the C locale.
bool SpoolerReady(std::string_view lpstat);

} // namespace tome
