#include "search/match/fuzzy_match.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <map>
#include <utility>
#include <vector>

#include "frame/status.h"
#include "search/match/fuzzy_chain.h"
#include "search/search_run_errcodes.h"
#include "storage/posting_codec.h"
#include "text/key_routines.h"

namespace ndx {

namespace {

// X-grams are cut from word keys in units of two bytes, with these marks
// around the key (xindex_build.h).
constexpr std::size_t kUnit = 2;
constexpr uint8_t kStartMark = 0x11;
constexpr uint8_t kEndMark = 0x12;
// The most grams one run may yield (a word run has at most 129).
constexpr std::size_t kMaxRunGrams = 4096;
constexpr int32_t kJoinShift = 2;

const ChainRules kRunRules{Weighting::kPositions, 4, 2, 2, 1};
const ChainRules kSingleOtherRules{Weighting::kGrams, 6, 3, 2, 1};

// The grams of one query run: where each lies in the run's coordinates,
// its key, and where the run's own characters lie (a word run's grams also
// cover its marks).
struct RunGrams {
    std::vector<GramSpan> spans;
    std::vector<std::vector<uint8_t>> keys;
    int32_t content_begin = 0;
    int32_t content_end = 0;

    int32_t span() const { return spans.back().end - spans.front().start; }
    void add(GramSpan s, std::vector<uint8_t> key) {
        if (spans.size() == kMaxRunGrams) fail(kUnexpectedError, errcode::kFuzzyGramTable);
        spans.push_back(s);
        keys.push_back(std::move(key));
    }
};

struct DocGram {
    int32_t docno;
    GramAt at;
};

// A matched place: [start, end) in a document, with its score.
struct Place {
    int32_t docno;
    int32_t start;
    int32_t end;
    int32_t score;
};

// N-character grams at every character of an other run of at least N.
RunGrams otherRunGrams(std::span<const uint8_t> run, std::size_t width, std::size_t n) {
    RunGrams g;
    const std::size_t chars = run.size() / width;
    for (std::size_t i = 0; i + n <= chars; ++i) {
        const std::span<const uint8_t> bytes = run.subspan(i * width, n * width);
        g.add({static_cast<int32_t>(i), static_cast<int32_t>(i + n)}, {bytes.begin(), bytes.end()});
    }
    g.content_end = static_cast<int32_t>(chars);
    return g;
}

// X-grams of a word run in stored units, wrapped in the marks: one at the
// start mark and one at every character, zero-padded at the end.
RunGrams wordRunGrams(std::span<const uint8_t> units, std::size_t xgram) {
    std::vector<uint8_t> text{kStartMark, 0};
    text.insert(text.end(), units.begin(), units.end());
    text.insert(text.end(), {kEndMark, 0});
    const std::size_t total = text.size() / kUnit;
    RunGrams g;
    for (std::size_t u = 0; u + 1 < total; ++u) {
        std::vector<uint8_t> key(xgram * kUnit, 0);
        const std::size_t from = u * kUnit;
        const std::size_t to = std::min(text.size(), from + key.size());
        std::copy(text.begin() + static_cast<std::ptrdiff_t>(from), text.begin() + static_cast<std::ptrdiff_t>(to),
                  key.begin());
        g.add({static_cast<int32_t>(u), static_cast<int32_t>(std::min(total, u + xgram))}, std::move(key));
    }
    g.content_begin = 1;
    g.content_end = static_cast<int32_t>(total - 1);
    return g;
}

// Calls visit(docno, position) for every posting of a key's posting data,
// decoded straight from the chunks.
template <class Visit>
void forEachPosting(std::span<const uint8_t> postings, Visit visit) {
    posting::ChunkReader chunks(postings);
    while (chunks.next()) {
        posting::PositionReader positions(chunks.positionData());
        while (positions.next()) visit(chunks.docno(), static_cast<int32_t>(positions.position()));
    }
}

// The posting data of a gram key of a pair; nothing when it is missing or
// holds no postings (noted in out).
std::vector<uint8_t> gramKeyPostings(OpenPair &pair, std::span<const uint8_t> gram, LookupOutcome &out) {
    const FindResult found = pair.keys.findKey(pair.header, *pair.directory, Key::single(kind::kGram, gram));
    if (!found.found) return {};
    if ((found.key.head.posting_flags & kNoPostings) != 0) {
        out.skipped_empty_key = true;
        return {};
    }
    return readPostings(pair, found.key.head);
}

void collectOtherRunHits(OpenPair &primary, const RunGrams &g, std::vector<DocGram> &hits, LookupOutcome &out) {
    for (std::size_t i = 0; i < g.keys.size(); ++i) {
        const auto gram = static_cast<uint16_t>(i);
        forEachPosting(gramKeyPostings(primary, g.keys[i], out),
                       [&](int32_t docno, int32_t position) { hits.push_back({docno, {position, gram}}); });
    }
}

// Where a query gram stands inside a word key: at the key's unit
// (position - 2) as the X-index numbers it.
struct GramInKey {
    uint16_t gram;
    int32_t offset;
};

// The word key whose index in the word-key group the X-index names.
Key wordKeyAt(OpenPair &primary, int32_t number) {
    const KeyFileHeader &h = primary.header;
    if (number < 0 || number >= h.v_record_count) fail(kIntegrityLost, errcode::kFuzzyWordKeyNumber);
    const Key k = primary.keys.readKey(h, int64_t{h.fd_key_count} + number);
    if (k.head.kind != kind::kWord) fail(kIntegrityLost, errcode::kFuzzyWordKeyNumber);
    return k;
}

void collectWordRunHits(OpenHalf &half, const RunGrams &g, std::vector<DocGram> &hits, LookupOutcome &out) {
    if (!half.xindex) return;
    std::map<int32_t, std::vector<GramInKey>> keys;
    for (std::size_t i = 0; i < g.keys.size(); ++i) {
        const auto gram = static_cast<uint16_t>(i);
        forEachPosting(gramKeyPostings(*half.xindex, g.keys[i], out),
                       [&](int32_t number, int32_t position) { keys[number].push_back({gram, position - 2}); });
    }
    // The word keys' postings are read before any is decoded, so that the
    // occurrence list is sized once: a position takes at least a byte, so a
    // key adds at most its posting bytes times its grams (room reserved
    // beyond what is used is never touched).
    std::vector<std::pair<std::vector<uint8_t>, const std::vector<GramInKey> *>> postings;
    std::size_t bound = hits.size();
    for (const auto &[number, grams] : keys) {
        const Key k = wordKeyAt(half.primary, number);
        if ((k.head.posting_flags & kNoPostings) != 0) {
            out.skipped_empty_key = true;
            continue;
        }
        postings.emplace_back(readPostings(half.primary, k.head), &grams);
        bound += postings.back().first.size() * grams.size();
    }
    hits.reserve(bound);
    for (const auto &key : postings) {
        const std::vector<GramInKey> &grams = *key.second;
        forEachPosting(key.first, [&](int32_t docno, int32_t position) {
            for (const GramInKey &in : grams) hits.push_back({docno, {position + in.offset, in.gram}});
        });
    }
}

struct RunScoring {
    ChainRules rules;
    ChainLimits limits;
    std::size_t min_grams = 0;  // distinct grams a document needs
};

// Counts the distinct grams of one document's occurrences; seen has a
// slot per query gram, stamped with the document's number.
std::size_t distinctGrams(std::span<const GramAt> occs, std::vector<int64_t> &seen, int32_t docno) {
    std::size_t distinct = 0;
    for (const GramAt &o : occs) {
        if (seen[o.gram] == docno) continue;
        seen[o.gram] = docno;
        ++distinct;
    }
    return distinct;
}

bool before(const GramAt &a, const GramAt &b) {
    return a.position != b.position ? a.position < b.position : a.gram < b.gram;
}

// Orders the occurrences by document, then position, then gram. They
// arrive key by key, each key's ascending by document: a counting sort by
// document number groups them in linear time, and only each document's
// few occurrences are compared. A document range far wider than the
// occurrences (numbers left far apart) is sorted by comparison instead.
void sortHits(std::vector<DocGram> &hits) {
    if (hits.empty()) return;
    const auto [low, high] = std::minmax_element(hits.begin(), hits.end(),
                                                 [](const DocGram &a, const DocGram &b) { return a.docno < b.docno; });
    const int32_t first = low->docno;
    const auto range = static_cast<std::size_t>(int64_t{high->docno} - first) + 1;
    if (range > 4 * hits.size() + 1024) {
        std::sort(hits.begin(), hits.end(), [](const DocGram &a, const DocGram &b) {
            return a.docno != b.docno ? a.docno < b.docno : before(a.at, b.at);
        });
        return;
    }
    std::vector<uint32_t> starts(range + 1, 0);
    for (const DocGram &h : hits) ++starts[static_cast<std::size_t>(h.docno - first) + 1];
    for (std::size_t d = 1; d <= range; ++d) starts[d] += starts[d - 1];
    std::vector<DocGram> sorted(hits.size());
    for (const DocGram &h : hits) sorted[starts[static_cast<std::size_t>(h.docno - first)]++] = h;
    for (std::size_t i = 0; i < sorted.size();) {
        std::size_t end = i + 1;
        while (end < sorted.size() && sorted[end].docno == sorted[i].docno) ++end;
        std::sort(sorted.begin() + static_cast<std::ptrdiff_t>(i), sorted.begin() + static_cast<std::ptrdiff_t>(end),
                  [](const DocGram &a, const DocGram &b) { return before(a.at, b.at); });
        i = end;
    }
    hits = std::move(sorted);
}

// The places of one run, document by document.
std::vector<Place> scoreRun(const RunGrams &g, std::vector<DocGram> &hits, const RunScoring &s) {
    sortHits(hits);
    std::vector<Place> places;
    std::vector<GramAt> occs;
    std::vector<int64_t> seen(g.spans.size(), -1);
    for (std::size_t i = 0; i < hits.size();) {
        const int32_t docno = hits[i].docno;
        occs.clear();
        for (; i < hits.size() && hits[i].docno == docno; ++i) {
            if (occs.empty() || !(occs.back() == hits[i].at)) occs.push_back(hits[i].at);
        }
        if (distinctGrams(occs, seen, docno) < s.min_grams) continue;
        const std::vector<Chain> chains = bestChains(g.spans, occs, s.rules);
        for (const PickedChain &p : pickChains(g.spans, occs, chains, s.limits)) {
            const GramSpan &first = g.spans[occs[p.first].gram];
            const GramSpan &last = g.spans[occs[p.last].gram];
            const int32_t start = occs[p.first].position + std::max(0, g.content_begin - first.start);
            const int32_t end = occs[p.last].position + (std::min(last.end, g.content_end) - last.start);
            places.push_back({docno, start, std::max(end, start + 1), p.score});
        }
    }
    return places;
}

RunScoring runScoring(const RunGrams &g, int precision, int32_t word_length, int32_t run_length) {
    const int32_t s = g.span();
    const int32_t t = runThreshold(precision, word_length, run_length);
    const int32_t h = s - (t * s + 99) / 100;
    return {kRunRules, {kRunRules.unit_weight * s, t, g.spans.front().start + h, g.spans.back().end - h}};
}

RunScoring singleOtherScoring(const RunGrams &g, int precision) {
    const auto grams = static_cast<int32_t>(g.spans.size());
    constexpr int32_t kAnywhere = std::numeric_limits<int32_t>::max();
    return {kSingleOtherRules,
            {kSingleOtherRules.unit_weight * grams, precision, kAnywhere, -kAnywhere},
            static_cast<std::size_t>((grams * precision + 99) / 100)};
}

// An other run shorter than the gram length: its exact hits, scoring 100.
std::vector<Place> shortRunPlaces(OpenHalf &half, std::span<const uint8_t> text, const Run &run, bool fold_case) {
    std::vector<Place> places;
    for (const DocHits &d : lookupRuns(half, text, {run}, fold_case, {}).hits) {
        for (const Occurrence &o : d.occs) places.push_back({d.docno, o.position, o.position + o.length, 100});
    }
    return places;
}

// Keeps, per document, the best places that overlap no better one,
// ascending by start.
void keepBest(std::vector<Place> &places) {
    std::stable_sort(places.begin(), places.end(), [](const Place &a, const Place &b) {
        return a.docno != b.docno ? a.docno < b.docno : a.score > b.score;
    });
    std::vector<Place> kept;
    for (std::size_t i = 0; i < places.size();) {
        const std::size_t doc_begin = kept.size();
        const int32_t docno = places[i].docno;
        for (; i < places.size() && places[i].docno == docno; ++i) {
            const Place &p = places[i];
            const bool overlaps = std::any_of(kept.begin() + static_cast<std::ptrdiff_t>(doc_begin), kept.end(),
                                              [&](const Place &k) { return p.start < k.end && k.start < p.end; });
            if (!overlaps) kept.push_back(p);
        }
        std::sort(kept.begin() + static_cast<std::ptrdiff_t>(doc_begin), kept.end(),
                  [](const Place &a, const Place &b) { return a.start < b.start; });
    }
    places = std::move(kept);
}

// Joins the places of consecutive runs; a joined place's score is the sum
// of score times run length.
std::vector<Place> joinRuns(const std::vector<std::vector<Place>> &runs, const std::vector<int32_t> &lengths) {
    std::vector<Place> joined = runs[0];
    for (Place &p : joined) p.score *= lengths[0];
    for (std::size_t r = 1; r < runs.size(); ++r) {
        std::vector<Place> next;
        for (const Place &c : runs[r]) {
            const auto doc = std::equal_range(joined.begin(), joined.end(), c,
                                              [](const Place &a, const Place &b) { return a.docno < b.docno; });
            const Place *best = nullptr;
            for (auto j = doc.first; j != doc.second; ++j) {
                if (std::abs(c.start - j->end) > kJoinShift) continue;
                if (best == nullptr || j->score > best->score) best = &*j;
            }
            if (best != nullptr) next.push_back({c.docno, best->start, c.end, best->score + c.score * lengths[r]});
        }
        std::stable_sort(next.begin(), next.end(), [](const Place &a, const Place &b) { return a.docno < b.docno; });
        joined = std::move(next);
    }
    return joined;
}

HitList placesToHits(std::vector<Place> &places, int32_t cap) {
    keepBest(places);
    HitList out;
    for (const Place &p : places) {
        const auto quality = static_cast<uint8_t>(std::clamp(p.score, 1, cap));
        out.add(p.docno, {p.start, static_cast<uint16_t>(p.end - p.start), quality});
    }
    return out;
}

std::vector<Run> runsOf(std::span<const uint8_t> normalized, const KeyFileHeader &h) {
    std::vector<Run> runs;
    RunSeparator separator(normalized, h.char_width, static_cast<WordRule>(h.word_rule));
    Run run{};
    while (separator.next(run)) runs.push_back(run);
    return runs;
}

}  // namespace

int32_t runThreshold(int precision, int32_t word_length, int32_t span) {
    const int32_t floor = std::min(precision, 50);
    const int32_t t = ((precision - 100) * word_length + span * 100) / span;
    return t <= floor ? floor : t;
}

LookupOutcome lookupFuzzy(OpenHalf &half, std::span<const uint8_t> normalized, bool fold_case, int precision) {
    const KeyFileHeader &h = half.primary.header;
    const std::size_t w = h.char_width;
    const std::size_t n = h.gram_length;
    const bool compacted = h.stored_width != h.char_width;
    const std::vector<Run> runs = runsOf(normalized, h);
    LookupOutcome out;
    if (runs.empty()) return out;
    std::vector<int32_t> lengths;
    for (const Run &r : runs) lengths.push_back(static_cast<int32_t>(r.chars(w)));
    int32_t word_length = 0;
    for (const int32_t l : lengths) word_length += l;
    const bool single_other = runs.size() == 1 && runs[0].kind == RunKind::kOther;
    std::vector<std::vector<Place>> places;
    for (std::size_t r = 0; r < runs.size(); ++r) {
        const Run &run = runs[r];
        const std::span<const uint8_t> bytes = normalized.subspan(run.begin, run.end - run.begin);
        if (run.kind == RunKind::kOther && run.chars(w) < n) {
            places.push_back(shortRunPlaces(half, normalized, run, fold_case));
        } else {
            std::vector<DocGram> hits;
            RunGrams g;
            if (run.kind == RunKind::kOther) {
                g = otherRunGrams(bytes, w, n);
                collectOtherRunHits(half.primary, g, hits, out);
            } else {
                const std::vector<uint8_t> units = compacted ? compactWideChars(bytes) : std::vector(bytes.begin(), bytes.end());
                g = wordRunGrams(units, half.xindex ? half.xindex->header.effectiveXgramLength() : h.effectiveXgramLength());
                collectWordRunHits(half, g, hits, out);
            }
            const RunScoring s = single_other ? singleOtherScoring(g, precision)
                                              : runScoring(g, precision, word_length, lengths[r]);
            places.push_back(scoreRun(g, hits, s));
        }
        if (places.back().empty()) return out;
    }
    std::vector<Place> found = runs.size() == 1 ? std::move(places[0]) : joinRuns(places, lengths);
    if (runs.size() > 1) {
        for (Place &p : found) p.score /= word_length;
    }
    out.hits = placesToHits(found, runs.size() == 1 ? 100 : 99);
    return out;
}

}  // namespace ndx
