/*
 * Converts a search condition into the struct or mix form. The result is a single malloc'd buffer
 * that the caller's handle owns. convertSearchCondition checks and parses the condition. A
 * condition already in the target form is copied as it is; any other goes through convertParsed.
 * That step optimizes the postfix, rebuilds it as a tree, numbers the terms and converts their
 * texts to code page bytes. It then builds the order expression, and BufferWriter lays out the
 * elements, range pairs, texts and order string in one buffer. The output condition points into
 * that buffer, so it stays usable only until the handle is emptied or released.
 */
#include "search/query/cond_convert.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "search/query/condition.h"
#include "search/query/parser.h"
#include "search/query/query_text.h"
#include "search/search_errcodes.h"

namespace ndx {
namespace {

// The errcodes and condition types of one entry point.
struct ConvertRules {
    // The first nine fields are the errcodes this entry point reports for each kind of failure.
    int32_t handle_missing;
    int32_t output_missing;
    int32_t handle_memory;
    int32_t codepage;
    int32_t cond_type;
    int32_t no_terms;
    int32_t binary_not;
    int32_t term_kind;
    int32_t buffer_memory;
    // A bit set of condTypeBit values naming the condition types the parser accepts here.
    unsigned accepted;
    uint8_t copied_type;  // taken over unchanged
    const char *term_kinds;  // kinds a converted term may have
};

// Struct conversion accepts simple, query and struct conditions. Struct conditions are copied
// unchanged, and every converted term must be of kind W or B.
constexpr ConvertRules kStructRules{errcode::kConvertHandleMissing, errcode::kConvertOutputMissing,
                                    errcode::kConvertHandleMemory,  errcode::kConvertCodePage,
                                    errcode::kConvertCondType,      errcode::kConvertNoTerms,
                                    errcode::kConvertBinaryNot,     errcode::kConvertTermKind,
                                    errcode::kConvertBufferMemory,
                                    condTypeBit(NDX_COND_SIMPLE) | condTypeBit(NDX_COND_QUERY) |
                                        condTypeBit(NDX_COND_STRUCT),
                                    NDX_COND_STRUCT, "WB"};

// Mix conversion accepts mix and query-item conditions. Mix conditions are copied unchanged, and
// converted terms may be of kind W, B, E or F.
constexpr ConvertRules kMixRules{errcode::kMixHandleMissing, errcode::kMixOutputMissing,
                                 errcode::kMixHandleMemory,  errcode::kMixCodePage,
                                 errcode::kMixCondType,      errcode::kMixNoTerms,
                                 errcode::kMixBinaryNot,     errcode::kMixTermKind,
                                 errcode::kMixBufferMemory,
                                 condTypeBit(NDX_COND_MIX) | condTypeBit(NDX_COND_QUERY_ITEM),
                                 NDX_COND_MIX, "WBEF"};

constexpr std::size_t kTextAlignment = 8;
// Element word lengths are int16_t, so a term text longer than 32767 bytes cannot be stored.
constexpr int32_t kMaxWordBytes = std::numeric_limits<int16_t>::max();

// Rounds up to a multiple of 8, so 0 stays 0, 5 becomes 8, 8 stays 8 and 9 becomes 16. Each term
// text therefore takes whole 8-byte slots.
std::size_t padded(std::size_t n) { return (n + kTextAlignment - 1) / kTextAlignment * kTextAlignment; }

// The optimized postfix array as a tree.
struct Node {
    // Points into the parsed postfix vector, which must outlive the tree. The number stays 0 for
    // operators and for dropped whole-document terms.
    const PostfixEntry *entry;
    std::vector<std::size_t> kids;
    int32_t number = 0;  // a term's element number, 1-based
};

class ConditionTree {
public:
    // Evaluates the postfix as a stack of node indices. An operator pops its arity's worth of
    // operands as its kids, in left-to-right order. For "A B +", A and B push indices 0 and 1, and
    // + takes kids {0, 1}, leaving [2]. A zero arity, a stack too short for the arity, or anything
    // other than exactly one leftover node means the postfix is malformed.
    ConditionTree(const std::vector<PostfixEntry> &postfix, const ConvertRules &rules) {
        std::vector<std::size_t> stack;
        for (const PostfixEntry &e : postfix) {
            if (e.type == kTokAbsorbed) continue;
            nodes_.push_back({&e, {}, 0});
            if (e.type != kTokTerm) {
                const auto k = static_cast<std::size_t>(e.arity);
                if (k == 0 || stack.size() < k) fail(kUnexpectedError, errcode::kConvertMalformed);
                nodes_.back().kids.assign(stack.end() - static_cast<std::ptrdiff_t>(k), stack.end());
                stack.resize(stack.size() - k);
            }
            stack.push_back(nodes_.size() - 1);
        }
        if (stack.size() != 1) fail(kUnexpectedError, errcode::kConvertMalformed);
        root_ = stack.front();
        numberTerms(rules);
    }

    const std::vector<Node> &nodes() const { return nodes_; }

    // The order expression in infix form.
    std::string infix() const {
        std::string out;
        write(root_, true, out);
        return out;
    }

private:
    bool isWholeDoc(std::size_t n) const { return nodes_[n].entry->type == kTokTerm && nodes_[n].entry->whole_doc == 'Y'; }

    // Whole-document terms are dropped: each must be the left operand of a
    // #, which then becomes unary. The other terms are numbered in order.
    void numberTerms(const ConvertRules &rules) {
        std::vector<bool> dropped(nodes_.size(), false);
        for (const Node &n : nodes_) {
            if (n.entry->type != kTokSpecialNot) continue;
            if (n.kids.size() != 2) fail(kUnexpectedError, errcode::kConvertNotArity);
            if (!isWholeDoc(n.kids[0])) fail(kUnexpectedError, rules.binary_not);
            dropped[n.kids[0]] = true;
        }
        int32_t number = 0;
        for (std::size_t i = 0; i < nodes_.size(); ++i) {
            const PostfixEntry &e = *nodes_[i].entry;
            if (e.type != kTokTerm) continue;
            if (isWholeDoc(i)) {
                // A whole-document term that is not the left operand of a special NOT has no place
                // in the converted form.
                if (!dropped[i]) fail(kUnexpectedError, errcode::kConvertMalformed);
                continue;
            }
            // strchr also finds the terminating NUL, so a kind of 0 would pass the search; it has
            // to be rejected separately.
            if (std::strchr(rules.term_kinds, e.term.kind) == nullptr || e.term.kind == 0) {
                fail(kUnexpectedError, rules.term_kind);
            }
            nodes_[i].number = ++number;
        }
        if (number == 0) fail(kQueryMissing, rules.no_terms);
    }

    // Returns the operator's symbol with its mode character appended, if any, and a trailing
    // blank. A within operator carries its separator number, as in "*3".
    static std::string spelling(const PostfixEntry &e) {
        std::string s;
        switch (e.type) {
        case kTokOr: s = "+"; break;
        case kTokAnd: s = "*"; break;
        case kTokAndWithin: s = "*" + std::to_string(e.op.op_dlmno); break;
        case kTokNot: s = "-"; break;
        default: s = "?";
        }
        if (e.mode != 0) s += e.mode;
        return s + " ";
    }

    // Only the root is written without parentheses. A tree for (A + B) * C with terms 1, 2 and 3
    // writes "( 1 + 2 ) * 3 ". A special NOT writes only its right kid, because its whole-document
    // left kid was dropped.
    void write(std::size_t index, bool outer, std::string &out) const {
        const Node &n = nodes_[index];
        const PostfixEntry &e = *n.entry;
        if (e.type == kTokTerm) {
            out += std::to_string(n.number) + " ";
        } else if (e.type == kTokSpecialNot) {
            out += "!";
            if (e.mode != 0) out += e.mode;
            out += " ";
            write(n.kids[1], false, out);
        } else {
            if (!outer) out += "( ";
            for (std::size_t i = 0; i < n.kids.size(); ++i) {
                if (i > 0) out += spelling(e);
                write(n.kids[i], false, out);
            }
            if (!outer) out += ") ";
        }
    }

    std::vector<Node> nodes_;
    std::size_t root_ = 0;
};

// The order expression of a simple condition: the word numbers joined by
// its one operator.
std::string simpleOrder(int32_t words, const NDXOperator &op) {
    // Simple conditions have no tree. Words 1 to words are joined by the single operator, each
    // number followed by a blank, and an unknown operator joins them with '?'.
    std::string joiner;
    switch (op.op) {
    case op_code::kAnd: joiner = " * "; break;
    case op_code::kOr: joiner = " + "; break;
    case op_code::kNot: joiner = " - "; break;
    case op_code::kWithin: joiner = " *" + std::to_string(op.op_dlmno) + " "; break;
    default: joiner = " ? ";
    }
    std::string out;
    for (int32_t n = 1; n <= words; ++n) {
        if (n > 1) out += joiner;
        out += std::to_string(n) + " ";
    }
    return out;
}

// One converted term: its entry and its text in code page bytes.
struct ConvertedTerm {
    const PostfixEntry *entry;
    std::vector<uint8_t> text;
};

// Returns no text when the term has no word. A back-reference's bytes are kept raw, while every
// other text is converted to the code page and must fit the int16_t length.
std::vector<uint8_t> termText(const TermInfo &t, int codepage) {
    if (t.wordp == nullptr || t.word_len <= 0) return {};
    const std::span<const uint8_t> bytes(t.wordp, static_cast<std::size_t>(t.word_len));
    if (t.kind == term_kind::kBackref) return {bytes.begin(), bytes.end()};
    std::vector<uint8_t> text = codePageBytes(codepage, bytes, errcode::kConvertUnnormalize);
    if (text.size() > static_cast<std::size_t>(kMaxWordBytes)) fail(kParameterError, errcode::kTermTooLong);
    return text;
}

// Only word terms with a positive range count and a range array bring range pairs. A range count
// of -1, for example, gives 0.
std::size_t rangePairs(const TermInfo &t) {
    return t.kind == term_kind::kWord && t.rangenum > 0 && t.range != nullptr ? static_cast<std::size_t>(t.rangenum)
                                                                              : 0;
}

// Lays the converted condition out in one buffer.
class BufferWriter {
public:
    BufferWriter(const std::vector<ConvertedTerm> &terms, const std::string &order, ConvertForm form)
        : terms_(terms), order_(order), element_size_(form == ConvertForm::kStruct ? sizeof(NDXStructWord)
                                                                                   : sizeof(NDXMixElem)) {}

    // The buffer holds the element array, then every term's range pairs, then each text padded to
    // 8, then the order string and its NUL. For example, two terms with 2 range pairs in total,
    // texts of 3 and 9 bytes and order "1 * 2 " need 2 elements plus 2 ranges plus 8 + 16 + 7
    // bytes.
    std::size_t size() const {
        std::size_t total = terms_.size() * element_size_ + order_.size() + 1;
        for (const ConvertedTerm &t : terms_) {
            total += rangePairs(t.entry->term) * sizeof(NDXRange) + padded(t.text.size());
        }
        return total;
    }

    // Fills buffer (of size()) and returns the element array.
    void *write(uint8_t *buffer, ConvertForm form) const {
        // Zeroing leaves padding bytes and untouched element fields at 0.
        std::memset(buffer, 0, size());
        uint8_t *ranges = buffer + terms_.size() * element_size_;
        std::size_t range_bytes = 0;
        for (const ConvertedTerm &t : terms_) range_bytes += rangePairs(t.entry->term) * sizeof(NDXRange);
        uint8_t *texts = ranges + range_bytes;
        for (std::size_t i = 0; i < terms_.size(); ++i) {
            const TermInfo &info = terms_[i].entry->term;
            const std::vector<uint8_t> &text = terms_[i].text;
            const NDXRange *range = nullptr;
            if (const std::size_t pairs = rangePairs(info)) {
                std::memcpy(ranges, info.range, pairs * sizeof(NDXRange));
                // Range and text pointers point into this buffer, so the elements are valid only
                // while the buffer stays where it is.
                range = reinterpret_cast<const NDXRange *>(ranges);
                ranges += pairs * sizeof(NDXRange);
            }
            // An empty text gets a null pointer and, since padded(0) is 0, no bytes.
            const char *chars = text.empty() ? nullptr : reinterpret_cast<const char *>(texts);
            if (!text.empty()) std::memcpy(texts, text.data(), text.size());
            texts += padded(text.size());
            if (form == ConvertForm::kStruct) {
                reinterpret_cast<NDXStructWord *>(buffer)[i] = structWord(info, chars, text.size(), range);
            } else {
                reinterpret_cast<NDXMixElem *>(buffer)[i] = mixElement(info, chars, text.size(), range);
            }
        }
        // The order string ends the buffer at size() minus its length minus 1, which is the offset
        // that orderIn computes again.
        std::memcpy(texts, order_.c_str(), order_.size() + 1);
        return buffer;
    }

    const char *orderIn(uint8_t *buffer) const { return reinterpret_cast<const char *>(buffer + size() - order_.size() - 1); }

private:
    static NDXStructWord structWord(const TermInfo &t, const char *text, std::size_t length, const NDXRange *range) {
        NDXStructWord w{};
        copyWordOptions(w, t);
        w.type = t.kind;
        w.wordp = text;
        // The cast cannot overflow, because termText has already rejected texts longer than 32767
        // bytes.
        w.word_len = static_cast<int16_t>(length);
        w.range = range;
        w.weight = t.weight;
        return w;
    }

    // Non-item terms are wrapped as word elements. Character items carry the text with its masks,
    // precision and case option. Every other item takes only the numeric bounds and ignores the
    // text.
    static NDXMixElem mixElement(const TermInfo &t, const char *text, std::size_t length, const NDXRange *range) {
        NDXMixElem m{};
        if (!t.item) {
            m.kind = NDX_MIX_WORD;
            m.elem.word = structWord(t, text, length, range);
            return m;
        }
        m.kind = NDX_MIX_ITEM;
        NDXItemCond &item = m.elem.item;
        item.item_number = t.item_number;
        if (t.kind == term_kind::kCharItem) {
            item.item_type = NDX_ITEM_CHAR;
            item.char_ptr = text;
            item.char_len = static_cast<int16_t>(length);
            item.char_mask[0] = t.mask[0];
            item.char_mask[1] = t.mask[1];
            item.char_precision = t.precision;
            item.char_casesens = t.casesens;
        } else {
            item.item_type = NDX_ITEM_NUMBER;
            item.num_min_value = t.num_min_value;
            item.num_max_value = t.num_max_value;
            item.num_min_equal = t.num_min_equal;
            item.num_max_equal = t.num_max_equal;
        }
        return m;
    }

    // Held by reference, so the writer must not outlive the terms or the order string it was built
    // from.
    const std::vector<ConvertedTerm> &terms_;
    const std::string &order_;
    std::size_t element_size_;
};

struct FreeDeleter {
    void operator()(void *p) const { std::free(p); }
};

// Gives the caller a handle with no buffer: the previous one, emptied, or a new one.
NDXCondHandle *emptyHandle(NDXCondHandle **hdlpp, const ConvertRules &rules) {
    // The old buffer is freed here, so any output earlier converted through this handle stops
    // being usable.
    if (NDXCondHandle *h = *hdlpp) {
        std::free(h->buffer);
        h->buffer = nullptr;
        h->size = 0;
        return h;
    }
    auto *h = new (std::nothrow) NDXCondHandle{};
    if (h == nullptr) fail(kMemoryError, rules.handle_memory);
    *hdlpp = h;
    return h;
}

void convertParsed(ParsedCondition &pc, const NDXSearchCond &cond, NDXCondHandle *handle, NDXSearchCond *out,
                   ConvertForm form, const ConvertRules &rules) {
    // Simple conditions skip optimization, since their order expression is rebuilt by simpleOrder
    // rather than taken from the tree.
    if (cond.cond_type != NDX_COND_SIMPLE) optimizePostfix(pc.postfix);
    checkQuerySize(pc.postfix);
    const ConditionTree tree(pc.postfix, rules);
    std::vector<ConvertedTerm> terms;
    for (const Node &n : tree.nodes()) {
        // Terms are pushed in node order, so terms[k] is the element numbered k + 1, the number
        // the order expression uses.
        if (n.number > 0) terms.push_back({n.entry, termText(n.entry->term, pc.codepage)});
    }
    const std::string order = atMemorySite(errcode::kConvertOrderMemory, [&] {
        return cond.cond_type == NDX_COND_SIMPLE
                   ? simpleOrder(static_cast<int32_t>(terms.size()), cond.simple_option.Operator)
                   : tree.infix();
    });
    const BufferWriter writer(terms, order, form);
    const std::size_t size = writer.size();
    // The size must fit the handle's int32_t size field.
    if (size > static_cast<std::size_t>(std::numeric_limits<int32_t>::max())) fail(kMemoryError, rules.buffer_memory);
    // The unique_ptr frees the buffer if anything fails before ownership passes to the handle.
    std::unique_ptr<uint8_t, FreeDeleter> buffer(static_cast<uint8_t *>(std::malloc(size)));
    if (!buffer) fail(kMemoryError, rules.buffer_memory);
    void *elements = writer.write(buffer.get(), form);
    const char *order_text = writer.orderIn(buffer.get());
    const auto count = static_cast<int32_t>(terms.size());

    out->scope = cond.scope;
    out->discon_count = cond.discon_count;
    out->mask_limit = cond.mask_limit;
    out->skip_info = cond.skip_info;
    out->codepage = cond.codepage;
    if (form == ConvertForm::kStruct) {
        out->cond_type = NDX_COND_STRUCT;
        out->struct_num = count;
        out->struct_word = static_cast<const NDXStructWord *>(elements);
        out->struct_order = order_text;
    } else {
        out->cond_type = NDX_COND_MIX;
        out->mix_num = count;
        out->mix_elem = static_cast<const NDXMixElem *>(elements);
        out->mix_order = order_text;
    }
    // The handle takes the buffer only after every step has succeeded; on failure it stays empty
    // from emptyHandle.
    handle->size = static_cast<int32_t>(size);
    handle->buffer = buffer.release();
}

}  // namespace

void convertSearchCondition(NDXCondHandle **hdlpp, const NDXSearchCond &cond, NDXSearchCond *out,
                            ConvertForm form) {
    const ConvertRules &rules = form == ConvertForm::kStruct ? kStructRules : kMixRules;
    if (hdlpp == nullptr) fail(kHandleError, rules.handle_missing);
    if (out == nullptr) fail(kParameterError, rules.output_missing);
    // Zeroing out first means every failure leaves it zeroed. The catch below zeroes it again in
    // case it was partly filled.
    std::memset(out, 0, sizeof *out);
    NDXCondHandle *handle = emptyHandle(hdlpp, rules);
    try {
        checkConditionReserved(cond);
        checkConditionCodePage(cond, rules.codepage);
        ParsedCondition pc = parseCondition(cond, {rules.accepted, rules.cond_type});
        // A condition converts only when a search would take it.
        validateParsedCondition(pc, cond);
        // A condition already in the target form is copied as it is. Its pointers still point to
        // the caller's memory, and the handle stays empty.
        if (cond.cond_type == rules.copied_type) {
            *out = cond;
            return;
        }
        convertParsed(pc, cond, handle, out, form, rules);
    } catch (...) {
        std::memset(out, 0, sizeof *out);
        throw;
    }
}

// A null pointer or a handle already released is ignored. The caller's pointer is set to null, so
// releasing twice does nothing.
void releaseCondHandle(NDXCondHandle **hdlpp) {
    if (hdlpp == nullptr || *hdlpp == nullptr) return;
    std::free((*hdlpp)->buffer);
    delete *hdlpp;
    *hdlpp = nullptr;
}

}  // namespace ndx
