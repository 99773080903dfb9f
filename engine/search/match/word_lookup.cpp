#include "search/match/word_lookup.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "storage/stop_words.h"
#include "frame/status.h"
#include "search/query/hangul_forms.h"
#include "search/match/gram_cursor.h"
#include "search/match/list_cursor.h"
#include "search/match/phrase_cursor.h"
#include "search/search_errcodes.h"
#include "search/search_run_errcodes.h"
#include "search/query/stemming.h"
#include "text/code_page.h"
#include "text/key_routines.h"

namespace ndx {

namespace {


bool startsWith(std::span<const uint8_t> key, std::span<const uint8_t> prefix) {
    return key.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), key.begin());
}

using KeyTest = std::function<bool(std::span<const uint8_t>)>;

// A word's or gram's list is decoded document by document as evaluation
// visits it (the gram pieces of a run only where all pieces stand); lists
// that are merged, counted or cut are read whole, so decoded at once.
enum class Decoding { kWhenVisited, kAtOnce };

class HalfKeys {
public:
    // stored_units: word keys are taken and given as stored (numeric item
    // keys); otherwise as normalized characters, which differ from the
    // stored units in code page 34.
    explicit HalfKeys(OpenHalf &half, bool stored_units = false)
        : pair_(half.primary), width_(pair_.header.char_width),
          compacted_(!stored_units && pair_.header.stored_width != pair_.header.char_width) {}

    std::size_t width() const { return width_; }
    std::size_t gramLength() const { return pair_.header.gram_length; }
    WordRule rule() const { return static_cast<WordRule>(pair_.header.word_rule); }
    bool indexFolds() const { return (pair_.header.disable & 0x01) != 0; }

    // The postings of one exact key; false when the key is missing.
    bool exact(const Key &probe, uint16_t length, LookupOutcome &out, Decoding decoding = Decoding::kAtOnce) {
        const FindResult found = pair_.keys.findKey(pair_.header, *pair_.directory, probe);
        if (!found.found) return false;
        return take(found.key.head, length, out.hits, out, decoding);
    }

    // Walks the keys of the records [first, end) while within holds and
    // takes the postings of those accept takes, each occurrence with the
    // key's length in characters (or length when it is not 0). Every taken
    // posting passes the budget when one is given.
    void walk(int64_t first, int64_t end, const KeyTest &within, const KeyTest &accept, uint16_t length,
              LookupOutcome &out, HitBuffer *budget = nullptr) {
        std::vector<HitList> lists;
        for (int64_t at = first; at < end;) {
            const Key k = pair_.keys.readKey(pair_.header, at == first ? first : KeyFile::kNextRecord);
            at += static_cast<int64_t>(k.recordCount());
            const std::vector<uint8_t> bytes = text(k);
            if (within && !within(bytes)) break;
            if (!accept(bytes)) continue;
            HitList one;
            const auto chars = static_cast<uint16_t>(bytes.size() / width_);
            if (!take(k.head, length != 0 ? length : chars, one, out, Decoding::kAtOnce)) continue;
            if (budget != nullptr) budget->add(one.occurrenceCount());
            lists.push_back(std::move(one));
        }
        out.hits = unite(std::move(lists));
    }

    // The record where the first word key not below start stands.
    int64_t wordStart(std::span<const uint8_t> start) {
        if (start.empty()) return wordFirst();
        return pair_.keys.findKey(pair_.header, *pair_.directory, wordKey(start)).index;
    }

    // The word key of a normalized run, in the units word keys are stored in.
    Key wordKey(std::span<const uint8_t> run) const {
        return compacted_ ? Key::word(compactWideChars(run)) : Key::word(run);
    }

    int64_t gramFirst() const { return pair_.header.d_key_count; }
    int64_t gramEnd() const { return pair_.header.fd_key_count; }
    int64_t wordFirst() const { return pair_.header.fd_key_count; }
    int64_t wordEnd() const { return int64_t{pair_.header.fd_key_count} + pair_.header.v_record_count; }

    OpenPair &pair() { return pair_; }

private:
    // A key as normalized characters of the index's width.
    std::vector<uint8_t> text(const Key &k) const {
        if (k.head.kind != kind::kWord) return k.bytes(static_cast<unsigned>(width_));
        std::vector<uint8_t> units = k.bytes(pair_.header.stored_width);
        return compacted_ ? expandCompactedUnits(units) : units;
    }

    bool take(const KeyRecord &head, uint16_t length, HitList &hits, LookupOutcome &out, Decoding decoding) {
        if ((head.posting_flags & kNoPostings) != 0) {
            out.skipped_empty_key = true;
            return false;
        }
        std::vector<uint8_t> postings = readPostings(pair_, head);
        hits = decoding == Decoding::kWhenVisited ? HitList::ofPostings(std::move(postings), length)
                                                  : HitList::decodedPostings(postings, length);
        return true;
    }

    OpenPair &pair_;
    std::size_t width_;
    bool compacted_;  // word keys converted between normalized and stored units
};

uint16_t charCount(std::span<const uint8_t> bytes, std::size_t width) {
    return static_cast<uint16_t>(bytes.size() / width);
}

// A word run: its key, or with folding every word key that folds to it.
void wordRun(HalfKeys &keys, std::span<const uint8_t> run, bool fold_case, LookupOutcome &out) {
    const std::size_t w = keys.width();
    if (!fold_case || keys.indexFolds()) {
        keys.exact(keys.wordKey(run), charCount(run, w), out, Decoding::kWhenVisited);
        return;
    }
    keys.walk(keys.wordFirst(), keys.wordEnd(), {}, [&](std::span<const uint8_t> k) {
        if (k.size() != run.size()) return false;
        std::vector<uint8_t> folded(k.begin(), k.end());
        foldWordCase(folded, static_cast<int>(w));
        return std::equal(folded.begin(), folded.end(), run.begin());
    }, 0, out);
}

// A masked word run: every word key that fits the pattern, the merged list
// cut at the mask limit. Keys are walked from the pattern's literal prefix
// unless case folding makes other keys fit too.
void maskedRun(HalfKeys &keys, std::span<const uint8_t> run, bool fold_case, const LookupOptions &options,
               LookupOutcome &out) {
    const std::size_t w = keys.width();
    const MaskPattern pattern(run, options.masks, w);
    const bool fold_keys = fold_case && !keys.indexFolds();
    std::span<const uint8_t> prefix = pattern.anchoredAtStart() && !fold_keys ? pattern.literalPrefix()
                                                                              : std::span<const uint8_t>{};
    const KeyTest within = [&](std::span<const uint8_t> k) { return startsWith(k, prefix); };
    const KeyTest fits = [&](std::span<const uint8_t> k) {
        if (!fold_keys) return pattern.fits(k);
        std::vector<uint8_t> folded(k.begin(), k.end());
        foldWordCase(folded, static_cast<int>(w));
        return pattern.fits(folded);
    };
    keys.walk(keys.wordStart(prefix), keys.wordEnd(), within, fits, 0, out);
    const auto limit = static_cast<std::size_t>(std::max(options.mask_limit, kMinMaskLimit));
    if (out.hits.keepFirst(limit)) out.cut_short = true;
}

// The upper-case letters of a run of ASCII letters (A-Z in either case, or
// folded); nothing for any other run.
std::optional<std::string> asciiLetters(std::span<const uint8_t> run, std::size_t width) {
    std::string letters;
    for (std::size_t at = 0; at + width <= run.size(); at += width) {
        const uint8_t *ch = run.data() + at;
        const uint8_t base = ch[width - 2];
        const uint8_t mark = ch[width - 1];
        const bool lead_ok = width == 2 || ch[0] == 0x21;
        const bool letter = mark == marker::kUpper || mark == marker::kLower || mark == marker::kCaseless;
        if (!lead_ok || base < 'A' || base > 'Z' || !letter) return {};
        letters += static_cast<char>(base);
    }
    return letters;
}

// A word run of letters with stemming: every word key of letters that
// stem-matches it. When case counts, the letters agree with their case.
void stemmedRun(HalfKeys &keys, std::span<const uint8_t> run, const std::string &letters, bool fold_case,
                LookupOutcome &out) {
    const std::size_t w = keys.width();
    const std::vector<std::size_t> marks = stemMarks(letters);
    const bool case_counts = !fold_case || keys.indexFolds();
    const std::span<const uint8_t> prefix = case_counts ? run.first(marks.front() * w) : std::span<const uint8_t>{};
    const std::string shortest = letters.substr(0, marks.front());
    const KeyTest within = [&](std::span<const uint8_t> k) { return startsWith(k, prefix); };
    const KeyTest fits = [&](std::span<const uint8_t> k) {
        const std::optional<std::string> key_letters = asciiLetters(k, w);
        if (!key_letters || !key_letters->starts_with(shortest)) return false;
        return stemsMatch(marks, stemMarks(*key_letters), [&](std::size_t i) {
            return case_counts ? std::equal(k.begin(), k.begin() + static_cast<std::ptrdiff_t>(i * w), run.begin())
                               : key_letters->compare(0, i, letters, 0, i) == 0;
        });
    };
    keys.walk(keys.wordStart(prefix), keys.wordEnd(), within, fits, 0, out);
}

// An other run shorter than the gram length: every gram key beginning with
// it (in any of its forms).
void prefixScan(HalfKeys &keys, std::span<const uint8_t> run, std::size_t offset, const LookupOptions &options,
                LookupOutcome &out) {
    HitBuffer budget(options.hit_buffer_limit);
    const std::vector<std::vector<uint8_t>> forms = hangulForms(run, offset, options.hangul, keys.width());
    const KeyTest begins = [&](std::span<const uint8_t> k) {
        return std::any_of(forms.begin(), forms.end(), [&](const std::vector<uint8_t> &f) { return startsWith(k, f); });
    };
    keys.walk(keys.gramFirst(), keys.gramEnd(), {}, begins, charCount(run, keys.width()), out, &budget);
}

// The postings of a gram key in any of its forms; false when none exists.
bool gramForms(HalfKeys &keys, std::span<const uint8_t> gram, std::size_t offset, const LookupOptions &options,
               LookupOutcome &out) {
    std::vector<HitList> lists;
    for (const std::vector<uint8_t> &form : hangulForms(gram, offset, options.hangul, keys.width())) {
        LookupOutcome one;
        if (keys.exact(Key::single(kind::kGram, form), 1, one, Decoding::kWhenVisited)) {
            lists.push_back(std::move(one.hits));
        }
        out.skipped_empty_key |= one.skipped_empty_key;
    }
    const bool found = !lists.empty();
    out.hits = unite(std::move(lists));
    return found;
}

bool byPosition(const Occurrence &a, const Occurrence &b) { return a.position < b.position; }

struct Piece {
    HitList hits;
    int32_t offset;  // positions after the start of the run
};

// Keeps the positions p of the first piece where every piece occurs at p
// plus its offset (relative to the first piece); the occurrence gets length.
HitList alignPieces(const std::vector<Piece> &pieces, uint16_t length) {
    if (pieces.empty()) return {};
    std::vector<std::unique_ptr<match::ListCursor>> leaves;
    std::vector<match::GramPiece> cursors;
    for (const Piece &piece : pieces) {
        leaves.push_back(std::make_unique<match::ListCursor>(piece.hits));
        cursors.push_back({leaves.back().get(), piece.offset});
    }
    match::GramCursor run(std::move(cursors), length);
    return match::collectHits(run);
}

// An other run of at least N characters: its N-character pieces, each
// looked up as an exact gram key, aligned; no hits when one is missing.
void gramRun(HalfKeys &keys, std::span<const uint8_t> run, std::size_t offset, const LookupOptions &options,
             LookupOutcome &out) {
    const std::size_t w = keys.width();
    const std::size_t n = keys.gramLength();
    const std::size_t chars = run.size() / w;
    std::vector<std::size_t> starts;
    for (std::size_t k = 0; k + n <= chars; k += n) starts.push_back(k);
    if (chars % n != 0) starts.push_back(chars - n);
    std::vector<Piece> pieces;
    for (const std::size_t s : starts) {
        LookupOutcome one;
        const bool found = gramForms(keys, run.subspan(s * w, n * w), offset + s * w, options, one);
        out.skipped_empty_key |= one.skipped_empty_key;
        if (!found) return;
        pieces.push_back({std::move(one.hits), static_cast<int32_t>(s)});
    }
    out.hits = alignPieces(pieces, charCount(run, w));
}

// Stemming applies to runs of at least three letters.
bool stemmable(std::span<const uint8_t> run, std::size_t width, const LookupOptions &options) {
    const std::optional<std::string> letters = options.stemming ? asciiLetters(run, width) : std::nullopt;
    return letters && letters->size() >= 3;
}

LookupOutcome lookupRun(HalfKeys &keys, std::span<const uint8_t> run, std::size_t offset, RunKind kind,
                        bool fold_case, const LookupOptions &options) {
    LookupOutcome out;
    if (kind == RunKind::kWord && holdsMask(run, options.masks, keys.width())) {
        maskedRun(keys, run, fold_case, options, out);
    } else if (kind == RunKind::kWord && stemmable(run, keys.width(), options)) {
        stemmedRun(keys, run, *asciiLetters(run, keys.width()), fold_case, out);
    } else if (kind == RunKind::kWord) {
        wordRun(keys, run, fold_case, out);
    } else if (run.size() / keys.width() < keys.gramLength()) {
        prefixScan(keys, run, offset, options, out);
    } else {
        gramRun(keys, run, offset, options, out);
    }
    return out;
}

// Occurrences at p where each run occurs where the one before it ended;
// the length covers all runs.
HitList chainRuns(const std::vector<HitList> &runs) {
    if (runs.empty()) return {};
    std::vector<std::unique_ptr<match::ListCursor>> leaves;
    std::vector<match::Cursor *> cursors;
    for (const HitList &list : runs) {
        leaves.push_back(std::make_unique<match::ListCursor>(list));
        cursors.push_back(leaves.back().get());
    }
    match::PhraseCursor phrase(std::move(cursors));
    return match::collectHits(phrase);
}

// Keeps the occurrences that begin where a word-start key of the word's
// first character (in any of its forms) stands.
void keepWordStarts(HalfKeys &keys, std::span<const uint8_t> word, std::size_t run_begin,
                    const LookupOptions &options, LookupOutcome &out) {
    const std::size_t w = keys.width();
    std::vector<HitList> lists;
    const std::span<const uint8_t> first_char = word.subspan(run_begin, w);
    for (const std::vector<uint8_t> &first : hangulForms(first_char, run_begin, options.hangul, w)) {
        LookupOutcome one;
        if (keys.exact(Key::single(kind::kGram, wordStartKey(first)), 0, one)) lists.push_back(std::move(one.hits));
    }
    // A start takes no position: the word's occurrence follows it at once.
    std::vector<HitList> runs;
    runs.push_back(unite(std::move(lists)));
    runs.push_back(std::move(out.hits));
    out.hits = chainRuns(runs);
}

// Runs of a word whose mask characters count as letters, so that a mask
// inside or at the edge of a word run keeps the run whole.
std::vector<Run> wordRuns(std::span<const uint8_t> normalized, std::size_t width, WordRule rule,
                          const MaskChars &masks) {
    std::vector<uint8_t> text(normalized.begin(), normalized.end());
    for (std::size_t at = 0; at + width <= text.size(); at += width) {
        if (masks.isMask(text.data() + at, width)) text[at + width - 1] = marker::kCaseless;
    }
    std::vector<Run> runs;
    RunSeparator separator(text, width, rule);
    Run run{};
    while (separator.next(run)) runs.push_back(run);
    return runs;
}

// Whether the positions of every document of a flat list ascend strictly:
// unite leaves such a list as it is.
bool isTidy(const HitList &list) {
    std::vector<Occurrence> buffer;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (!positionsAscendStrictly(list.decodedAt(i, buffer).occs)) return false;
    }
    return true;
}

}  // namespace

void HitBuffer::add(std::size_t entries) {
    entries_ += entries;
    while (entries_ * 8 > capacity_) {
        capacity_ += kHitBufferStep;
        if (capacity_ >= limit_) fail(kWorkAreaOverflow, errcode::kHitBufferOverflow);
    }
}

HitList unite(std::vector<HitList> lists) {
    if (lists.size() == 1 && lists[0].encoded()) {
        lists[0].keepDistinctPositions();
        return std::move(lists[0]);
    }
    if (lists.size() == 1 && isTidy(lists[0])) return std::move(lists[0]);
    std::vector<DocHits> all;
    for (const HitList &l : lists) {
        for (const DocHits &d : l) all.push_back(d);
    }
    std::stable_sort(all.begin(), all.end(), [](const DocHits &a, const DocHits &b) { return a.docno < b.docno; });
    HitList out;
    std::vector<Occurrence> doc;
    for (std::size_t i = 0; i < all.size();) {
        const int32_t docno = all[i].docno;
        doc.clear();
        for (; i < all.size() && all[i].docno == docno; ++i) doc.insert(doc.end(), all[i].occs.begin(), all[i].occs.end());
        std::sort(doc.begin(), doc.end(), byPosition);
        doc.erase(std::unique(doc.begin(), doc.end(),
                              [](const Occurrence &a, const Occurrence &b) { return a.position == b.position; }),
                  doc.end());
        out.addDocument(docno, doc);
    }
    return out;
}

LookupOutcome lookupRuns(OpenHalf &half, std::span<const uint8_t> text, const std::vector<Run> &runs,
                         bool fold_case, const LookupOptions &options) {
    HalfKeys keys(half);
    LookupOutcome out;
    std::vector<HitList> found;
    for (const Run &r : runs) {
        LookupOutcome one =
            lookupRun(keys, text.subspan(r.begin, r.end - r.begin), r.begin, r.kind, fold_case, options);
        out.skipped_empty_key |= one.skipped_empty_key;
        out.cut_short |= one.cut_short;
        if (one.hits.empty()) return out;
        found.push_back(std::move(one.hits));
    }
    if (found.size() == 1) {
        out.hits = std::move(found[0]);
    } else if (!found.empty()) {
        out.hits = chainRuns(found);
    }
    return out;
}

LookupOutcome lookupWord(OpenHalf &half, std::span<const uint8_t> normalized, bool fold_case,
                         const LookupOptions &options) {
    if (options.stemming && normalized.size() > kMaxStemmedWordBytes) {
        fail(kUnexpectedError, errcode::kStemmedWordTooLong);
    }
    const KeyFileHeader &h = half.primary.header;
    const std::vector<Run> runs =
        wordRuns(normalized, h.char_width, static_cast<WordRule>(h.word_rule), options.masks);
    LookupOutcome out = lookupRuns(half, normalized, runs, fold_case, options);
    // A word run is a whole key and so always starts one; grams need a word start.
    if (options.word_start && !runs.empty() && runs.front().kind == RunKind::kOther) {
        HalfKeys keys(half);
        keepWordStarts(keys, normalized, runs.front().begin, options, out);
    }
    return out;
}

LookupOutcome walkWordKeys(OpenHalf &half, const WordKeyWalk &walk) {
    HalfKeys keys(half, true);
    LookupOutcome out;
    keys.walk(keys.wordStart(walk.start), keys.wordEnd(), walk.within, walk.accept, 0, out);
    return out;
}

HitList separatorMarks(OpenHalf &half, int number) {
    const KeyRecord &slot = half.primary.header.slots[number];
    if ((slot.posting_flags & kNoPostings) != 0 || slot.posting_length == 0) return {};
    return HitList::decodedPostings(readPostings(half.primary, slot), 0);
}

HitList fieldBoundaries(OpenHalf &half, uint16_t number) {
    constexpr uint8_t kFieldMark = 0x0E;
    const uint8_t key[4] = {static_cast<uint8_t>(number >> 8), kFieldMark, static_cast<uint8_t>(number & 0xFF),
                            kFieldMark};
    HalfKeys keys(half);
    LookupOutcome out;
    keys.exact(Key::single(kind::kField, key), 0, out);
    return out.hits;
}

int32_t documentCount(const OpenHalf &half) { return half.primary.header.doc_table_count; }

HitList wholeDocuments(OpenHalf &half) {
    HitList out;
    for (const DocTableEntry &e : half.primary.keys.readDocumentTable(half.primary.header)) {
        if (out.empty() || out.docno(out.size() - 1) != e.docno) out.add(e.docno, {1, 0});
    }
    return out;
}

}  // namespace ndx
