// Errcodes of the build subsystem's sites that the interface fixes.
#ifndef NDX_INDEXING_BUILD_ERRCODES_H
#define NDX_INDEXING_BUILD_ERRCODES_H

#include <cstdint>

namespace ndx {

// Return codes of document and item intake.
inline constexpr int32_t kDocumentsNotAscending = 15;
inline constexpr int32_t kSeparatorNumberError = 24;
inline constexpr int32_t kDocumentNumberTooLarge = 30;
inline constexpr int32_t kDocumentTooLarge = 31;
inline constexpr int32_t kStartPositionError = 34;
inline constexpr int32_t kBoundariesNotAscending = 109;
inline constexpr int32_t kItemNumberError = 114;
inline constexpr int32_t kItemTypeError = 117;
inline constexpr int32_t kItemTooLong = 118;
inline constexpr int32_t kItemOccurrenceError = 119;
inline constexpr int32_t kFieldInfoError = 120;
inline constexpr int32_t kDocumentNumberInUse = 153;

}  // namespace ndx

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
inline constexpr int32_t kNewMainDeletionDirectoryCreate = 4806;
inline constexpr int32_t kIndexDirectoryCreate = 4807;
inline constexpr int32_t kStopWordFileRemove = 4808;
inline constexpr int32_t kOwnerFileWrite = 4809;
inline constexpr int32_t kOwnerFileRemove = 4810;
inline constexpr int32_t kTemporaryIndexRemove = 4811;
inline constexpr int32_t kIndexSwitchRename = 4812;
inline constexpr int32_t kInitPointer = 2320;
inline constexpr int32_t kDocumentPointer = 4813;
inline constexpr int32_t kItemDocInfoMissing = 4814;
inline constexpr int32_t kDocInfoMissing = 1819;  // 2: a document without its document record
inline constexpr int32_t kDeletionNumbers = 3403;
inline constexpr int32_t kDeletionHandleMemory = 1814;
inline constexpr int32_t kDeletePointer = 1098;
inline constexpr int32_t kDeleteName = 1095;
inline constexpr int32_t kDeleteDirectory = 1096;
inline constexpr int32_t kDeleteWorkDirectory = 1097;
inline constexpr int32_t kDeleteDocsParameter = 1815;
inline constexpr int32_t kDeleteFinishHandle = 1818;
inline constexpr int32_t kHalfRename = 1806;
inline constexpr int32_t kNotTextPart = 1005;
inline constexpr int32_t kStartPosition = 1006;
inline constexpr int32_t kPositionMapMemory = 1007;
inline constexpr int32_t kMarkFlag = 1008;
inline constexpr int32_t kDelimiterPointer = 1009;
inline constexpr int32_t kDelimiterOrder = 1010;
inline constexpr int32_t kDelimiterNumber = 1011;
inline constexpr int32_t kDocumentsNotAscending = 1820;
inline constexpr int32_t kDocumentNumberInUse = 1821;
inline constexpr int32_t kItemNumberInUse = 1822;
inline constexpr int32_t kNotItemPart = 1201;
inline constexpr int32_t kItemWidthMismatch = 1645;

inline constexpr int32_t kDeletionRename = 1807;
// Merge inputs: reading buffers (memory), their files and key records.
inline constexpr int32_t kMergeKeyBuffer = 2235;
inline constexpr int32_t kMergePostingBuffer = 2236;
inline constexpr int32_t kMergeKeyOpen = 4818;
inline constexpr int32_t kMergeKeySeek = 4819;
inline constexpr int32_t kMergeKeyRead = 4820;
inline constexpr int32_t kMergeKeyEof = 4821;
inline constexpr int32_t kMergeKeyKind = 4822;
inline constexpr int32_t kMergeKeyRecords = 4823;
inline constexpr int32_t kMergePostingOpen = 4824;
inline constexpr int32_t kMergePostingSeek = 4825;
inline constexpr int32_t kMergePostingRead = 4826;
inline constexpr int32_t kMergePostingRange = 4827;
// Flushing the files of a commit to stable storage before and after its renames.
inline constexpr int32_t kCommitSync = 4828;
// A merge of halves whose main half keeps its postings in block files that
// a supplementary half in block files shares (not updated in place).
inline constexpr int32_t kMergeBlockedHalf = 4831;
// A merge of an index part (or index) whose main half does not exist.
inline constexpr int32_t kMergeMainMissing = 4832;
// No part of the index exists.
inline constexpr int32_t kMergeIndexMissing = 4833;
// The sequential posting file of a half whose postings moved to block files.
inline constexpr int32_t kBlockedPostingFileRemove = 4834;
// A failing seek to the end of the level-0 work files for a new section.
inline constexpr int32_t kSectionSeek = 2298;
// A part context that is NULL, not tagged, or not built by the handle.
inline constexpr int32_t kNoPartContext = 12;

}  // namespace ndx::errcode

#endif  // NDX_INDEXING_BUILD_ERRCODES_H
