// Big-endian integers of the index files: loads and stores at a byte
// address, and the in-place flip of a record field between host order and
// file order (the same call converts both ways).
#ifndef NDX_STORAGE_BIG_ENDIAN_H
#define NDX_STORAGE_BIG_ENDIAN_H

#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace ndx::be {

inline uint16_t load16(const uint8_t *p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

inline uint32_t load32(const uint8_t *p) {
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
           p[3];
}

inline void store16(uint8_t *p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v >> 8);
    p[1] = static_cast<uint8_t>(v);
}

inline void store32(uint8_t *p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}

// Converts one 16- or 32-bit field between host order and big-endian order.
template <class T>
void flip(T &field) {
    static_assert(std::is_integral_v<T> && (sizeof(T) == 2 || sizeof(T) == 4));
    if constexpr (std::endian::native == std::endian::little) {
        if constexpr (sizeof(T) == 2) {
            uint16_t v;
            std::memcpy(&v, &field, 2);
            v = __builtin_bswap16(v);
            std::memcpy(&field, &v, 2);
        } else {
            uint32_t v;
            std::memcpy(&v, &field, 4);
            v = __builtin_bswap32(v);
            std::memcpy(&field, &v, 4);
        }
    }
}

}  // namespace ndx::be

#endif  // NDX_STORAGE_BIG_ENDIAN_H
