/*
 * Checks the item key encoding with gtest. The tests cover fixed byte examples of numeric keys and
 * byte order against numeric order over fixed and random doubles. They also cover the starts and
 * marks of character item positions, and round trips through decodeItemKey for numeric and
 * character keys. The character cases include marks at either end, no mark, zero padding and
 * three-byte units.
 */
#include "storage/item_keys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

namespace {

using Bytes = std::vector<uint8_t>;

TEST(NumericItemKey, Examples) {
    EXPECT_EQ(ndx::numericItemKey(5, 0.0), (Bytes{5, 0x1F, 0x80, 0x00}));
    // 300 is above 127, so its number is split: 300 / 256 = 1 with the high bit gives 0x81, and
    // 300 % 256 = 44 = 0x2C follows the marker.
    EXPECT_EQ(ndx::numericItemKey(300, 0.0), (Bytes{0x81, 0x1F, 0x2C, 0x80}));
    // 127 and 128 sit on either side of the switch to the two-byte item number.
    EXPECT_EQ(ndx::numericItemKey(127, 0.0), (Bytes{127, 0x1F, 0x80, 0x00}));
    EXPECT_EQ(ndx::numericItemKey(128, 0.0), (Bytes{0x80, 0x1F, 0x80, 0x80}));
    // 1.0 is 0x3FF0000000000000: sign bit set gives BF F0, then zeros dropped.
    EXPECT_EQ(ndx::numericItemKey(1, 1.0), (Bytes{1, 0x1F, 0xBF, 0xF0}));
    // -1.0 is 0xBFF0000000000000: inverted, 40 0F FF FF FF FF FF FF.
    EXPECT_EQ(ndx::numericItemKey(1, -1.0), (Bytes{1, 0x1F, 0x40, 0x0F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
}

// Keys of one item number compare like their values as plain byte strings
// (zero-padded, as key records store them).
TEST(NumericItemKey, ByteOrderFollowsValueOrder) {
    std::vector<double> values = {-1.5, 2.0, 0.0, -0.0 + 1e-300, -1e300, 1e300, 3.25, -3.25, 1e-5, -1e-5,
                                  std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
    // A fixed seed keeps the random values, and so any failure, repeatable.
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> dist(-1e6, 1e6);
    for (int i = 0; i < 500; ++i) values.push_back(dist(rng));
    // Keys are padded to 16 bytes, more than the longest key of 11 bytes, so the vector comparison
    // sees them as they are stored.
    const auto padded = [](double v) {
        Bytes k = ndx::numericItemKey(9, v);
        k.resize(16, 0);
        return k;
    };
    for (double a : values) {
        // Each value is compared against four fixed members of the list, not against every other
        // value.
        for (double b : {values[0], values[1], values[7], values[100]}) {
            EXPECT_EQ(a < b, padded(a) < padded(b)) << a << " vs " << b;
        }
    }
    EXPECT_LT(ndx::numericItemKey(1, -1.5), ndx::numericItemKey(1, 2.0));
}

TEST(CharacterItems, PositionRangesAndMarks) {
    EXPECT_EQ(ndx::characterItemStart(1, 0), 1);
    EXPECT_EQ(ndx::characterItemStart(2, 0), 131);
    // Occurrence 1 of item 1 starts after the 254 items of occurrence 0: 255 × 130 − 129 = 33021.
    EXPECT_EQ(ndx::characterItemStart(1, 1), (1 + 254) * 130 - 129);
    // The largest case here is (254 + 254 × 1023) × 130 − 129 = 33812351, which still fits in
    // int32_t.
    EXPECT_EQ(ndx::characterItemStart(254, 1023), (254 + 254 * 1023) * 130 - 129);
    EXPECT_EQ(ndx::characterItemMark(3, 2, false), (Bytes{3, 0x0A}));
    EXPECT_EQ(ndx::characterItemMark(3, 2, true), (Bytes{3, 0x0B}));
    // With width 3, the middle byte stays zero.
    EXPECT_EQ(ndx::characterItemMark(254, 3, true), (Bytes{254, 0x00, 0x0B}));
}

}  // namespace

// A numeric key gives back its item number and value, whatever bytes its
// encoding dropped.
TEST(DecodeItemKey, NumericKeysGiveBackNumberAndValue) {
    struct Case {
        int item_number;
        double value;
    };
    for (const Case &c : {Case{5, 0.0}, Case{1, 1.0}, Case{1, -1.0}, Case{300, -1.5}, Case{127, 2.0},
                          Case{128, 1e300}, Case{32767, -1e-300}, Case{9, 3.25}}) {
        const ndx::ItemKey item = ndx::decodeItemKey(ndx::numericItemKey(c.item_number, c.value), 2);
        EXPECT_TRUE(item.numeric);
        EXPECT_EQ(item.item_number, c.item_number);
        // Exact equality holds because the encoding only drops zero bytes, and decoding restores
        // them.
        EXPECT_EQ(item.number, c.value) << c.item_number;
    }
}

// Character keys are grams or words of the wrapped text: the value is what
// lies between the marks the key holds.
TEST(DecodeItemKey, CharacterKeysGiveTheTextBetweenTheirMarks) {
    // Each character is a two-byte unit whose second byte, 2, is neither mark, so these units are
    // read as text.
    const Bytes a{'a', 2}, b{'b', 2}, c{'c', 2};
    const Bytes start = ndx::characterItemMark(7, 2, false);
    const Bytes end = ndx::characterItemMark(7, 2, true);
    const auto join = [](std::initializer_list<Bytes> parts) {
        Bytes out;
        for (const Bytes &p : parts) out.insert(out.end(), p.begin(), p.end());
        return out;
    };
    struct Case {
        const char *name;
        Bytes key;
        int item_number;
        Bytes value;
    };
    // Only the no-mark case expects item number 0. In the zero-padding case, the end mark stops
    // decoding before the padding is reached.
    for (const Case &k : {Case{"whole item", join({start, a, b, end}), 7, join({a, b})},
                          Case{"start only", join({start, a, b}), 7, join({a, b})},
                          Case{"end only", join({b, c, end}), 7, join({b, c})},
                          Case{"no mark", join({a, b, c}), 0, join({a, b, c})},
                          Case{"zero padding", join({c, end, {0, 0}}), 7, c},
                          Case{"empty item", join({start, end}), 7, {}}}) {
        const ndx::ItemKey item = ndx::decodeItemKey(k.key, 2);
        EXPECT_FALSE(item.numeric) << k.name;
        EXPECT_EQ(item.item_number, k.item_number) << k.name;
        EXPECT_EQ(item.value, k.value) << k.name;
    }
    // A three-byte unit with a zero middle byte is kept whole in the value.
    const Bytes wide = join({ndx::characterItemMark(3, 3, false), {'x', 0, 2}, ndx::characterItemMark(3, 3, true)});
    const ndx::ItemKey item = ndx::decodeItemKey(wide, 3);
    EXPECT_EQ(item.item_number, 3);
    EXPECT_EQ(item.value, (Bytes{'x', 0, 2}));
}
