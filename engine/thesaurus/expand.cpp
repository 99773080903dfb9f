#include "thesaurus/expand.h"

#include <cstring>

#include "frame/status.h"
#include "search/query/cond_convert.h"
#include "text/code_page.h"
#include "thesaurus/cnet_status.h"
#include "thesaurus/definition_syntax.h"
#include "thesaurus/dict_lock.h"
#include "thesaurus/word_forms.h"

CnetExpandHandle::~CnetExpandHandle() { reset(); }

void CnetExpandHandle::reset() {
    ndx::releaseCondHandle(&converted);
    words.clear();
    elements.clear();
    texts.clear();
    order.clear();
    items.clear();
    summary = CnetExpandSummary{};
}

namespace ndx::cnet {

namespace {

constexpr uint8_t kOrMode = CNET_EXPAND_OR;
constexpr uint32_t kMaxResultsPerWord = 64;
constexpr int16_t kDefaultWeight = 100;
constexpr float kPercent = 0.01f;

void checkCall(const ExpandCall &c) {
    if (c.cond == nullptr || c.out == nullptr || c.request == nullptr || c.options == nullptr) {
        fail(kParameterError, errcode::kExpandPointer);
    }
    const bool request_zero = reservedBytesZero(
        c.request, {{offsetof(CnetReferRequest, reserved1), offsetof(CnetReferRequest, user_count) - 1},
                    {offsetof(CnetReferRequest, reserved2), sizeof(CnetReferRequest) - 1}});
    const bool options_zero = reservedBytesZero(c.options, {{1, sizeof(CnetExpandOptions) - 1}});
    if (c.reserved != 0 || !request_zero || !options_zero) fail(kReservedError, errcode::kExpandReserved);
    if (c.request->max_results < 1 || c.request->max_results > kMaxResultsPerWord) {
        fail(kParameterError, errcode::kExpandMaxResults);
    }
    if (c.options->mode != kOrMode) fail(kParameterError, errcode::kExpandMode);
}

bool isMixed(const NDXSearchCond &cond) {
    return cond.cond_type == NDX_COND_MIX || cond.cond_type == NDX_COND_QUERY_ITEM;
}

// The word half of element i, or null for an item element.
NDXStructWord *wordOf(CnetExpandHandle &h, bool mixed, std::size_t i) {
    if (!mixed) return &h.words[i];
    NDXMixElem &e = h.elements[i];
    return e.kind == NDX_MIX_WORD ? &e.elem.word : nullptr;
}

std::size_t elementCount(const CnetExpandHandle &h, bool mixed) { return mixed ? h.elements.size() : h.words.size(); }

// Copies the converted elements into the handle, with the weights and
// case flags expansion searches with.
void takeConverted(CnetExpandHandle &h, const NDXSearchCond &converted, bool mixed) {
    if (mixed) {
        h.elements.assign(converted.mix_elem, converted.mix_elem + converted.mix_num);
    } else {
        h.words.assign(converted.struct_word, converted.struct_word + converted.struct_num);
    }
    for (std::size_t i = 0; i < elementCount(h, mixed); ++i) {
        NDXStructWord *w = wordOf(h, mixed, i);
        if (w == nullptr) continue;
        if (w->weight == 0) w->weight = kDefaultWeight;
        if (w->type == NDX_WORD_TEXT) w->casesens = 'N';
    }
}

// The lookup of one element's word: its related words, or nothing when
// the word cannot be looked up or is not in the dictionary.
WalkResult relatedWords(CnetExpandHandle &h, const DictionaryPlace &place, const Dictionary &dict,
                        const NDXStructWord &w, const RelationSets &sets, const WalkLimits &limits) {
    if (w.type != NDX_WORD_TEXT || w.wordp == nullptr || w.word_len <= 0) return {};
    const std::span<const uint8_t> word(reinterpret_cast<const uint8_t *>(w.wordp), static_cast<std::size_t>(w.word_len));
    const int codepage = dict.header.codepage;
    if (word.size() > kMaxWordBytes) return {};
    if (codepage == kUtf8CodePage && normalizedForm(codepage, word).size() > kMaxNormalizedBytes) return {};
    try {
        return lookupWord(h.lookup.search, place, dict, {word, kExactPrecision, {0, 0}}, sets, limits);
    } catch (const CnetError &e) {
        if (e.status().retcode == kWordNotFound) return {};
        throw;
    }
}

CnetResultItem ownItem(const NDXStructWord *w) {
    CnetResultItem item{};
    item.parent = -1;
    if (w == nullptr || w->wordp == nullptr || w->word_len <= 0) return item;
    const std::size_t n = std::min(static_cast<std::size_t>(w->word_len), sizeof item.word);
    std::memcpy(item.word, w->wordp, n);
    item.length = static_cast<int16_t>(n);
    return item;
}

// Appends one element per related word of element i and their result
// items; returns the new element numbers (1-based).
std::vector<int32_t> appendRelated(CnetExpandHandle &h, bool mixed, std::size_t i, const WalkResult &walk) {
    std::vector<int32_t> numbers;
    const int32_t base = static_cast<int32_t>(h.items.size());
    for (const CnetResultItem &r : walk.items) {
        const std::string &text = h.texts.emplace_back(r.word, static_cast<std::size_t>(r.length));
        if (mixed) {
            NDXMixElem copy = h.elements[i];
            h.elements.push_back(copy);
        } else {
            NDXStructWord copy = h.words[i];
            h.words.push_back(copy);
        }
        NDXStructWord *w = wordOf(h, mixed, elementCount(h, mixed) - 1);
        w->wordp = text.data();
        w->word_len = static_cast<int16_t>(text.size());
        w->weight = static_cast<int16_t>(static_cast<float>(w->weight * r.strength) * kPercent);
        CnetResultItem item = r;
        item.parent = r.parent < 0 ? static_cast<int32_t>(i) : r.parent + base;
        h.items.push_back(item);
        numbers.push_back(static_cast<int32_t>(elementCount(h, mixed)));
    }
    return numbers;
}

void fillOutput(CnetExpandHandle &h, bool mixed, const NDXSearchCond &cond, NDXSearchCond &out) {
    out = cond;
    if (mixed) {
        out.cond_type = NDX_COND_MIX;
        out.mix_num = static_cast<int32_t>(h.elements.size());
        out.mix_elem = h.elements.data();
        out.mix_order = h.order.c_str();
    } else {
        out.cond_type = NDX_COND_STRUCT;
        out.struct_num = static_cast<int32_t>(h.words.size());
        out.struct_word = h.words.data();
        out.struct_order = h.order.c_str();
    }
    h.summary.items = h.items.data();
    h.summary.count = static_cast<int32_t>(h.items.size());
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string expandOrder(std::string_view order, int32_t element_count,
                        const std::vector<std::vector<int32_t>> &expanded) {
    std::string out;
    std::size_t at = 0;
    while (at < order.size()) {
        const char c = order[at];
        if (c == '*') {
            // "*n": the digits are the operator's separator number.
            out += c;
            for (++at; at < order.size() && isDigit(order[at]); ++at) out += order[at];
            continue;
        }
        if (!isDigit(c)) {
            out += c;
            ++at;
            continue;
        }
        int64_t k = 0;
        for (; at < order.size() && isDigit(order[at]); ++at) k = std::min<int64_t>(k * 10 + (order[at] - '0'), 1 << 30);
        if (k < 1 || k > element_count) fail(kParameterError, errcode::kExpandOrderNumber);
        const std::vector<int32_t> &added = expanded[static_cast<std::size_t>(k - 1)];
        if (added.empty()) {
            out += std::to_string(k);
            continue;
        }
        out += "( " + std::to_string(k) + " ";
        for (int32_t m : added) out += "+ " + std::to_string(m) + " ";
        out += ")";
    }
    return out;
}

void expandCondition(CnetExpandHandle &h, const DictionaryPlace &place, const ExpandCall &call, int32_t &more) {
    checkCall(call);
    if (!place.liveDictionaryExists()) fail(kNoDictionary, errcode::kExpandMissing);
    h.reset();
    const bool mixed = isMixed(*call.cond);
    NDXSearchCond converted{};
    convertSearchCondition(&h.converted, *call.cond, &converted, mixed ? ConvertForm::kMix : ConvertForm::kStruct);
    takeConverted(h, converted, mixed);
    const std::size_t n = elementCount(h, mixed);
    const ReadLock lock(place);
    const Dictionary dict = readDictionary(place);
    const RelationSets sets = relationSetsOf(*call.request);
    const WalkLimits limits{call.request->max_results, call.request->max_depth, call.request->min_strength};
    std::vector<WalkResult> walks;
    for (std::size_t i = 0; i < n; ++i) {
        const NDXStructWord *w = wordOf(h, mixed, i);
        walks.push_back(w != nullptr ? relatedWords(h, place, dict, *w, sets, limits) : WalkResult{});
        if (walks.back().more) more = 1;
    }
    for (std::size_t i = 0; i < n; ++i) h.items.push_back(ownItem(wordOf(h, mixed, i)));
    std::vector<std::vector<int32_t>> expanded(n);
    for (std::size_t i = 0; i < n; ++i) expanded[i] = appendRelated(h, mixed, i, walks[i]);
    const char *order = mixed ? converted.mix_order : converted.struct_order;
    h.order = expandOrder(order != nullptr ? order : "", static_cast<int32_t>(n), expanded);
    fillOutput(h, mixed, *call.cond, *call.out);
    if (call.summaryp != nullptr) *call.summaryp = &h.summary;
}

}  // namespace ndx::cnet
