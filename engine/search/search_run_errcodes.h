// Errcodes of the search run's own sites (this subsystem's range, from 5400).
#ifndef NDX_SEARCH_SEARCH_RUN_ERRCODES_H
#define NDX_SEARCH_SEARCH_RUN_ERRCODES_H

#include <cstdint>

namespace ndx::errcode {

inline constexpr int32_t kSearchFuzzy = 5400;          // 50: precision below 100
inline constexpr int32_t kSearchBlockPostings = 5401;  // 50: postings kept in block files
inline constexpr int32_t kSearchTermKind = 5402;       // 50: operand kind not searched yet
inline constexpr int32_t kSearchResultWrite = 5405;    // 5: writing the result file
inline constexpr int32_t kSearchMasks = 5406;          // 50: masked words
inline constexpr int32_t kSearchStemming = 5407;       // 50: stemming
inline constexpr int32_t kSearchScopeHandle = 5408;    // 2: scope without a result handle

inline constexpr int32_t kSearchBackrefOpen = 5409;  // 3: opening a BACKREF file
inline constexpr int32_t kSearchBackrefRead = 5410;  // 4: reading a BACKREF file

inline constexpr int32_t kSearchFrequencyOpen = 5440;  // 3: creating the frequency file
inline constexpr int32_t kSearchWorkFileWrite = 5441;  // 5: writing a result's work file

}  // namespace ndx::errcode

#endif  // NDX_SEARCH_SEARCH_RUN_ERRCODES_H
