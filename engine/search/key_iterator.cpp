#include "search/key_iterator.h"

#include <algorithm>

#include "frame/status.h"
#include "search/match/hit_list.h"
#include "search/search_run_errcodes.h"
#include "search/match/word_lookup.h"
#include "text/key_routines.h"
#include "text/separation.h"

namespace ndx {

namespace {

constexpr std::size_t kXUnit = 2;  // X-index keys are in units of two bytes

bool startsWith(std::span<const uint8_t> key, std::span<const uint8_t> prefix) {
    return key.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), key.begin());
}

bool compacted(const KeyFileHeader &h) { return h.stored_width != h.char_width; }

std::vector<Run> runsOf(std::span<const uint8_t> normalized, const KeyFileHeader &h) {
    std::vector<Run> runs;
    RunSeparator separator(normalized, h.char_width, static_cast<WordRule>(h.word_rule));
    Run run{};
    while (separator.next(run)) runs.push_back(run);
    return runs;
}

// Calls visit for every gram key of a pair that begins with prefix (bytes
// compared in units of width).
template <class Visit>
void gramKeysBeginningWith(OpenPair &pair, std::span<const uint8_t> prefix, unsigned width, Visit visit) {
    const KeyFileHeader &h = pair.header;
    const FindResult at = pair.keys.findKey(h, *pair.directory, Key::single(kind::kGram, prefix));
    for (int64_t i = at.index; i < h.fd_key_count; ++i) {
        const Key k = pair.keys.readKey(h, i == at.index ? i : KeyFile::kNextRecord);
        if (!startsWith(k.bytes(width), prefix)) break;
        visit(k.head);
    }
}

// The documents of the half's gram keys beginning with an other-run window.
int64_t otherWindowDocuments(OpenHalf &half, std::span<const uint8_t> window) {
    int64_t sum = 0;
    gramKeysBeginningWith(half.primary, window, half.primary.header.char_width,
                          [&](const KeyRecord &head) { sum += head.doc_count; });
    return sum;
}

// The documents of the word keys that the X-index names for a word-run
// window.
int64_t wordWindowDocuments(OpenHalf &half, std::span<const uint8_t> window) {
    if (!half.xindex) return 0;
    const KeyFileHeader &h = half.primary.header;
    const std::vector<uint8_t> units = compacted(h) ? compactWideChars(window) : std::vector(window.begin(), window.end());
    int64_t sum = 0;
    gramKeysBeginningWith(*half.xindex, units, kXUnit, [&](const KeyRecord &head) {
        if ((head.posting_flags & kNoPostings) != 0) return;
        for (const DocHits &d : HitList::decodedPostings(readPostings(*half.xindex, head), 0)) {
            if (d.docno < 0 || d.docno >= h.v_record_count) fail(kIntegrityLost, errcode::kFuzzyWordKeyNumber);
            sum += half.primary.keys.readKey(h, int64_t{h.fd_key_count} + d.docno).head.doc_count;
        }
    });
    return sum;
}

// The windows of a run: the window length from every character while
// the rest of the run is longer, then the rest.
std::vector<std::span<const uint8_t>> windowsOf(std::span<const uint8_t> run, std::size_t width, std::size_t length) {
    std::vector<std::span<const uint8_t>> windows;
    std::size_t from = 0;
    const std::size_t chars = run.size() / width;
    while (chars - from > length) windows.push_back(run.subspan((from++) * width, length * width));
    windows.push_back(run.subspan(from * width));
    return windows;
}

}  // namespace

KeyIterator::KeyIterator(const std::string &idxname, const std::string &idxdir, const IndexPart &part)
    : reader_(IndexReader::open(idxname, idxdir, part)) {
    const KeyFileHeader &h = half().primary.header;
    next_ = h.d_key_count;
    end_ = int64_t{h.fd_record_count} + h.v_record_count;
}

void KeyIterator::nextKey() {
    OpenPair &pair = half().primary;
    current_ = pair.keys.readKey(pair.header, next_);
    next_ += static_cast<int64_t>(current_->recordCount());
}

void KeyIterator::seek(std::span<const uint8_t> normalized) {
    OpenPair &pair = half().primary;
    const KeyFileHeader &h = pair.header;
    const std::vector<Run> runs = runsOf(normalized, h);
    if (runs.empty()) return;
    const Run &r = runs.front();
    std::span<const uint8_t> run = normalized.subspan(r.begin, r.end - r.begin);
    Key probe;
    if (r.kind == RunKind::kWord) {
        probe = Key::word(compacted(h) ? compactWideChars(run) : std::vector(run.begin(), run.end()));
    } else {
        probe = Key::single(kind::kGram, run.first(std::min<std::size_t>(run.size(), h.gram_length * h.char_width)));
    }
    next_ = pair.keys.findKey(h, *pair.directory, probe).index;
    current_.reset();
}

const Key &KeyIterator::current() const {
    if (!current_) fail(kUnexpectedError, errcode::kKeyIteratorNoKey);
    return *current_;
}

std::vector<uint8_t> KeyIterator::keyBytes() const {
    const KeyFileHeader &h = half().primary.header;
    const Key &k = current();
    return k.bytes(k.head.kind == kind::kWord ? h.stored_width : h.char_width);
}

std::vector<uint8_t> KeyIterator::keyText() const {
    const KeyFileHeader &h = half().primary.header;
    std::vector<uint8_t> bytes = keyBytes();
    if (current().head.kind == kind::kWord && compacted(h)) return expandCompactedUnits(bytes);
    return bytes;
}

int32_t KeyIterator::hitCount() {
    const KeyRecord &head = current().head;
    if ((head.posting_flags & kNoPostings) != 0) return 0;
    int32_t hits = 0;
    for (const DocHits &d : HitList::decodedPostings(readPostings(half().primary, head), 0)) {
        if (!half().deleted.contains(d.docno)) hits += static_cast<int32_t>(d.occs.size());
    }
    return hits;
}

PositionIterator::PositionIterator(KeyIterator &keys) : deleted_(keys.half().deleted) {
    const KeyRecord &head = keys.current().head;
    if ((head.posting_flags & kNoPostings) != 0) return;
    for (const DocHits &d : HitList::decodedPostings(readPostings(keys.half().primary, head), 0)) {
        for (const Occurrence &o : d.occs) postings_.push_back({d.docno, o.position});
    }
}

bool PositionIterator::hasMore() {
    if (ready_) return true;
    std::size_t at = started_ ? at_ + 1 : 0;
    while (at < postings_.size() && deleted_.contains(postings_[at].docno)) ++at;
    started_ = true;
    at_ = at;
    ready_ = at < postings_.size();
    return ready_;
}

void PositionIterator::next() {
    if (hasMore()) ready_ = false;
}

KeyEstimate estimateDocuments(IndexReader &reader, std::span<const uint8_t> normalized) {
    KeyEstimate e;
    std::vector<OpenHalf *> halves{&reader.mainHalf()};
    if (reader.supplementaryHalf() != nullptr) halves.push_back(reader.supplementaryHalf());
    for (std::size_t i = 0; i < halves.size(); ++i) e.documents[i] = halves[i]->primary.header.doc_count;
    const KeyFileHeader &h = reader.mainHalf().primary.header;
    for (const Run &r : runsOf(normalized, h)) {
        const std::span<const uint8_t> run = normalized.subspan(r.begin, r.end - r.begin);
        const bool word = r.kind == RunKind::kWord;
        const std::size_t length = word ? h.effectiveXgramLength() : h.gram_length;
        for (const std::span<const uint8_t> window : windowsOf(run, h.char_width, length)) {
            ++e.windows;
            for (std::size_t i = 0; i < halves.size(); ++i) {
                OpenHalf &half = *halves[i];
                const int64_t sum = word ? wordWindowDocuments(half, window) : otherWindowDocuments(half, window);
                const int32_t capped = static_cast<int32_t>(std::min<int64_t>(sum, half.primary.header.doc_count));
                e.documents[i] = std::min(e.documents[i], capped);
            }
        }
    }
    return e;
}

}  // namespace ndx
