/*
 * Turns runs of normalized characters into keys registered with a PartBuild. Grams of N characters
 * are registered at successive positions, and a word run is copied into a reusable key buffer,
 * with its case folded when the part's kDisableFoldCase bit is set.
 */
#include "indexing/run_keys.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace ndx {
namespace {

// Grams of up to three characters of up to three bytes fit here; a longer
// one (a gram length from a damaged header) gets memory of its own.
constexpr std::size_t kGramBufferBytes = 16;

void registerGram(PartBuild &part, const uint8_t *first, std::size_t chars, int32_t docno, int32_t pos,
                  std::span<uint8_t> gram) {
    const auto width = static_cast<std::size_t>(part.attributes().char_width);
    // Zeroing the whole buffer first pads a gram that the run's end cuts short.
    std::fill(gram.begin(), gram.end(), 0);
    std::memcpy(gram.data(), first, chars * width);
    part.add(kKindKey, gram, 0, docno, pos);
}

}  // namespace

int32_t registerGrams(PartBuild &part, std::span<const uint8_t> run, bool prefixes, int32_t docno, int32_t pos) {
    const auto width = static_cast<std::size_t>(part.attributes().char_width);
    const auto n = static_cast<std::size_t>(part.attributes().gram_length);
    // A trailing partial character is dropped by the division.
    const std::size_t chars = run.size() / width;
    std::array<uint8_t, kGramBufferBytes> small{};
    std::vector<uint8_t> large;
    std::span<uint8_t> gram(small.data(), std::min(n * width, small.size()));
    if (n * width > small.size()) {
        large.resize(n * width);
        gram = large;
    }
    // Prefixes all share pos. With N = 3 and run abcd: a and ab at pos, then abc, bcd, cd and d at
    // pos to pos + 3, returning pos + 4. An empty run registers nothing and returns pos.
    if (prefixes) {
        for (std::size_t k = 1; k < n && k < chars; ++k) registerGram(part, run.data(), k, docno, pos, gram);
    }
    for (std::size_t c = 0; c < chars; ++c, ++pos) {
        registerGram(part, run.data() + c * width, std::min(n, chars - c), docno, pos, gram);
    }
    return pos;
}

void makeWordKey(const PartBuild &part, std::span<const uint8_t> run, std::vector<uint8_t> &key) {
    key.assign(run.begin(), run.end());
    if ((part.attributes().disable & kDisableFoldCase) != 0) foldWordCase(key, part.attributes().char_width);
}

}  // namespace ndx
