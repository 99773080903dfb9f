/*
 * Looks up a normalized search word in one index half and returns its hits as documents with
 * positions. lookupWord splits the word into runs. A word run is probed as one word key, or, when
 * case folding is asked and bit 0 of the header's disable field is clear, found by scanning every
 * word key. An other run shorter than the gram length scans gram keys by prefix, and a longer one
 * is cut into exact gram keys. The pieces are then aligned by their offsets into phrase starts.
 * Keys flagged as having no postings are skipped and reported through skipped_empty_key.
 */
#include "search/word_lookup.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "build/stop_words.h"
#include "frame/status.h"
#include "search/search_run_errcodes.h"
#include "storage/posting_codec.h"
#include "text/separation.h"

namespace ndx {

namespace {

std::vector<uint8_t> readPostings(OpenPair &pair, const KeyRecord &key) {
    // Without a postings reader on the pair, the lookup is reported through fail as not supported,
    // before any read is attempted.
    if (!pair.postings) fail(kNotSupported, errcode::kSearchBlockPostings);
    return pair.postings->read(key);
}

// Decodes a key's postings; occurrences get the given length. A chunk that
// continues the previous document adds to it.
void appendPostings(std::span<const uint8_t> data, uint16_t length, HitList &out) {
    posting::ChunkReader chunks(data);
    while (chunks.next()) {
        // A new DocHits starts only when the docno changes, so consecutive chunks of one document
        // merge into a single entry.
        if (out.empty() || out.back().docno != chunks.docno()) out.push_back({chunks.docno(), {}});
        std::vector<Occurrence> &occs = out.back().occs;
        posting::PositionReader positions(chunks.positionData());
        while (positions.next()) occs.push_back({static_cast<int32_t>(positions.position()), length});
    }
}

// Unites hit lists by document, positions ascending and distinct.
HitList unite(std::vector<HitList> lists) {
    HitList all;
    for (HitList &l : lists) {
        for (DocHits &d : l) all.push_back(std::move(d));
    }
    // The stable sort keeps the entries of one document in list order, so the merge below appends
    // them as they came.
    std::stable_sort(all.begin(), all.end(), [](const DocHits &a, const DocHits &b) { return a.docno < b.docno; });
    HitList out;
    for (DocHits &d : all) {
        if (out.empty() || out.back().docno != d.docno) {
            out.push_back(std::move(d));
        } else {
            out.back().occs.insert(out.back().occs.end(), d.occs.begin(), d.occs.end());
        }
    }
    for (DocHits &d : out) {
        // Merged documents may hold positions out of order or twice. For example, [3,7] and [7,9]
        // become [3,7,9]. Duplicates are judged by position alone, and the sort is not stable, so
        // which length survives is unspecified.
        std::sort(d.occs.begin(), d.occs.end(),
                  [](const Occurrence &a, const Occurrence &b) { return a.position < b.position; });
        d.occs.erase(std::unique(d.occs.begin(), d.occs.end(),
                                 [](const Occurrence &a, const Occurrence &b) { return a.position == b.position; }),
                     d.occs.end());
    }
    return out;
}

class HalfKeys {
public:
    // All keys of the half are read with the primary header's character width.
    explicit HalfKeys(OpenHalf &half) : pair_(half.primary), width_(pair_.header.char_width) {}

    int width() const { return width_; }
    int gramLength() const { return pair_.header.gram_length; }
    WordRule rule() const { return static_cast<WordRule>(pair_.header.word_rule); }

    // The postings of one exact key; false when the key is missing.
    bool exact(const Key &probe, uint16_t length, LookupOutcome &out) {
        const FindResult found = pair_.keys.findKey(pair_.header, *pair_.directory, probe);
        if (!found.found) return false;
        return take(found.key.head, length, out);
    }

    // Walks count keys from record index first and takes the postings of
    // those the predicate accepts.
    void scan(int64_t first, int64_t count, const std::function<bool(const std::vector<uint8_t> &)> &accept,
              uint16_t length, LookupOutcome &out) {
        std::vector<HitList> lists;
        for (int64_t i = 0; i < count; ++i) {
            // Only the first read is positioned, and later reads take the next record. A scan
            // therefore walks count consecutive records starting at first.
            const Key k = pair_.keys.readKey(pair_.header, i == 0 ? first : KeyFile::kNextRecord);
            if (!accept(k.bytes(static_cast<unsigned>(width_)))) continue;
            LookupOutcome one;
            if (take(k.head, length, one)) lists.push_back(std::move(one.hits));
            // The skipped flag is collected for every accepted key, whether or not it had
            // postings.
            out.skipped_empty_key |= one.skipped_empty_key;
        }
        // Hits are replaced rather than appended, so out must not already hold hits the caller
        // wants to keep.
        out.hits = unite(std::move(lists));
    }

    // Gram keys occupy the records from d_key_count up to fd_key_count. Word keys follow, starting
    // at fd_key_count, with v_key_count of them.
    int64_t gramFirst() const { return pair_.header.d_key_count; }
    int64_t gramCount() const { return pair_.header.fd_key_count - pair_.header.d_key_count; }
    int64_t wordFirst() const { return pair_.header.fd_key_count; }
    int64_t wordCount() const { return pair_.header.v_key_count; }

    OpenPair &pair() { return pair_; }

private:
    bool take(const KeyRecord &head, uint16_t length, LookupOutcome &out) {
        // A flagged key reads as missing, because exact returns false, while skipped_empty_key
        // records that it existed.
        if ((head.posting_flags & kNoPostings) != 0) {
            out.skipped_empty_key = true;
            return false;
        }
        appendPostings(readPostings(pair_, head), length, out.hits);
        return true;
    }

    OpenPair &pair_;
    int width_;
};

uint16_t charCount(std::span<const uint8_t> bytes, int width) {
    // The count is truncated: 6 bytes at width 2 give 3 characters, and 7 bytes also give 3.
    return static_cast<uint16_t>(bytes.size() / static_cast<std::size_t>(width));
}

// A word run: its key, or with folding every word key that folds to it.
LookupOutcome wordRun(HalfKeys &keys, std::span<const uint8_t> run, bool fold_case) {
    LookupOutcome out;
    const uint16_t length = charCount(run, keys.width());
    const bool index_folds = (keys.pair().header.disable & 0x01) != 0;
    // Without folding, or with bit 0 of disable set, one exact word key is probed.
    if (!fold_case || index_folds) {
        keys.exact(Key::word(run), length, out);
        return out;
    }
    const std::vector<uint8_t> wanted(run.begin(), run.end());
    keys.scan(
        keys.wordFirst(), keys.wordCount(),
        [&](const std::vector<uint8_t> &k) {
            // Only keys of the same byte length as the run are folded and compared.
            if (k.size() != wanted.size()) return false;
            std::vector<uint8_t> folded(k);
            foldWordCase(folded, keys.width());
            return folded == wanted;
        },
        length, out);
    return out;
}

// An other run shorter than the gram length: every gram key beginning with it.
LookupOutcome prefixScan(HalfKeys &keys, std::span<const uint8_t> run) {
    LookupOutcome out;
    const std::vector<uint8_t> prefix(run.begin(), run.end());
    keys.scan(
        keys.gramFirst(), keys.gramCount(),
        [&](const std::vector<uint8_t> &k) {
            // Every gram key starting with the run matches. Each occurrence gets the run's own
            // character count as its length.
            return k.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), k.begin());
        },
        charCount(run, keys.width()), out);
    return out;
}

struct Piece {
    HitList hits;
    int32_t offset;  // positions after the start of the phrase
};

// Keeps the positions p of the first piece where every piece occurs at p
// plus its offset (relative to the first piece); the occurrence gets length.
HitList alignPieces(const std::vector<Piece> &pieces, uint16_t length) {
    HitList out;
    if (pieces.empty()) return out;
    // One cursor per piece only moves forward, because documents are visited in ascending docno,
    // so matching documents is a linear merge.
    std::vector<std::size_t> at(pieces.size(), 0);
    for (const DocHits &d : pieces[0].hits) {
        std::vector<const DocHits *> docs{&d};
        for (std::size_t k = 1; k < pieces.size(); ++k) {
            const HitList &h = pieces[k].hits;
            while (at[k] < h.size() && h[at[k]].docno < d.docno) ++at[k];
            // A document missing from any piece cannot hold the phrase and is skipped.
            if (at[k] == h.size() || h[at[k]].docno != d.docno) break;
            docs.push_back(&h[at[k]]);
        }
        if (docs.size() != pieces.size()) continue;
        DocHits kept{d.docno, {}};
        for (const Occurrence &o : d.occs) {
            // p is the phrase start. For example, with offsets 0 and 3 and the first piece at 10,
            // the second piece must occur at 13.
            const int32_t p = o.position - pieces[0].offset;
            bool all = true;
            for (std::size_t k = 1; k < pieces.size() && all; ++k) {
                const int32_t want = p + pieces[k].offset;
                // The binary search needs each piece's occurrences ascending by position.
                all = std::binary_search(
                    docs[k]->occs.begin(), docs[k]->occs.end(), Occurrence{want, 0},
                    [](const Occurrence &a, const Occurrence &b) { return a.position < b.position; });
            }
            if (all) kept.occs.push_back({p, length});
        }
        if (!kept.occs.empty()) out.push_back(std::move(kept));
    }
    return out;
}

// The N-character pieces of an other run of at least N characters, each
// looked up as an exact gram key; false when one is missing.
bool gramPieces(HalfKeys &keys, std::span<const uint8_t> run, int32_t base, std::vector<Piece> &pieces, bool &skipped) {
    const std::size_t w = static_cast<std::size_t>(keys.width());
    const std::size_t n = static_cast<std::size_t>(keys.gramLength());
    const std::size_t chars = run.size() / w;
    std::vector<std::size_t> starts;
    // Pieces are cut every n characters. With 7 characters and n=3 the starts are 0 and 3, then 4
    // for the remainder. The last piece overlaps the one before it so that it stays a full gram;
    // with 6 characters the starts are only 0 and 3.
    for (std::size_t k = 0; k + n <= chars; k += n) starts.push_back(k);
    if (chars % n != 0) starts.push_back(chars - n);
    for (const std::size_t s : starts) {
        LookupOutcome one;
        // Gram occurrences get length 1, since only their positions matter for the alignment.
        const bool found = keys.exact(Key::single(kind::kGram, run.subspan(s * w, n * w)), 1, one);
        skipped |= one.skipped_empty_key;
        // A single missing gram rules out the whole run, so the lookup stops early.
        if (!found) return false;
        pieces.push_back({std::move(one.hits), base + static_cast<int32_t>(s)});
    }
    return true;
}

}  // namespace

LookupOutcome lookupWord(OpenHalf &half, std::span<const uint8_t> normalized, bool fold_case) {
    HalfKeys keys(half);
    const std::size_t w = static_cast<std::size_t>(keys.width());
    std::vector<Run> runs;
    RunSeparator separator(normalized, w, keys.rule());
    Run run{};
    while (separator.next(run)) runs.push_back(run);
    LookupOutcome out;
    if (runs.empty()) return out;
    const auto bytes = [&](const Run &r) { return normalized.subspan(r.begin, r.end - r.begin); };
    const std::size_t n = static_cast<std::size_t>(keys.gramLength());
    // A lone word run returns wordRun's outcome directly, and its length is the word's character
    // count.
    if (runs.size() == 1 && runs[0].kind == RunKind::kWord) return wordRun(keys, bytes(runs[0]), fold_case);
    if (runs.size() == 1 && runs[0].chars(w) < n) return prefixScan(keys, bytes(runs[0]));
    std::vector<Piece> pieces;
    int32_t offset = 0;
    for (const Run &r : runs) {
        if (r.kind == RunKind::kWord) {
            LookupOutcome one = wordRun(keys, bytes(r), fold_case);
            out.skipped_empty_key |= one.skipped_empty_key;
            // An empty piece means no phrase can match. The outcome is returned with no hits but
            // keeps the skipped flag.
            if (one.hits.empty()) return out;
            pieces.push_back({std::move(one.hits), offset});
        } else if (r.chars(w) < n) {
            LookupOutcome one = prefixScan(keys, bytes(r));
            out.skipped_empty_key |= one.skipped_empty_key;
            if (one.hits.empty()) return out;
            pieces.push_back({std::move(one.hits), offset});
        } else if (!gramPieces(keys, bytes(r), offset, pieces, out.skipped_empty_key)) {
            return out;
        }
        // Offsets accumulate run lengths. For example, a 2-character word then a 4-character other
        // run with n=2 give pieces at 0, 2 and 4, and the final offset of 6 becomes the occurrence
        // length.
        offset += static_cast<int32_t>(r.chars(w));
    }
    out.hits = alignPieces(pieces, static_cast<uint16_t>(offset));
    return out;
}

HitList separatorMarks(OpenHalf &half, int number) {
    HitList out;
    // number indexes the header's slots directly, so it must lie within them.
    const KeyRecord &slot = half.primary.header.slots[number];
    // A slot flagged as having no postings, or with zero posting length, yields no documents.
    if ((slot.posting_flags & kNoPostings) != 0 || slot.posting_length == 0) return out;
    appendPostings(readPostings(half.primary, slot), 0, out);
    return out;
}

HitList fieldBoundaries(OpenHalf &half, uint16_t number) {
    constexpr uint8_t kFieldMark = 0x0E;
    // The key is the high byte, the mark, the low byte and the mark again. Number 0x0102 gives
    // {0x01,0x0E,0x02,0x0E}.
    const uint8_t key[4] = {static_cast<uint8_t>(number >> 8), kFieldMark, static_cast<uint8_t>(number & 0xFF),
                            kFieldMark};
    HalfKeys keys(half);
    LookupOutcome out;
    // A missing or flagged field key leaves the list empty.
    keys.exact(Key::single(kind::kField, key), 0, out);
    return out.hits;
}

HitList wholeDocuments(OpenHalf &half) {
    HitList out;
    for (const DocTableEntry &e : half.primary.keys.readDocumentTable(half.primary.header)) {
        // Each run of equal docnos in the table yields one document with a single occurrence at
        // position 1 and length 0.
        if (out.empty() || out.back().docno != e.docno) out.push_back({e.docno, {{1, 0}}});
    }
    return out;
}

}  // namespace ndx
