// Phrase selection: a greedy choice, one phrase at a time, of the candidate that saves most
// bytes under the current optimal parse; after each choice only the lines holding the new
// phrase are parsed again, so every gain stays up to date. Then each slot in turn goes to a
// better candidate where one packs the lines smaller without the slot's phrase, until no slot
// changes, and the few weakest phrases start afresh once. Packing: a shortest-path parse.
#include "packing/phrase_packer.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <iterator>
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
    std::vector<std::uint32_t> linesFrom;  // the lines holding candidate c:
    std::vector<std::uint32_t> lines;      //   lines[linesFrom[c] .. linesFrom[c + 1])
    std::vector<std::uint32_t> placesFrom; // the places (indexes into candidate) of c:
    std::vector<std::uint32_t> places;     //   places[placesFrom[c] .. placesFrom[c + 1])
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
    std::vector<std::uint32_t> placeCount;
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
                    placeCount.push_back(0);
                    lastLine.push_back(std::numeric_limits<std::uint32_t>::max());
                }
                corpus.candidate[i * LengthKinds + length - ShortestPhrase] =
                    static_cast<std::int32_t>(id);
                ++placeCount[id];
                if (lastLine[id] != k) {
                    lastLine[id] = static_cast<std::uint32_t>(k);
                    ++lineCount[id];
                }
            }
        }
    }
    // The lines of each candidate, each line once, and its places.
    std::size_t count = corpus.CandidateCount();
    corpus.linesFrom.assign(count + 1, 0);
    corpus.placesFrom.assign(count + 1, 0);
    for (std::size_t c = 0; c < count; ++c) {
        corpus.linesFrom[c + 1] = corpus.linesFrom[c] + lineCount[c];
        corpus.placesFrom[c + 1] = corpus.placesFrom[c] + placeCount[c];
    }
    corpus.lines.resize(corpus.linesFrom[count]);
    corpus.places.resize(corpus.placesFrom[count]);
    std::vector<std::uint32_t> fill(corpus.linesFrom.begin(), corpus.linesFrom.end() - 1);
    std::vector<std::uint32_t> placeFill(corpus.placesFrom.begin(), corpus.placesFrom.end() - 1);
    std::fill(lastLine.begin(), lastLine.end(), std::numeric_limits<std::uint32_t>::max());
    for (std::size_t k = 0; k < corpus.LineCount(); ++k) {
        for (std::size_t i = corpus.lineStart[k] * LengthKinds;
             i < corpus.lineStart[k + 1] * LengthKinds; ++i) {
            std::int32_t id = corpus.candidate[i];
            if (id >= 0)
                corpus.places[placeFill[static_cast<std::size_t>(id)]++] =
                    static_cast<std::uint32_t>(i);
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
    std::size_t slots = 0;
    std::vector<std::size_t> slotCandidate; // the candidate each filled slot holds
    std::vector<std::int64_t> gain;
    std::vector<std::uint8_t> chosen;   // the candidates a parse may use (SetChosen)
    std::vector<std::uint8_t> usable;   // per byte: bit kind for a chosen candidate there
    std::vector<std::uint32_t> stamp;   // the Account call that counted the candidate last
    std::vector<std::uint32_t> lastEnd; // where its last counted occurrence ended
    std::vector<std::uint32_t> prefix;  // scratch for one line's parse
    std::vector<std::uint32_t> suffix;
    std::vector<std::int64_t> change;    // scratch: how each gain would change
    std::vector<std::uint32_t> lines;    // scratch: the lines a change touches
    std::vector<std::uint32_t> grown;    // scratch: the lines a drop would make longer
    std::vector<std::uint32_t> lineCost; // each line's bytes packed, line end left out
    std::vector<std::uint8_t> share;     // per candidate place: what its line added last
    std::vector<std::size_t> changedAt;  // per line: the switch that changed its parse last
    std::vector<std::uint8_t> banned;    // candidates no slot may take for now
    std::size_t switches = 0;            // SwitchCandidates calls so far
    std::int64_t total = 0;              // the bytes of all lines packed, line ends left out
    std::uint32_t clock = 0;
    std::size_t work = 0; // line bytes parsed so far, which bounds the time the swaps take
};

// The swaps stop once this many line bytes have been parsed, which keeps a text that fills
// the body under half a second, while shorter texts get every swap that helps.
constexpr std::size_t SwapWork = 24'000'000;

// Lets the parse use candidate c (on) or not.
void SetChosen(Selection& selection, std::size_t c, bool on) {
    selection.chosen[c] = on ? 1 : 0;
    const Corpus& corpus = selection.corpus;
    for (std::size_t j = corpus.placesFrom[c]; j < corpus.placesFrom[c + 1]; ++j) {
        std::size_t place = corpus.places[j];
        auto bit = static_cast<std::uint8_t>(1u << (place % LengthKinds));
        std::uint8_t& usable = selection.usable[place / LengthKinds];
        usable = static_cast<std::uint8_t>(on ? usable | bit : usable & ~bit);
    }
}

// The fewest bytes for each suffix of line k with the chosen candidates, and with prefixes
// on, for each prefix too.
std::uint32_t LineCosts(Selection& selection, std::size_t k, bool prefixes) {
    const Corpus& corpus = selection.corpus;
    std::size_t start = corpus.lineStart[k], n = corpus.lineStart[k + 1] - start;
    const std::uint8_t* usable = selection.usable.data() + start;
    std::uint32_t* prefix = selection.prefix.data();
    std::uint32_t* suffix = selection.suffix.data();
    selection.work += prefixes ? 2 * n : n;
    if (prefixes) {
        std::fill(prefix, prefix + n + 1, std::numeric_limits<std::uint32_t>::max());
        prefix[0] = 0;
        for (std::size_t i = 0; i < n; ++i) {
            std::uint32_t here = prefix[i] + 1;
            prefix[i + 1] = std::min(prefix[i + 1], here);
            for (unsigned kinds = usable[i]; kinds != 0; kinds &= kinds - 1) {
                std::size_t end =
                    i + static_cast<std::size_t>(std::countr_zero(kinds)) + ShortestPhrase;
                prefix[end] = std::min(prefix[end], here);
            }
        }
    }
    suffix[n] = 0;
    for (std::size_t i = n; i-- > 0;) {
        std::uint32_t best = suffix[i + 1] + 1;
        for (unsigned kinds = usable[i]; kinds != 0; kinds &= kinds - 1)
            best = std::min(
                best,
                suffix[i + static_cast<std::size_t>(std::countr_zero(kinds)) + ShortestPhrase] + 1);
        suffix[i] = best;
    }
    return suffix[0];
}

// Adds line k's share of every candidate's gain to gains: for an occurrence, the bytes the
// line's best parse would lose if it used the candidate there. Occurrences of one candidate
// count only where they do not overlap one counted before, since a parse can use only one of
// two that overlap. With record on, keeps each share for TakeBack. Gives the line's cost.
std::uint32_t CountShares(Selection& selection, std::size_t k, std::int64_t* gains, bool record) {
    const Corpus& corpus = selection.corpus;
    std::size_t start = corpus.lineStart[k], n = corpus.lineStart[k + 1] - start;
    std::uint32_t cost = LineCosts(selection, k, true);
    std::uint32_t clock = ++selection.clock;
    const std::int32_t* ids = corpus.candidate.data() + start * LengthKinds;
    std::uint8_t* shares = selection.share.data() + start * LengthKinds;
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t kind = 0; kind < LengthKinds; ++kind) {
            std::int32_t id = ids[i * LengthKinds + kind];
            if (id < 0)
                break;
            std::size_t length = kind + ShortestPhrase;
            std::uint32_t with = selection.prefix[i] + 1 + selection.suffix[i + length];
            std::uint8_t share = 0;
            std::size_t c = static_cast<std::size_t>(id);
            if (with < cost && (selection.stamp[c] != clock || i >= selection.lastEnd[c])) {
                selection.stamp[c] = clock;
                selection.lastEnd[c] = static_cast<std::uint32_t>(i + length);
                share = static_cast<std::uint8_t>(cost - with); // at most length - 1
                gains[c] += share;
            }
            if (record)
                shares[i * LengthKinds + kind] = share;
        }
    }
    return cost;
}

// Takes the shares that line k added last from gains. Gives the line's cost.
std::uint32_t TakeBack(Selection& selection, std::size_t k, std::int64_t* gains) {
    const Corpus& corpus = selection.corpus;
    std::size_t from = corpus.lineStart[k] * LengthKinds,
                to = corpus.lineStart[k + 1] * LengthKinds;
    for (std::size_t f = from; f < to; ++f)
        if (selection.share[f] != 0)
            gains[static_cast<std::size_t>(corpus.candidate[f])] -= selection.share[f];
    return selection.lineCost[k];
}

// Adds (sign +1) or takes back (sign -1) line k's shares of the gains and its cost.
void Account(Selection& selection, std::size_t k, int sign) {
    if (sign < 0) {
        selection.total -= TakeBack(selection, k, selection.gain.data());
        return;
    }
    selection.lineCost[k] = CountShares(selection, k, selection.gain.data(), true);
    selection.total += selection.lineCost[k];
}

Selection StartSelection(const Corpus& corpus, std::size_t slots) {
    std::size_t count = corpus.CandidateCount();
    Selection selection{corpus,
                        slots,
                        {},
                        std::vector<std::int64_t>(count, 0),
                        std::vector<std::uint8_t>(count, 0),
                        std::vector<std::uint8_t>(corpus.bytes.size(), 0),
                        std::vector<std::uint32_t>(count, 0),
                        std::vector<std::uint32_t>(count, 0),
                        std::vector<std::uint32_t>(corpus.longestLine + 1),
                        std::vector<std::uint32_t>(corpus.longestLine + 1),
                        std::vector<std::int64_t>(count, 0),
                        {},
                        {},
                        std::vector<std::uint32_t>(corpus.LineCount(), 0),
                        std::vector<std::uint8_t>(corpus.candidate.size(), 0),
                        std::vector<std::size_t>(corpus.LineCount(), 0),
                        std::vector<std::uint8_t>(count, 0)};
    for (std::size_t k = 0; k < corpus.LineCount(); ++k)
        Account(selection, k, +1);
    return selection;
}

// The candidate not chosen that would save most with the gains changed by change (or none),
// or -1 when none saves more than least.
std::int32_t BestCandidate(const Selection& selection, const std::int64_t* change,
                           std::int64_t least) {
    std::int32_t best = -1;
    std::int64_t bestGain = least;
    for (std::size_t c = 0; c < selection.gain.size(); ++c) {
        std::int64_t gain = selection.gain[c] + (change ? change[c] : 0);
        if (!selection.chosen[c] && !selection.banned[c] && gain > bestGain) {
            bestGain = gain;
            best = static_cast<std::int32_t>(c);
        }
    }
    return best;
}

// The lines holding a or b, each once, in order.
void LinesOfEither(const Corpus& corpus, std::size_t a, std::size_t b,
                   std::vector<std::uint32_t>& lines) {
    lines.clear();
    std::merge(corpus.lines.begin() + corpus.linesFrom[a],
               corpus.lines.begin() + corpus.linesFrom[a + 1],
               corpus.lines.begin() + corpus.linesFrom[b],
               corpus.lines.begin() + corpus.linesFrom[b + 1], std::back_inserter(lines));
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
}

// Lets the parse use candidate on (if any) instead of candidate off (if any). Only the lines
// holding one of them can pack differently, so only their shares of the gains are taken back
// and counted again.
void SwitchCandidates(Selection& selection, std::int32_t off, std::int32_t on) {
    std::vector<std::uint32_t>& lines = selection.lines;
    LinesOfEither(selection.corpus, static_cast<std::size_t>(off < 0 ? on : off),
                  static_cast<std::size_t>(on < 0 ? off : on), lines);
    for (std::uint32_t k : lines)
        Account(selection, k, -1);
    if (off >= 0)
        SetChosen(selection, static_cast<std::size_t>(off), false);
    if (on >= 0)
        SetChosen(selection, static_cast<std::size_t>(on), true);
    ++selection.switches;
    for (std::uint32_t k : lines) {
        Account(selection, k, +1);
        selection.changedAt[k] = selection.switches;
    }
}

// Fills the free slots one by one with the candidate that saves most.
void FillGreedily(Selection& selection) {
    while (selection.slotCandidate.size() < selection.slots) {
        std::int32_t best = BestCandidate(selection, nullptr, 0);
        if (best < 0)
            break;
        SwitchCandidates(selection, -1, best);
        selection.slotCandidate.push_back(static_cast<std::size_t>(best));
    }
}

// What dropping candidate c would do, the selection left as it is: the bytes the lines would
// grow by, and in change, how each gain would change in the lines that would grow (the others
// keep their cost, and the shares they hold are left as they are). ForgetChange sets it back.
std::int64_t ProbeDrop(Selection& selection, std::size_t c) {
    const Corpus& corpus = selection.corpus;
    std::int64_t* change = selection.change.data();
    std::vector<std::uint32_t>& grown = selection.grown;
    grown.clear();
    std::int64_t loss = 0;
    SetChosen(selection, c, false);
    for (std::size_t j = corpus.linesFrom[c]; j < corpus.linesFrom[c + 1]; ++j) {
        std::uint32_t k = corpus.lines[j];
        std::uint32_t cost = LineCosts(selection, k, false);
        if (cost == selection.lineCost[k])
            continue;
        grown.push_back(k);
        loss += cost - selection.lineCost[k];
    }
    for (std::uint32_t k : grown)
        CountShares(selection, k, change, false);
    SetChosen(selection, c, true);
    for (std::uint32_t k : grown)
        TakeBack(selection, k, change);
    return loss;
}

// Sets the changes that ProbeDrop made back to zero.
void ForgetChange(Selection& selection) {
    const Corpus& corpus = selection.corpus;
    for (std::uint32_t k : selection.grown) {
        for (std::size_t i = corpus.lineStart[k] * LengthKinds;
             i < corpus.lineStart[k + 1] * LengthKinds; ++i)
            if (corpus.candidate[i] >= 0)
                selection.change[static_cast<std::size_t>(corpus.candidate[i])] = 0;
    }
}

// Whether a line of candidate c changed its parse after switch number since.
bool LinesChanged(const Selection& selection, std::size_t c, std::size_t since) {
    const Corpus& corpus = selection.corpus;
    for (std::size_t j = corpus.linesFrom[c]; j < corpus.linesFrom[c + 1]; ++j)
        if (selection.changedAt[corpus.lines[j]] > since)
            return true;
    return false;
}

// The exact bytes the lines would change by if candidate on took the place of candidate off,
// from the lines' costs alone.
std::int64_t SwapChange(Selection& selection, std::size_t off, std::size_t on) {
    LinesOfEither(selection.corpus, off, on, selection.lines);
    std::int64_t delta = 0;
    SetChosen(selection, off, false);
    SetChosen(selection, on, true);
    for (std::uint32_t k : selection.lines)
        delta += static_cast<std::int64_t>(LineCosts(selection, k, false)) - selection.lineCost[k];
    SetChosen(selection, off, true);
    SetChosen(selection, on, false);
    return delta;
}

// Offers each slot in turn to the candidate that would save most without the slot's phrase,
// and keeps the change only when the lines pack smaller. Passes repeat while one helps; a
// slot offered in vain is offered again only once one of its lines packs differently.
void SwapSlots(Selection& selection) {
    constexpr int MaxPasses = 4;
    constexpr std::size_t Never = std::numeric_limits<std::size_t>::max();
    std::vector<std::size_t> offeredAt(selection.slotCandidate.size(), Never);
    for (int pass = 0; pass < MaxPasses; ++pass) {
        for (std::size_t slot = 0; slot < selection.slotCandidate.size(); ++slot) {
            if (selection.work > SwapWork)
                return;
            std::size_t old = selection.slotCandidate[slot];
            if (offeredAt[slot] != Never && !LinesChanged(selection, old, offeredAt[slot]))
                continue;
            offeredAt[slot] = selection.switches;
            std::int64_t loss = ProbeDrop(selection, old);
            std::int32_t best = BestCandidate(selection, selection.change.data(), loss);
            ForgetChange(selection);
            if (best < 0 || SwapChange(selection, old, static_cast<std::size_t>(best)) >= 0)
                continue;
            SwitchCandidates(selection, static_cast<std::int32_t>(old), best);
            selection.slotCandidate[slot] = static_cast<std::size_t>(best);
            offeredAt[slot] = selection.switches;
        }
    }
}

// The bytes the lines would grow by without candidate c, from the lines' costs alone.
std::int64_t DropLoss(Selection& selection, std::size_t c) {
    const Corpus& corpus = selection.corpus;
    std::int64_t loss = 0;
    SetChosen(selection, c, false);
    for (std::size_t j = corpus.linesFrom[c]; j < corpus.linesFrom[c + 1]; ++j)
        loss += static_cast<std::int64_t>(LineCosts(selection, corpus.lines[j], false)) -
                selection.lineCost[corpus.lines[j]];
    SetChosen(selection, c, true);
    return loss;
}

// Once the swaps find nothing, a fresh start for the few phrases that save least: they give
// their slots to the best of the others, the swaps run again, and the outcome stays only if
// the lines pack smaller than before.
void RefillWeakest(Selection& selection) {
    constexpr std::size_t Refilled = 4;
    std::vector<std::size_t>& slots = selection.slotCandidate;
    if (slots.size() <= Refilled || selection.work > SwapWork)
        return;
    std::vector<std::pair<std::int64_t, std::size_t>> losses;
    for (std::size_t slot = 0; slot < slots.size(); ++slot)
        losses.emplace_back(DropLoss(selection, slots[slot]), slot);
    std::partial_sort(losses.begin(), losses.begin() + Refilled, losses.end());
    std::vector<std::size_t> before = slots;
    std::int64_t total = selection.total;
    std::vector<std::uint8_t> dropped(slots.size(), 0);
    for (std::size_t j = 0; j < Refilled; ++j) {
        std::size_t c = slots[losses[j].second];
        SwitchCandidates(selection, static_cast<std::int32_t>(c), -1);
        selection.banned[c] = 1;
        dropped[losses[j].second] = 1;
    }
    std::vector<std::size_t> kept;
    for (std::size_t slot = 0; slot < slots.size(); ++slot)
        if (!dropped[slot])
            kept.push_back(slots[slot]);
    slots = kept;
    FillGreedily(selection);
    for (std::size_t c : before)
        selection.banned[c] = 0;
    SwapSlots(selection);
    if (selection.total < total)
        return;
    for (std::size_t c : slots)
        selection.banned[c] = 1; // marks the phrases of the outcome for a moment
    for (std::size_t c : before)
        selection.banned[c] = 0;
    for (std::size_t c : slots)
        if (selection.banned[c])
            SwitchCandidates(selection, static_cast<std::int32_t>(c), -1);
    for (std::size_t c : before)
        if (!selection.chosen[c])
            SwitchCandidates(selection, -1, static_cast<std::int32_t>(c));
    for (std::size_t c : slots)
        selection.banned[c] = 0;
    slots = before;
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
    SwapSlots(selection);
    RefillWeakest(selection);
    std::vector<std::string> phrases;
    for (std::size_t c : selection.slotCandidate)
        phrases.push_back(
            corpus.bytes.substr(corpus.candidatePosition[c], corpus.candidateLength[c]));
    return phrases;
}

} // namespace tome
