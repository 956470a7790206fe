// The file that tome --follow shows: inotify on its folder tells when it is saved, in place
// or by writing a new file renamed over it, and each save is read and packed again.
#pragma once

#include "viewer/follow.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tome {

class FollowedFile final : public DocumentWatch {
  public:
    FollowedFile() = default;
    FollowedFile(const FollowedFile&) = delete;
    FollowedFile& operator=(const FollowedFile&) = delete;
    ~FollowedFile() override;

    // Watches the folder of path, whose first version is raw (RawImageSize bytes). Gives
    // the line for standard error when the folder cannot be watched.
    std::optional<std::string> Start(const std::string& path, std::vector<std::uint8_t> raw);
    // The shown version, to begin with.
    WritableImage Image();
    // Readable when the folder has news: the console's event source.
    int Fd() const { return Fd_; }
    FollowNews Take() override;

  private:
    std::string Path_;
    std::string Name_; // the file's name in its folder, as the events give it
    int Fd_ = -1;
    std::vector<std::uint8_t> Shown_;
    std::vector<std::uint8_t> Previous_; // kept until the reader has moved to shown_
};

// Text for a screen row: UTF-8 as code page 437, a character it lacks and a control as "?".
std::string ScreenTextFromUtf8(std::string_view text);

} // namespace tome
