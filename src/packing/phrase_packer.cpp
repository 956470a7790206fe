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
    const std::string& text = index.Phrases[slot];
    std::size_t key =
        StartKey(static_cast<std::uint8_t>(text[0]), static_cast<std::uint8_t>(text[1]));
    index.Next[slot] = index.Head[key];
    index.Head[key] = static_cast<std::int16_t>(slot);
    index.Enabled[slot] = 1;
}

PhraseIndex EmptyIndex(std::size_t slots) {
    PhraseIndex index;
    index.Phrases.resize(slots);
    index.Head.assign(65536, NoPhrase);
    index.Next.assign(slots, NoPhrase);
    index.Enabled.assign(slots, 0);
    return index;
}

// Calls visit(length, slot) for every enabled phrase that matches s at position i.
template <typename Visit>
void ForEachMatch(const std::uint8_t* s, std::size_t n, std::size_t i, const PhraseIndex& index,
                  Visit visit) {
    if (i + 1 >= n)
        return;
    for (std::int16_t p = index.Head[StartKey(s[i], s[i + 1])]; p != NoPhrase;
         p = index.Next[static_cast<std::size_t>(p)]) {
        std::size_t slot = static_cast<std::size_t>(p);
        if (!index.Enabled[slot])
            continue;
        const std::string& text = index.Phrases[slot];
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
    std::vector<std::uint64_t> Keys = std::vector<std::uint64_t>(1024, 0); // 0: empty
    std::vector<std::uint32_t> Ids = std::vector<std::uint32_t>(1024, 0);
    std::size_t Used = 0;
};

// The slot that holds key, or the empty one where it would go.
std::size_t MapSlot(const CandidateMap& map, std::uint64_t key) {
    std::size_t mask = map.Keys.size() - 1;
    std::size_t h = static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 20) & mask;
    while (map.Keys[h] != 0 && map.Keys[h] != key)
        h = (h + 1) & mask;
    return h;
}

void GrowMap(CandidateMap& map) {
    CandidateMap grown;
    grown.Keys.assign(map.Keys.size() * 2, 0);
    grown.Ids.assign(grown.Keys.size(), 0);
    grown.Used = map.Used;
    for (std::size_t k = 0; k < map.Keys.size(); ++k) {
        if (map.Keys[k] != 0) {
            std::size_t h = MapSlot(grown, map.Keys[k]);
            grown.Keys[h] = map.Keys[k];
            grown.Ids[h] = map.Ids[k];
        }
    }
    map = std::move(grown);
}

// The id of key, given the next free id when key is new.
std::uint32_t FindCandidate(CandidateMap& map, std::uint64_t key, std::uint32_t& nextId) {
    std::size_t h = MapSlot(map, key);
    if (map.Keys[h] == key)
        return map.Ids[h];
    if ((map.Used + 1) * 2 > map.Keys.size()) {
        GrowMap(map);
        h = MapSlot(map, key);
    }
    map.Keys[h] = key;
    map.Ids[h] = nextId++;
    ++map.Used;
    return map.Ids[h];
}

struct Corpus {
    std::string Bytes;                            // the lines back to back
    std::vector<std::size_t> LineStart;           // line k is bytes[lineStart[k], lineStart[k + 1])
    std::vector<std::int32_t> Candidate;          // per position and length kind, or -1
    std::vector<std::uint32_t> CandidatePosition; // one occurrence of each candidate
    std::vector<std::uint8_t> CandidateLength;
    std::vector<std::uint32_t> LinesFrom;  // the lines holding candidate c:
    std::vector<std::uint32_t> Lines;      //   lines[linesFrom[c] .. linesFrom[c + 1])
    std::vector<std::uint32_t> PlacesFrom; // the places (indexes into candidate) of c:
    std::vector<std::uint32_t> Places;     //   places[placesFrom[c] .. placesFrom[c + 1])
    std::size_t LongestLine = 0;

    std::size_t LineCount() const { return LineStart.size() - 1; }
    std::size_t CandidateCount() const { return CandidateLength.size(); }
};

Corpus BuildCorpus(const std::vector<std::string_view>& lines) {
    Corpus corpus;
    for (std::string_view line : lines) {
        corpus.LineStart.push_back(corpus.Bytes.size());
        corpus.Bytes.append(line);
        corpus.LongestLine = std::max(corpus.LongestLine, line.size());
    }
    corpus.LineStart.push_back(corpus.Bytes.size());

    const std::uint8_t* s = Bytes(corpus.Bytes);
    std::size_t total = corpus.Bytes.size();
    corpus.Candidate.assign(total * LengthKinds, -1);
    CandidateMap map;
    std::uint32_t nextId = 0;
    std::vector<std::uint32_t> lineCount;
    std::vector<std::uint32_t> placeCount;
    std::vector<std::uint32_t> lastLine;
    for (std::size_t k = 0; k < corpus.LineCount(); ++k) {
        std::size_t end = corpus.LineStart[k + 1];
        for (std::size_t i = corpus.LineStart[k]; i < end; ++i) {
            if (!IsPhraseCharacter(s[i]))
                continue;
            for (std::size_t length = ShortestPhrase; length <= LongestPhrase; ++length) {
                if (i + length > end || !IsPhraseCharacter(s[i + length - 1]))
                    break;
                std::uint32_t id = FindCandidate(map, CandidateKey(s + i, length), nextId);
                if (id == corpus.CandidateLength.size()) {
                    corpus.CandidatePosition.push_back(static_cast<std::uint32_t>(i));
                    corpus.CandidateLength.push_back(static_cast<std::uint8_t>(length));
                    lineCount.push_back(0);
                    placeCount.push_back(0);
                    lastLine.push_back(std::numeric_limits<std::uint32_t>::max());
                }
                corpus.Candidate[i * LengthKinds + length - ShortestPhrase] =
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
    corpus.LinesFrom.assign(count + 1, 0);
    corpus.PlacesFrom.assign(count + 1, 0);
    for (std::size_t c = 0; c < count; ++c) {
        corpus.LinesFrom[c + 1] = corpus.LinesFrom[c] + lineCount[c];
        corpus.PlacesFrom[c + 1] = corpus.PlacesFrom[c] + placeCount[c];
    }
    corpus.Lines.resize(corpus.LinesFrom[count]);
    corpus.Places.resize(corpus.PlacesFrom[count]);
    std::vector<std::uint32_t> fill(corpus.LinesFrom.begin(), corpus.LinesFrom.end() - 1);
    std::vector<std::uint32_t> placeFill(corpus.PlacesFrom.begin(), corpus.PlacesFrom.end() - 1);
    std::fill(lastLine.begin(), lastLine.end(), std::numeric_limits<std::uint32_t>::max());
    for (std::size_t k = 0; k < corpus.LineCount(); ++k) {
        for (std::size_t i = corpus.LineStart[k] * LengthKinds;
             i < corpus.LineStart[k + 1] * LengthKinds; ++i) {
            std::int32_t id = corpus.Candidate[i];
            if (id >= 0)
                corpus.Places[placeFill[static_cast<std::size_t>(id)]++] =
                    static_cast<std::uint32_t>(i);
            if (id >= 0 && lastLine[static_cast<std::size_t>(id)] != k) {
                lastLine[static_cast<std::size_t>(id)] = static_cast<std::uint32_t>(k);
                corpus.Lines[fill[static_cast<std::size_t>(id)]++] = static_cast<std::uint32_t>(k);
            }
        }
    }
    return corpus;
}

// The selection in progress: the phrases chosen so far and, for every candidate, the bytes it
// would save if it were added.
struct Selection {
    const Corpus& Source;
    std::size_t Slots = 0;
    std::vector<std::size_t> SlotCandidate; // the candidate each filled slot holds
    std::vector<std::int64_t> Gain;
    std::vector<std::uint8_t> Chosen;   // the candidates a parse may use (SetChosen)
    std::vector<std::uint8_t> Usable;   // per byte: bit kind for a chosen candidate there
    std::vector<std::uint32_t> Stamp;   // the Account call that counted the candidate last
    std::vector<std::uint32_t> LastEnd; // where its last counted occurrence ended
    std::vector<std::uint32_t> Prefix;  // scratch for one line's parse
    std::vector<std::uint32_t> Suffix;
    std::vector<std::int64_t> Change;    // scratch: how each gain would change
    std::vector<std::uint32_t> Lines;    // scratch: the lines a change touches
    std::vector<std::uint32_t> Grown;    // scratch: the lines a drop would make longer
    std::vector<std::uint32_t> LineCost; // each line's bytes packed, line end left out
    std::vector<std::uint8_t> Share;     // per candidate place: what its line added last
    std::vector<std::size_t> ChangedAt;  // per line: the switch that changed its parse last
    std::vector<std::uint8_t> Banned;    // candidates no slot may take for now
    std::size_t Switches = 0;            // SwitchCandidates calls so far
    std::int64_t Total = 0;              // the bytes of all lines packed, line ends left out
    std::uint32_t Clock = 0;
    std::size_t Work = 0; // line bytes parsed so far, which bounds the time the swaps take
};

// The swaps stop once this many line bytes have been parsed, which keeps a text that fills
// the body under half a second, while shorter texts get every swap that helps.
constexpr std::size_t SwapWork = 24'000'000;

// Lets the parse use candidate c (on) or not.
void SetChosen(Selection& selection, std::size_t c, bool on) {
    selection.Chosen[c] = on ? 1 : 0;
    const Corpus& corpus = selection.Source;
    for (std::size_t j = corpus.PlacesFrom[c]; j < corpus.PlacesFrom[c + 1]; ++j) {
        std::size_t place = corpus.Places[j];
        auto bit = static_cast<std::uint8_t>(1u << (place % LengthKinds));
        std::uint8_t& usable = selection.Usable[place / LengthKinds];
        usable = static_cast<std::uint8_t>(on ? usable | bit : usable & ~bit);
    }
}

// The fewest bytes for each suffix of line k with the chosen candidates, and with prefixes
// on, for each prefix too.
std::uint32_t LineCosts(Selection& selection, std::size_t k, bool prefixes) {
    const Corpus& corpus = selection.Source;
    std::size_t start = corpus.LineStart[k], n = corpus.LineStart[k + 1] - start;
    const std::uint8_t* usable = selection.Usable.data() + start;
    std::uint32_t* prefix = selection.Prefix.data();
    std::uint32_t* suffix = selection.Suffix.data();
    selection.Work += prefixes ? 2 * n : n;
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
    const Corpus& corpus = selection.Source;
    std::size_t start = corpus.LineStart[k], n = corpus.LineStart[k + 1] - start;
    std::uint32_t cost = LineCosts(selection, k, true);
    std::uint32_t clock = ++selection.Clock;
    const std::int32_t* ids = corpus.Candidate.data() + start * LengthKinds;
    std::uint8_t* shares = selection.Share.data() + start * LengthKinds;
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t kind = 0; kind < LengthKinds; ++kind) {
            std::int32_t id = ids[i * LengthKinds + kind];
            if (id < 0)
                break;
            std::size_t length = kind + ShortestPhrase;
            std::uint32_t with = selection.Prefix[i] + 1 + selection.Suffix[i + length];
            std::uint8_t share = 0;
            std::size_t c = static_cast<std::size_t>(id);
            if (with < cost && (selection.Stamp[c] != clock || i >= selection.LastEnd[c])) {
                selection.Stamp[c] = clock;
                selection.LastEnd[c] = static_cast<std::uint32_t>(i + length);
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
    const Corpus& corpus = selection.Source;
    std::size_t from = corpus.LineStart[k] * LengthKinds,
                to = corpus.LineStart[k + 1] * LengthKinds;
    for (std::size_t f = from; f < to; ++f)
        if (selection.Share[f] != 0)
            gains[static_cast<std::size_t>(corpus.Candidate[f])] -= selection.Share[f];
    return selection.LineCost[k];
}

// Adds (sign +1) or takes back (sign -1) line k's shares of the gains and its cost.
void Account(Selection& selection, std::size_t k, int sign) {
    if (sign < 0) {
        selection.Total -= TakeBack(selection, k, selection.Gain.data());
        return;
    }
    selection.LineCost[k] = CountShares(selection, k, selection.Gain.data(), true);
    selection.Total += selection.LineCost[k];
}

Selection StartSelection(const Corpus& corpus, std::size_t slots) {
    std::size_t count = corpus.CandidateCount();
    Selection selection{corpus,
                        slots,
                        {},
                        std::vector<std::int64_t>(count, 0),
                        std::vector<std::uint8_t>(count, 0),
                        std::vector<std::uint8_t>(corpus.Bytes.size(), 0),
                        std::vector<std::uint32_t>(count, 0),
                        std::vector<std::uint32_t>(count, 0),
                        std::vector<std::uint32_t>(corpus.LongestLine + 1),
                        std::vector<std::uint32_t>(corpus.LongestLine + 1),
                        std::vector<std::int64_t>(count, 0),
                        {},
                        {},
                        std::vector<std::uint32_t>(corpus.LineCount(), 0),
                        std::vector<std::uint8_t>(corpus.Candidate.size(), 0),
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
    for (std::size_t c = 0; c < selection.Gain.size(); ++c) {
        std::int64_t gain = selection.Gain[c] + (change ? change[c] : 0);
        if (!selection.Chosen[c] && !selection.Banned[c] && gain > bestGain) {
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
    std::merge(corpus.Lines.begin() + corpus.LinesFrom[a],
               corpus.Lines.begin() + corpus.LinesFrom[a + 1],
               corpus.Lines.begin() + corpus.LinesFrom[b],
               corpus.Lines.begin() + corpus.LinesFrom[b + 1], std::back_inserter(lines));
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
}

// Lets the parse use candidate on (if any) instead of candidate off (if any). Only the lines
// holding one of them can pack differently, so only their shares of the gains are taken back
// and counted again.
void SwitchCandidates(Selection& selection, std::int32_t off, std::int32_t on) {
    std::vector<std::uint32_t>& lines = selection.Lines;
    LinesOfEither(selection.Source, static_cast<std::size_t>(off < 0 ? on : off),
                  static_cast<std::size_t>(on < 0 ? off : on), lines);
    for (std::uint32_t k : lines)
        Account(selection, k, -1);
    if (off >= 0)
        SetChosen(selection, static_cast<std::size_t>(off), false);
    if (on >= 0)
        SetChosen(selection, static_cast<std::size_t>(on), true);
    ++selection.Switches;
    for (std::uint32_t k : lines) {
        Account(selection, k, +1);
        selection.ChangedAt[k] = selection.Switches;
    }
}

// Fills the free slots one by one with the candidate that saves most.
void FillGreedily(Selection& selection) {
    while (selection.SlotCandidate.size() < selection.Slots) {
        std::int32_t best = BestCandidate(selection, nullptr, 0);
        if (best < 0)
            break;
        SwitchCandidates(selection, -1, best);
        selection.SlotCandidate.push_back(static_cast<std::size_t>(best));
    }
}

// What dropping candidate c would do, the selection left as it is: the bytes the lines would
// grow by, and in change, how each gain would change in the lines that would grow (the others
// keep their cost, and the shares they hold are left as they are). ForgetChange sets it back.
std::int64_t ProbeDrop(Selection& selection, std::size_t c) {
    const Corpus& corpus = selection.Source;
    std::int64_t* change = selection.Change.data();
    std::vector<std::uint32_t>& grown = selection.Grown;
    grown.clear();
    std::int64_t loss = 0;
    SetChosen(selection, c, false);
    for (std::size_t j = corpus.LinesFrom[c]; j < corpus.LinesFrom[c + 1]; ++j) {
        std::uint32_t k = corpus.Lines[j];
        std::uint32_t cost = LineCosts(selection, k, false);
        if (cost == selection.LineCost[k])
            continue;
        grown.push_back(k);
        loss += cost - selection.LineCost[k];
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
    const Corpus& corpus = selection.Source;
    for (std::uint32_t k : selection.Grown) {
        for (std::size_t i = corpus.LineStart[k] * LengthKinds;
             i < corpus.LineStart[k + 1] * LengthKinds; ++i)
            if (corpus.Candidate[i] >= 0)
                selection.Change[static_cast<std::size_t>(corpus.Candidate[i])] = 0;
    }
}

// Whether a line of candidate c changed its parse after switch number since.
bool LinesChanged(const Selection& selection, std::size_t c, std::size_t since) {
    const Corpus& corpus = selection.Source;
    for (std::size_t j = corpus.LinesFrom[c]; j < corpus.LinesFrom[c + 1]; ++j)
        if (selection.ChangedAt[corpus.Lines[j]] > since)
            return true;
    return false;
}

// The exact bytes the lines would change by if candidate on took the place of candidate off,
// from the lines' costs alone.
std::int64_t SwapChange(Selection& selection, std::size_t off, std::size_t on) {
    LinesOfEither(selection.Source, off, on, selection.Lines);
    std::int64_t delta = 0;
    SetChosen(selection, off, false);
    SetChosen(selection, on, true);
    for (std::uint32_t k : selection.Lines)
        delta += static_cast<std::int64_t>(LineCosts(selection, k, false)) - selection.LineCost[k];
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
    std::vector<std::size_t> offeredAt(selection.SlotCandidate.size(), Never);
    for (int pass = 0; pass < MaxPasses; ++pass) {
        for (std::size_t slot = 0; slot < selection.SlotCandidate.size(); ++slot) {
            if (selection.Work > SwapWork)
                return;
            std::size_t old = selection.SlotCandidate[slot];
            if (offeredAt[slot] != Never && !LinesChanged(selection, old, offeredAt[slot]))
                continue;
            offeredAt[slot] = selection.Switches;
            std::int64_t loss = ProbeDrop(selection, old);
            std::int32_t best = BestCandidate(selection, selection.Change.data(), loss);
            ForgetChange(selection);
            if (best < 0 || SwapChange(selection, old, static_cast<std::size_t>(best)) >= 0)
                continue;
            SwitchCandidates(selection, static_cast<std::int32_t>(old), best);
            selection.SlotCandidate[slot] = static_cast<std::size_t>(best);
            offeredAt[slot] = selection.Switches;
        }
    }
}

// The bytes the lines would grow by without candidate c, from the lines' costs alone.
std::int64_t DropLoss(Selection& selection, std::size_t c) {
    const Corpus& corpus = selection.Source;
    std::int64_t loss = 0;
    SetChosen(selection, c, false);
    for (std::size_t j = corpus.LinesFrom[c]; j < corpus.LinesFrom[c + 1]; ++j)
        loss += static_cast<std::int64_t>(LineCosts(selection, corpus.Lines[j], false)) -
                selection.LineCost[corpus.Lines[j]];
    SetChosen(selection, c, true);
    return loss;
}

// Once the swaps find nothing, a fresh start for the few phrases that save least: they give
// their slots to the best of the others, the swaps run again, and the outcome stays only if
// the lines pack smaller than before.
void RefillWeakest(Selection& selection) {
    constexpr std::size_t Refilled = 4;
    std::vector<std::size_t>& slots = selection.SlotCandidate;
    if (slots.size() <= Refilled || selection.Work > SwapWork)
        return;
    std::vector<std::pair<std::int64_t, std::size_t>> losses;
    for (std::size_t slot = 0; slot < slots.size(); ++slot)
        losses.emplace_back(DropLoss(selection, slots[slot]), slot);
    std::partial_sort(losses.begin(), losses.begin() + Refilled, losses.end());
    std::vector<std::size_t> before = slots;
    std::int64_t total = selection.Total;
    std::vector<std::uint8_t> dropped(slots.size(), 0);
    for (std::size_t j = 0; j < Refilled; ++j) {
        std::size_t c = slots[losses[j].second];
        SwitchCandidates(selection, static_cast<std::int32_t>(c), -1);
        selection.Banned[c] = 1;
        dropped[losses[j].second] = 1;
    }
    std::vector<std::size_t> kept;
    for (std::size_t slot = 0; slot < slots.size(); ++slot)
        if (!dropped[slot])
            kept.push_back(slots[slot]);
    slots = kept;
    FillGreedily(selection);
    for (std::size_t c : before)
        selection.Banned[c] = 0;
    SwapSlots(selection);
    if (selection.Total < total)
        return;
    for (std::size_t c : slots)
        selection.Banned[c] = 1; // marks the phrases of the outcome for a moment
    for (std::size_t c : before)
        selection.Banned[c] = 0;
    for (std::size_t c : slots)
        if (selection.Banned[c])
            SwitchCandidates(selection, static_cast<std::int32_t>(c), -1);
    for (std::size_t c : before)
        if (!selection.Chosen[c])
            SwitchCandidates(selection, -1, static_cast<std::int32_t>(c));
    for (std::size_t c : slots)
        selection.Banned[c] = 0;
    slots = before;
}

// The slots candidates that would save most if each of their places were used, overlaps
// left out of the count: a choice in one pass over the candidates.
std::vector<std::string> MostFrequent(const Corpus& corpus, std::size_t slots) {
    std::vector<std::pair<std::uint64_t, std::uint32_t>> scored;
    for (std::size_t c = 0; c < corpus.CandidateCount(); ++c) {
        std::uint64_t places = corpus.PlacesFrom[c + 1] - corpus.PlacesFrom[c];
        if (places >= 2)
            scored.push_back(
                {places * (corpus.CandidateLength[c] - 1u), static_cast<std::uint32_t>(c)});
    }
    std::size_t count = std::min(slots, scored.size());
    std::partial_sort(scored.begin(), scored.begin() + static_cast<std::ptrdiff_t>(count),
                      scored.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<std::string> phrases;
    for (std::size_t k = 0; k < count; ++k) {
        std::uint32_t c = scored[k].second;
        phrases.push_back(
            corpus.Bytes.substr(corpus.CandidatePosition[c], corpus.CandidateLength[c]));
    }
    return phrases;
}

} // namespace

PhraseIndex BuildPhraseIndex(const std::vector<std::string>& phrases) {
    std::size_t slots = std::min(phrases.size(), MaxPhraseCount);
    PhraseIndex index = EmptyIndex(slots);
    for (std::size_t slot = 0; slot < slots; ++slot) {
        index.Phrases[slot] = phrases[slot];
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
                                       std::size_t maxPhrases, PhraseEffort effort) {
    maxPhrases = std::min(maxPhrases, MaxPhraseCount);
    if (maxPhrases == 0)
        return {};
    Corpus corpus = BuildCorpus(lines);
    if (effort == PhraseEffort::Quick)
        return MostFrequent(corpus, maxPhrases);
    Selection selection = StartSelection(corpus, maxPhrases);
    FillGreedily(selection);
    SwapSlots(selection);
    RefillWeakest(selection);
    std::vector<std::string> phrases;
    for (std::size_t c : selection.SlotCandidate)
        phrases.push_back(
            corpus.Bytes.substr(corpus.CandidatePosition[c], corpus.CandidateLength[c]));
    return phrases;
}

} // namespace tome
