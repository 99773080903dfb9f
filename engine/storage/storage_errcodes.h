// Error codes of the storage sites, taken from the storage range 4400-4799
// of frame/errcodes.h (each site has its own number), and the codes the
// interface fixes for stop-word lists read from a caller's file.
#ifndef NDX_STORAGE_STORAGE_ERRCODES_H
#define NDX_STORAGE_STORAGE_ERRCODES_H

#include <cstdint>

namespace ndx {

// The return code of a stop-word list that cannot be read or is malformed.
inline constexpr int32_t kStopWordError = 151;

}  // namespace ndx

namespace ndx::errcode {

// Descriptors and paths.
inline constexpr int32_t kDescriptorNameIncorrect = 4400;
inline constexpr int32_t kPathTooLong = 4401;

// Key file layout and records.
inline constexpr int32_t kKeyCountsContradict = 4410;
inline constexpr int32_t kKeyContinuationEof = 4412;
inline constexpr int32_t kKeyContinuationMismatch = 4413;
inline constexpr int32_t kKeyStrayContinuation = 4414;
inline constexpr int32_t kKeyLengthMismatch = 4415;
inline constexpr int32_t kKeyTooLong = 4416;
inline constexpr int32_t kKeyGroupOrder = 4417;
inline constexpr int32_t kKeyFileClose = 4418;
inline constexpr int32_t kDirectoryRegionBeyondFile = 4419;
inline constexpr int32_t kDocTableRegionBeyondFile = 4420;
inline constexpr int32_t kDocTableSeek = 4421;
inline constexpr int32_t kDocTableRead = 4422;
inline constexpr int32_t kDocTableMemory = 4423;
inline constexpr int32_t kDocTableNotAtEnd = 4424;
inline constexpr int32_t kDocTableSeekEnd = 4425;
inline constexpr int32_t kDocTableWrite = 4426;
inline constexpr int32_t kKeySeekForWrite = 4427;
inline constexpr int32_t kHeaderEof = 4428;
inline constexpr int32_t kKeyKindMismatch = 4429;
inline constexpr int32_t kDirectoryBuildRead = 4430;
inline constexpr int32_t kFindKindUnknown = 4431;

// Posting data.
inline constexpr int32_t kChunkBeyondRange = 4440;
inline constexpr int32_t kChunkDocnoOverflow = 4441;
inline constexpr int32_t kPositionTruncated = 4442;
inline constexpr int32_t kPositionOverflow = 4443;
inline constexpr int32_t kChunkDocnoOrder = 4444;
inline constexpr int32_t kChunkTooLong = 4445;
inline constexpr int32_t kPositionOrder = 4446;
inline constexpr int32_t kPostingRangeBeyondFile = 4447;
inline constexpr int32_t kPostingOpen = 4448;
inline constexpr int32_t kPostingSeek = 4449;
inline constexpr int32_t kPostingRead = 4450;
inline constexpr int32_t kPostingWrite = 4451;
inline constexpr int32_t kPostingClose = 4452;
inline constexpr int32_t kPostingMemory = 4453;
inline constexpr int32_t kChunkHeaderTruncated = 4454;

// Deletion lists and stop-word files.
inline constexpr int32_t kDeletionCountBeyondFile = 4470;
inline constexpr int32_t kStopWordOpen = 4471;
inline constexpr int32_t kStopWordRead = 4472;
inline constexpr int32_t kStopWordWrite = 4473;
inline constexpr int32_t kStopWordClose = 4474;
inline constexpr int32_t kStopWordFormat = 4475;
inline constexpr int32_t kStopWordTooLarge = 4476;
inline constexpr int32_t kStopWordMemory = 4477;

// Stop-word lists read from a caller's text file: sites the interface fixes.
inline constexpr int32_t kStopWordFileOpen = 1223;
inline constexpr int32_t kStopWordNotOneWord = 1224;
inline constexpr int32_t kStopWordTwoTokens = 1226;
inline constexpr int32_t kStopWordTwice = 2224;

// Opening an index and maintenance.
inline constexpr int32_t kMainHalfMissing = 4490;
inline constexpr int32_t kPartMissing = 4491;
inline constexpr int32_t kSupplementaryMissing = 4492;
inline constexpr int32_t kHalfDirectoryRemove = 4493;
inline constexpr int32_t kDeletionDirectoryRemove = 4494;
inline constexpr int32_t kIndexDirectoryRemove = 4495;
inline constexpr int32_t kMoveRemoveTarget = 4496;
inline constexpr int32_t kMoveRemoveSource = 4497;
inline constexpr int32_t kDeletionDirectoryCreate = 4498;

// Index locks (index_lock.h).
inline constexpr int32_t kWriterLockBusy = 4500;
inline constexpr int32_t kLockFileOpen = 4501;
inline constexpr int32_t kLockFailed = 4502;
inline constexpr int32_t kSwitchCountRead = 4506;
inline constexpr int32_t kSwitchCountWrite = 4507;
inline constexpr int32_t kVersionHoldFailed = 4508;

// Switch records (switch_record.h).
inline constexpr int32_t kSwitchRecordWrite = 4503;
inline constexpr int32_t kSwitchRecordRemove = 4504;
inline constexpr int32_t kSwitchRecordBroken = 4505;

// Index information and verification.
inline constexpr int32_t kVerifyKeyOrder = 4510;
inline constexpr int32_t kVerifyPostingRange = 4511;
inline constexpr int32_t kVerifyIndexMissing = 4513;
inline constexpr int32_t kInfoIndexMissing = 4514;

// Block store: block files, their cache and free-block lists, the SB slot
// directory. The sites numbered 3000-3199 are fixed by the interface.
inline constexpr int32_t kFreeListBlockSize = 3001;
inline constexpr int32_t kFreeListMemory = 3002;
inline constexpr int32_t kTransactionMemory = 3003;
inline constexpr int32_t kBlockNotInFreeList = 3004;
inline constexpr int32_t kFreedListMemory = 3005;
inline constexpr int32_t kCacheEntriesMemory = 3051;
inline constexpr int32_t kCacheBuffersMemory = 3053;
inline constexpr int32_t kSecondBegin = 3058;
inline constexpr int32_t kClosedWhilePinned = 3083;
inline constexpr int32_t kBlockBeyondFile = 3093;
inline constexpr int32_t kAppendedBlockCached = 3099;
inline constexpr int32_t kSlotDirectoryMemory = 3101;
inline constexpr int32_t kSlotBitmapMemory = 3102;
inline constexpr int32_t kSliceTooLong = 3103;
inline constexpr int32_t kNoFreeSlot = 3104;
inline constexpr int32_t kSlotDirectoryShrinks = 3114;
inline constexpr int32_t kFreeListMalformed = 4530;
inline constexpr int32_t kFreeListBeyondFile = 4531;
inline constexpr int32_t kSlotDirectoryMalformed = 4532;
inline constexpr int32_t kSliceOutsideDirectory = 4533;
inline constexpr int32_t kSliceNotAllocated = 4534;
inline constexpr int32_t kBlockSizeInvalid = 4535;

// Posting trees: nodes, slices and the posting store. The sites numbered
// 6300-6399 are fixed by the interface.
inline constexpr int32_t kBranchExternalize = 6327;
inline constexpr int32_t kBranchInternalize = 6329;
inline constexpr int32_t kDuplicateDocument = 6340;
inline constexpr int32_t kChunkDataBeyondLeaf = 6350;
inline constexpr int32_t kLeafExternalize = 6361;
inline constexpr int32_t kLeafInternalize = 6366;
inline constexpr int32_t kLeafWithoutBlock = 6379;
inline constexpr int32_t kStorageKindUnknown = 4520;
inline constexpr int32_t kSliceAddressInvalid = 4521;
inline constexpr int32_t kTreeTooDeep = 4522;
inline constexpr int32_t kTreeOrder = 4523;

}  // namespace ndx::errcode

#endif  // NDX_STORAGE_STORAGE_ERRCODES_H
