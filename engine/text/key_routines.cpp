#include "text/key_routines.h"

#include "text/code_page.h"

namespace ndx {
namespace {

template <class Fold>
int foldUnits(uint8_t *key, std::size_t length, std::size_t width, Fold fold) {
    int result = kNothingToFold;
    for (std::size_t pos = 0; pos + width <= length; pos += width) {
        uint8_t &last = key[pos + width - 1];
        const uint8_t folded = fold(last);
        if (folded != last) {
            last = folded;
            result = kFolded;
        }
    }
    return result;
}

std::size_t markOffset(char operation, std::size_t width) {
    return operation == 'B' || operation == 'E' || operation == 'S' ? 0 : width - 1;
}

}  // namespace

int foldCase(uint8_t *key, std::size_t length, std::size_t width) {
    return foldUnits(key, length, width, [](uint8_t m) {
        return m == marker::kUpper || m == marker::kLower ? marker::kCaseless : m;
    });
}

int foldCompactedCase(uint8_t *key, std::size_t length, std::size_t width) {
    return foldUnits(key, length, width, [](uint8_t b) { return b >= 0x40 ? static_cast<uint8_t>(b | 0xC0) : b; });
}

CaseFoldRoutine caseFoldRoutine(int codepage) { return codepage == kUtf8CodePage ? foldCompactedCase : foldCase; }

std::vector<uint8_t> compactWideChars(std::span<const uint8_t> chars) {
    std::vector<uint8_t> units(chars.size() / 3 * 2);
    for (std::size_t c = 0, u = 0; c + 3 <= chars.size(); c += 3, u += 2) {
        units[u] = chars[c];
        units[u + 1] = static_cast<uint8_t>(((chars[c + 2] % 6) % 4) * 64 + (chars[c + 1] % 64));
    }
    return units;
}

namespace {

// One 16-bit unit as its normalized 3-byte character.
void expandUnit(uint8_t b0, uint8_t u, uint8_t *out) {
    auto s = static_cast<uint8_t>(u & 0x3F);
    auto m = static_cast<uint8_t>(u >> 6);
    if (b0 != 0x20 && b0 != 0x21) {
        s = static_cast<uint8_t>(s + 0x80);
    } else if (s == 0x20) {
        m = 5;
    } else if (s >= '0' && s <= '9') {
        m = 6;
    } else if (m != 0 && s < 0x21) {
        s = static_cast<uint8_t>(s + 0x40);
    }
    if (m == 0 && b0 != 0xBA && b0 != 0xBB) m = 4;
    out[0] = b0;
    out[1] = s;
    out[2] = m;
}

}  // namespace

std::vector<uint8_t> expandCompactedUnits(std::span<const uint8_t> units) {
    std::vector<uint8_t> chars;
    chars.reserve(units.size() / 2 * 3);
    for (std::size_t u = 0; u + 2 <= units.size() && units[u] != 0; u += 2) {
        chars.resize(chars.size() + 3);
        expandUnit(units[u], units[u + 1], chars.data() + chars.size() - 3);
    }
    return chars;
}

void setKeyMark(char operation, uint8_t *key, uint8_t mark, std::size_t width) {
    key[markOffset(operation, width)] = mark;
}

bool testKeyMark(char operation, const uint8_t *key, uint8_t mark, std::size_t width) {
    return key[markOffset(operation, width)] == mark;
}

}  // namespace ndx
