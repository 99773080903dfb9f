// Return codes of the search family and the errcodes of its sites. The
// numbers below 2000 are fixed by the interface; the sites it leaves open
// use this subsystem's range 5200-5599.
#ifndef NDX_SEARCH_SEARCH_ERRCODES_H
#define NDX_SEARCH_SEARCH_ERRCODES_H

#include <cstdint>
#include <new>

#include "frame/status.h"

namespace ndx {

// Return codes of query, condition and result errors.
enum SearchRetcode : int32_t {
    kBackrefContentError = 22,  // a result file named as an operand holds a bad record
    kQueryMissing = 25,         // "Query is not specified."
    kMatchingLevelError = 26,   // "Search matching level error."
    kRangeError = 27,           // "Search range error."
    kOperatorError = 28,        // "Search operator error."
    kStartOptionError = 32,     // "Search start option error."
    kQuerySyntaxError = 102,
    kParenthesisError = 103,
    kSequenceError = 104,
    kQuotationError = 105,
    kCaseError = 106,
    kBackrefError = 107,
    kMaskError = 111,
    kWeightError = 112,
    kItemNumberError = 114,
    kItemError = 116,
    kItemTypeError = 117,
    kFieldError = 120,
    kEndOfResult = 123,         // a result handle read to its end
    kAlreadyOpened = 125,       // a result handle opened twice
    kNotOpened = 126,           // a result handle read before it was opened
    kScopeError = 127,
    kBigDataOverflow = 129,     // "Work area overflown due to big data."
    kWorkAreaOverflow = 130,    // a prefix scan's hits outgrow its work area
    kSkipCallbackError = 150,   // the skip callback returned other than 0
};

// Runs f; memory exhaustion inside it becomes retcode 11 with the site's errcode.
template <class F>
decltype(auto) atMemorySite(int32_t errcode, F &&f) {
    try {
        return f();
    } catch (const std::bad_alloc &) {
        fail(kMemoryError, errcode);
    }
}

}  // namespace ndx

namespace ndx::errcode {

// Query text and query tokenizer.
inline constexpr int32_t kQueryNormalize = 1124;
inline constexpr int32_t kPhraseQuotes = 1135;
inline constexpr int32_t kBackrefQuotes = 1136;
inline constexpr int32_t kBackrefLength = 1138;
inline constexpr int32_t kOptionAfterNonWord = 1139;
inline constexpr int32_t kPrecisionAfterBackref = 1140;
inline constexpr int32_t kPrecisionLength = 1141;
inline constexpr int32_t kPrecisionDigit = 1142;
inline constexpr int32_t kPrecisionValue = 1143;
inline constexpr int32_t kWeightDigits = 1144;
inline constexpr int32_t kWeightValue = 1145;
inline constexpr int32_t kRangeNoDigit = 1146;  // also 120: a bad field number
inline constexpr int32_t kRangeSeparatorValue = 1147;
inline constexpr int32_t kRangeNoUnderscore = 1148;
inline constexpr int32_t kRangeNumberLength = 1149;
inline constexpr int32_t kRangeNumberEmpty = 1150;
inline constexpr int32_t kRangeMemory = 1151;
inline constexpr int32_t kRangeTwoDashes = 1152;
inline constexpr int32_t kRangeBadSeparator = 1153;
inline constexpr int32_t kRangeTrailingSeparator = 1154;
inline constexpr int32_t kCaseAfterBackref = 1155;
inline constexpr int32_t kCaseLength = 1156;
inline constexpr int32_t kCaseValue = 1157;
inline constexpr int32_t kMaskAfterBackref = 1158;
inline constexpr int32_t kMaskLength = 1159;
inline constexpr int32_t kMaskClose = 1160;
inline constexpr int32_t kMaskSame = 1161;
inline constexpr int32_t kStartAfterBackref = 1162;
inline constexpr int32_t kStartLength = 1163;
inline constexpr int32_t kStartValue = 1164;

// Back-quoted item conditions.
inline constexpr int32_t kItemPhraseQuotes = 1722;
inline constexpr int32_t kItemBackquote = 1723;
inline constexpr int32_t kItemLetter = 1724;
inline constexpr int32_t kItemNumberDigits = 1725;
inline constexpr int32_t kItemEqualsMissing = 1726;  // the text ends after the number
inline constexpr int32_t kItemEqualsWrong = 1727;    // another character follows the number
inline constexpr int32_t kItemCharEmpty = 1728;
inline constexpr int32_t kItemCharQuotes = 1729;
inline constexpr int32_t kItemCharLength = 1730;
inline constexpr int32_t kItemNumEmpty = 1731;
inline constexpr int32_t kItemNumSingle = 1732;
inline constexpr int32_t kItemLowerMissing = 1733;
inline constexpr int32_t kItemLowerBad = 1734;
inline constexpr int32_t kItemCommaMissing = 1735;
inline constexpr int32_t kItemCommaWrong = 1736;
inline constexpr int32_t kItemUpperMissing = 1737;
inline constexpr int32_t kItemUpperBad = 1738;
inline constexpr int32_t kItemCloseMissing = 1739;
inline constexpr int32_t kItemCloseWrong = 1740;
inline constexpr int32_t kItemTrailing = 1741;
inline constexpr int32_t kItemCaseLength = 1742;
inline constexpr int32_t kItemCaseValue = 1743;
inline constexpr int32_t kItemMaskLength = 1744;
inline constexpr int32_t kItemMaskClose = 1745;
inline constexpr int32_t kItemMaskSame = 1746;
inline constexpr int32_t kItemTextEmpty = 1747;
inline constexpr int32_t kItemCharNumber = 5200;  // 114: character item number outside 1-254
inline constexpr int32_t kItemNumNumber = 5201;   // 114: numeric item number below 1
inline constexpr int32_t kItemCharTrailing = 5202;  // 102: text after a character value and its options

// Order expressions.
inline constexpr int32_t kOrderCharacter = 1165;
inline constexpr int32_t kOrderWordNumber = 1094;
inline constexpr int32_t kOrderItemNumber = 1222;
inline constexpr int32_t kOrderItemWithin = 1221;

// Simple word lists.
inline constexpr int32_t kSimpleEmpty = 1069;
inline constexpr int32_t kSimpleCase = 1073;
inline constexpr int32_t kSimpleMask = 1074;
inline constexpr int32_t kSimpleMemory = 1075;
inline constexpr int32_t kSimpleNothing = 1076;
inline constexpr int32_t kSimplePhraseOpen = 1077;
inline constexpr int32_t kSimplePhraseEmpty = 1078;
inline constexpr int32_t kSimpleMemoryWords = 1079;

// Parser and optimizer.
inline constexpr int32_t kParseMemoryPostfix = 1128;
inline constexpr int32_t kParseNegativeDepth = 1129;
inline constexpr int32_t kParseSequence = 1130;
inline constexpr int32_t kParseMemoryStack = 1131;
inline constexpr int32_t kParseMemoryStart = 1132;
inline constexpr int32_t kParseOpenDepth = 1133;
inline constexpr int32_t kParseStackLeft = 1134;
inline constexpr int32_t kEmptyQuery = 1064;
inline constexpr int32_t kEmptyQueryItems = 1719;
inline constexpr int32_t kEmptyOrderItems = 1220;
inline constexpr int32_t kEmptyOrderWords = 1093;
inline constexpr int32_t kOptimizeOperands = 1126;
inline constexpr int32_t kOptimizeRemainder = 1127;

// Limits of a query's size (129): more operands than kMaxQueryTerms, or
// operators nested deeper than kMaxNestingDepth.
inline constexpr int32_t kQueryTooManyTerms = 5450;
inline constexpr int32_t kQueryTooDeep = 5451;

// Condition validation.
inline constexpr int32_t kCondReserved = 1700;
inline constexpr int32_t kSimpleOptionReserved = 1701;
inline constexpr int32_t kResultReserved = 1703;  // a search's result record or its scope
inline constexpr int32_t kStructWordReserved = 1709;
inline constexpr int32_t kItemReserved = 1710;
inline constexpr int32_t kSkipReserved = 1751;
inline constexpr int32_t kMixReserved = 1754;
inline constexpr int32_t kSearchCodePage = 1603;
inline constexpr int32_t kSearchCondType = 1605;
inline constexpr int32_t kWordsMissing = 1087;
inline constexpr int32_t kItemsMissing = 1211;
inline constexpr int32_t kTermKind = 109;
inline constexpr int32_t kTermMaskPriority = 159;
inline constexpr int32_t kTermText = 110;  // also 35: a result file path too long
inline constexpr int32_t kTermPrecision = 111;
inline constexpr int32_t kTermRange = 112;
inline constexpr int32_t kTermStartOption = 113;
inline constexpr int32_t kOperatorCode = 107;
inline constexpr int32_t kOperatorSeparator = 108;
inline constexpr int32_t kOperatorCount = 134;
inline constexpr int32_t kWordMaskSame = 1109;
inline constexpr int32_t kWordMaskInvalid = 1110;
inline constexpr int32_t kScopeNoHandle = 137;
inline constexpr int32_t kScopeType = 138;
inline constexpr int32_t kScopeEmptyType = 135;
inline constexpr int32_t kSkipCallback = 125;
inline constexpr int32_t kItemPrecision = 5210;  // 26: char_precision outside 1-100
inline constexpr int32_t kItemCase = 5211;       // 106: char_casesens other than 'C'/'N'
inline constexpr int32_t kItemBackrefPath = 5212;  // 107: result file path missing or too long
inline constexpr int32_t kTermTooLong = 5213;    // 2: a query word longer than a word record holds

// Conversion to the struct form.
inline constexpr int32_t kConvertHandleMissing = 1618;
inline constexpr int32_t kConvertHandleMemory = 1619;
inline constexpr int32_t kConvertCodePage = 1620;
inline constexpr int32_t kConvertCondType = 1621;
inline constexpr int32_t kConvertNoTerms = 1622;
inline constexpr int32_t kConvertBufferMemory = 1623;
inline constexpr int32_t kConvertOutputMissing = 1634;
inline constexpr int32_t kConvertUnnormalize = 1125;
inline constexpr int32_t kConvertOrderMemory = 1635;
inline constexpr int32_t kConvertMalformed = 1636;
inline constexpr int32_t kConvertBinaryNot = 1637;
inline constexpr int32_t kConvertTermKind = 1641;
inline constexpr int32_t kConvertNotArity = 1644;

// Conversion to the mixed form.
inline constexpr int32_t kMixOutputMissing = 1671;
inline constexpr int32_t kMixHandleMemory = 1672;
inline constexpr int32_t kMixCodePage = 1673;
inline constexpr int32_t kMixCondType = 1674;
inline constexpr int32_t kMixNoTerms = 1675;
inline constexpr int32_t kMixBinaryNot = 1676;
inline constexpr int32_t kMixBufferMemory = 1677;
inline constexpr int32_t kMixTermKind = 1678;
inline constexpr int32_t kMixHandleMissing = 1679;

}  // namespace ndx::errcode

#endif  // NDX_SEARCH_SEARCH_ERRCODES_H
