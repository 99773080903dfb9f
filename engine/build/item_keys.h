// Keys and positions of items (typed attribute values of a document).
//
// Numeric item key: the item number part, then the value part.
// | item number | number part                                  |
// |-------------|----------------------------------------------|
// | below 128   | number, 0x1F                                 |
// | 128 and up  | (number / 256) | 0x80, 0x1F, number % 256    |
// The value part is the IEEE 754 double, most significant byte first, with
// every byte inverted for negative values and only the sign bit set
// otherwise, so the byte strings order like the numbers. Trailing zero bytes
// are dropped and the key is padded with zeros to an even length.
//
// Character items: every (item number i, occurrence k) pair owns 130
// positions starting at (i + 254 × k) × 130 − 129; the item's characters are
// wrapped in a start mark (i % 256, 0x0A) and an end mark (i % 256, 0x0B),
// with a zero middle byte for three-byte characters.
#ifndef NDX_BUILD_ITEM_KEYS_H
#define NDX_BUILD_ITEM_KEYS_H

#include <cstdint>
#include <vector>

namespace ndx {

inline constexpr int kItemPositions = 130;
inline constexpr int kMaxCharacterItemNumber = 254;

std::vector<uint8_t> numericItemKey(int item_number, double value);

int32_t characterItemStart(int item_number, int occurrence);

// The start (end = false) or end mark of a character item, width bytes.
std::vector<uint8_t> characterItemMark(int item_number, int width, bool end);

}  // namespace ndx

#endif  // NDX_BUILD_ITEM_KEYS_H
