// Errcodes of the search run's own sites (this subsystem's range, from 5400).
#ifndef NDX_SEARCH_SEARCH_RUN_ERRCODES_H
#define NDX_SEARCH_SEARCH_RUN_ERRCODES_H

#include <cstdint>

namespace ndx::errcode {

inline constexpr int32_t kSearchFuzzy = 5400;          // 50: a character item below full precision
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
inline constexpr int32_t kFuzzyGramTable = 167;         // 17: a fuzzy run with too many grams
inline constexpr int32_t kFuzzyWordKeyNumber = 174;     // 16: an X-index posting naming no word key

inline constexpr int32_t kItemValueNormalize = 5412;  // 101: a character item value

// Key information and the key and position iterators.
inline constexpr int32_t kKeyIteratorNoKey = 5415;       // 17: no current key
inline constexpr int32_t kKeyWordNormalize = 5416;       // 101: the word of a key look-up
inline constexpr int32_t kKeyStringAreaFull = 5417;      // 101: the caller's area for a key text
inline constexpr int32_t kKeyIteratorPart = 5418;        // 2: a part other than 1 or 2

}  // namespace ndx::errcode

#endif  // NDX_SEARCH_SEARCH_RUN_ERRCODES_H
