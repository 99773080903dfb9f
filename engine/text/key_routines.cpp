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

void setKeyMark(char operation, uint8_t *key, uint8_t mark, std::size_t width) {
    key[markOffset(operation, width)] = mark;
}

bool testKeyMark(char operation, const uint8_t *key, uint8_t mark, std::size_t width) {
    return key[markOffset(operation, width)] == mark;
}

}  // namespace ndx
