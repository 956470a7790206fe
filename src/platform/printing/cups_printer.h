// Printing through CUPS: one raw job per print command on the destination lp prints to.
#pragma once

#include "output/ports.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

namespace tome {

// What a wait for the spooler does next, asked every 50 ms: goes on; gives up (Esc), ending
// the spooler's program; or leaves that program to finish by itself, as the reader is ending
// at once (a job's lp then hands over what it was sent when its input closes).
enum class SpoolerWait : std::uint8_t { Go, GiveUp, Leave };

// The destination is looked up afresh for each readiness test and job (lpstat, lp), so a
// printer added or started while the reader runs is found. Ready when the destination
// exists, accepts jobs and is not stopped. Bytes reach the printer unchanged. A spooler
// that does not answer within a few seconds is not ready; while it is waited for, next
// (when given) tells what the wait does (see SpoolerWait).
std::unique_ptr<PrinterPort> OpenCupsPrinter(std::function<SpoolerWait()> next = {});

// Whether lp's destination is ready, from what `lpstat -d -p -a` prints in the C locale.
bool SpoolerReady(std::string_view lpstat);

} // namespace tome
