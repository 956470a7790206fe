#include "platform/cups_printer.h"

#include "platform/posix_io.h"

#include <cups/cups.h>

#include <string>
#include <string_view>

namespace tome {

namespace {

class CupsPrinter : public PrinterPort {
  public:
    CupsPrinter() = default;
    ~CupsPrinter() override { EndJob(); }
    CupsPrinter(const CupsPrinter&) = delete;
    CupsPrinter& operator=(const CupsPrinter&) = delete;

    std::uint8_t Status() override;
    bool BeginJob(std::string_view title) override;
    bool Write(const std::uint8_t* data, std::size_t size) override;
    bool EndJob() override;

  private:
    void Release();

    cups_dest_t* dest_ = nullptr;
    cups_dinfo_t* info_ = nullptr;
    int jobId_ = 0;
    bool documentOpen_ = false;
};

// The destination lp would print to: LPDEST, PRINTER, the user's and then the server's
// default.
cups_dest_t* DefaultDestination() {
    return cupsGetNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr);
}

bool DestinationReady(cups_dest_t* dest) {
    const char* accepting =
        cupsGetOption("printer-is-accepting-jobs", dest->num_options, dest->options);
    const char* state = cupsGetOption("printer-state", dest->num_options, dest->options);
    bool accepts = accepting != nullptr && std::string_view(accepting) == "true";
    bool stopped = state != nullptr && std::string_view(state) == "5";
    return accepts && !stopped;
}

std::uint8_t CupsPrinter::Status() {
    SigpipeHold hold;
    cups_dest_t* dest = DefaultDestination();
    if (dest == nullptr)
        return printer_status::Offline;
    bool ready = DestinationReady(dest);
    cupsFreeDests(1, dest);
    return ready ? printer_status::Ready : printer_status::Offline;
}

bool CupsPrinter::BeginJob(std::string_view title) {
    EndJob();
    SigpipeHold hold;
    dest_ = DefaultDestination();
    if (dest_ == nullptr)
        return false;
    info_ = cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest_);
    std::string name = Utf8FromCp437(title);
    if (name.empty())
        name = "tome";
    if (info_ == nullptr || cupsCreateDestJob(CUPS_HTTP_DEFAULT, dest_, info_, &jobId_,
                                              name.c_str(), 0, nullptr) != IPP_STATUS_OK) {
        Release();
        return false;
    }
    // The raw format hands the bytes to the printer untouched by any filter.
    if (cupsStartDestDocument(CUPS_HTTP_DEFAULT, dest_, info_, jobId_, name.c_str(),
                              CUPS_FORMAT_RAW, 0, nullptr, 1) != HTTP_STATUS_CONTINUE) {
        cupsCancelDestJob(CUPS_HTTP_DEFAULT, dest_, jobId_);
        Release();
        return false;
    }
    documentOpen_ = true;
    return true;
}

bool CupsPrinter::Write(const std::uint8_t* data, std::size_t size) {
    if (!documentOpen_)
        return false;
    SigpipeHold hold;
    return cupsWriteRequestData(CUPS_HTTP_DEFAULT, reinterpret_cast<const char*>(data), size) ==
           HTTP_STATUS_CONTINUE;
}

bool CupsPrinter::EndJob() {
    if (!documentOpen_) {
        Release();
        return true;
    }
    SigpipeHold hold;
    documentOpen_ = false;
    bool ok = cupsFinishDestDocument(CUPS_HTTP_DEFAULT, dest_, info_) == IPP_STATUS_OK;
    Release();
    return ok;
}

void CupsPrinter::Release() {
    if (info_ != nullptr)
        cupsFreeDestInfo(info_);
    if (dest_ != nullptr)
        cupsFreeDests(1, dest_);
    info_ = nullptr;
    dest_ = nullptr;
    jobId_ = 0;
}

} // namespace

std::unique_ptr<PrinterPort> OpenCupsPrinter() {
    return std::make_unique<CupsPrinter>();
}

} // namespace tome
