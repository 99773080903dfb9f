/*
 * Parses a query's item terms, written between backquotes as T or N, an item number, '=' and a
 * value, into postfix term entries; every other token goes to the base query tokenizer. next()
 * hands a backquote to itemTerm, which finds the closing backquote, reads the letter and number,
 * then passes the value text to readCharValue for T (a character value with optional case and mask
 * options) or readNumericValue for N (a single number or an interval). Positions are byte offsets
 * stepping by the text's character width, and each syntax error fails at once with its own
 * errcode.
 */
#include "search/query/item_condition.h"

#include <algorithm>
#include <cfloat>
#include <cstdlib>
#include <string>

#include "search/search_errcodes.h"

namespace ndx {
namespace {

// The number loop stops after 15 digits, so a 16th digit stands where '=' is expected and fails
// with kItemEqualsWrong.
constexpr std::size_t kMaxItemNumberDigits = 15;
constexpr uint64_t kMaxCharItemNumber = 254;
constexpr uint64_t kMaxNumItemNumber = 32767;
constexpr std::size_t kMaxCharValue = 128;
constexpr std::size_t kMaxNumberDigits = 31;

// A bound of an interval: 1-31 digits or '*'. Advances i past it.
struct Bound {
    bool ok = false;
    bool star = false;
    double value = 0;
};

double numberOf(std::string_view digits) { return std::strtod(std::string(digits).c_str(), nullptr); }

// Expects i < v.size(); the callers check this first. Only digits are read, so "[1.5,3]" reads the
// bound 1 and then fails at '.' with kItemCommaWrong.
Bound readBound(std::string_view v, std::size_t &i) {
    Bound b;
    if (v[i] == '*') {
        ++i;
        b.ok = b.star = true;
        return b;
    }
    std::size_t n = 0;
    while (i + n < v.size() && isDigit(v[i + n])) ++n;
    // No digits, or more than 31, fail; i still moves past every digit read.
    b.ok = n >= 1 && n <= kMaxNumberDigits;
    if (b.ok) b.value = numberOf(v.substr(i, n));
    i += n;
    return b;
}

}  // namespace

PostfixEntry ItemQueryTokenizer::next() {
    // A pending NOT is handed out before any text is read.
    if (auto op = pendingNot()) return *op;
    pos_ = text_.skipBlanks(pos_);
    if (text_.ascii(pos_) == '`') return itemTerm();
    return QueryTokenizer::next();
}

PostfixEntry ItemQueryTokenizer::itemTerm() {
    const std::size_t w = text_.width();
    const std::size_t open = pos_;
    std::size_t close = open + w;
    while (close < text_.size() && text_.ascii(close) != '`') {
        // A quoted phrase is skipped whole, so a backquote inside quotes does not close the term.
        if (text_.ascii(close) == '"') {
            close = text_.phraseEnd(close);
            if (close == std::string::npos) fail(kQuotationError, errcode::kItemPhraseQuotes);
        }
        close += w;
    }
    // No closing backquote, or nothing between the two, is a syntax error.
    if (close >= text_.size() || close == open + w) fail(kQuerySyntaxError, errcode::kItemBackquote);
    pos_ = close + w;
    refuseOptionAt(pos_);

    const std::size_t begin = text_.skipBlanks(open + w);
    std::size_t end = close;
    while (end > begin && text_.isBlank(end - w)) end -= w;
    if (begin == end) fail(kQuerySyntaxError, errcode::kItemTextEmpty);
    const char letter = text_.ascii(begin);
    if (letter != 'T' && letter != 'N') fail(kQuerySyntaxError, errcode::kItemLetter);
    std::size_t p = begin + w;
    std::string digits;
    while (p < end && digits.size() < kMaxItemNumberDigits && isDigit(text_.ascii(p))) {
        digits += text_.ascii(p);
        p += w;
    }
    if (digits.empty()) fail(kQuerySyntaxError, errcode::kItemNumberDigits);
    if (p == end) fail(kQuerySyntaxError, errcode::kItemEqualsMissing);
    if (text_.ascii(p) != '=') fail(kQuerySyntaxError, errcode::kItemEqualsWrong);

    PostfixEntry term = defaultTerm();
    term.term.item = true;
    // The value is parsed before the number's range is checked, so a bad value is reported ahead
    // of a bad item number.
    const uint64_t number = digitsValue(digits, kMaxNumItemNumber + 1);
    if (letter == 'T') {
        readCharValue(p + w, end, term);
        if (number < 1 || number > kMaxCharItemNumber) fail(kItemNumberError, errcode::kItemCharNumber);
    } else {
        readNumericValue(p + w, end, term.term);
        if (number < 1 || number > kMaxNumItemNumber) fail(kItemNumberError, errcode::kItemNumNumber);
    }
    // Both branches have checked that number is at most 32767, so it fits int16_t.
    term.term.item_number = static_cast<int16_t>(number);
    return term;
}

void ItemQueryTokenizer::readCharValue(std::size_t begin, std::size_t end, PostfixEntry &entry) {
    const std::size_t w = text_.width();
    if (begin == end) fail(kQuerySyntaxError, errcode::kItemCharEmpty);
    std::size_t value = begin;
    std::size_t length;
    std::size_t p;
    if (text_.ascii(begin) == '"') {
        const std::size_t close = text_.phraseEnd(begin);
        // The quote must close before the item ends, and an empty phrase fails as well.
        if (close == std::string::npos || close >= end) fail(kQuotationError, errcode::kItemCharQuotes);
        length = text_.collapsePhrase(begin, close);
        if (length == 0) fail(kQuotationError, errcode::kItemCharQuotes);
        // The value starts after the opening quote; its length is what collapsePhrase returns.
        value = begin + w;
        p = close + w;
    } else {
        // An unquoted value runs up to the next case mark or blank, but not past the item's end.
        p = std::min(text_.findRank(begin, kRankCase, kRankBlank), end);
        length = p - begin;
        if (length == 0) fail(kQuerySyntaxError, errcode::kItemCharEmpty);
    }
    if (length > kMaxCharValue) fail(kQuerySyntaxError, errcode::kItemCharLength);
    TermInfo &term = entry.term;
    term.kind = term_kind::kCharItem;
    term.wordp = text_.at(value);
    term.word_len = static_cast<int32_t>(length);
    // Each case or mask option starts at its mark character; its value runs to the next character
    // of rank rank + 1 or to a blank, capped at end.
    for (int rank = text_.rank(p); p < end && (rank == kRankCase || rank == kRankMask); rank = text_.rank(p)) {
        const std::size_t value_end = std::min(text_.findRank(p + w, rank + 1, kRankBlank), end);
        const std::string v = text_.asciiText(p + w, value_end);
        if (rank == kRankCase) {
            term.casesens = caseOption(v, {errcode::kItemCaseLength, errcode::kItemCaseValue});
        } else {
            maskOption(text_, p + w, v, {errcode::kItemMaskLength, errcode::kItemMaskClose, errcode::kItemMaskSame},
                       term.mask);
        }
        p = value_end;
    }
    // Whatever is left after the value and its options is refused.
    if (p != end) fail(kQuerySyntaxError, errcode::kItemCharTrailing);
}

void ItemQueryTokenizer::readNumericValue(std::size_t begin, std::size_t end, TermInfo &term) const {
    term.kind = term_kind::kNumItem;
    const std::string v = text_.asciiText(begin, end);
    if (v.empty()) fail(kQuerySyntaxError, errcode::kItemNumEmpty);
    // The single-number form: up to 31 digits, read as an inclusive interval of one point, so "42"
    // gives [42,42].
    if (v[0] != '[' && v[0] != '(') {
        if (v.size() > kMaxNumberDigits || !allDigits(v)) fail(kQuerySyntaxError, errcode::kItemNumSingle);
        term.num_min_value = term.num_max_value = numberOf(v);
        term.num_min_equal = term.num_max_equal = 'I';
        return;
    }
    // '[' makes the lower bound inclusive ('I'), '(' exclusive ('X'); the closing bracket decides
    // the upper bound the same way.
    term.num_min_equal = v[0] == '[' ? 'I' : 'X';
    std::size_t i = 1;
    if (i == v.size()) fail(kQuerySyntaxError, errcode::kItemLowerMissing);
    const Bound lower = readBound(v, i);
    if (!lower.ok) fail(kQuerySyntaxError, errcode::kItemLowerBad);
    if (i == v.size()) fail(kQuerySyntaxError, errcode::kItemCommaMissing);
    if (v[i++] != ',') fail(kQuerySyntaxError, errcode::kItemCommaWrong);
    if (i == v.size()) fail(kQuerySyntaxError, errcode::kItemUpperMissing);
    const Bound upper = readBound(v, i);
    if (!upper.ok) fail(kQuerySyntaxError, errcode::kItemUpperBad);
    if (i == v.size()) fail(kQuerySyntaxError, errcode::kItemCloseMissing);
    const char closing = v[i++];
    if (closing != ']' && closing != ')') fail(kQuerySyntaxError, errcode::kItemCloseWrong);
    if (i != v.size()) fail(kQuerySyntaxError, errcode::kItemTrailing);
    term.num_max_equal = closing == ']' ? 'I' : 'X';
    // A '*' bound is open: "(*,10]" gives min -DBL_MAX exclusive and max 10 inclusive.
    term.num_min_value = lower.star ? -DBL_MAX : lower.value;
    term.num_max_value = upper.star ? DBL_MAX : upper.value;
}

}  // namespace ndx
