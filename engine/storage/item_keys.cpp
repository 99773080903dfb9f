/*
 * Builds and reads the byte keys of document items. A numeric key joins an item-number prefix, a
 * 0x1F marker byte and an order-preserving form of a double. decodeItemKey uses that second byte
 * to tell numeric keys from character keys. It reverses the numeric encoding, and scans character
 * keys unit by unit between the start and end marks that characterItemMark produces.
 * characterItemStart maps an item number and an occurrence to the first position of its range.
 */
#include "storage/item_keys.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace ndx {
namespace {

constexpr uint8_t kNumericMark = 0x1F;
constexpr uint8_t kStartMark = 0x0A;
constexpr uint8_t kEndMark = 0x0B;

void appendOrderedValue(std::vector<uint8_t> &key, double value) {
    const uint64_t bits = std::bit_cast<uint64_t>(value);
    const bool negative = (bits >> 63) != 0;
    // Negative values flip every bit, so larger magnitudes sort lower. Non-negative values only
    // gain the sign bit, so they sort above all negatives. For example, 0.0 becomes
    // 0x8000000000000000.
    const uint64_t ordered = negative ? ~bits : bits | (uint64_t{1} << 63);
    for (int shift = 56; shift >= 0; shift -= 8) key.push_back(static_cast<uint8_t>(ordered >> shift));
}

// The inverse of appendOrderedValue over the bytes that follow the number
// part; dropped trailing bytes were zeros.
double orderedValue(std::span<const uint8_t> bytes) {
    uint64_t ordered = 0;
    // Missing bytes read as zero, which restores the trailing zeros that numericItemKey dropped.
    // The even-length pad zero also lands here without changing the value.
    for (std::size_t i = 0; i < 8; ++i) ordered = ordered << 8 | (i < bytes.size() ? bytes[i] : 0);
    // Only an inverted (negative) value can have a clear top bit.
    const bool negative = (ordered >> 63) == 0;
    return std::bit_cast<double>(negative ? ~ordered : ordered & ~(uint64_t{1} << 63));
}

bool isNumericItemKey(std::span<const uint8_t> key) { return key.size() >= 2 && key[1] == kNumericMark; }

ItemKey decodeNumericItemKey(std::span<const uint8_t> key) {
    ItemKey item;
    item.numeric = true;
    // The high bit of the first byte marks a two-byte item number. For example, 300 is stored as
    // 0x81 … 0x2C and read back as 1 × 256 + 44.
    const bool wide_number = (key[0] & 0x80) != 0 && key.size() >= 3;
    item.item_number = wide_number ? (key[0] & 0x7F) * 256 + key[2] : key[0];
    item.number = orderedValue(key.subspan(wide_number ? 3 : 2));
    return item;
}

ItemKey decodeCharacterItemKey(std::span<const uint8_t> key, std::size_t width) {
    ItemKey item;
    bool marked = false;
    for (std::size_t at = 0; at + width <= key.size(); at += width) {
        const std::span<const uint8_t> unit = key.subspan(at, width);
        // An all-zero unit is the padding after the key's text, so the scan stops there.
        if (std::all_of(unit.begin(), unit.end(), [](uint8_t b) { return b == 0; })) break;
        const bool start = unit.back() == kStartMark;
        const bool end = unit.back() == kEndMark;
        // Only the first mark sets the item number, so a key holding both marks reports the start
        // mark's byte.
        if ((start || end) && !marked) item.item_number = unit.front();
        marked = marked || start || end;
        if (end) break;
        if (start) {
            // Characters before a start mark belong to the text outside this item and are
            // discarded.
            item.value.clear();
        } else {
            item.value.insert(item.value.end(), unit.begin(), unit.end());
        }
    }
    return item;
}

}  // namespace

ItemKey decodeItemKey(std::span<const uint8_t> key, int width) {
    if (isNumericItemKey(key)) return decodeNumericItemKey(key);
    // Widths below 1 are read as 1, so the unit loop always advances.
    return decodeCharacterItemKey(key, static_cast<std::size_t>(std::max(width, 1)));
}

std::vector<uint8_t> numericItemKey(int item_number, double value) {
    std::vector<uint8_t> key;
    if (item_number < 128) {
        key = {static_cast<uint8_t>(item_number), kNumericMark};
    } else {
        key = {static_cast<uint8_t>((item_number / 256) | 0x80), kNumericMark, static_cast<uint8_t>(item_number % 256)};
    }
    appendOrderedValue(key, value);
    while (!key.empty() && key.back() == 0) key.pop_back();
    // Trailing zeros are dropped above, then one zero pads an odd length. For example, 0.0 for
    // item 5 leaves 5, 0x1F, 0x80, which becomes 4 bytes.
    if (key.size() % 2 != 0) key.push_back(0);
    return key;
}

int32_t characterItemStart(int item_number, int occurrence) {
    // Each occurrence spans a band of 254 items, and each item owns kItemPositions positions in
    // it. For example, item 2 at occurrence 0 starts at 2 × 130 − 129 = 131.
    return (item_number + kMaxCharacterItemNumber * occurrence) * kItemPositions - (kItemPositions - 1);
}

std::vector<uint8_t> characterItemMark(int item_number, int width, bool end) {
    std::vector<uint8_t> mark(static_cast<std::size_t>(width), 0);
    mark.front() = static_cast<uint8_t>(item_number % 256);
    mark.back() = end ? kEndMark : kStartMark;
    return mark;
}

}  // namespace ndx
