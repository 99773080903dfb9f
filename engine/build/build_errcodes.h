// Errcodes of the build subsystem's sites that the interface fixes.
#ifndef NDX_BUILD_BUILD_ERRCODES_H
#define NDX_BUILD_BUILD_ERRCODES_H

#include <cstdint>

namespace ndx::errcode {

inline constexpr int32_t kCodepageOutOfRange = 1002;
inline constexpr int32_t kDisableBits = 1003;
inline constexpr int32_t kIndexPurpose = 1004;
inline constexpr int32_t kWordRule = 1507;
inline constexpr int32_t kBlockThreshold = 2103;
inline constexpr int32_t kBlockSize = 2104;
inline constexpr int32_t kStopWordListMissing = 1225;
inline constexpr int32_t kGramLength = 6;
inline constexpr int32_t kXgramLength = 39;
inline constexpr int32_t kOperation = 4;
inline constexpr int32_t kBatchOnline = 5;

// Sites of this subsystem that the interface leaves open (range 4800-5199).
inline constexpr int32_t kPostingDocumentOrder = 4800;
inline constexpr int32_t kPostingPositionOrder = 4801;
inline constexpr int32_t kPostingChunkTruncated = 4802;
inline constexpr int32_t kPostingChunkTooLong = 4803;
inline constexpr int32_t kLevelTableFull = 4804;
inline constexpr int32_t kLevelFileRemove = 4805;

}  // namespace ndx::errcode

#endif  // NDX_BUILD_BUILD_ERRCODES_H
