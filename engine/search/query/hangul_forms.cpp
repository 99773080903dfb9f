/*
 * Expands a piece of a search word into every mix of written and alternative Hangul syllable
 * forms, and builds a character's word-start key. Each variant that lies within the piece doubles
 * the form list, so n such variants give 2^n forms.
 */
#include "search/query/hangul_forms.h"

#include <algorithm>

namespace ndx {

namespace {

constexpr uint8_t kWordStartMark = 0x08;

}  // namespace

std::vector<std::vector<uint8_t>> hangulForms(std::span<const uint8_t> piece, std::size_t offset,
                                              std::span<const HangulVariant> variants, std::size_t width) {
    std::vector<std::vector<uint8_t>> forms{{piece.begin(), piece.end()}};
    for (const HangulVariant &v : variants) {
        // A variant counts only if all its width bytes lie inside the piece: with the piece at
        // offset 4, size 6 and width 2, offsets 4 to 8 qualify and 10 does not.
        if (v.offset < offset || v.offset + width > offset + piece.size()) continue;
        const std::size_t at = v.offset - offset;
        // The count is taken before the loop, so forms added in this pass are not expanded again
        // by the same variant.
        const std::size_t count = forms.size();
        for (std::size_t f = 0; f < count; ++f) {
            std::vector<uint8_t> other = forms[f];
            std::copy_n(v.alternative, width, other.begin() + static_cast<std::ptrdiff_t>(at));
            forms.push_back(std::move(other));
        }
    }
    return forms;
}

std::vector<uint8_t> wordStartKey(std::span<const uint8_t> ch) {
    // Layout: the mark in byte 0, zeros up to width bytes, then the character in the second half.
    std::vector<uint8_t> key(2 * ch.size(), 0);
    key[0] = kWordStartMark;
    std::copy(ch.begin(), ch.end(), key.begin() + static_cast<std::ptrdiff_t>(ch.size()));
    return key;
}

}  // namespace ndx
