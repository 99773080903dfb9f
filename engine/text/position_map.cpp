/*
 * Both offset lists are copied into one entry array, the first list before the second, and an
 * index order sorted by source offset is built over it. The normalizer can then set output offsets
 * in one forward sweep: reach moves a cursor along that order, pullBack rewrites set entries just
 * behind the cursor, and finish sets whatever remains.
 */
#include "text/position_map.h"

#include <algorithm>
#include <numeric>

namespace ndx {

PositionMap::PositionMap(std::span<const std::size_t> first, std::span<const std::size_t> second)
    : first_size_(first.size()) {
    entries_.reserve(first.size() + second.size());
    for (const auto list : {first, second}) {
        for (const std::size_t source : list) entries_.push_back({source, kNone});
    }
    order_.resize(entries_.size());
    std::iota(order_.begin(), order_.end(), 0u);
    // The stable sort keeps equal source offsets in list order, so entries from the first list
    // come first.
    std::stable_sort(order_.begin(), order_.end(),
                     [this](std::uint32_t a, std::uint32_t b) { return entries_[a].source < entries_[b].source; });
}

std::size_t PositionMap::output(int list, std::size_t index) const {
    return entries_[list == 0 ? index : first_size_ + index].output;
}

void PositionMap::reach(std::size_t source, std::size_t output_offset) {
    while (cursor_ < order_.size() && entries_[order_[cursor_]].source <= source) {
        entries_[order_[cursor_++]].output = output_offset;
    }
}

void PositionMap::reachBelow(std::size_t source, std::size_t output_offset) {
    // With source 0 nothing lies below it, and source - 1 would wrap to kNone and reach every
    // entry.
    if (source > 0) reach(source - 1, output_offset);
}

void PositionMap::pullBack(std::size_t output_offset) {
    for (std::size_t k = cursor_; k > 0 && entries_[order_[k - 1]].output > output_offset; --k) {
        entries_[order_[k - 1]].output = output_offset;
    }
}

void PositionMap::finish(std::size_t output_end) { reach(kNone, output_end); }

}  // namespace ndx
