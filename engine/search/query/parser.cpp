/*
 * Converts a token stream into a postfix array with an operator-precedence stack. Each token from
 * the Tokenizer is first checked against kFollow for its predecessor, then placed by kPrecedence,
 * which pushes it, drops it with the stack top, or emits the top and retries. parseTokens runs
 * this and pads a lone term with a one-operand OR. optimizePostfix then merges nested operators of
 * the same kind into one wider operator and marks the merged children absorbed. checkQuerySize
 * limits term count and nesting depth and skips absorbed entries. operatorListing renders
 * operators for the trace and the tests.
 */
#include "search/query/parser.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "frame/trace.h"
#include "search/search_errcodes.h"

namespace ndx {
namespace {

// Token types index both tables directly: 0 is the start and the sentinel, and 10 is the end.
constexpr int kTypes = 11;  // token types 0-10

// kFollow[previous][next]: may next come directly after previous.
constexpr bool kFollow[kTypes][kTypes] = {
    // start  +  /  *  *n -  #  (  )  term end
    {0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 1},  // start
    {0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0},  // +
    {0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0},  // /
    {0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0},  // *
    {0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0},  // *n
    {0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0},  // -
    {0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0},  // #
    {0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 0},  // (
    {0, 1, 1, 1, 1, 1, 1, 0, 1, 0, 1},  // )
    {0, 1, 1, 1, 1, 1, 1, 0, 1, 0, 1},  // term
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},  // end
};

// D fires only for '(' meeting ')', so parentheses vanish, and for the sentinel meeting the end,
// which empties the stack. For example, "(1 + 2)": the ')' emits + through O, then meets '(' and
// both are dropped.
constexpr int P = -1;  // push the incoming token
constexpr int D = 0;   // discard the top and the incoming token
constexpr int O = 1;   // pop the top, emit it, look again

// kPrecedence[top][incoming].
constexpr int kPrecedence[kTypes][kTypes] = {
    // start  +  /  *  *n -  #  (  )  term end
    {P, P, P, P, P, P, P, P, P, P, D},  // sentinel
    {P, O, P, P, P, P, P, P, O, P, O},  // +
    {P, O, O, O, O, O, P, P, O, P, O},  // /
    {P, O, O, O, O, O, P, P, O, P, O},  // *
    {P, O, O, O, O, O, P, P, O, P, O},  // *n
    {P, O, O, O, O, O, P, P, O, P, O},  // -
    {P, O, O, O, O, O, O, P, O, P, O},  // #
    {P, P, P, P, P, P, P, P, D, P, O},  // (
    {O, O, O, O, O, O, O, O, O, O, O},  // ) (never on the stack)
    {O, O, O, O, O, O, O, O, O, O, O},  // term
    {O, O, O, O, O, O, O, O, O, O, O},  // end (never on the stack)
};

// Only operators and terms reach the postfix array; parentheses, start and end are dropped on
// their way off the stack.
bool isEmitted(int type) { return (type >= kTokOr && type <= kTokSpecialNot) || type == kTokTerm; }

class ExpressionParser {
public:
    // The sentinel, of type 0, sits under everything. Its row pushes every token except the end,
    // so the end token is what finally clears it.
    explicit ExpressionParser(Tokenizer &tokens) : tokens_(tokens) {
        atMemorySite(errcode::kParseMemoryStart, [&] { stack_.reserve(100); });
        stack_.push_back(PostfixEntry{});  // the sentinel, type 0
    }

    std::vector<PostfixEntry> run() {
        int previous = kTokStart;
        for (;;) {
            PostfixEntry token = tokens_.next();
            trackDepth(token.type);
            // For example, in "1 2" a term follows a term, and in "1 *2 +3" + follows an operator;
            // both fail here.
            if (!kFollow[previous][token.type]) fail(kSequenceError, errcode::kParseSequence);
            previous = token.type;
            const bool end = token.type == kTokEnd;
            place(std::move(token));
            if (end) break;
        }
        // Checked only after the end, so an unclosed "(1" passes the token loop and fails here.
        if (depth_ != 0) fail(kParenthesisError, errcode::kParseOpenDepth);
        if (!stack_.empty()) fail(kSequenceError, errcode::kParseStackLeft);
        return std::move(postfix_);
    }

private:
    void trackDepth(int type) {
        if (type == kTokOpen) ++depth_;
        // A surplus close fails at once, before the precedence tables see it; for example, "1)"
        // fails here.
        if (type == kTokClose && --depth_ < 0) fail(kParenthesisError, errcode::kParseNegativeDepth);
    }

    // An O step emits the top and loops with the new top. The incoming token itself is consumed
    // only by a push or a discard.
    void place(PostfixEntry token) {
        for (;;) {
            switch (kPrecedence[stack_.back().type][token.type]) {
            case P:
                atMemorySite(errcode::kParseMemoryStack, [&] { stack_.push_back(std::move(token)); });
                return;
            case D:
                stack_.pop_back();
                return;
            default:
                emit();
            }
        }
    }

    void emit() {
        PostfixEntry top = std::move(stack_.back());
        stack_.pop_back();
        if (!isEmitted(top.type)) return;
        // Every operator leaves the parser binary; optimizePostfix may widen the arity later.
        if (isOperatorType(top.type)) top.arity = 2;
        atMemorySite(errcode::kParseMemoryPostfix, [&] { postfix_.push_back(std::move(top)); });
    }

    Tokenizer &tokens_;
    std::vector<PostfixEntry> stack_;
    std::vector<PostfixEntry> postfix_;
    int depth_ = 0;
};

// The one-operand OR that gives a lone term an operator root, as in "T1=abc + (1)".
PostfixEntry paddingOr() {
    PostfixEntry e;
    e.type = kTokOr;
    e.op.op = op_code::kOr;
    e.arity = 1;
    return e;
}

// The whole op record must match, so *2 and *3, or * and *S, do not merge.
bool absorbs(const PostfixEntry &parent, const PostfixEntry &child) {
    return child.type == parent.type && child.mode == parent.mode &&
           std::memcmp(&child.op, &parent.op, sizeof parent.op) == 0;
}

void traceListing(const std::vector<PostfixEntry> &postfix) {
    if (!trace::on()) return;
    trace::title("<< Optimized query >>");
    for (const PostfixEntry &e : postfix) {
        // Absorbed entries are skipped, so the trace shows the optimized shape.
        if (e.type == kTokAbsorbed) continue;
        if (e.type != kTokTerm) {
            const std::string text = operatorListing(e);
            trace::param("Operator", text.data(), text.size());
        } else if (e.whole_doc == 'Y') {
            trace::param("postfix[px].whole_doc", &e.whole_doc, sizeof e.whole_doc);
        } else if (e.itemNo >= 0) {
            trace::param("postfix[px].itemNo", &e.itemNo, sizeof e.itemNo);
        } else {
            trace::bytes("postfix[px].winfoX.wi.wordp", e.term.wordp, static_cast<std::size_t>(e.term.word_len));
        }
    }
}

}  // namespace

std::vector<PostfixEntry> parseTokens(Tokenizer &tokens, EmptyExpressionError empty) {
    std::vector<PostfixEntry> postfix = ExpressionParser(tokens).run();
    if (postfix.size() == 1 && postfix.front().type == kTokTerm) {
        atMemorySite(errcode::kParseMemoryPostfix, [&] { postfix.push_back(paddingOr()); });
    }
    // An expression with no operands, such as "()", emits nothing and reports the caller's empty
    // error.
    if (postfix.empty()) fail(empty.retcode, empty.errcode);
    return postfix;
}

void optimizePostfix(std::vector<PostfixEntry> &postfix) {
    // Arrays of two entries or fewer are left as they are, such as a term with its padding OR.
    if (postfix.size() > 2) {
        // markers holds the indices of operand roots not yet taken by an operator, in order.
        std::vector<std::size_t> markers;
        for (std::size_t i = 0; i < postfix.size(); ++i) {
            PostfixEntry &e = postfix[i];
            if (e.type == kTokAbsorbed) continue;
            if (e.type != kTokTerm) {
                const auto k = static_cast<std::size_t>(e.arity);
                if (markers.size() < k) fail(kQuerySyntaxError, errcode::kOptimizeOperands);
                // NOT and Special_Not never merge; only OR, /, AND and within operators do.
                const bool flattens = e.type != kTokNot && e.type != kTokSpecialNot;
                int32_t arity = e.arity;
                for (std::size_t j = markers.size() - k; j < markers.size(); ++j) {
                    PostfixEntry &child = postfix[markers[j]];
                    // Only direct children are merged, and an absorbed child's own operands stay
                    // in place. For example, "1 + (2 + 3)" is [1][2][3]+ +: the outer + takes the
                    // inner one, reaches arity 2+2-1=3, and the inner + becomes absorbed.
                    if (flattens && absorbs(e, child)) {
                        arity += child.arity - 1;
                        child.type = kTokAbsorbed;
                    }
                }
                e.arity = arity;
                markers.resize(markers.size() - k);
            }
            markers.push_back(i);
        }
        // Exactly one root must remain, and it must be an operator.
        if (markers.size() != 1 || postfix[markers.front()].type == kTokTerm) {
            fail(kQuerySyntaxError, errcode::kOptimizeRemainder);
        }
    }
    traceListing(postfix);
}

void checkQuerySize(const std::vector<PostfixEntry> &postfix) {
    // For each pending operand, the depth of operators beneath it.
    std::vector<int> depths;  // of the operands not yet taken by an operator
    std::size_t terms = 0;
    for (const PostfixEntry &e : postfix) {
        if (e.type == kTokAbsorbed) continue;
        if (e.type == kTokTerm) {
            if (++terms > kMaxQueryTerms) fail(kBigDataOverflow, errcode::kQueryTooManyTerms);
            depths.push_back(0);
            continue;
        }
        // The arity is clamped to the pending operands, so a malformed entry cannot read past the
        // stack.
        const auto taken = std::min(static_cast<std::size_t>(std::max(e.arity, 0)), depths.size());
        int deepest = 0;
        for (std::size_t i = depths.size() - taken; i < depths.size(); ++i) deepest = std::max(deepest, depths[i]);
        depths.resize(depths.size() - taken);
        // For example, "1 + (2 * 3)" gives * depth 1 and + depth 2. A flattened operator counts as
        // one level however many operands it has.
        if (deepest + 1 > kMaxNestingDepth) fail(kBigDataOverflow, errcode::kQueryTooDeep);
        depths.push_back(deepest + 1);
    }
}

std::string operatorListing(const PostfixEntry &entry) {
    char text[48];
    switch (entry.type) {
    case kTokOr: std::snprintf(text, sizeof text, "+ (%d)", entry.arity); break;
    case kTokSlash: std::snprintf(text, sizeof text, "/ (%d)", entry.arity); break;
    case kTokAnd: std::snprintf(text, sizeof text, "* (%d)", entry.arity); break;
    case kTokAndWithin: std::snprintf(text, sizeof text, "*%d (%d)", entry.op.op_dlmno, entry.arity); break;
    case kTokNot: std::snprintf(text, sizeof text, "- (%d)", entry.arity); break;
    case kTokSpecialNot: std::snprintf(text, sizeof text, "Special_Not (%d)", entry.arity); break;
    default: std::snprintf(text, sizeof text, "??????");
    }
    return text;
}

}  // namespace ndx
