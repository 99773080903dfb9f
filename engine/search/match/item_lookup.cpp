/*
 * Looks up an item term in an open index half and returns, per matching document, one occurrence.
 * lookupItem dispatches on the term kind: a numeric interval walks the item's value keys from the
 * low bound up to the high one, a numeric set walks each value's own key and unites the lists, and
 * a character item normalizes the value and may fold its case. It then wraps the value in the
 * item's begin and end marks, cuts it into runs and hands them to lookupRuns.
 */
#include "search/match/item_lookup.h"

#include <algorithm>
#include <array>

#include "storage/item_keys.h"
#include "storage/stop_words.h"
#include "frame/status.h"
#include "search/search_errcodes.h"
#include "search/search_run_errcodes.h"
#include "text/code_page.h"
#include "text/normalize.h"
#include "text/text_errcodes.h"

namespace ndx {

namespace {

constexpr std::size_t kPaddedNumericKey = 12;

// Numeric keys compared as the byte strings they stand for: zero-padded.
int compareNumericKeys(std::span<const uint8_t> a, std::span<const uint8_t> b) {
    // Both arrays start zero-filled, so a shorter key is padded with zeros and bytes past the
    // twelfth are ignored: {1, 2} and {1, 2, 0} compare equal.
    std::array<uint8_t, kPaddedNumericKey> pa{};
    std::array<uint8_t, kPaddedNumericKey> pb{};
    std::copy_n(a.begin(), std::min(a.size(), pa.size()), pa.begin());
    std::copy_n(b.begin(), std::min(b.size(), pb.size()), pb.begin());
    // std::array compares lexicographically, byte by byte.
    return pa < pb ? -1 : (pb < pa ? 1 : 0);
}

// Item numbers below 128 take a two-byte item part in a key, higher ones three.
std::size_t itemPrefixLength(int item_number) { return item_number < 128 ? 2 : 3; }

bool startsWith(std::span<const uint8_t> key, std::span<const uint8_t> prefix) {
    return key.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), key.begin());
}

// Every key met inside the item's key range must be a numeric value key:
// longer than the item number part and of even length (17/355).
void checkNumericKey(std::span<const uint8_t> key, std::size_t prefix_length) {
    // A key no longer than the item part, or of odd length, fails with errcode::kNumericItemKey.
    if (key.size() <= prefix_length || key.size() % 2 != 0) fail(kUnexpectedError, errcode::kNumericItemKey);
}

LookupOutcome numericInterval(OpenHalf &half, const TermInfo &t) {
    const std::vector<uint8_t> low = numericItemKey(t.item_number, t.num_min_value);
    const std::vector<uint8_t> high = numericItemKey(t.item_number, t.num_max_value);
    const std::size_t prefix_length = itemPrefixLength(t.item_number);
    // low and high are built for the same item, so low's first bytes are the item part every key
    // in range begins with.
    const std::span<const uint8_t> prefix = std::span<const uint8_t>(low).first(prefix_length);
    WordKeyWalk walk;
    walk.start = low;
    // The prefix test comes first, so keys of the next item end the walk instead of failing the
    // numeric check. With num_max_equal 'X', a key equal to high ends the walk as well.
    walk.within = [&](std::span<const uint8_t> k) {
        if (!startsWith(k, prefix)) return false;
        checkNumericKey(k, prefix_length);
        const int c = compareNumericKeys(k, high);
        return c < 0 || (c == 0 && t.num_max_equal != 'X');
    };
    // With num_min_equal 'X', a key equal to low is walked past but not taken.
    walk.accept = [&](std::span<const uint8_t> k) {
        return !(t.num_min_equal == 'X' && compareNumericKeys(k, low) == 0);
    };
    return atMemorySite(errcode::kNumericIntervalMemory, [&] { return walkWordKeys(half, walk); });
}

LookupOutcome numericSet(OpenHalf &half, const TermInfo &t) {
    LookupOutcome out;
    std::vector<HitList> lists;
    for (int32_t i = 0; i < t.value_count; ++i) {
        WordKeyWalk walk;
        walk.start = numericItemKey(t.item_number, t.values[i]);
        // Only keys equal to this value's key, after padding, are within, so each walk stops at
        // the first differing key. walk.start is read through the captured walk, which lives for
        // this iteration.
        walk.within = [&](std::span<const uint8_t> k) { return compareNumericKeys(k, walk.start) == 0; };
        walk.accept = [](std::span<const uint8_t>) { return true; };
        LookupOutcome one = walkWordKeys(half, walk);
        // One skipped empty key in any value marks the whole set.
        out.skipped_empty_key |= one.skipped_empty_key;
        lists.push_back(std::move(one.hits));
    }
    out.hits = unite(std::move(lists));
    return out;
}

// The value in the index's normalized form: values of item records are
// normalized here as item intake normalizes them; values written in a
// query are normalized already.
std::vector<uint8_t> normalizedValue(const TermInfo &t, int codepage) {
    // Query values are used as written, byte for byte.
    if (t.origin != TermOrigin::kItemElement) return {t.wordp, t.wordp + t.word_len};
    const auto length = static_cast<std::size_t>(t.word_len);
    // The buffer has 16 bytes to spare beyond maxNormalizedLength and is cut to the written
    // length.
    std::vector<uint8_t> value(maxNormalizedLength(codepage, length) + 16);
    OutputArea area{value.data(), value.size()};
    if (normalizeText(codepage, {t.wordp, length}, normalize_flag::kWordType2, area) != RoutineResult::kOk) {
        fail(kNormalizationError, errcode::kItemValueNormalize);
    }
    value.resize(area.length);
    return value;
}

// Runs as item intake cuts a wrapped value: letters (and mask characters)
// form word runs, everything else other runs, blanks included.
std::vector<Run> itemRuns(std::span<const uint8_t> text, std::size_t width, const MaskChars &masks) {
    const auto isWord = [&](std::size_t at) {
        return masks.isMask(text.data() + at, width) || isWordChar(text.data() + at, width, WordRule::kLettersOnly);
    };
    std::vector<Run> runs;
    for (std::size_t begin = 0; begin < text.size();) {
        const bool word = isWord(begin);
        // Each run is at least one character wide and grows while the kind stays the same: with
        // width 1, "ab c" gives word "ab", other " " and word "c".
        std::size_t end = begin + width;
        while (end < text.size() && isWord(end) == word) end += width;
        runs.push_back({begin, end, word ? RunKind::kWord : RunKind::kOther});
        begin = end;
    }
    return runs;
}

LookupOutcome characterItem(OpenHalf &half, const TermInfo &t, int codepage, const LookupOptions &options) {
    const KeyFileHeader &h = half.primary.header;
    const int width = h.char_width;
    // Case is folded unless the term is case-sensitive ('C') and bit 0x01 of the header's disable
    // field is clear.
    const bool fold = t.casesens != 'C' || (h.disable & 0x01) != 0;
    std::vector<uint8_t> value = normalizedValue(t, codepage);
    if (fold) foldWordCase(value, width);
    std::vector<uint8_t> text = characterItemMark(t.item_number, width, false);
    text.insert(text.end(), value.begin(), value.end());
    const std::vector<uint8_t> end = characterItemMark(t.item_number, width, true);
    text.insert(text.end(), end.begin(), end.end());
    const std::vector<Run> runs = itemRuns(text, static_cast<std::size_t>(width), options.masks);
    return lookupRuns(half, text, runs, t.casesens != 'C', options);
}

}  // namespace

LookupOutcome lookupItem(OpenHalf &half, const TermInfo &t, int codepage, const LookupOptions &options) {
    LookupOutcome out;
    if (t.kind == term_kind::kCharItem) out = characterItem(half, t, codepage, options);
    if (t.kind == term_kind::kNumItem) out = numericInterval(half, t);
    if (t.kind == term_kind::kNumSet) out = numericSet(half, t);
    HitList one_each;
    // Every document keeps a single occurrence at position 1 with length 0, whatever it matched.
    // An unknown kind leaves the hits empty.
    for (const DocHits &d : out.hits) one_each.add(d.docno, {1, 0});
    out.hits = std::move(one_each);
    return out;
}

}  // namespace ndx
