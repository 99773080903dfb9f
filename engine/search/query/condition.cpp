/*
 * Turns a search condition of any of six types into a ParsedCondition: a postfix list of terms and
 * operators, plus the condition's code page, its type and whether it holds words, items or both.
 * `validateSearchCondition` runs the full sequence in order: reserved bytes, code page, parse,
 * then term, operator, mask, item, scope and skip checks. Simple lists and query texts are parsed
 * by their own tokenizers. Element arrays of kinds 3, 4 and 5 are read through an order
 * expression, and each numbered term is then filled from its array element. Every refusal goes
 * through `fail` with a return code and an errcode, so the first rule that is broken ends the
 * whole call.
 */
#include "search/query/condition.h"

#include "search/query/item_condition.h"
#include "search/query/order_tokenizer.h"
#include "search/query/parser.h"
#include "search/query/query_text.h"
#include "search/search_errcodes.h"
#include "search/query/simple_list.h"
#include "text/code_page.h"
#include "text/page_routines.h"

namespace ndx {
namespace {

constexpr int kMaxSeparator = 32;
constexpr int kMaxPrecision = 100;
constexpr int32_t kMaxBackrefPath = 224;
constexpr int kMaxCharItemNumber = 254;

// The byte range of a reserved member within its record.
template <class Record, std::size_t N>
ReservedRange reservedMember(const Record &record, const uint8_t (&member)[N]) {
    // The offset comes from the difference between the member's address and the record's address.
    // The end is inclusive, so a 4-byte member at offset 12 gives {12, 15}.
    const auto offset = static_cast<std::size_t>(member - reinterpret_cast<const uint8_t *>(&record));
    return {offset, offset + N - 1};
}

void checkWordReserved(const NDXStructWord &w) {
    checkReservedZero(&w,
                      {reservedMember(w, w.reserved1), reservedMember(w, w.reserved2), reservedMember(w, w.reserved3),
                       reservedMember(w, w.reserved4)},
                      errcode::kStructWordReserved);
}

void checkItemReserved(const NDXItemCond &i) {
    checkReservedZero(&i,
                      {reservedMember(i, i.reserved1), reservedMember(i, i.reserved2), reservedMember(i, i.reserved3),
                       reservedMember(i, i.reserved4)},
                      errcode::kItemReserved);
}

// The element's own reserved bytes are checked first, then those of the member its kind selects.
// Any kind other than NDX_MIX_WORD is checked as an item.
void checkMixReserved(const NDXMixElem &m) {
    checkReservedZero(&m, {reservedMember(m, m.reserved1), reservedMember(m, m.reserved2)}, errcode::kMixReserved);
    if (m.kind == NDX_MIX_WORD) {
        checkWordReserved(m.elem.word);
    } else {
        checkItemReserved(m.elem.item);
    }
}

template <class Element, class Check>
void checkElementsReserved(const Element *elements, int32_t count, Check check) {
    if (elements == nullptr) return;
    for (int32_t i = 0; i < count; ++i) check(elements[i]);
}

// A null pointer and an empty string both count as no order expression.
bool orderGiven(const char *order) { return order != nullptr && order[0] != 0; }

// `copyWordOptions` runs first, and the fields below are set after it, so they win over anything
// it copied. `origin` is what later tells word checks apart from item checks.
void fillWord(TermInfo &t, const NDXStructWord &w) {
    copyWordOptions(t, w);
    t.kind = w.type;
    t.wordp = reinterpret_cast<const uint8_t *>(w.wordp);
    t.word_len = w.word_len;
    t.weight = w.weight;
    t.origin = TermOrigin::kStructWord;
}

// An unknown item type is passed through unchanged as the term kind; `validateItem` then refuses
// it by its type.
char itemTermKind(char item_type) {
    switch (item_type) {
    case NDX_ITEM_CHAR: return term_kind::kCharItem;
    case NDX_ITEM_NUMBER: return term_kind::kNumItem;
    case NDX_ITEM_SET: return term_kind::kNumSet;
    case NDX_ITEM_BACKREF: return term_kind::kBackref;
    default: return item_type;
    }
}

// Only the fields that belong to the item's type are copied. A back reference reuses
// `wordp`/`word_len` for its path, so the word-length rule for kind `kBackref` in
// `validateWordTerm` applies to the path length.
void fillItem(TermInfo &t, const NDXItemCond &i) {
    t.kind = itemTermKind(i.item_type);
    t.item = true;
    t.item_number = i.item_number;
    t.origin = TermOrigin::kItemElement;
    switch (i.item_type) {
    case NDX_ITEM_CHAR:
        t.wordp = reinterpret_cast<const uint8_t *>(i.char_ptr);
        t.word_len = i.char_len;
        t.mask[0] = i.char_mask[0];
        t.mask[1] = i.char_mask[1];
        t.precision = i.char_precision;
        t.casesens = i.char_casesens;
        return;
    case NDX_ITEM_NUMBER:
        t.num_min_value = i.num_min_value;
        t.num_max_value = i.num_max_value;
        t.num_min_equal = i.num_min_equal;
        t.num_max_equal = i.num_max_equal;
        return;
    case NDX_ITEM_SET:
        t.value_count = i.value_count;
        t.values = i.values;
        return;
    case NDX_ITEM_BACKREF:
        t.wordp = reinterpret_cast<const uint8_t *>(i.backref_path);
        t.word_len = i.backref_len;
        return;
    default:
        return;
    }
}

bool hasItemTerm(const std::vector<PostfixEntry> &postfix) {
    for (const PostfixEntry &e : postfix) {
        if (e.type == kTokTerm && e.term.item) return true;
    }
    return false;
}

// Items have no positions, so an expression over items cannot ask for
// "within one unit".
void refuseWithinOverItems(const std::vector<PostfixEntry> &postfix) {
    if (!hasItemTerm(postfix)) return;
    for (const PostfixEntry &e : postfix) {
        if (e.type == kTokAndWithin) fail(kQuerySyntaxError, errcode::kOrderItemWithin);
    }
}

template <class TokenizerType>
void parseQuery(ParsedCondition &pc, const char *query, int32_t empty_errcode) {
    pc.text = atMemorySite(errcode::kParseMemoryPostfix, [&] {
        return normalizeQuery(pc.codepage, query != nullptr ? query : "", errcode::kQueryNormalize);
    });
    TokenizerType tokens(pc);
    pc.postfix = parseTokens(tokens, {kQueryMissing, empty_errcode});
}

// Whole-document terms count as neither words nor items, so an expression made only of them
// reports no parts.
ConditionParts partsOf(const std::vector<PostfixEntry> &postfix) {
    ConditionParts parts;
    for (const PostfixEntry &e : postfix) {
        if (e.type != kTokTerm || e.term.kind == term_kind::kWholeDoc) continue;
        (e.term.item ? parts.items : parts.words) = true;
    }
    return parts;
}

void fillMixed(TermInfo &t, const NDXMixElem &m) {
    if (m.kind == NDX_MIX_WORD) {
        fillWord(t, m.elem.word);
    } else {
        fillItem(t, m.elem.item);
    }
}

// How a condition over an element array fails.
struct ElementErrcodes {
    int32_t missing;  // 25: no elements or no order expression
    int32_t range;    // 102: an element number outside the array
    int32_t empty;    // 102: an expression without operands
};

// Kinds 3, 4 and 5: the elements' reserved bytes, the count and the order
// expression, then the expression, each term filled from its element.
template <class Element, class CheckReserved, class Fill>
void parseElements(ParsedCondition &pc, const Element *elements, int32_t count, const char *order,
                   CheckReserved checkReserved, ElementErrcodes codes, Fill fill) {
    // Reserved bytes are checked before the count and order. A null array skips this check, and a
    // count of zero or less checks no element.
    checkElementsReserved(elements, count, checkReserved);
    // All three cases share one errcode per element kind: an empty array, a missing array and a
    // missing or empty order string.
    if (count <= 0 || elements == nullptr || !orderGiven(order)) fail(kQueryMissing, codes.missing);
    // The tokenizer checks each number in the order string against `count`; a number outside the
    // array fails with `codes.range`.
    OrderTokenizer tokens(order, count, codes.range);
    pc.postfix = parseTokens(tokens, {kQuerySyntaxError, codes.empty});
    for (PostfixEntry &e : pc.postfix) {
        // Only terms that name an element carry `itemNo` >= 0, used as a zero-based index. For
        // order "1 + 2" the second term reads elements[1].
        if (e.type == kTokTerm && e.itemNo >= 0) fill(e.term, elements[e.itemNo]);
    }
    refuseWithinOverItems(pc.postfix);
}

constexpr ElementErrcodes kWordElementErrcodes{errcode::kWordsMissing, errcode::kOrderWordNumber,
                                               errcode::kEmptyOrderWords};
constexpr ElementErrcodes kItemElementErrcodes{errcode::kItemsMissing, errcode::kOrderItemNumber,
                                               errcode::kEmptyOrderItems};

bool oneOf(char c, std::string_view set) { return set.find(c) != std::string_view::npos; }

// A mask byte must be a character of the page that has a normalized form.
bool isValidMaskChar(int codepage, char mask) {
    const auto byte = static_cast<uint8_t>(mask);
    uint8_t normalized[kMaxCharWidth * 2] = {};
    OutputArea out{normalized, sizeof normalized};
    NormalizeArgs args;
    args.source = std::span<const uint8_t>(&byte, 1);
    const std::size_t width = charWidth(codepage);
    return normalizeChars(codepage, args, out) == RoutineResult::kOk && out.length == width &&
           normalized[width - 1] != marker::kNoForm;
}

// `rangenum` may be -1, 0 or positive. A positive count needs a range array, and any nonzero count
// needs a separator number from 0 to 32. A field number together with ranges is refused with the
// term's index as errcode: in the test, word "2" of "1 + 2" yields {120, 1}.
void validateWordTerm(const TermInfo &t, int32_t index) {
    if (!oneOf(t.kind, "BDEFSW")) fail(kParameterError, errcode::kTermKind);
    if (t.mask_priority != 0 && t.mask_priority != 1) fail(kParameterError, errcode::kTermMaskPriority);
    if (oneOf(t.kind, "WBE") && (t.wordp == nullptr || t.word_len <= 0)) fail(kParameterError, errcode::kTermText);
    if (t.kind == term_kind::kBackref && t.word_len >= kMaxBackrefPath) fail(kNameTooLong, errcode::kTermText);
    if (oneOf(t.kind, "WE") && (t.precision < 1 || t.precision > kMaxPrecision)) {
        fail(kMatchingLevelError, errcode::kTermPrecision);
    }
    if (t.kind != term_kind::kWord) return;
    const bool bad_ranges = t.rangenum < -1 || (t.rangenum > 0 && t.range == nullptr) ||
                            (t.rangenum != 0 && (t.range_dlmno < 0 || t.range_dlmno > kMaxSeparator));
    if (bad_ranges) fail(kRangeError, errcode::kTermRange);
    if (t.start_option != 0 && t.start_option != 'S') fail(kStartOptionError, errcode::kTermStartOption);
    if (t.fld_number != 0 && t.rangenum != 0) fail(kFieldError, index);
}

// Each operator code must be one of A, N, O or D, and D's separator must lie in 0..32. The list is
// then refused when it counts no operator at all, or when it has a single term and more than one
// operator.
void validateOperators(const std::vector<PostfixEntry> &postfix) {
    for (const PostfixEntry &e : postfix) {
        if (!isOperatorType(e.type)) continue;
        if (!oneOf(e.op.op, "ANOD")) fail(kOperatorError, errcode::kOperatorCode);
        if (e.op.op == op_code::kWithin && (e.op.op_dlmno < 0 || e.op.op_dlmno > kMaxSeparator)) {
            fail(kOperatorError, errcode::kOperatorSeparator);
        }
    }
    const PostfixCounts counts = countEntries(postfix);
    if (counts.operators == 0 || (counts.terms == 1 && counts.operators > 1)) {
        fail(kOperatorError, errcode::kOperatorCount);
    }
}

// Only kind-W terms that do not come from item elements are checked. Two equal nonzero masks are
// refused, and each nonzero mask byte must pass `isValidMaskChar` for the condition's code page.
void validateWordMasks(const std::vector<PostfixEntry> &postfix, int codepage) {
    for (const PostfixEntry &e : postfix) {
        const TermInfo &t = e.term;
        if (e.type != kTokTerm || t.kind != term_kind::kWord || t.origin == TermOrigin::kItemElement) continue;
        if (t.mask[0] == t.mask[1] && t.mask[0] != 0) fail(kMaskError, errcode::kWordMaskSame);
        for (const char m : t.mask) {
            if (m != 0 && !isValidMaskChar(codepage, m)) fail(kMaskError, errcode::kWordMaskInvalid);
        }
    }
}

// Several refusals use the element's index as errcode. Character items need a number from 1 to
// 254, text, a precision from 1 to 100 and a case flag of 'C' or 'N'. Numeric bounds must be 'I'
// or 'X'. A back reference path may be 1 to 224 bytes, inclusive.
void validateItem(const NDXItemCond &item, int32_t index) {
    switch (item.item_type) {
    case NDX_ITEM_CHAR:
        if (item.item_number < 1 || item.item_number > kMaxCharItemNumber) fail(kItemNumberError, index);
        if (item.char_ptr == nullptr || item.char_len <= 0) fail(kItemError, index);
        if (item.char_precision < 1 || item.char_precision > kMaxPrecision) {
            fail(kMatchingLevelError, errcode::kItemPrecision);
        }
        if (item.char_casesens != 'C' && item.char_casesens != 'N') fail(kCaseError, errcode::kItemCase);
        return;
    case NDX_ITEM_NUMBER:
        if (item.item_number < 1) fail(kItemNumberError, index);
        if (!oneOf(item.num_min_equal, "IX") || !oneOf(item.num_max_equal, "IX")) fail(kItemError, index);
        return;
    case NDX_ITEM_SET:
        if (item.item_number < 1) fail(kItemNumberError, index);
        if (item.value_count <= 0 || item.values == nullptr) fail(kItemError, index);
        return;
    case NDX_ITEM_BACKREF:
        if (item.backref_path == nullptr || item.backref_len < 1 || item.backref_len > kMaxBackrefPath) {
            fail(kBackrefError, errcode::kItemBackrefPath);
        }
        return;
    default:
        fail(kItemTypeError, index);
    }
}

// Items are checked from the caller's arrays, not from the postfix. Only item and mixed conditions
// are covered here; items written inside a query text are not passed through `validateItem`.
void validateItems(const NDXSearchCond &cond) {
    if (cond.cond_type == NDX_COND_ITEM) {
        for (int32_t i = 0; i < cond.item_num; ++i) validateItem(cond.item[i], i);
    } else if (cond.cond_type == NDX_COND_MIX) {
        for (int32_t i = 0; i < cond.mix_num; ++i) {
            if (cond.mix_elem[i].kind != NDX_MIX_WORD) validateItem(cond.mix_elem[i].elem.item, i);
        }
    }
}

// An empty scope (no documents) must still be of handle type. A non-empty scope must be of handle
// type and also carry a handle.
void validateScope(const NDXResult *scope) {
    if (scope == nullptr) return;
    if (scope->result_docnum == 0) {
        if (scope->res_type != NDX_RESULT_HANDLE) fail(kScopeError, errcode::kScopeEmptyType);
        return;
    }
    if (scope->res_type != NDX_RESULT_HANDLE) fail(kScopeError, errcode::kScopeType);
    if (scope->res_handle == nullptr) fail(kScopeError, errcode::kScopeNoHandle);
}

}  // namespace

// Checks the condition's own reserved bytes, then those of the simple options and their nested
// operator, then those of the skip info and the scope when they are set.
void checkConditionReserved(const NDXSearchCond &cond) {
    checkReservedZero(&cond,
                      {reservedMember(cond, cond.reserved1), reservedMember(cond, cond.reserved2),
                       reservedMember(cond, cond.reserved3), reservedMember(cond, cond.reserved4),
                       reservedMember(cond, cond.reserved6)},
                      errcode::kCondReserved);
    const NDXSimpleOption &opt = cond.simple_option;
    checkReservedZero(&opt,
                      {reservedMember(opt, opt.Operator.reserved1), reservedMember(opt, opt.Operator.reserved2),
                       reservedMember(opt, opt.reserved1), reservedMember(opt, opt.reserved2)},
                      errcode::kSimpleOptionReserved);
    if (const NDXSkipInfo *skip = cond.skip_info) {
        checkReservedZero(skip, {reservedMember(*skip, skip->reserved)}, errcode::kSkipReserved);
    }
    if (const NDXResult *scope = cond.scope) checkResultReserved(*scope);
}

void checkResultReserved(const NDXResult &r) {
    checkReservedZero(&r,
                      {reservedMember(r, r.reserved1), reservedMember(r, r.reserved2), reservedMember(r, r.reserved3),
                       reservedMember(r, r.reserved4)},
                      errcode::kResultReserved);
}

void checkConditionCodePage(const NDXSearchCond &cond, int32_t errcode) {
    if (!isValidCodePage(cond.codepage)) fail(kCodepageError, errcode);
}

ParsedCondition parseCondition(const NDXSearchCond &cond, ConditionTypes types) {
    // The type is compared with 32 first, so `condTypeBit` is only asked about types below 32. Any
    // type outside the caller's accepted set is refused with the caller's errcode.
    if (cond.cond_type >= 32 || (types.accepted & condTypeBit(cond.cond_type)) == 0) {
        fail(kParameterError, types.type_errcode);
    }
    ParsedCondition pc;
    pc.codepage = cond.codepage;
    pc.cond_type = cond.cond_type;
    switch (cond.cond_type) {
    case NDX_COND_SIMPLE: parseSimpleList(cond, pc); break;
    case NDX_COND_QUERY: parseQuery<QueryTokenizer>(pc, cond.query, errcode::kEmptyQuery); break;
    case NDX_COND_QUERY_ITEM: parseQuery<ItemQueryTokenizer>(pc, cond.query, errcode::kEmptyQueryItems); break;
    case NDX_COND_STRUCT:
        parseElements(pc, cond.struct_word, cond.struct_num, cond.struct_order, checkWordReserved,
                      kWordElementErrcodes, fillWord);
        break;
    case NDX_COND_ITEM:
        parseElements(pc, cond.item, cond.item_num, cond.item_order, checkItemReserved, kItemElementErrcodes,
                      fillItem);
        break;
    // With `kAllTypes`, the only type left here is NDX_COND_MIX. Mixed arrays fail with the
    // word-array errcodes.
    default:
        parseElements(pc, cond.mix_elem, cond.mix_num, cond.mix_order, checkMixReserved, kWordElementErrcodes,
                      fillMixed);
    }
    pc.parts = partsOf(pc.postfix);
    return pc;
}

void validateParsedCondition(const ParsedCondition &pc, const NDXSearchCond &cond) {
    // `ordinal` counts every term, so a term with no element number (simple or query) is reported
    // by its position. A term with an element number is reported by that number.
    int32_t ordinal = 0;
    for (const PostfixEntry &e : pc.postfix) {
        if (e.type != kTokTerm) continue;
        if (e.term.origin != TermOrigin::kItemElement) validateWordTerm(e.term, e.itemNo >= 0 ? e.itemNo : ordinal);
        ++ordinal;
    }
    validateOperators(pc.postfix);
    validateWordMasks(pc.postfix, pc.codepage);
    validateItems(cond);
    validateScope(cond.scope);
    if (cond.skip_info != nullptr && cond.skip_info->callback == nullptr) {
        fail(kParameterError, errcode::kSkipCallback);
    }
}

// Reserved bytes and code page are checked before parsing, so a condition that breaks both reports
// the reserved bytes.
ParsedCondition validateSearchCondition(const NDXSearchCond &cond) {
    checkConditionReserved(cond);
    checkConditionCodePage(cond, errcode::kSearchCodePage);
    constexpr unsigned kAllTypes = condTypeBit(NDX_COND_SIMPLE) | condTypeBit(NDX_COND_QUERY) |
                                   condTypeBit(NDX_COND_STRUCT) | condTypeBit(NDX_COND_ITEM) |
                                   condTypeBit(NDX_COND_MIX) | condTypeBit(NDX_COND_QUERY_ITEM);
    ParsedCondition pc = parseCondition(cond, {kAllTypes, errcode::kSearchCondType});
    validateParsedCondition(pc, cond);
    return pc;
}

// True only when a scope is given and it holds no documents; no scope is not an empty scope.
bool scopeIsEmpty(const NDXSearchCond &cond) { return cond.scope != nullptr && cond.scope->result_docnum == 0; }

}  // namespace ndx
