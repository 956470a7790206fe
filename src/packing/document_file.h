// A document file handed to the reader: a packed reader, a raw image or a source, made
// into a checked raw image. The file's bytes are only looked at, never run.
#pragma once

#include "document/document_image.h"
#include "document/wide_text.h"
#include "packing/phrase_packer.h"
#include "packing/source_format.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tome {

// The most bytes the reader takes from a document file: a reader with the largest wide image
// (docs/WIDE-IMAGE.md) and room for its program, or a source of the largest wide text.
constexpr std::size_t DocumentFileLimit = MaxWideImageBytes + (16u << 20);

// A file with a zero byte among its first this many bytes is refused as binary, not a text.
constexpr std::size_t BinaryLookBytes = 64u << 10;

enum class DocumentFileKind { Reader, RawImage, Source };

// How a source's text was read, for the reader's info box.
struct SourceFacts {
    SourceFormat Format = SourceFormat::Tome; // as ChooseSourceFormat told it
    std::size_t Windows1252Bytes = 0;         // bytes that were no UTF-8, read as Windows-1252
    std::size_t FoldedLines = 0;              // lines longer than the image holds, folded
};

// What a document file holds. When fault is set, it is the whole line for standard error
// (a source error as tome-pack gives it: "NAME:LINE: message") and raw is empty.
struct DocumentFile {
    DocumentFileKind Kind = DocumentFileKind::Source;
    std::vector<std::uint8_t> Raw; // RawImageSize bytes that ValidateImage accepts
    LongBody Long; // a source's body when it passes the image's (WithLongBody shows it)
    // False for a source shown as classic whose body passes the image's: only the full choice
    // of phrases (SettleDocumentKind) tells whether tome-pack packs it classic or wide.
    bool KindSettled = true;
    std::optional<WideText> Wide; // a wide document instead (Raw is then empty)
    SourceFacts Read;             // a source's
    std::optional<std::string> Fault;
    // The text inside a compressed file, which the document was read from: what settling its
    // kind and following it compare and read in place of the file's bytes.
    std::optional<std::string> Inflated;
};

// The kind of the file named name with the given bytes: a file of exactly RawImageSize
// bytes that is no text is a raw classic image, one that begins with the wide image's magic
// a raw wide image; one that holds the image marker, or any ELF program, is a reader (wide
// when it carries a wide image after its program); one with a zero byte among its first
// BinaryLookBytes is refused as binary; other text is a source, read as tome-pack reads it
// with its defaults (in the format ChooseSourceFormat tells: a plain text verbatim) into the kind
// tome-pack would choose: classic when the classic image holds it unchanged, else wide. A
// source is read without choosing phrases, which never change what shows; see KindSettled.
// A compressed file (TellCompression) is decompressed first, up to DocumentFileLimit bytes,
// and what it holds told apart as above; its text is kept in Inflated.
DocumentFile ReadDocumentFile(std::string_view name, std::string_view bytes);

// A source whose kind ReadDocumentFile left unsettled, read as tome-pack reads it, its
// phrases chosen in full: the classic image tome-pack would pack, or the wide document. Slow
// (up to half a second), so the reader runs it after the first frame.
DocumentFile SettleDocumentKind(std::string_view name, std::string_view bytes);

// The next version of a source read from before into file (a classic image, perhaps with a
// long body), when after is before with plain lines added (IsPlainClassicLine; in the native
// format none beginning with "@", in a plain text no tab and no directive): file becomes what
// ReadDocumentFile reads from after, its lines added in place. False, file unchanged, for any other
// change.
bool AppendPlainLines(std::string_view name, DocumentFile& file, std::string_view before,
                      std::string_view after);

// The phrases of a version settled classic, with what they pack each line into, kept from one
// version of a followed document to the next: a save is settled by packing only its new
// lines with them.
struct PhraseReuse {
    // Lines are looked up by a view of their bytes, without a copy.
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const {
            return std::hash<std::string_view>{}(text);
        }
    };
    PhraseIndex Index;
    // The bytes each line packs into, by its stored bytes unpacked.
    std::unordered_map<std::string, std::uint32_t, Hash, std::equal_to<>> PackedBytes;
};

// The reuse of image's phrases, when it packs its lines with phrases of two or more
// characters, knowing already what each of its lines packs into.
std::optional<PhraseReuse> ReusePhrases(const DocumentImage& image);

// Whether reuse's phrases pack the lines of shown, an unsettled file's image and long body,
// into the classic body: a choice of phrases holds it, so the classic image can. An image
// packed for a visible tilde is left to the full choice.
bool HoldsWithPhrases(const DocumentImage& shown, PhraseReuse& reuse);

} // namespace tome
