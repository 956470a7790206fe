// Phrase selection and optimal packing of document lines against a phrase table.
#pragma once

#include "document/document_image.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tome {

// The phrase table's slots: one per phrase code, each holding up to six characters.
constexpr std::size_t MaxPhraseCount = LastPhraseCode - FirstPhraseCode + 1;
constexpr std::size_t ShortestPhrase = 2;
constexpr std::size_t LongestPhrase = PhraseSlotSize - 1;
static_assert(MaxPhraseCount * PhraseSlotSize == PhraseTableSize);

// A byte that may stand in a phrase: printable, and neither tab, tilde nor a style code.
inline bool IsPhraseCharacter(std::uint8_t c) {
    return c >= 32 && c <= 125;
}

// The phrases of a table, indexed by their first two characters for matching.
struct PhraseIndex {
    std::vector<std::string> Phrases;  // phrase i has code 127 + i
    std::vector<std::int16_t> Head;    // first phrase for each two-byte start, or -1
    std::vector<std::int16_t> Next;    // next phrase with the same start, or -1
    std::vector<std::uint8_t> Enabled; // a phrase switched off is skipped in matching
};

PhraseIndex BuildPhraseIndex(const std::vector<std::string>& phrases);

// The fewest bytes line can be packed into with the enabled phrases.
std::size_t PackedSize(std::string_view line, const PhraseIndex& index);

// Packs line into the fewest bytes: each phrase occurrence may become its code (127 + i).
std::string PackLine(std::string_view line, const PhraseIndex& index);

// How hard the choice of phrases tries: the full choice, or for a document shown rather than
// packed, the candidates that occur most by their count alone, in one pass (many times faster,
// the text packed less tightly).
enum class PhraseEffort : std::uint8_t { Full, Quick };

// Chooses up to maxPhrases phrases of 2 to 6 phrase characters that make the lines, each
// packed with PackLine, as small as it can.
std::vector<std::string> ChoosePhrases(const std::vector<std::string_view>& lines,
                                       std::size_t maxPhrases = MaxPhraseCount,
                                       PhraseEffort effort = PhraseEffort::Full);

} // namespace tome
