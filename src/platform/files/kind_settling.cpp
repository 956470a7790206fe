// The job is shared between the reader and the thread, so that a thread left running when
// the reader drops its choice still has what it works on; the last one to let go frees it.
#include "platform/files/kind_settling.h"

#include <cerrno>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

namespace tome {

struct KindSettling::Job {
    std::string Name;
    std::string Bytes;
    DocumentFile Outcome;
    int Pipe[2] = {-1, -1}; // one byte written once the outcome is in
    pthread_t Thread{};
    bool Joinable = false;
    bool Taken = false; // the outcome has gone to the reader

    ~Job() {
        for (int fd : Pipe)
            if (fd >= 0)
                close(fd);
    }
    void Settle() {
        Outcome = SettleDocumentKind(Name, Bytes);
        char done = 1;
        while (write(Pipe[1], &done, 1) < 0 && errno == EINTR) {
        }
    }
};

namespace {

void* RunJob(void* argument) {
    auto* held = static_cast<std::shared_ptr<KindSettling::Job>*>(argument);
    (*held)->Settle();
    delete held;
    return nullptr;
}

} // namespace

KindSettling::~KindSettling() {
    Drop();
}

void KindSettling::Start(std::string name, std::string bytes) {
    Drop();
    auto job = std::make_shared<Job>();
    job->Name = std::move(name);
    job->Bytes = std::move(bytes);
    if (pipe2(job->Pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        job->Pipe[0] = job->Pipe[1] = -1;
    auto* held = new std::shared_ptr<Job>(job);
    if (job->Pipe[0] >= 0 && pthread_create(&job->Thread, nullptr, RunJob, held) == 0) {
        job->Joinable = true;
    } else {
        delete held;
        job->Settle(); // no thread: settled before the reader goes on
    }
    Job_ = std::move(job);
}

void KindSettling::Drop() {
    if (Job_ && Job_->Joinable)
        pthread_detach(Job_->Thread);
    Job_.reset();
}

bool KindSettling::Running() const {
    return Job_ && !Job_->Taken;
}

int KindSettling::Fd() const {
    return Job_ ? Job_->Pipe[0] : -1;
}

std::optional<DocumentFile> KindSettling::Take() {
    if (!Job_)
        return std::nullopt;
    char done = 0;
    if (Job_->Taken || (Job_->Pipe[0] >= 0 && read(Job_->Pipe[0], &done, 1) != 1))
        return std::nullopt;
    if (Job_->Joinable)
        pthread_join(Job_->Thread, nullptr);
    Job_->Joinable = false;
    // The job stays, its pipe open and empty, so that a wait on Fd neither wakes again nor
    // watches a number the system may give to another file.
    Job_->Taken = true;
    return std::move(Job_->Outcome);
}

FollowNews SettlingDocument::Take() {
    FollowNews news;
    std::optional<DocumentFile> settled = Settling_.Take();
    if (!settled || !settled->Wide)
        return news;
    Wide_ = std::move(settled->Wide);
    news.Kind = FollowNews::Kind::NewDocument;
    news.Wide = &*Wide_;
    return news;
}

} // namespace tome
