#include "search/match/hit_list.h"

#include <algorithm>
#include <utility>

#include "storage/posting_codec.h"

namespace ndx {

namespace {

// Appends the positions of one chunk's data, each with the given length.
void appendPositions(std::span<const uint8_t> data, uint16_t length, std::vector<Occurrence> &out) {
    posting::PositionReader positions(data);
    while (positions.next()) out.push_back({static_cast<int32_t>(positions.position()), length});
}

bool byPosition(const Occurrence &a, const Occurrence &b) { return a.position < b.position; }
bool samePosition(const Occurrence &a, const Occurrence &b) { return a.position == b.position; }

// The occurrences of one document, from begin on, ascending and each
// position once.
void keepDistinct(std::vector<Occurrence> &out, std::size_t begin) {
    const auto first = out.begin() + static_cast<std::ptrdiff_t>(begin);
    if (positionsAscendStrictly({first, out.end()})) return;
    std::sort(first, out.end(), byPosition);
    out.erase(std::unique(first, out.end(), samePosition), out.end());
}

}  // namespace

// Galloping from from: the document sought is mostly near it. Every
// document before lo is below docno; the one at hi, if any, is not.
std::size_t HitList::seek(int32_t docno, std::size_t from) const {
    std::size_t lo = from;
    std::size_t hi = from;
    for (std::size_t step = 1; hi < docs_.size() && docs_[hi].docno < docno; step *= 2) {
        lo = hi + 1;
        hi += step;
    }
    hi = std::min(hi, docs_.size());
    const auto at = std::lower_bound(docs_.begin() + static_cast<std::ptrdiff_t>(lo),
                                     docs_.begin() + static_cast<std::ptrdiff_t>(hi), docno,
                                     [](const Doc &d, int32_t n) { return d.docno < n; });
    return static_cast<std::size_t>(at - docs_.begin());
}

std::span<const Occurrence> HitList::find(int32_t docno) const {
    const std::size_t at = seek(docno);
    if (at == docs_.size() || docs_[at].docno != docno) return {};
    return (*this)[at].occs;
}

HitList HitList::ofPostings(std::vector<uint8_t> postings, uint16_t length) {
    HitList list;
    // A chunk takes at least two bytes: room for that many documents is
    // never outgrown, and pages never written are not touched.
    list.docs_.reserve(postings.size() / 2 + 1);
    // A chunk that continues the previous document stays in its range.
    posting::ChunkReader chunks(postings);
    while (chunks.next()) {
        list.position_bytes_ += chunks.positionData().size();
        if (list.docs_.empty() || list.docs_.back().docno != chunks.docno()) {
            list.docs_.push_back({chunks.docno(), static_cast<uint32_t>(chunks.chunkOffset())});
        }
    }
    list.postings_ = std::move(postings);
    list.encoded_ = true;
    list.length_ = length;
    return list;
}

DocHits HitList::decodedAt(std::size_t index, std::vector<Occurrence> &buffer) const {
    if (!encoded_) return flatAt(index);
    buffer.clear();
    decodeChunks(docs_[index].first, endOf(index), buffer);
    return {docs_[index].docno, buffer};
}

// An encoded document holds occurrences when any of its chunks has position
// data: every position takes at least one byte.
bool HitList::holdsRecords(std::size_t index) const {
    const std::size_t first = docs_[index].first;
    if (!encoded_) return endOf(index) > first;
    posting::ChunkReader chunks(std::span<const uint8_t>(postings_).subspan(first, endOf(index) - first));
    while (chunks.next()) {
        if (!chunks.positionData().empty()) return true;
    }
    return false;
}

HitList HitList::decodedPostings(std::span<const uint8_t> postings, uint16_t length) {
    HitList list;
    list.occs_.reserve(postings.size());
    posting::ChunkReader chunks(postings);
    while (chunks.next()) {
        list.openDocument(chunks.docno());
        appendPositions(chunks.positionData(), length, list.occs_);
    }
    return list;
}

void HitList::decodeChunks(std::size_t first, std::size_t end, std::vector<Occurrence> &out) const {
    const std::size_t begin = out.size();
    posting::ChunkReader chunks(std::span<const uint8_t>(postings_).subspan(first, end - first));
    while (chunks.next()) appendPositions(chunks.positionData(), length_, out);
    if (distinct_) keepDistinct(out, begin);
}

// Every position takes at least one byte: room for that many occurrences is
// never outgrown, and pages never written are not touched.
void HitList::decodeEveryDocument() const {
    occs_.reserve(postings_.size());
    for (std::size_t d = 0; d < docs_.size(); ++d) {
        const std::size_t end = endOf(d);  // the next document's offset, not yet replaced
        const std::size_t first = docs_[d].first;
        docs_[d].first = static_cast<uint32_t>(occs_.size());
        decodeChunks(first, end, occs_);
    }
    encoded_ = false;
    std::vector<uint8_t>().swap(postings_);
}

void HitList::addDocument(int32_t docno, std::span<const Occurrence> occurrences) {
    decodeAll();
    docs_.push_back({docno, static_cast<uint32_t>(occs_.size())});
    occs_.insert(occs_.end(), occurrences.begin(), occurrences.end());
}

bool HitList::keepFirst(std::size_t count) {
    decodeAll();
    for (std::size_t d = 0; d < docs_.size(); ++d) {
        if (endOf(d) <= count) continue;
        // Every earlier document ends at or before count, so this one starts there.
        const bool none_left = docs_[d].first == count;
        occs_.resize(count);
        docs_.resize(none_left ? d : d + 1);
        return true;
    }
    return false;
}

}  // namespace ndx
