/*
 * Implements the condition's pointer storage and two postfix helpers. Kept vectors live in deques,
 * so adding one never moves those before it, and the data pointers handed to terms stay valid
 * after a move of the condition.
 */
#include "search/query/postfix.h"

namespace ndx {

const uint8_t *ParsedCondition::keepBytes(std::vector<uint8_t> bytes) {
    return kept_bytes_.emplace_back(std::move(bytes)).data();
}

const NDXRange *ParsedCondition::keepRanges(std::vector<NDXRange> ranges) {
    return kept_ranges_.emplace_back(std::move(ranges)).data();
}

// A prefix ! becomes this whole-document term, marked negated.
PostfixEntry wholeDocumentTerm() {
    PostfixEntry e;
    e.type = kTokTerm;
    e.term.kind = term_kind::kWholeDoc;
    e.term.origin = TermOrigin::kWholeDoc;
    e.whole_doc = 'Y';
    e.negate = 'Y';
    return e;
}

// Absorbed entries (type 50) count neither as terms nor as operators.
PostfixCounts countEntries(const std::vector<PostfixEntry> &postfix) {
    PostfixCounts counts;
    for (const PostfixEntry &e : postfix) {
        if (e.type == kTokTerm) ++counts.terms;
        if (isOperatorType(e.type)) ++counts.operators;
    }
    return counts;
}

}  // namespace ndx
