// Helpers of the text tests: byte strings written as hex, and the word
// operations returning their output as a byte string.
#ifndef NDX_TEXT_TEXT_TEST_UTIL_H
#define NDX_TEXT_TEXT_TEST_UTIL_H

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "text/normalize.h"

namespace ndx::testing {

using Bytes = std::vector<uint8_t>;

// "b0 a1 20" -> {0xB0, 0xA1, 0x20}; blanks between pairs are optional.
inline Bytes hex(const std::string &text) {
    Bytes out;
    std::string digits;
    for (const char c : text) {
        if (c != ' ') digits += c;
    }
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2) {
        out.push_back(static_cast<uint8_t>(std::stoul(digits.substr(i, 2), nullptr, 16)));
    }
    return out;
}

inline Bytes ascii(const std::string &text) { return Bytes(text.begin(), text.end()); }

inline std::string toHex(std::span<const uint8_t> bytes) {
    std::string out;
    char buf[4];
    for (const uint8_t b : bytes) {
        std::snprintf(buf, sizeof buf, out.empty() ? "%02x" : " %02x", b);
        out += buf;
    }
    return out;
}

// Word normalization into an area of the given size (the largest output
// any source can give when size is left out).
inline RoutineResult normalizeInto(int codepage, const Bytes &source, uint8_t flags, Bytes &result,
                                   std::size_t size = 0) {
    result.assign(size != 0 ? size : maxNormalizedLength(codepage, source.size()) + 1, 0xEE);
    OutputArea out{result.data(), result.size()};
    const RoutineResult r = normalizeText(codepage, source, flags, out);
    result.resize(out.length);
    return r;
}

inline std::string normalized(int codepage, const Bytes &source, uint8_t flags = normalize_flag::kWordType1) {
    Bytes result;
    normalizeInto(codepage, source, flags, result);
    return toHex(result);
}

inline Bytes unnormalizedBytes(int codepage, const Bytes &word, uint8_t flags = normalize_flag::kWordType1) {
    Bytes result(maxUnnormalizedLength(word.size()));
    OutputArea out{result.data(), result.size()};
    unnormalizeText(codepage, word, flags, out);
    result.resize(out.length);
    return result;
}

inline std::string unnormalized(int codepage, const Bytes &word, uint8_t flags = normalize_flag::kWordType1) {
    return toHex(unnormalizedBytes(codepage, word, flags));
}

}  // namespace ndx::testing

#endif  // NDX_TEXT_TEXT_TEST_UTIL_H
