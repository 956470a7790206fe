// The printer on Linux: a device, pipe or file named by TOME_PRINTER, else the CUPS spooler.
#pragma once

#include "output/ports.h"
#include "platform/printing/cups_printer.h"

#include <cstdint>
#include <memory>
#include <string>

namespace tome {

// The printer stream a path names. A character device (/dev/usb/lp0, /dev/lp0) or a named
// pipe is opened for writing without blocking and kept open; an ordinary file is opened for
// each job (and created at the first) and appended to, so successive jobs follow each other.
std::unique_ptr<PrinterPort> OpenPrinterStream(const std::string& path);

// The printer at start-up: the stream TOME_PRINTER names when it is set, else the CUPS
// default destination as lp finds it (LPDEST, PRINTER, the server's default).
std::unique_ptr<PrinterPort> OpenSystemPrinter();

// Whether a printer device's LPGETSTATUS lines tell it ready: not busy, paper present,
// selected and no error (that line is active low). A USB printer has no busy line.
bool LpStatusReady(int lpStatus, bool usbPrinter);

} // namespace tome
