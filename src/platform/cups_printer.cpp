/*
 * Sends raw bytes to the default CUPS destination through functions looked up in libcups at run
 * time. BeginJob finds the destination, creates a job and opens its single document; Write then
 * streams into that document, and EndJob finishes it and frees what the job held. Status makes its
 * own lookup and leaves an open job's state alone. All CUPS calls go through Cups(), whose null
 * result surfaces as a null destination, so the code after that check can dereference it.
 */
#include "platform/cups_printer.h"

#include "platform/posix_io.h"
#include "support/cp437.h"

#include <cups/cups.h>
#include <dlfcn.h>

#include <string>
#include <string_view>

namespace tome {

namespace {

// libcups is loaded at the first print command, not linked: with the thirty libraries it
// brings along, linking it would make start-up several times slower. Without it the printer
// is not ready.
struct CupsLibrary {
    // decltype takes each signature from the CUPS header without calling or linking the function.
    decltype(&::cupsGetNamedDest) cupsGetNamedDest = nullptr;
    decltype(&::cupsGetOption) cupsGetOption = nullptr;
    decltype(&::cupsFreeDests) cupsFreeDests = nullptr;
    decltype(&::cupsCopyDestInfo) cupsCopyDestInfo = nullptr;
    decltype(&::cupsFreeDestInfo) cupsFreeDestInfo = nullptr;
    decltype(&::cupsCreateDestJob) cupsCreateDestJob = nullptr;
    decltype(&::cupsStartDestDocument) cupsStartDestDocument = nullptr;
    decltype(&::cupsCancelDestJob) cupsCancelDestJob = nullptr;
    decltype(&::cupsWriteRequestData) cupsWriteRequestData = nullptr;
    decltype(&::cupsFinishDestDocument) cupsFinishDestDocument = nullptr;
};

// The cast accepts any address, so the name and the member passed must belong to the same
// function.
template <typename Function> bool Resolve(void* library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}

// Loads the library; false when it or one of its functions is missing.
bool LoadCups(CupsLibrary& c) {
    // RTLD_NOW binds every symbol here, so a broken library fails at loading and not in the middle
    // of a job.
    void* library = dlopen("libcups.so.2", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
        return false;
    // Stops at the first missing function; the half-filled table stays unused because loaded_ is
    // then false.
    return Resolve(library, "cupsGetNamedDest", c.cupsGetNamedDest) &&
           Resolve(library, "cupsGetOption", c.cupsGetOption) &&
           Resolve(library, "cupsFreeDests", c.cupsFreeDests) &&
           Resolve(library, "cupsCopyDestInfo", c.cupsCopyDestInfo) &&
           Resolve(library, "cupsFreeDestInfo", c.cupsFreeDestInfo) &&
           Resolve(library, "cupsCreateDestJob", c.cupsCreateDestJob) &&
           Resolve(library, "cupsStartDestDocument", c.cupsStartDestDocument) &&
           Resolve(library, "cupsCancelDestJob", c.cupsCancelDestJob) &&
           Resolve(library, "cupsWriteRequestData", c.cupsWriteRequestData) &&
           Resolve(library, "cupsFinishDestDocument", c.cupsFinishDestDocument);
}

class CupsPrinter : public PrinterPort {
  public:
    CupsPrinter() = default;
    // Finishes a document still open. Copying is deleted because two copies would free the same
    // dest_ and info_.
    ~CupsPrinter() override { EndJob(); }
    CupsPrinter(const CupsPrinter&) = delete;
    CupsPrinter& operator=(const CupsPrinter&) = delete;

    std::uint8_t Status() override;
    bool BeginJob(std::string_view title) override;
    bool Write(const std::uint8_t* data, std::size_t size) override;
    bool EndJob() override;

  private:
    void Release();
    // The library, loaded at the first call; null when it cannot be.
    const CupsLibrary* Cups() {
        // A failed load is remembered too, so this object never tries again.
        if (!tried_)
            loaded_ = LoadCups(cups_);
        tried_ = true;
        return loaded_ ? &cups_ : nullptr;
    }
    cups_dest_t* DefaultDestination();
    bool DestinationReady(cups_dest_t* dest);

    CupsLibrary cups_;
    bool tried_ = false;
    bool loaded_ = false;

    // Owned by this object from BeginJob until Release; both are null between jobs.
    cups_dest_t* dest_ = nullptr;
    cups_dinfo_t* info_ = nullptr;
    int jobId_ = 0;
    // True only from a successful BeginJob to EndJob, and then dest_ and info_ are set.
    bool documentOpen_ = false;
};

// The destination lp would print to: LPDEST, PRINTER, the user's and then the server's
// default.
cups_dest_t* CupsPrinter::DefaultDestination() {
    // The caller owns the result and frees it with cupsFreeDests.
    const CupsLibrary* cups = Cups();
    return cups ? cups->cupsGetNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr) : nullptr;
}

bool CupsPrinter::DestinationReady(cups_dest_t* dest) {
    // Needs a non-null dest, which also proves that the library is loaded.
    const CupsLibrary& cups = *Cups();
    const char* accepting =
        cups.cupsGetOption("printer-is-accepting-jobs", dest->num_options, dest->options);
    const char* state = cups.cupsGetOption("printer-state", dest->num_options, dest->options);
    bool accepts = accepting != nullptr && std::string_view(accepting) == "true";
    // IPP reports 3 for idle, 4 for processing and 5 for stopped, so a busy printer still counts
    // as ready. A missing state passes, but a missing accepting option does not.
    bool stopped = state != nullptr && std::string_view(state) == "5";
    return accepts && !stopped;
}

std::uint8_t CupsPrinter::Status() {
    SigpipeHold hold;
    cups_dest_t* dest = DefaultDestination();
    if (dest == nullptr)
        return printer_status::Offline;
    bool ready = DestinationReady(dest);
    Cups()->cupsFreeDests(1, dest);
    return ready ? printer_status::Ready : printer_status::Offline;
}

bool CupsPrinter::BeginJob(std::string_view title) {
    // Closes any earlier job first, since its pointers are about to be overwritten; that job's
    // result is dropped.
    EndJob();
    SigpipeHold hold;
    dest_ = DefaultDestination();
    if (dest_ == nullptr)
        return false;
    info_ = Cups()->cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest_);
    std::string name = Utf8FromCp437(title);
    if (name.empty())
        name = "tome";
    // The null test comes first because creating the job needs info_. On failure there is no job
    // to cancel, only local records to free.
    if (info_ == nullptr || Cups()->cupsCreateDestJob(CUPS_HTTP_DEFAULT, dest_, info_, &jobId_,
                                                      name.c_str(), 0, nullptr) != IPP_STATUS_OK) {
        Release();
        return false;
    }
    // The raw format hands the bytes to the printer untouched by any filter.
    if (Cups()->cupsStartDestDocument(CUPS_HTTP_DEFAULT, dest_, info_, jobId_, name.c_str(),
                                      CUPS_FORMAT_RAW, 0, nullptr, 1) != HTTP_STATUS_CONTINUE) {
        // The job already exists on the server, so it is cancelled, and before Release clears the
        // dest_ and jobId_ this needs.
        Cups()->cupsCancelDestJob(CUPS_HTTP_DEFAULT, dest_, jobId_);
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
    // Success means only that the data was accepted for sending; EndJob gives the final result.
    return Cups()->cupsWriteRequestData(CUPS_HTTP_DEFAULT, reinterpret_cast<const char*>(data),
                                        size) == HTTP_STATUS_CONTINUE;
}

bool CupsPrinter::EndJob() {
    // With no document open this succeeds, so calling it twice or after a failed BeginJob does no
    // harm.
    if (!documentOpen_) {
        Release();
        return true;
    }
    SigpipeHold hold;
    // Cleared before finishing, so a failed finish is not attempted again by the next BeginJob or
    // the destructor.
    documentOpen_ = false;
    bool ok = Cups()->cupsFinishDestDocument(CUPS_HTTP_DEFAULT, dest_, info_) == IPP_STATUS_OK;
    Release();
    return ok;
}

// Copes with a half-opened job by testing each pointer, and nulls them so that a second call frees
// nothing.
void CupsPrinter::Release() {
    if (info_ != nullptr)
        Cups()->cupsFreeDestInfo(info_);
    if (dest_ != nullptr)
        Cups()->cupsFreeDests(1, dest_);
    info_ = nullptr;
    dest_ = nullptr;
    jobId_ = 0;
}

} // namespace

std::unique_ptr<PrinterPort> OpenCupsPrinter() {
    return std::make_unique<CupsPrinter>();
}

} // namespace tome
