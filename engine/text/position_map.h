// The map from source byte positions to normalized positions.
//
// Index building hands document normalization up to two lists of source
// byte offsets (for example the delimiter positions, then the start and end
// of each field). While the routines normalize, every entry whose source
// offset has been reached receives the output offset at that moment: the
// byte offset in the normalized text of the character that the source byte
// begins, or of the next character written after it when the byte produced
// nothing (a trimmed blank, a line feed, a shift byte). When Hangul blank
// joining drops blanks already written, entries that pointed at them move
// back to the syllable that replaced them. Entries still unset at the end
// receive the end of the output.
#ifndef NDX_TEXT_POSITION_MAP_H
#define NDX_TEXT_POSITION_MAP_H

#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

namespace ndx {

class PositionMap {
public:
    static constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

    // Allocates the map (std::bad_alloc when memory runs out).
    explicit PositionMap(std::span<const std::size_t> first, std::span<const std::size_t> second = {});

    std::size_t size(int list) const { return list == 0 ? first_size_ : entries_.size() - first_size_; }
    // The normalized offset of an entry (kNone until it is reached).
    std::size_t output(int list, std::size_t index) const;

    // The smallest source offset not reached yet, or kNone.
    std::size_t nextSource() const { return cursor_ < order_.size() ? entries_[order_[cursor_]].source : kNone; }
    // Sets every unset entry whose source offset is at most source.
    void reach(std::size_t source, std::size_t output_offset);
    // Sets every unset entry whose source offset lies below source.
    void reachBelow(std::size_t source, std::size_t output_offset);
    // Moves entries set beyond output_offset back to it.
    void pullBack(std::size_t output_offset);
    // Sets every entry still unset to the end of the output.
    void finish(std::size_t output_end);

private:
    struct Entry {
        std::size_t source;
        std::size_t output;
    };
    std::vector<Entry> entries_;
    std::vector<std::uint32_t> order_;  // entry indexes by ascending source offset
    std::size_t cursor_ = 0;            // order_ below it has been reached
    std::size_t first_size_;
};

}  // namespace ndx

#endif  // NDX_TEXT_POSITION_MAP_H
