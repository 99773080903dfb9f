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

// The search call and its result record.
inline constexpr int32_t kSearchResultMissing = 1600;    // 2: no result record
inline constexpr int32_t kSearchReserved = 1601;         // 115: a reserved pointer not NULL
inline constexpr int32_t kSearchNameMissing = 1602;      // 2: no index name or directory
inline constexpr int32_t kRankItemCondition = 1604;      // 2: ranking an item condition
inline constexpr int32_t kSearchCodePageMismatch = 1606;  // 108: the index has another code page
inline constexpr int32_t kSearchIndexNameLength = 1231;  // 29: an index name too long
inline constexpr int32_t kSearchDirectoryLength = 1232;  // 35: an index or output directory too long
inline constexpr int32_t kSearchWordNormalize = 1100;    // 101: a condition's word
inline constexpr int32_t kResultType = 132;              // 2: a result type out of range
inline constexpr int32_t kResultDataForm = 133;          // 2: a data form other than 1 or 2
inline constexpr int32_t kResultFile = 103;              // 35: no result file name or one too long; 3: opening it
inline constexpr int32_t kFrequencyPathLength = 105;     // 35: a frequency file path empty or too long
inline constexpr int32_t kFrequencyWrite = 705;          // 5: writing the frequency file
inline constexpr int32_t kRankFrequencyFile = 116;       // 2: ranking with a frequency file

// Ranking settings and the ranking's candidates.
inline constexpr int32_t kRankCountNegative = 1104;     // 2
inline constexpr int32_t kRankPriorityMissing = 1105;   // 2: priority bits without a priority record
inline constexpr int32_t kRankOperateMode = 1106;       // 2: an operator mode other than 'S' or 'F'
inline constexpr int32_t kRankDocWithoutCount = 1713;   // 2: an output array with rankcount 0
inline constexpr int32_t kRankInfoReserved = 1702;      // 128: a reserved byte of the ranking record
inline constexpr int32_t kRankPriorityReserved = 1752;  // 128: a reserved byte of its priority record
inline constexpr int32_t kCandidateMemory = 124;        // 11: keeping a ranked candidate

// The operator tree of a postfix array.
inline constexpr int32_t kOperatorTreeShape = 1068;  // 17: operands and operators do not make one tree

// In-memory result handles.
inline constexpr int32_t kResultAlreadyOpened = 142;  // 125
inline constexpr int32_t kResultWorkOpen = 143;       // 3: the work file of a spilled result
inline constexpr int32_t kResultReadMemory = 144;     // 11: the read buffer
inline constexpr int32_t kResultWorkRemove = 146;     // 8: the work file on release
inline constexpr int32_t kGetResultOffset = 155;      // 2: a record offset below -1
inline constexpr int32_t kLookResultOutput = 156;     // 2: no output pointers
inline constexpr int32_t kLookResultOffset = 157;     // 2: a document offset below -1
inline constexpr int32_t kResultBlockEmpty = 158;     // 17: a block without the document sought
inline constexpr int32_t kOpenResultReserved = 1639;  // 115: NDXopenResult's reserved pointer
inline constexpr int32_t kOpenResultHandle = 141;     // 1: NDXopenResult without a handle
inline constexpr int32_t kGetResultReserved = 1640;   // 115: either reserved pointer of NDXgetResult
inline constexpr int32_t kGetResultHandle = 147;      // 1: NDXgetResult without a handle
inline constexpr int32_t kGetResultNotOpened = 148;   // 126: NDXgetResult before NDXopenResult
inline constexpr int32_t kGetResultRead = 149;        // 4: reading records from the work file
inline constexpr int32_t kLookResultReserved = 1642;  // 115: NDXlookResultDoc's reserved pointer
inline constexpr int32_t kLookResultHandle = 150;     // 1: NDXlookResultDoc without a handle
inline constexpr int32_t kLookResultNotOpened = 151;  // 126: NDXlookResultDoc before NDXopenResult
inline constexpr int32_t kLookResultRead = 152;       // 4: reading a block of records from the work file
inline constexpr int32_t kCloseResultReserved = 1643;  // 115: NDXcloseResult's reserved pointer
inline constexpr int32_t kCloseResultHandle = 145;     // 1: NDXcloseResult without a handle

// Result files named as operands (BACKREF).
inline constexpr int32_t kBackrefDocnoSize = 808;     // 107: a document-number file not whole records
inline constexpr int32_t kBackrefRecordSize = 809;    // 107: a file with a header cut inside it or its records
inline constexpr int32_t kBackrefPlainSize = 810;     // 107: a file without a header not whole records
inline constexpr int32_t kBackrefNotAscending = 814;  // 107: documents descend in a file marked ascending
inline constexpr int32_t kBackrefRecordRange = 153;   // 22: a document or position out of range
inline constexpr int32_t kBackrefRecordOrder = 154;   // 22: a document's records descend

// The older search calls.
inline constexpr int32_t kOlderResultName = 1614;      // 35: no result file name or directory
inline constexpr int32_t kOlderResultPath = 1615;      // 35: a result or frequency file path too long
inline constexpr int32_t kSimpleSearchResultName = 1612;  // 35: NDXsimpleSearch without a result file name
inline constexpr int32_t kSimpleSearchResultPath = 1613;  // 35: NDXsimpleSearch's result file path too long
inline constexpr int32_t kSearchQueryResultName = 1610;   // 35: NDXsearchQuery without a result file name
inline constexpr int32_t kSearchQueryResultPath = 1611;   // 35: NDXsearchQuery's result file path too long
inline constexpr int32_t kItemSearchResultName = 1608;    // 35: NDXitemSearch without a result file name
inline constexpr int32_t kItemSearchResultPath = 1609;    // 35: NDXitemSearch's result file path too long
inline constexpr int32_t kOlderSearchReserved = 1086;     // 115: NDXsearch's reserved pointer
inline constexpr int32_t kItemSearchReserved = 1209;      // 115: NDXitemSearch's reserved pointer
inline constexpr int32_t kRetrieveWordCount = 1080;    // 2: no words
inline constexpr int32_t kRetrieveCase = 1084;         // 106: a case option other than 'C' or 'N'

inline constexpr int32_t kItemValueNormalize = 5412;  // 101: a character item value

// Key information and the key and position iterators.
inline constexpr int32_t kKeyIteratorNoKey = 5415;       // 17: no current key
inline constexpr int32_t kKeyWordNormalize = 5416;       // 101: the word of a key look-up
inline constexpr int32_t kKeyStringAreaFull = 5417;      // 101: the caller's area for a key text
inline constexpr int32_t kKeyIteratorPart = 5418;        // 2: a part other than 1 or 2

}  // namespace ndx::errcode

#endif  // NDX_SEARCH_SEARCH_RUN_ERRCODES_H
