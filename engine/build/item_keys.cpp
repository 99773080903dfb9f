#include "build/item_keys.h"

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
    const uint64_t ordered = negative ? ~bits : bits | (uint64_t{1} << 63);
    for (int shift = 56; shift >= 0; shift -= 8) key.push_back(static_cast<uint8_t>(ordered >> shift));
}

}  // namespace

std::vector<uint8_t> numericItemKey(int item_number, double value) {
    std::vector<uint8_t> key;
    if (item_number < 128) {
        key = {static_cast<uint8_t>(item_number), kNumericMark};
    } else {
        key = {static_cast<uint8_t>((item_number / 256) | 0x80), kNumericMark, static_cast<uint8_t>(item_number % 256)};
    }
    appendOrderedValue(key, value);
    while (!key.empty() && key.back() == 0) key.pop_back();
    if (key.size() % 2 != 0) key.push_back(0);
    return key;
}

int32_t characterItemStart(int item_number, int occurrence) {
    return (item_number + kMaxCharacterItemNumber * occurrence) * kItemPositions - (kItemPositions - 1);
}

std::vector<uint8_t> characterItemMark(int item_number, int width, bool end) {
    std::vector<uint8_t> mark(static_cast<std::size_t>(width), 0);
    mark.front() = static_cast<uint8_t>(item_number % 256);
    mark.back() = end ? kEndMark : kStartMark;
    return mark;
}

}  // namespace ndx
