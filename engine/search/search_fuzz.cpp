// Feeds random query strings, order expressions and simple word lists in
// every code page to condition validation, the optimizer and the two
// conversions. Every input either parses or fails with one of the query
// language's return codes; an optimized array of more than two entries is
// a well-formed expression; a valid condition that converts validates
// again.
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "frame/status.h"
#include "search/query/cond_convert.h"
#include "search/query/condition.h"
#include "search/query/parser.h"

namespace {

// Scans a fixed list of return codes. An exception whose code is not in the list counts as a
// failed check.
bool listedRetcode(int32_t retcode) {
    for (const int32_t r : {2, 11, 17, 25, 26, 27, 28, 32, 35, 101, 102, 103, 104, 105, 106, 107, 111, 112, 114, 116,
                            117, 120}) {
        if (retcode == r) return true;
    }
    return false;
}

// Traps instead of returning, so the fuzzer records any broken property as a crash.
void check(bool condition) {
    if (!condition) __builtin_trap();
}

// Evaluates the arities: every operator finds its operands, one result remains.
void checkWellFormed(const std::vector<ndx::PostfixEntry> &postfix) {
    // Arrays of two or fewer entries are not checked. Only longer optimized arrays must form one
    // expression.
    if (postfix.size() <= 2) return;
    std::size_t depth = 0;
    for (const ndx::PostfixEntry &e : postfix) {
        // Absorbed entries neither push nor pop operands.
        if (e.type == ndx::kTokAbsorbed) continue;
        if (e.type == ndx::kTokTerm) {
            ++depth;
            continue;
        }
        // An operator needs arity at least 1 and that many operands below it. It pops them and
        // pushes one result. For example, terms a and b give depth 2, then a binary operator
        // leaves depth 1.
        check(e.arity >= 1 && depth >= static_cast<std::size_t>(e.arity));
        depth -= static_cast<std::size_t>(e.arity) - 1;
    }
    check(depth == 1);
}

// Returns true if f finishes and false on a listed CNdxException. An unlisted retcode traps, and
// any other exception type propagates.
template <class F>
bool succeeds(F &&f) {
    try {
        f();
        return true;
    } catch (const ndx::CNdxException &e) {
        check(listedRetcode(e.status().retcode));
        return false;
    }
}

// Re-validation is required only when the input condition itself validated. The handle is released
// whether or not conversion succeeded.
void convertAndRevalidate(const NDXSearchCond &cond, bool valid, ndx::ConvertForm form) {
    NDXCondHandle *handle = nullptr;
    NDXSearchCond out;
    if (succeeds([&] { ndx::convertSearchCondition(&handle, cond, &out, form); }) && valid) {
        check(succeeds([&] { ndx::validateSearchCondition(out); }));
    }
    ndx::releaseCondHandle(&handle);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // The first three bytes choose the code page, the condition type and the simple operator. The
    // remaining bytes become the text.
    if (size < 3) return 0;
    const std::string text(reinterpret_cast<const char *>(data + 3), size - 3);

    NDXStructWord words[4]{};
    NDXItemCond items[4]{};
    NDXMixElem mix[4]{};
    static const char *const kWords[] = {"a", "bc", "def", "g"};
    for (int i = 0; i < 4; ++i) {
        words[i].type = 'W';
        words[i].wordp = kWords[i];
        words[i].word_len = static_cast<int16_t>(std::strlen(kWords[i]));
        words[i].precision = 100;
        items[i].item_number = static_cast<int16_t>(i + 1);
        items[i].item_type = 'N';
        items[i].num_min_equal = items[i].num_max_equal = 'I';
        // Mix elements alternate: even indices hold a copy of the word, odd indices a copy of the
        // item.
        mix[i].kind = static_cast<char>(i % 2 == 0 ? NDX_MIX_WORD : NDX_MIX_ITEM);
        if (i % 2 == 0) {
            mix[i].elem.word = words[i];
        } else {
            mix[i].elem.item = items[i];
        }
    }

    NDXSearchCond cond{};
    // Maps to code pages 1 through 36. For example, data[0] = 71 gives 1 + 71 % 36 = 36.
    cond.codepage = static_cast<uint8_t>(1 + data[0] % 36);
    static const uint8_t kTypes[] = {NDX_COND_QUERY, NDX_COND_QUERY_ITEM, NDX_COND_STRUCT,
                                     NDX_COND_ITEM,  NDX_COND_MIX,        NDX_COND_SIMPLE};
    cond.cond_type = kTypes[data[1] % 6];
    cond.query = text.c_str();
    cond.simple_query = text.c_str();
    cond.simple_option.Operator.op = "AODNX"[data[2] % 5];
    // The delimiter number falls in 0 to 39 and reuses the same byte as the operator.
    cond.simple_option.Operator.op_dlmno = static_cast<int16_t>(data[2] % 40);
    cond.simple_option.casesens = 'N';
    cond.simple_option.precision = 100;
    cond.struct_num = cond.item_num = cond.mix_num = 4;
    cond.struct_word = words;
    cond.item = items;
    cond.mix_elem = mix;
    // One text serves as query, simple query and every order expression, so each condition type
    // reads it.
    cond.struct_order = cond.item_order = cond.mix_order = text.c_str();

    ndx::ParsedCondition pc;
    const bool valid = succeeds([&] { pc = ndx::validateSearchCondition(cond); });
    if (valid) {
        // A valid postfix array is non-empty and ends in an operator, not a term.
        check(!pc.postfix.empty() && pc.postfix.back().type != ndx::kTokTerm);
        if (succeeds([&] { ndx::optimizePostfix(pc.postfix); })) checkWellFormed(pc.postfix);
    }
    // Both conversion forms run even when validation failed, so conversion must still fail only
    // with listed codes.
    convertAndRevalidate(cond, valid, ndx::ConvertForm::kStruct);
    convertAndRevalidate(cond, valid, ndx::ConvertForm::kMix);
    return 0;
}
