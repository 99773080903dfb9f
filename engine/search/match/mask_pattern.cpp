/*
 * Turns the term's mask bytes into the index's normalized, optionally folded form and matches
 * words against masked patterns. normalizedMasks converts both mask bytes once per term. holdsMask
 * tells whether a word needs a pattern at all. MaskPattern splits the word into literal, any-run
 * and one-character items, and records its literal prefix and whether its start is anchored. fits
 * then tests one key at a time.
 */
#include "search/match/mask_pattern.h"

#include <algorithm>

#include "storage/stop_words.h"
#include "frame/status.h"
#include "search/search_errcodes.h"
#include "text/code_page.h"
#include "text/normalize.h"

namespace ndx {

namespace {

// Compares b.size() bytes starting at a; a must hold at least that many.
bool sameChar(const uint8_t *a, std::span<const uint8_t> b) { return std::equal(b.begin(), b.end(), a); }

// One mask byte in the page's normalized form (111/1110 when it has none).
std::vector<uint8_t> normalizedMask(char mask, int codepage, std::size_t width, bool fold) {
    // An unset mask gives an empty form, which isMask and the pattern constructor treat as no
    // mask.
    if (mask == 0) return {};
    const auto byte = static_cast<uint8_t>(mask);
    std::vector<uint8_t> out(kMaxCharWidth * 2);
    OutputArea area{out.data(), out.size()};
    // A mask byte must normalize to exactly one character of width bytes, and not to the no-form
    // marker; otherwise the search fails with the invalid-mask code.
    if (normalizeText(codepage, {&byte, 1}, 0, area) != RoutineResult::kOk || area.length != width ||
        out[width - 1] == marker::kNoForm) {
        fail(kMaskError, errcode::kWordMaskInvalid);
    }
    out.resize(width);
    // Folded like the words, so a mask still compares equal to its character in a folded word.
    if (fold) foldWordCase(out, static_cast<int>(width));
    return out;
}

}  // namespace

bool MaskChars::isMask(const uint8_t *ch, std::size_t width) const {
    return (!any.empty() && std::equal(any.begin(), any.begin() + static_cast<std::ptrdiff_t>(width), ch)) ||
           (!one.empty() && std::equal(one.begin(), one.begin() + static_cast<std::ptrdiff_t>(width), ch));
}

MaskChars normalizedMasks(const TermInfo &t, int codepage, bool fold) {
    // Equal bytes are refused before conversion, and again after it, when two different bytes
    // normalize to the same form.
    if (t.mask[0] != 0 && t.mask[0] == t.mask[1]) fail(kMaskError, errcode::kWordMaskSame);
    const std::size_t width = charWidth(codepage);
    MaskChars m{normalizedMask(t.mask[0], codepage, width, fold), normalizedMask(t.mask[1], codepage, width, fold)};
    if (!m.any.empty() && m.any == m.one) fail(kMaskError, errcode::kWordMaskSame);
    return m;
}

bool holdsMask(std::span<const uint8_t> word, const MaskChars &masks, std::size_t width) {
    if (masks.empty()) return false;
    // Steps by whole characters; a trailing partial character is never examined.
    for (std::size_t at = 0; at + width <= word.size(); at += width) {
        if (masks.isMask(word.data() + at, width)) return true;
    }
    return false;
}

MaskPattern::MaskPattern(std::span<const uint8_t> segment, const MaskChars &masks, std::size_t width)
    : bytes_(segment.begin(), segment.end()), width_(width) {
    bool seen_mask = false;
    for (std::size_t at = 0; at + width <= segment.size(); at += width) {
        const uint8_t *ch = segment.data() + at;
        Element e = Element::kLiteral;
        if (!masks.any.empty() && sameChar(ch, masks.any)) e = Element::kAnyRun;
        if (!masks.one.empty() && sameChar(ch, masks.one)) e = Element::kOneChar;
        seen_mask |= e != Element::kLiteral;
        // prefix_chars_ stops growing at the first mask; for "red*" it is 3, giving the literal
        // prefix "red".
        if (!seen_mask) ++prefix_chars_;
        items_.push_back({e, at});
    }
    // An end that is a mask character is not anchored: any run may lie beyond it.
    if (!items_.empty() && items_.front().element != Element::kLiteral) {
        anchored_start_ = false;
        items_.insert(items_.begin(), Item{Element::kAnyRun, 0});
    }
    // Likewise at the end: "r?" becomes [r, one, any], so keys longer than two characters still
    // fit.
    if (!items_.empty() && items_.back().element != Element::kLiteral) items_.push_back({Element::kAnyRun, 0});
}

std::span<const uint8_t> MaskPattern::literalPrefix() const {
    return std::span<const uint8_t>(bytes_).first(prefix_chars_ * width_);
}

// Greedy matching with a return to the last "any run" on a mismatch.
bool MaskPattern::fits(std::span<const uint8_t> key) const {
    // Keys are compared in whole characters; for example "rod" against [r, one, d] takes r, then o
    // as the one character, then d.
    const std::size_t chars = key.size() / width_;
    constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    std::size_t k = 0;
    std::size_t i = 0;
    std::size_t star_item = kNone;
    std::size_t star_key = 0;
    const auto literalAt = [&](std::size_t item, std::size_t key_char) {
        return std::equal(bytes_.begin() + static_cast<std::ptrdiff_t>(items_[item].at),
                          bytes_.begin() + static_cast<std::ptrdiff_t>(items_[item].at + width_),
                          key.begin() + static_cast<std::ptrdiff_t>(key_char * width_));
    };
    while (k < chars) {
        if (i < items_.size() && items_[i].element == Element::kAnyRun) {
            star_item = i++;
            star_key = k;
        } else if (i < items_.size() && (items_[i].element == Element::kOneChar || literalAt(i, k))) {
            ++i;
            ++k;
        } else if (star_item != kNone) {
            i = star_item + 1;
            k = ++star_key;
        } else {
            return false;
        }
    }
    while (i < items_.size() && items_[i].element == Element::kAnyRun) ++i;
    return i == items_.size();
}

}  // namespace ndx
