// Masked words: a word run holding mask characters is a pattern over the
// word keys of a half. The first mask character stands for any run of
// characters (possibly empty), the second for exactly one character. A
// pattern that begins (ends) with a mask character is not anchored at that
// end: a key fits when the pattern fits some part of it that reaches the
// other, anchored end (or any part, when neither end is anchored).
//
// Characters are compared whole, in the index's normalized form (width
// bytes each); the mask characters are converted to that form once.
#ifndef NDX_SEARCH_MATCH_MASK_PATTERN_H
#define NDX_SEARCH_MATCH_MASK_PATTERN_H

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "search/query/postfix.h"

namespace ndx {

// The normalized forms of a term's two mask characters; empty when unset.
struct MaskChars {
    std::vector<uint8_t> any;  // any run of characters
    std::vector<uint8_t> one;  // exactly one character

    bool empty() const { return any.empty() && one.empty(); }
    // True when the character at ch (width bytes) is one of the masks.
    bool isMask(const uint8_t *ch, std::size_t width) const;
};

// Converts the term's mask characters into the page's normalized form,
// folded when fold is set. Equal masks fail with 111/1109, a byte without a
// normalized character of the page with 111/1110.
MaskChars normalizedMasks(const TermInfo &t, int codepage, bool fold);

// True when the normalized word holds a mask character.
bool holdsMask(std::span<const uint8_t> word, const MaskChars &masks, std::size_t width);

class MaskPattern {
public:
    MaskPattern(std::span<const uint8_t> segment, const MaskChars &masks, std::size_t width);

    // The characters before the first mask, as bytes.
    std::span<const uint8_t> literalPrefix() const;
    bool anchoredAtStart() const { return anchored_start_; }

    // True when the key (normalized characters) fits the pattern.
    bool fits(std::span<const uint8_t> key) const;

private:
    enum class Element : uint8_t { kLiteral, kAnyRun, kOneChar };
    struct Item {
        Element element;
        std::size_t at;  // byte offset of a literal in bytes_
    };

    std::vector<uint8_t> bytes_;
    std::vector<Item> items_;
    std::size_t width_;
    std::size_t prefix_chars_ = 0;
    bool anchored_start_ = true;
};

}  // namespace ndx

#endif  // NDX_SEARCH_MATCH_MASK_PATTERN_H
