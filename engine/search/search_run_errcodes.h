// Errcodes of the search run's own sites (this subsystem's range, from 5400).
#ifndef NDX_SEARCH_SEARCH_RUN_ERRCODES_H
#define NDX_SEARCH_SEARCH_RUN_ERRCODES_H

#include <cstdint>

namespace ndx::errcode {

inline constexpr int32_t kSearchFuzzy = 5400;          // 50: precision below 100
inline constexpr int32_t kSearchResultWrite = 5405;    // 5: writing the result file
inline constexpr int32_t kSearchScopeHandle = 5408;    // 2: scope without a result handle

inline constexpr int32_t kSearchBackrefOpen = 5409;  // 3: opening a BACKREF file
inline constexpr int32_t kSearchBackrefRead = 5410;  // 4: reading a BACKREF file

inline constexpr int32_t kSearchFrequencyOpen = 5440;  // 3: creating the frequency file
inline constexpr int32_t kSearchWorkFileWrite = 5441;  // 5: writing a result's work file

// Sites whose numbers the interface fixes.
inline constexpr int32_t kHitBufferOverflow = 299;      // 130: prefix scan hit buffer
inline constexpr int32_t kStemmedWordTooLong = 1308;   // 17: a word too long to stem
inline constexpr int32_t kNumericItemKey = 355;         // 17: a key of a numeric item that holds no value
inline constexpr int32_t kNumericIntervalMemory = 384;  // 11: merging a numeric interval

inline constexpr int32_t kItemValueNormalize = 5412;  // 101: a character item value

}  // namespace ndx::errcode

#endif  // NDX_SEARCH_SEARCH_RUN_ERRCODES_H
