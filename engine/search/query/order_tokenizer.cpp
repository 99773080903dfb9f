/*
 * Turns an order expression into PostfixEntry tokens one per next() call, for the parser. Element
 * numbers become terms carrying only a 0-based itemNo. ! is split over two calls: the
 * whole-document term first, then a pending Special_Not held in not_due_ and not_mode_. Every
 * binary operator token and the Special_Not produced by ! may take a trailing S or F mode.
 */
#include "search/query/order_tokenizer.h"

#include <limits>

#include "search/query/query_text.h"
#include "search/query/query_tokenizer.h"
#include "search/search_errcodes.h"

namespace ndx {
namespace {

PostfixEntry orderOperator(int16_t type, char code) {
    PostfixEntry e;
    e.type = type;
    e.op.op = code;
    return e;
}

}  // namespace

// Only the byte directly after the operator counts, so "* S" leaves the S to fail as a bad
// character.
char OrderTokenizer::modeAfterOperator() {
    if (pos_ < order_.size() && isModeLetter(order_[pos_])) return order_[pos_++];
    return 0;
}

PostfixEntry OrderTokenizer::next() {
    // The second half of !: "!3" yields the whole-document term, then this Special_Not, then
    // element 3, which the parser turns into ALL [3] Special_Not.
    if (not_due_) {
        not_due_ = false;
        PostfixEntry op = orderOperator(kTokSpecialNot, op_code::kNot);
        op.mode = not_mode_;
        return op;
    }
    while (pos_ < order_.size() && static_cast<unsigned char>(order_[pos_]) < '!') ++pos_;
    if (pos_ == order_.size()) {
        PostfixEntry end;
        end.type = kTokEnd;
        return end;
    }
    const char c = order_[pos_++];
    PostfixEntry token;
    switch (c) {
    case '*':
        // A digit directly after * makes a within operator, so "1*2+3" reads *2 as a separator,
        // not as element 2.
        if (pos_ < order_.size() && isDigit(order_[pos_])) {
            std::size_t n = 0;
            while (pos_ + n < order_.size() && isDigit(order_[pos_ + n])) ++n;
            token = orderOperator(kTokAndWithin, op_code::kWithin);
            token.op.op_dlmno = static_cast<int16_t>(
                digitsValue(order_.substr(pos_, n), static_cast<uint64_t>(std::numeric_limits<int16_t>::max())));
            pos_ += n;
        } else {
            token = orderOperator(kTokAnd, op_code::kAnd);
        }
        break;
    case '+': token = orderOperator(kTokOr, op_code::kOr); break;
    case '-': token = orderOperator(kTokNot, op_code::kNot); break;
    case '#': token = orderOperator(kTokSpecialNot, op_code::kNot); break;
    // Parentheses return before the mode check, so a letter after them is a syntax error.
    case '(': token.type = kTokOpen; return token;
    case ')': token.type = kTokClose; return token;
    case '!':
        not_due_ = true;
        not_mode_ = modeAfterOperator();
        return wholeDocumentTerm();
    default: {
        if (!isDigit(c)) fail(kQuerySyntaxError, errcode::kOrderCharacter);
        std::size_t n = 1;
        while (pos_ - 1 + n < order_.size() && isDigit(order_[pos_ - 1 + n])) ++n;
        // The limit count+1 lets an overlong number, such as twenty nines, still fall outside
        // 1..count and fail the range check below rather than pass.
        const uint64_t number = digitsValue(order_.substr(pos_ - 1, n), static_cast<uint64_t>(count_) + 1);
        pos_ += n - 1;
        if (number < 1 || number > static_cast<uint64_t>(count_)) fail(kQuerySyntaxError, range_errcode_);
        token.type = kTokTerm;
        // Element numbers are 1-based in the text: "3" becomes itemNo 2.
        token.itemNo = static_cast<int32_t>(number - 1);
        return token;
    }
    }
    token.mode = modeAfterOperator();
    return token;
}

}  // namespace ndx
