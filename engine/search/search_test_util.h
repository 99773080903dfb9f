// Helpers of the search tests: conditions built from plain values, the
// outcome of a call as (retcode, errcode), and a postfix array written out
// as one line.
#ifndef NDX_SEARCH_SEARCH_TEST_UTIL_H
#define NDX_SEARCH_SEARCH_TEST_UTIL_H

#include <cstdint>
#include <cstring>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "frame/status.h"
#include "ndx_search.h"
#include "search/query/condition.h"
#include "search/query/parser.h"
#include "search/query/query_chars.h"

namespace ndx::testing {

inline constexpr int kAscii = 6;  // an ASCII-based single-byte page

// (retcode, errcode); (0, 0) when the call succeeded.
struct Outcome {
    int32_t retcode = 0;
    int32_t errcode = 0;
    bool operator==(const Outcome &) const = default;
};
inline std::ostream &operator<<(std::ostream &os, const Outcome &o) {
    return os << "(" << o.retcode << ", " << o.errcode << ")";
}

template <class F>
Outcome outcomeOf(F &&f) {
    try {
        f();
    } catch (const CNdxException &e) {
        return {e.status().retcode, e.status().errcode};
    }
    return {};
}

// An ASCII text written in a page's own encoding, character by character.
inline std::string inPage(int codepage, const std::string &ascii) {
    std::string out;
    for (const char c : ascii) out += static_cast<char>(QueryChars::of(codepage).code(c));
    return out;
}

inline NDXSearchCond queryCond(const char *query, uint8_t cond_type = NDX_COND_QUERY, int codepage = kAscii) {
    NDXSearchCond cond{};
    cond.codepage = static_cast<uint8_t>(codepage);
    cond.cond_type = cond_type;
    cond.query = query;
    return cond;
}

inline NDXSearchCond orderCond(uint8_t cond_type, int32_t count, const char *order) {
    NDXSearchCond cond{};
    cond.codepage = kAscii;
    cond.cond_type = cond_type;
    if (cond_type == NDX_COND_STRUCT) {
        cond.struct_num = count;
        cond.struct_order = order;
    } else if (cond_type == NDX_COND_ITEM) {
        cond.item_num = count;
        cond.item_order = order;
    } else {
        cond.mix_num = count;
        cond.mix_order = order;
    }
    return cond;
}

// A simple condition (kind 1) whose options are valid.
inline NDXSearchCond simpleCond(const char *words, char op = 'A', int16_t op_dlmno = 0) {
    NDXSearchCond cond{};
    cond.codepage = kAscii;
    cond.cond_type = NDX_COND_SIMPLE;
    cond.simple_query = words;
    cond.simple_option.Operator.op = op;
    cond.simple_option.Operator.op_dlmno = op_dlmno;
    cond.simple_option.casesens = 'N';
    cond.simple_option.precision = 100;
    return cond;
}

// A valid word record and a valid character item condition.
inline NDXStructWord structWord(const char *text) {
    NDXStructWord w{};
    w.type = 'W';
    w.casesens = 'N';
    w.wordp = text;
    w.word_len = static_cast<int16_t>(std::strlen(text));
    w.precision = 100;
    return w;
}

inline NDXItemCond charItem(int16_t number, const char *text) {
    NDXItemCond i{};
    i.item_number = number;
    i.item_type = 'C';
    i.char_ptr = text;
    i.char_len = static_cast<int16_t>(std::strlen(text));
    i.char_precision = 100;
    i.char_casesens = 'N';
    return i;
}

// Searches index "ix" in dir into an in-memory result and returns its
// records read by position (none when the search fails; st tells). The
// result is released.
inline std::vector<NDXOcc> searchRecords(const std::string &dir, const NDXSearchCond &cond, NDXStatus &st) {
    NDXResult r{};
    r.res_type = NDX_RESULT_HANDLE;
    r.res_dataform = 1;
    NDXsearchIndex(nullptr, "ix", dir.c_str(), nullptr, cond, nullptr, nullptr, nullptr, &r, &st);
    std::vector<NDXOcc> occs;
    if (st.retcode != 0) return occs;
    occs.resize(static_cast<std::size_t>(r.result_occnum));
    NDXStatus read{};
    NDXsearchIndex_OpenResult(r.res_handle, nullptr, &read);
    NDXsearchIndex_GetResult(r.res_handle, 0, r.result_occnum, occs.data(), nullptr, nullptr, &read);
    NDXsearchIndex_CloseResult(r.res_handle, nullptr, &read);
    NDXsearchIndex_ReleaseResult(r.res_handle, &read);
    return occs;
}

inline constexpr unsigned kAllCondTypes = 0x7E;  // cond_type 1 to 6

// Parses and optimizes a condition as a search would.
inline ParsedCondition parsed(const NDXSearchCond &cond) {
    ParsedCondition pc = parseCondition(cond, {kAllCondTypes, 1605});
    optimizePostfix(pc.postfix);
    return pc;
}

// A term's text as the ASCII characters it stands for ('?' for others).
inline std::string termText(const ParsedCondition &pc, const TermInfo &t) {
    if (t.wordp == nullptr) return "";
    if (t.kind == 'B' || t.origin != TermOrigin::kQueryText) {
        return std::string(reinterpret_cast<const char *>(t.wordp), static_cast<std::size_t>(t.word_len));
    }
    const QueryChars &chars = QueryChars::of(pc.codepage);
    std::string s;
    for (std::size_t i = 0; i < static_cast<std::size_t>(t.word_len); i += chars.width()) {
        const char c = chars.asciiOf(t.wordp + i);
        s += c != 0 ? c : '?';
    }
    return s;
}

// "a b * (2) c + (2)": terms by their text (ALL for the whole-document
// set, [n] for element n, Tn=text and Nn for item conditions), operators
// as the trace lists them with their mode, absorbed operators left out.
inline std::string listing(const ParsedCondition &pc) {
    std::string out;
    for (const PostfixEntry &e : pc.postfix) {
        if (e.type == kTokAbsorbed) continue;
        if (!out.empty()) out += ' ';
        if (e.type != kTokTerm) {
            out += operatorListing(e);
            if (e.mode != 0) out += e.mode;
        } else if (e.whole_doc == 'Y') {
            out += "ALL";
        } else if (e.itemNo >= 0) {
            out += "[" + std::to_string(e.itemNo + 1) + "]";
        } else if (e.term.kind == term_kind::kCharItem) {
            out += "T" + std::to_string(e.term.item_number) + "=" + termText(pc, e.term);
        } else if (e.term.kind == term_kind::kNumItem) {
            out += "N" + std::to_string(e.term.item_number);
        } else {
            out += termText(pc, e.term);
        }
    }
    return out;
}

inline std::string listingOf(const NDXSearchCond &cond) { return listing(parsed(cond)); }

inline Outcome parseOutcome(const NDXSearchCond &cond) {
    return outcomeOf([&] { parsed(cond); });
}

// The first term of a parsed query.
inline const TermInfo &firstTerm(const ParsedCondition &pc) {
    for (const PostfixEntry &e : pc.postfix) {
        if (e.type == kTokTerm) return e.term;
    }
    throw std::logic_error("no term");
}

}  // namespace ndx::testing

#endif  // NDX_SEARCH_SEARCH_TEST_UTIL_H
