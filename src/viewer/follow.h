// Following a document file while its author edits it: the port to whatever watches the
// file, and putting a new version in place of the one shown.
#pragma once

#include "viewer/reader.h"

#include <string>
#include <string_view>

namespace tome {

// What the watcher has to tell since it was last asked.
struct FollowNews {
    enum class Kind { Nothing, NewDocument, Fault };
    Kind Kind = Kind::Nothing;
    WritableImage Image;      // NewDocument: the new version, checked, kept until the next Take
    WideText* Wide = nullptr; // NewDocument: the new version when it is a wide document
    std::string Fault;        // Fault: why the saved file cannot be shown, code page 437
};

// The port to the watcher of the followed file. The console's event source wakes the key
// loop; the loop then asks here what happened.
class DocumentWatch {
  public:
    virtual ~DocumentWatch() = default;
    virtual FollowNews Take() = 0;
};

// Shows image (or wide, a wide document, when set) in place of the document on screen,
// keeping the line at the top of the page (as far as the new version reaches), the sideways
// offset and the scheme in use.
void ShowNewDocument(Reader& reader, const WritableImage& image, WideText* wide = nullptr);

// Shows fault across the whole bottom row in the prompt colour, over the bar.
void DrawFollowFault(Reader& reader, std::string_view fault);

// Acts on the watcher's news: a new version is shown and clears fault, a fault is kept in
// fault and shown. Nothing changes for no news.
void TakeFollowNews(Reader& reader, DocumentWatch& watch, std::string& fault);

// The contents menu, opened again over each piece of news the reader's watch brings while it
// is open, as long as the document shown has a menu.
void RunContentsMenu(Reader& reader);

} // namespace tome
