/*
 * Writes trace lines for a search condition and returns at once while the trace is off. It writes
 * the whole record as raw bytes, then the scope (when there is one), the simple and query strings,
 * and each member of the simple options. Each struct word and each item element follows, preceded
 * by its index under the name "wx". Every member is written through `member`, which names it as
 * prefix + "." + name, so a line reads like "cond.struct_word[wx].precision".
 */
#include "search/query/cond_trace.h"

#include <string>

#include "frame/trace.h"

namespace ndx {
namespace {

// One member under the name prefix + "." + name.
template <class T>
void member(const std::string &prefix, const char *name, const T &value) {
    // Writes the raw bytes of the member itself. For a pointer member this is the address, not
    // what it points to, which is why text members are written a second time by `trace::bytes`.
    trace::param(prefix + "." + name, &value, sizeof value);
}

void traceOperator(const std::string &prefix, const NDXOperator &op) {
    member(prefix, "op", op.op);
    member(prefix, "op_dlmno", op.op_dlmno);
    member(prefix, "discon_count", op.discon_count);
}

void traceSimpleOption(const NDXSimpleOption &opt) {
    const std::string prefix = "cond.simple_option";
    // The whole option record goes out first as one block, then each member by name; the nested
    // operator gets the prefix "cond.simple_option.Operator".
    trace::param(prefix, &opt, sizeof opt);
    traceOperator(prefix + ".Operator", opt.Operator);
    member(prefix, "casesens", opt.casesens);
    member(prefix, "precision", opt.precision);
    member(prefix, "rangenum", opt.rangenum);
    member(prefix, "range", opt.range);
    member(prefix, "range_dlmno", opt.range_dlmno);
    member(prefix, "start_option", opt.start_option);
    member(prefix, "stemming", opt.stemming);
    member(prefix, "mask[0]", opt.mask[0]);
    member(prefix, "mask[1]", opt.mask[1]);
    member(prefix, "fld_number", opt.fld_number);
    member(prefix, "mask_priority", opt.mask_priority);
}

void traceStructWord(const NDXStructWord &w) {
    const std::string prefix = "cond.struct_word[wx]";
    trace::param(prefix, &w, sizeof w);
    member(prefix, "type", w.type);
    member(prefix, "start_option", w.start_option);
    member(prefix, "casesens", w.casesens);
    member(prefix, "stemming", w.stemming);
    member(prefix, "wordp", w.wordp);
    // Text bytes are dumped only when there is a pointer and a positive length. Word kinds without
    // text can carry a null pointer or a length of zero or less, and these write only the pointer
    // and length members.
    if (w.wordp != nullptr && w.word_len > 0) {
        trace::bytes(prefix + ".wordp", w.wordp, static_cast<std::size_t>(w.word_len));
    }
    member(prefix, "word_len", w.word_len);
    member(prefix, "precision", w.precision);
    member(prefix, "rangenum", w.rangenum);
    member(prefix, "range", w.range);
    member(prefix, "range_dlmno", w.range_dlmno);
    member(prefix, "fld_number", w.fld_number);
    member(prefix, "mask[0]", w.mask[0]);
    member(prefix, "mask[1]", w.mask[1]);
    member(prefix, "weight", w.weight);
    member(prefix, "mask_priority", w.mask_priority);
}

void traceItem(const NDXItemCond &i) {
    const std::string prefix = "cond.item[wx]";
    trace::param(prefix, &i, sizeof i);
    member(prefix, "item_number", i.item_number);
    member(prefix, "item_type", i.item_type);
    member(prefix, "char_ptr", i.char_ptr);
    if (i.char_ptr != nullptr && i.char_len > 0) {
        trace::bytes(prefix + ".char_ptr", i.char_ptr, static_cast<std::size_t>(i.char_len));
    }
    member(prefix, "char_len", i.char_len);
    member(prefix, "char_mask[0]", i.char_mask[0]);
    member(prefix, "char_mask[1]", i.char_mask[1]);
    member(prefix, "char_precision", i.char_precision);
    member(prefix, "char_casesens", i.char_casesens);
    member(prefix, "num_min_value", i.num_min_value);
    member(prefix, "num_max_value", i.num_max_value);
    member(prefix, "num_min_equal", i.num_min_equal);
    member(prefix, "num_max_equal", i.num_max_equal);
    member(prefix, "backref_path", i.backref_path);
    member(prefix, "backref_len", i.backref_len);
    member(prefix, "value_count", i.value_count);
    member(prefix, "values", i.values);
}

// Writes nothing for a null array, and also nothing when the count is zero or negative. Each
// element is preceded by its index, which the "[wx]" in the element prefixes refers to.
template <class Element, class TraceElement>
void traceArray(const Element *elements, int32_t count, TraceElement traceElement) {
    if (elements == nullptr) return;
    for (int32_t wx = 0; wx < count; ++wx) {
        trace::param("wx", &wx, sizeof wx);
        traceElement(elements[wx]);
    }
}

}  // namespace

void traceCondition(const NDXSearchCond &cond) {
    // Checked once here, so the helpers below never test the switch themselves.
    if (!trace::on()) return;
    trace::param("cond", &cond, sizeof cond);
    // The scope record is dereferenced only when the pointer is set; a null scope writes no line
    // at all.
    if (cond.scope != nullptr) trace::param("*cond.scope", cond.scope, sizeof *cond.scope);
    trace::string("(char *)cond.simple_query", cond.simple_query);
    traceSimpleOption(cond.simple_option);
    trace::string("(char *)cond.query", cond.query);
    trace::param("cond.struct_num", &cond.struct_num, sizeof cond.struct_num);
    traceArray(cond.struct_word, cond.struct_num, traceStructWord);
    trace::param("cond.item_num", &cond.item_num, sizeof cond.item_num);
    traceArray(cond.item, cond.item_num, traceItem);
}

}  // namespace ndx
