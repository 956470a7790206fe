// The full choice of phrases for a source shown before it, on a thread of its own: the reader
// shows the document at once and learns between keys whether tome-pack would pack it wide.
#pragma once

#include "packing/document_file.h"
#include "viewer/follow.h"

#include <memory>
#include <optional>
#include <string>

namespace tome {

class KindSettling {
  public:
    KindSettling() = default;
    KindSettling(const KindSettling&) = delete;
    KindSettling& operator=(const KindSettling&) = delete;
    // A choice still running is left to end on its own; its outcome is dropped.
    ~KindSettling();

    // Settles the kind of the source name with bytes (SettleDocumentKind), dropping any choice
    // still running. Without a thread to run it on, it is settled here and now.
    void Start(std::string name, std::string bytes);
    // Drops the choice running, if any.
    void Drop();
    // Readable once the outcome is in, until Take; open until the next Start or Drop; -1
    // before the first Start.
    int Fd() const;
    // The outcome once it is in (once only), else nothing.
    std::optional<DocumentFile> Take();
    // True from Start until its outcome is taken or dropped.
    bool Running() const;

    struct Job; // what the thread works on, shared with it

  private:
    std::shared_ptr<Job> Job_;
};

// The news port of a document shown once, not followed: a new document only when the full
// choice finds that tome-pack would pack it wide.
class SettlingDocument final : public DocumentWatch {
  public:
    // Settles name's bytes, as KindSettling::Start.
    void Start(std::string name, std::string bytes) {
        Settling_.Start(std::move(name), std::move(bytes));
    }
    int Fd() const { return Settling_.Fd(); }
    FollowNews Take() override;

  private:
    KindSettling Settling_;
    std::optional<WideText> Wide_;
};

} // namespace tome
