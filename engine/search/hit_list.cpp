#include "search/hit_list.h"

#include <algorithm>

namespace ndx {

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

void HitList::addDocument(int32_t docno, std::span<const Occurrence> occurrences) {
    docs_.push_back({docno, static_cast<uint32_t>(occs_.size())});
    occs_.insert(occs_.end(), occurrences.begin(), occurrences.end());
}

bool HitList::keepFirst(std::size_t count) {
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
