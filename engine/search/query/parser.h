// The operator-precedence parser shared by the query language and the order
// expressions, and the optimizer that flattens its output.
//
// Follow table (may token B come directly after token A):
// | A (previous)           | allowed B              |
// |------------------------|------------------------|
// | start                  | (, term, end           |
// | operator (types 1-6)   | (, term                |
// | (                      | (, ), term             |
// | )                      | operator, ), end       |
// | term                   | operator, ), end       |
//
// Precedence (top of stack against the incoming token): push, pop (emit the
// top and look again), or discard the pair (matched parentheses; the
// sentinel meeting the end):
// | top \ incoming | +    | / * *n - | #    | (    | )       | end  | term |
// |----------------|------|----------|------|------|---------|------|------|
// | sentinel       | push | push     | push | push | push    | stop | push |
// | +              | pop  | push     | push | push | pop     | pop  | push |
// | / * *n -       | pop  | pop      | push | push | pop     | pop  | push |
// | #              | pop  | pop      | pop  | push | pop     | pop  | push |
// | (              | push | push     | push | push | discard | pop  | push |
// | term           | pop  | pop      | pop  | pop  | pop     | pop  | pop  |
// So # (and prefix !) binds tightest, then * *n -, then +; all binary
// operators are left-associative, and terms leave in source order.
#ifndef NDX_SEARCH_QUERY_PARSER_H
#define NDX_SEARCH_QUERY_PARSER_H

#include <cstdint>
#include <vector>

#include "search/query/postfix.h"

namespace ndx {

// Hands the parser one token a call; the last is type kTokEnd.
class Tokenizer {
public:
    virtual ~Tokenizer() = default;
    virtual PostfixEntry next() = 0;
};

// How an expression without operands fails.
struct EmptyExpressionError {
    int32_t retcode;
    int32_t errcode;
};

// Parses the tokens into postfix order. A single operand gets a padding OR
// of arity 1, so the array always ends in an operator.
std::vector<PostfixEntry> parseTokens(Tokenizer &tokens, EmptyExpressionError empty);

// Flattens chains of equal operators in place (a + (b + c) becomes one OR
// of arity 3; the absorbed operators become kTokAbsorbed) and lists the
// result in the trace. Arrays of one or two entries stay as they are.
void optimizePostfix(std::vector<PostfixEntry> &postfix);

// The largest number of operands in a query, and the deepest nesting of
// operators it may have once equal operators are flattened. Evaluation
// walks the operator tree on the caller's stack, so the depth bounds the
// stack a search takes; the number of operands bounds its lookups.
inline constexpr std::size_t kMaxQueryTerms = 10000;
inline constexpr int kMaxNestingDepth = 256;

// Refuses an optimized postfix array beyond those limits with 129 and
// errcode kQueryTooManyTerms or kQueryTooDeep.
void checkQuerySize(const std::vector<PostfixEntry> &postfix);

// The listing of an entry as the trace shows operators ("+ (2)", "*3 (2)",
// "Special_Not (2)", "??????" for a type without a listing).
std::string operatorListing(const PostfixEntry &entry);

}  // namespace ndx

#endif  // NDX_SEARCH_QUERY_PARSER_H
