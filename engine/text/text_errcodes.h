// Error codes of the text subsystem. The first group is fixed by the
// interface; the others are this subsystem's own sites (range 4100-4399).
#ifndef NDX_TEXT_TEXT_ERRCODES_H
#define NDX_TEXT_TEXT_ERRCODES_H

#include <cstdint>

namespace ndx {
// Return code of a normalization failure ("Character normalization error.").
inline constexpr int32_t kNormalizationError = 101;
}  // namespace ndx

namespace ndx::errcode {

inline constexpr int32_t kDocumentBufferGrow = 1123;       // 11: document normalization buffer
inline constexpr int32_t kNormalizeWordAreaFull = 1124;    // 101: NDXnormalizeWord output area
inline constexpr int32_t kUnnormalizeWordAreaFull = 1632;  // 101: NDXunnormalizeWord output area
inline constexpr int32_t kWordTypeInvalid = 1633;          // 2: type other than 1 or 2

inline constexpr int32_t kNormalizeCodePage = 4100;        // 2: NDXnormalizeWord code page outside 1-36
inline constexpr int32_t kUnnormalizeCodePage = 4101;      // 2: NDXunnormalizeWord code page outside 1-36
inline constexpr int32_t kNormalizeWordPointer = 4102;     // 2: NULL word, area or length pointer
inline constexpr int32_t kNormalizeWordLength = 4103;      // 2: negative length or area size
inline constexpr int32_t kUnnormalizeWordPointer = 4104;   // 2: NULL word, area or length pointer
inline constexpr int32_t kUnnormalizeWordLength = 4105;    // 2: negative length or area size

}  // namespace ndx::errcode

#endif  // NDX_TEXT_TEXT_ERRCODES_H
