// The postfix array: every search condition, whatever its notation, becomes
// one array of operands and operators in postfix (reverse Polish) order,
// which the optimizer flattens and the matcher evaluates.
//
// Evaluation: walk the entries, skip type kAbsorbed; a term pushes its
// operand; an operator pops `arity` operands (the first popped is the last
// one written) and pushes its result. A well-formed array leaves one operand.
//
// Token and entry types:
// | type | token   | op code | meaning                                         |
// |------|---------|---------|-------------------------------------------------|
// | 0    |         |         | start of expression, operator-stack sentinel    |
// | 1    | +       | O       | OR                                              |
// | 2    | /       |         | listed as "/"; no notation produces it          |
// | 3    | *       | A       | AND                                             |
// | 4    | *n      | D       | AND within one unit of separator n (op_dlmno)   |
// | 5    | -       | N       | AND NOT                                         |
// | 6    | #       | N       | NOT binding tightest ("Special_Not"); prefix !  |
// | 7    | (       |         |                                                 |
// | 8    | )       |         |                                                 |
// | 9    | term    |         | word, phrase, result file, item condition,      |
// |      |         |         | whole-document set                              |
// | 10   | (end)   |         | end of the text                                 |
// | 50   |         |         | operator absorbed by the optimizer              |
#ifndef NDX_SEARCH_QUERY_POSTFIX_H
#define NDX_SEARCH_QUERY_POSTFIX_H

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "ndx_search.h"

namespace ndx {

enum TokenType : int16_t {
    kTokStart = 0,
    kTokOr = 1,
    kTokSlash = 2,
    kTokAnd = 3,
    kTokAndWithin = 4,
    kTokNot = 5,
    kTokSpecialNot = 6,
    kTokOpen = 7,
    kTokClose = 8,
    kTokTerm = 9,
    kTokEnd = 10,
    kTokAbsorbed = 50,
};

inline bool isOperatorType(int type) { return type >= kTokOr && type <= kTokSpecialNot; }

// Operator codes and modes.
namespace op_code {
inline constexpr char kAnd = 'A';
inline constexpr char kOr = 'O';
inline constexpr char kNot = 'N';
inline constexpr char kWithin = 'D';
}  // namespace op_code

// Term kinds.
namespace term_kind {
inline constexpr char kWord = 'W';      // word or phrase
inline constexpr char kWholeDoc = 'D';  // every document (operand of a prefix !)
inline constexpr char kBackref = 'B';   // the documents of a result file
inline constexpr char kCharItem = 'E';  // character item condition
inline constexpr char kNumItem = 'F';   // numeric item interval
inline constexpr char kNumSet = 'S';    // numeric item set
}  // namespace term_kind

// Where a term's data came from.
enum class TermOrigin : uint8_t {
    kQueryText,    // query string or simple word list: text in normalized form
    kStructWord,   // an element's NDXStructWord: text in code page bytes
    kItemElement,  // an element's NDXItemCond: text in code page bytes
    kWholeDoc,     // the operand of a prefix !
};

// Bit of TermInfo::flags: the precision was written with a leading '_'.
inline constexpr uint16_t kTermFlagPrecisionUnderscore = 0x0001;

// The word information of a term.
struct TermInfo {
    char kind = 0;          // term_kind
    char start_option = 0;  // 'S' or 0
    char casesens = 'N';    // 'C' or 'N'
    char stemming = 0;      // 1 stem
    const uint8_t *wordp = nullptr;  // text, result file path or item value
    int32_t word_len = 0;            // bytes at wordp
    int16_t precision = 100;
    int32_t rangenum = 0;
    const NDXRange *range = nullptr;
    int16_t range_dlmno = 0;
    int16_t fld_number = 0;  // 1-65535 stored as its 16 bits
    char mask[2] = {0, 0};  // code page bytes; 0 none
    int16_t weight = 0;
    uint16_t flags = 0;
    int32_t mask_priority = 0;
    TermOrigin origin = TermOrigin::kQueryText;
    // Item conditions (kinds E, F, S and result files of the item part).
    bool item = false;  // searched in the item part of the index
    int16_t item_number = 0;
    double num_min_value = 0;
    double num_max_value = 0;
    char num_min_equal = 0;  // 'I' inclusive, 'X' exclusive
    char num_max_equal = 0;
    int32_t value_count = 0;
    const double *values = nullptr;
};

// Copies the options that word terms, word records (NDXStructWord) and
// simple options (NDXSimpleOption) share.
template <class To, class From>
void copyWordOptions(To &to, const From &from) {
    to.start_option = from.start_option;
    to.casesens = from.casesens;
    to.stemming = from.stemming;
    to.precision = from.precision;
    to.rangenum = from.rangenum;
    to.range = from.range;
    to.range_dlmno = from.range_dlmno;
    to.fld_number = from.fld_number;
    to.mask[0] = from.mask[0];
    to.mask[1] = from.mask[1];
    to.mask_priority = from.mask_priority;
}

// One postfix entry; a token of the parser has the same shape.
struct PostfixEntry {
    int16_t type = kTokStart;
    NDXOperator op{};  // operator data; discon_count is the search's
    char mode = 0;     // 'S', 'F' or 0: how a ranked search combines scores
    TermInfo term;     // terms only
    char whole_doc = 0;   // 'Y': the whole-document set
    int32_t itemNo = -1;  // element number of an order expression, -1 otherwise
    char negate = 0;      // 'Y': written with the prefix !
    int32_t arity = 0;    // operands of an operator
};

// Which index parts a condition needs.
struct ConditionParts {
    bool words = false;  // the full-text part
    bool items = false;  // the item part
};

// A parsed condition: the postfix array and the storage its terms point
// into. Movable, not copyable: moving keeps every pointer valid.
class ParsedCondition {
public:
    ParsedCondition() = default;
    ParsedCondition(ParsedCondition &&) = default;
    ParsedCondition &operator=(ParsedCondition &&) = default;
    ParsedCondition(const ParsedCondition &) = delete;
    ParsedCondition &operator=(const ParsedCondition &) = delete;

    // Stores bytes the terms refer to (converted names, item values) and
    // returns their stable copy.
    const uint8_t *keepBytes(std::vector<uint8_t> bytes);
    const NDXRange *keepRanges(std::vector<NDXRange> ranges);

    std::vector<PostfixEntry> postfix;
    int codepage = 0;
    uint8_t cond_type = 0;
    ConditionParts parts;
    std::vector<uint8_t> text;  // the normalized query that query terms point into

private:
    std::deque<std::vector<uint8_t>> kept_bytes_;
    std::deque<std::vector<NDXRange>> kept_ranges_;
};

// The whole-document set that a prefix ! stands for.
PostfixEntry wholeDocumentTerm();

// Number of entries of each kind, type kAbsorbed not counted.
struct PostfixCounts {
    std::size_t terms = 0;
    std::size_t operators = 0;
};
PostfixCounts countEntries(const std::vector<PostfixEntry> &postfix);

}  // namespace ndx

#endif  // NDX_SEARCH_QUERY_POSTFIX_H
