// Phrase selection: a greedy choice, one phrase at a time, of the candidate that saves most
// bytes under the current optimal parse; after each choice only the lines holding the new
// phrase are parsed again, so every gain stays up to date. Packing: a shortest-path parse.
#include "packing/phrase_packer.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace tome {

namespace {

constexpr std::size_t LengthKinds = LongestPhrase - ShortestPhrase + 1;
constexpr std::int16_t NoPhrase = -1;

std::size_t StartKey(std::uint8_t a, std::uint8_t b) {
    return a | (std::size_t{b} << 8);
}

void LinkPhrase(PhraseIndex& index, std::size_t slot) {
    const std::string& text = index.phrases[slot];
    std::size_t key =
        StartKey(static_cast<std::uint8_t>(text[0]), static_cast<std::uint8_t>(text[1]));
    index.next[slot] = index.head[key];
    index.head[key] = static_cast<std::int16_t>(slot);
    index.enabled[slot] = 1;
}

PhraseIndex EmptyIndex(std::size_t slots) {
    PhraseIndex index;
    index.phrases.resize(slots);
    index.head.assign(65536, NoPhrase);
    index.next.assign(slots, NoPhrase);
    index.enabled.assign(slots, 0);
    return index;
}

// Calls visit(length, slot) for every enabled phrase that matches s at position i.
template <typename Visit>
void ForEachMatch(const std::uint8_t* s, std::size_t n, std::size_t i, const PhraseIndex& index,
                  Visit visit) {
    if (i + 1 >= n)
        return;
    for (std::int16_t p = index.head[StartKey(s[i], s[i + 1])]; p != NoPhrase;
         p = index.next[static_cast<std::size_t>(p)]) {
        std::size_t slot = static_cast<std::size_t>(p);
        if (!index.enabled[slot])
            continue;
        const std::string& text = index.phrases[slot];
        std::size_t length = text.size();
        if (i + length <= n && std::memcmp(s + i + 2, text.data() + 2, length - 2) == 0)
            visit(length, slot);
    }
}

// suffix[i]: fewest bytes for s[i..n).
void SuffixCosts(const std::uint8_t* s, std::size_t n, const PhraseIndex& index,
                 std::uint32_t* suffix) {
    suffix[n] = 0;
    for (std::size_t i = n; i-- > 0;) {
        std::uint32_t best = suffix[i + 1] + 1;
        ForEachMatch(s, n, i, index, [&](std::size_t length, std::size_t) {
            best = std::min(best, suffix[i + length] + 1);
        });
        suffix[i] = best;
    }
}

// prefix[i]: fewest bytes for s[0..i).
void PrefixCosts(const std::uint8_t* s, std::size_t n, const PhraseIndex& index,
                 std::uint32_t* prefix) {
    std::fill(prefix, prefix + n + 1, std::numeric_limits<std::uint32_t>::max());
    prefix[0] = 0;
    for (std::size_t i = 0; i < n; ++i) {
        std::uint32_t here = prefix[i] + 1;
        prefix[i + 1] = std::min(prefix[i + 1], here);
        ForEachMatch(s, n, i, index, [&](std::size_t length, std::size_t) {
            prefix[i + length] = std::min(prefix[i + length], here);
        });
    }
}

const std::uint8_t* Bytes(std::string_view text) {
    return reinterpret_cast<const std::uint8_t*>(text.data());
}

// A candidate is a substring of 2 to 6 phrase characters, keyed by its length and bytes.
std::uint64_t CandidateKey(const std::uint8_t* s, std::size_t length) {
    std::uint64_t key = length;
    for (std::size_t k = 0; k < length; ++k)
        key = (key << 8) | s[k];
    return key;
}

// Open-addressing map from candidate key to a dense id; it doubles before it is half full.
struct CandidateMap {
    std::vector<std::uint64_t> keys = std::vector<std::uint64_t>(1024, 0); // 0: empty
    std::vector<std::uint32_t> ids = std::vector<std::uint32_t>(1024, 0);
    std::size_t used = 0;
};

// The slot that holds key, or the empty one where it would go.
std::size_t MapSlot(const CandidateMap& map, std::uint64_t key) {
    std::size_t mask = map.keys.size() - 1;
    std::size_t h = static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 20) & mask;
    while (map.keys[h] != 0 && map.keys[h] != key)
        h = (h + 1) & mask;
    return h;
}

void GrowMap(CandidateMap& map) {
    CandidateMap grown;
    grown.keys.assign(map.keys.size() * 2, 0);
    grown.ids.assign(grown.keys.size(), 0);
    grown.used = map.used;
    for (std::size_t k = 0; k < map.keys.size(); ++k) {
        if (map.keys[k] != 0) {
            std::size_t h = MapSlot(grown, map.keys[k]);
            grown.keys[h] = map.keys[k];
            grown.ids[h] = map.ids[k];
        }
    }
    map = std::move(grown);
}

// The id of key, given the next free id when key is new.
std::uint32_t FindCandidate(CandidateMap& map, std::uint64_t key, std::uint32_t& nextId) {
    std::size_t h = MapSlot(map, key);
    if (map.keys[h] == key)
        return map.ids[h];
    if ((map.used + 1) * 2 > map.keys.size()) {
        GrowMap(map);
        h = MapSlot(map, key);
    }
    map.keys[h] = key;
    map.ids[h] = nextId++;
    ++map.used;
    return map.ids[h];
}

struct Corpus {
    std::string bytes;                            // the lines back to back
    std::vector<std::size_t> lineStart;           // line k is bytes[lineStart[k], lineStart[k + 1])
    std::vector<std::int32_t> candidate;          // per position and length kind, or -1
    std::vector<std::uint32_t> candidatePosition; // one occurrence of each candidate
    std::vector<std::uint8_t> candidateLength;
    std::vector<std::uint32_t> linesFrom; // the lines holding candidate c:
    std::vector<std::uint32_t> lines;     //   lines[linesFrom[c] .. linesFrom[c + 1])
    std::size_t longestLine = 0;

    std::size_t LineCount() const { return lineStart.size() - 1; }
    std::size_t CandidateCount() const { return candidateLength.size(); }
};

Corpus BuildCorpus(const std::vector<std::string_view>& lines) {
    Corpus corpus;
    for (std::string_view line : lines) {
        corpus.lineStart.push_back(corpus.bytes.size());
        corpus.bytes.append(line);
        corpus.longestLine = std::max(corpus.longestLine, line.size());
    }
    corpus.lineStart.push_back(corpus.bytes.size());

    const std::uint8_t* s = Bytes(corpus.bytes);
    std::size_t total = corpus.bytes.size();
    corpus.candidate.assign(total * LengthKinds, -1);
    CandidateMap map;
    std::uint32_t nextId = 0;
    std::vector<std::uint32_t> lineCount;
    std::vector<std::uint32_t> lastLine;
    for (std::size_t k = 0; k < corpus.LineCount(); ++k) {
        std::size_t end = corpus.lineStart[k + 1];
        for (std::size_t i = corpus.lineStart[k]; i < end; ++i) {
            if (!IsPhraseCharacter(s[i]))
                continue;
            for (std::size_t length = ShortestPhrase; length <= LongestPhrase; ++length) {
                if (i + length > end || !IsPhraseCharacter(s[i + length - 1]))
                    break;
                std::uint32_t id = FindCandidate(map, CandidateKey(s + i, length), nextId);
                if (id == corpus.candidateLength.size()) {
                    corpus.candidatePosition.push_back(static_cast<std::uint32_t>(i));
                    corpus.candidateLength.push_back(static_cast<std::uint8_t>(length));
                    lineCount.push_back(0);
                    lastLine.push_back(std::numeric_limits<std::uint32_t>::max());
                }
                corpus.candidate[i * LengthKinds + length - ShortestPhrase] =
                    static_cast<std::int32_t>(id);
                if (lastLine[id] != k) {
                    lastLine[id] = static_cast<std::uint32_t>(k);
                    ++lineCount[id];
                }
            }
        }
    }
    // The lines of each candidate, each line once.
    std::size_t count = corpus.CandidateCount();
    corpus.linesFrom.assign(count + 1, 0);
    for (std::size_t c = 0; c < count; ++c)
        corpus.linesFrom[c + 1] = corpus.linesFrom[c] + lineCount[c];
    corpus.lines.resize(corpus.linesFrom[count]);
    std::vector<std::uint32_t> fill(corpus.linesFrom.begin(), corpus.linesFrom.end() - 1);
    std::fill(lastLine.begin(), lastLine.end(), std::numeric_limits<std::uint32_t>::max());
    for (std::size_t k = 0; k < corpus.LineCount(); ++k) {
        for (std::size_t i = corpus.lineStart[k] * LengthKinds;
             i < corpus.lineStart[k + 1] * LengthKinds; ++i) {
            std::int32_t id = corpus.candidate[i];
            if (id >= 0 && lastLine[static_cast<std::size_t>(id)] != k) {
                lastLine[static_cast<std::size_t>(id)] = static_cast<std::uint32_t>(k);
                corpus.lines[fill[static_cast<std::size_t>(id)]++] = static_cast<std::uint32_t>(k);
            }
        }
    }
    return corpus;
}

// The selection in progress: the phrases chosen so far and, for every candidate, the bytes it
// would save if it were added.
struct Selection {
    const Corpus& corpus;
    PhraseIndex index;
    std::size_t used = 0; // phrase slots filled
    std::vector<std::int64_t> gain;
    std::vector<std::uint8_t> chosen;
    std::vector<std::uint32_t> stamp;   // the Account call that counted the candidate last
    std::vector<std::uint32_t> lastEnd; // where its last counted occurrence ended
    std::vector<std::uint32_t> prefix;  // scratch for one line's parse
    std::vector<std::uint32_t> suffix;
    std::uint32_t clock = 0;
};

// Adds (sign +1) or takes back (sign -1) line k's share of every candidate's gain: for an
// occurrence, the bytes the line's best parse would lose if it used the candidate there.
// Occurrences of one candidate count only where they do not overlap one counted before,
// since a parse can use only one of two that overlap.
void Account(Selection& selection, std::size_t k, int sign) {
    const Corpus& corpus = selection.corpus;
    std::size_t start = corpus.lineStart[k], n = corpus.lineStart[k + 1] - start;
    const std::uint8_t* s = Bytes(corpus.bytes) + start;
    PrefixCosts(s, n, selection.index, selection.prefix.data());
    SuffixCosts(s, n, selection.index, selection.suffix.data());
    std::uint32_t cost = selection.suffix[0];
    std::uint32_t clock = ++selection.clock;
    const std::int32_t* ids = corpus.candidate.data() + start * LengthKinds;
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t kind = 0; kind < LengthKinds; ++kind) {
            std::int32_t id = ids[i * LengthKinds + kind];
            if (id < 0)
                break;
            std::size_t length = kind + ShortestPhrase;
            std::uint32_t with = selection.prefix[i] + 1 + selection.suffix[i + length];
            if (with >= cost)
                continue;
            std::size_t c = static_cast<std::size_t>(id);
            if (selection.stamp[c] == clock && i < selection.lastEnd[c])
                continue;
            selection.stamp[c] = clock;
            selection.lastEnd[c] = static_cast<std::uint32_t>(i + length);
            selection.gain[c] += sign * static_cast<std::int64_t>(cost - with);
        }
    }
}

Selection StartSelection(const Corpus& corpus, std::size_t slots) {
    std::size_t count = corpus.CandidateCount();
    Selection selection{corpus,
                        EmptyIndex(slots),
                        0,
                        std::vector<std::int64_t>(count, 0),
                        std::vector<std::uint8_t>(count, 0),
                        std::vector<std::uint32_t>(count, 0),
                        std::vector<std::uint32_t>(count, 0),
                        std::vector<std::uint32_t>(corpus.longestLine + 1),
                        std::vector<std::uint32_t>(corpus.longestLine + 1)};
    for (std::size_t k = 0; k < corpus.LineCount(); ++k)
        Account(selection, k, +1);
    return selection;
}

// The candidate not chosen yet that would save most, or -1 when none saves anything.
std::int32_t BestCandidate(const Selection& selection) {
    std::int32_t best = -1;
    std::int64_t bestGain = 0;
    for (std::size_t c = 0; c < selection.gain.size(); ++c) {
        if (!selection.chosen[c] && selection.gain[c] > bestGain) {
            bestGain = selection.gain[c];
            best = static_cast<std::int32_t>(c);
        }
    }
    return best;
}

// Takes candidate c into the next free slot. Only the lines holding c can pack differently,
// so only their shares of the gains are taken back and counted again.
void AddCandidate(Selection& selection, std::size_t c) {
    const Corpus& corpus = selection.corpus;
    std::size_t from = corpus.linesFrom[c], to = corpus.linesFrom[c + 1];
    for (std::size_t j = from; j < to; ++j)
        Account(selection, corpus.lines[j], -1);
    std::size_t slot = selection.used++;
    selection.index.phrases[slot] =
        corpus.bytes.substr(corpus.candidatePosition[c], corpus.candidateLength[c]);
    LinkPhrase(selection.index, slot);
    selection.chosen[c] = 1;
    for (std::size_t j = from; j < to; ++j)
        Account(selection, corpus.lines[j], +1);
}

// Fills the free slots one by one with the candidate that saves most.
void FillGreedily(Selection& selection) {
    while (selection.used < selection.index.phrases.size()) {
        std::int32_t best = BestCandidate(selection);
        if (best < 0)
            break;
        AddCandidate(selection, static_cast<std::size_t>(best));
    }
}

} // namespace

PhraseIndex BuildPhraseIndex(const std::vector<std::string>& phrases) {
    std::size_t slots = std::min(phrases.size(), MaxPhraseCount);
    PhraseIndex index = EmptyIndex(slots);
    for (std::size_t slot = 0; slot < slots; ++slot) {
        index.phrases[slot] = phrases[slot];
        if (phrases[slot].size() >= ShortestPhrase && phrases[slot].size() <= LongestPhrase)
            LinkPhrase(index, slot);
    }
    return index;
}

std::size_t PackedSize(std::string_view line, const PhraseIndex& index) {
    std::vector<std::uint32_t> suffix(line.size() + 1);
    SuffixCosts(Bytes(line), line.size(), index, suffix.data());
    return suffix[0];
}

std::string PackLine(std::string_view line, const PhraseIndex& index) {
    const std::uint8_t* s = Bytes(line);
    std::size_t n = line.size();
    std::vector<std::uint32_t> suffix(n + 1);
    SuffixCosts(s, n, index, suffix.data());
    std::string packed;
    packed.reserve(suffix[0]);
    for (std::size_t i = 0; i < n;) {
        std::size_t take = 1;
        std::size_t code = 0;
        ForEachMatch(s, n, i, index, [&](std::size_t length, std::size_t slot) {
            if (take == 1 && suffix[i + length] + 1 == suffix[i]) {
                take = length;
                code = FirstPhraseCode + slot;
            }
        });
        packed.push_back(take == 1 ? line[i] : static_cast<char>(code));
        i += take;
    }
    return packed;
}

std::vector<std::string> ChoosePhrases(const std::vector<std::string_view>& lines,
                                       std::size_t maxPhrases) {
    maxPhrases = std::min(maxPhrases, MaxPhraseCount);
    if (maxPhrases == 0)
        return {};
    Corpus corpus = BuildCorpus(lines);
    Selection selection = StartSelection(corpus, maxPhrases);
    FillGreedily(selection);
    selection.index.phrases.resize(selection.used);
    return selection.index.phrases;
}

} // namespace tome
