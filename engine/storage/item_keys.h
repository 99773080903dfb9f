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
#ifndef NDX_STORAGE_ITEM_KEYS_H
#define NDX_STORAGE_ITEM_KEYS_H

#include <cstdint>
#include <span>
#include <vector>

namespace ndx {

inline constexpr int kItemPositions = 130;
inline constexpr int kMaxCharacterItemNumber = 254;

std::vector<uint8_t> numericItemKey(int item_number, double value);

int32_t characterItemStart(int item_number, int occurrence);

// The start (end = false) or end mark of a character item, width bytes.
std::vector<uint8_t> characterItemMark(int item_number, int width, bool end);

// What a key of an item part says: a numeric item (its number and value),
// or characters of a character item. Keys of character items are grams or
// words of the wrapped text, so a key may hold the start mark, the end
// mark, both or neither; item_number is that of the first mark in the key
// (0 when it holds none), and value the characters after the start mark (or
// from the key's beginning) up to the end mark (or the key's end), in
// normalized units of the key's width.
struct ItemKey {
    bool numeric = false;
    int item_number = 0;
    double number = 0;
    std::vector<uint8_t> value;
};
// key: the key's bytes as stored (zero-padded at its end); width: the unit
// width of its characters.
ItemKey decodeItemKey(std::span<const uint8_t> key, int width);

}  // namespace ndx

#endif  // NDX_STORAGE_ITEM_KEYS_H
