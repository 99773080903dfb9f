#include "thesaurus/refer.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>

#include "frame/status.h"
#include "text/code_page.h"
#include "thesaurus/cnet_status.h"
#include "thesaurus/definition_syntax.h"
#include "thesaurus/dict_lock.h"
#include "thesaurus/word_forms.h"

namespace ndx::cnet {

namespace {

constexpr std::size_t kMaxResultWord = sizeof(CnetResultItem::word);


struct Queued {
    uint32_t word;
    int32_t level;
    uint8_t strength;
    uint8_t kind;
    uint8_t code;
    uint32_t from;       // the word it was reached from (itself for roots)
    int32_t parent;      // result index, -1 none
};

CnetRelationType relationTypeOf(uint8_t kind, uint8_t code) {
    CnetRelationType t{};
    const bool user = code >= format::kFirstUserCode;
    if (user) t.user_number = static_cast<uint8_t>(code - kUserCodeBase);
    switch (kind) {
        case format::kAssociative:
            t.type = user ? CNET_REL_USER_ASSOCIATIVE : (code == format::kRelated ? CNET_REL_RELATED : CNET_REL_SYNONYM);
            break;
        case format::kBroader: t.type = user ? CNET_REL_USER_BROADER : CNET_REL_BROADER; break;
        case format::kNarrower: t.type = user ? CNET_REL_USER_NARROWER : CNET_REL_NARROWER; break;
        default: t.type = 0;
    }
    return t;
}

CnetResultItem itemOf(std::span<const uint8_t> text, const Queued &q) {
    CnetResultItem item{};
    const std::size_t n = std::min(text.size(), kMaxResultWord);
    std::memcpy(item.word, text.data(), n);
    item.length = static_cast<int16_t>(n);
    item.level = q.level;
    item.strength = q.strength;
    item.relation = q.level == 0 ? CnetRelationType{} : relationTypeOf(q.kind, q.code);
    item.parent = q.parent;
    return item;
}

std::span<const uint8_t> bytesOf(const std::string &s) {
    return {reinterpret_cast<const uint8_t *>(s.data()), s.size()};
}

}  // namespace

bool RelationSets::contains(uint8_t kind, uint8_t code) const {
    switch (kind) {
        case format::kAssociative: return associative.test(code);
        case format::kBroader: return broader.test(code);
        case format::kNarrower: return narrower.test(code);
        default: return false;
    }
}

RelationSets relationSetsOf(const CnetReferRequest &request) {
    RelationSets sets;
    if (request.select & CNET_SELECT_SYNONYM) sets.associative.set(format::kSynonym);
    if (request.select & CNET_SELECT_RELATED) sets.associative.set(format::kRelated);
    if (request.select & CNET_SELECT_BROADER) sets.broader.set(format::kSynonym);
    if (request.select & CNET_SELECT_NARROWER) sets.narrower.set(format::kSynonym);
    for (int code = format::kFirstUserCode; code <= 255; ++code) {
        if (request.user_select & CNET_SELECT_USER_ASSOCIATIVE) sets.associative.set(code);
        if (request.user_select & CNET_SELECT_USER_BROADER) sets.broader.set(code);
        if (request.user_select & CNET_SELECT_USER_NARROWER) sets.narrower.set(code);
    }
    for (uint32_t i = 0; i < request.user_count; ++i) {
        const CnetUserRelation &r = request.user_relations[i];
        if (r.number == 0 || r.number > kMaxUserNumber) fail(kParameterError, errcode::kLookupUserNumber);
        const std::size_t code = r.number + kUserCodeBase;
        switch (r.type) {
            case CNET_REL_USER_ASSOCIATIVE: sets.associative.set(code); break;
            case CNET_REL_USER_BROADER: sets.broader.set(code); break;
            case CNET_REL_USER_NARROWER: sets.narrower.set(code); break;
            default: fail(kParameterError, errcode::kLookupUserType);
        }
    }
    return sets;
}

LookupHandle *lookupHandleOf(void *pointer) {
    auto *h = static_cast<LookupHandle *>(pointer);
    if (h == nullptr || std::memcmp(h->tag, "CNETLOOK", 8) != 0) fail(kParameterError, errcode::kReferPointer);
    return h;
}

WalkResult walkFrom(const Dictionary &dict, std::span<const uint32_t> roots, std::span<const uint8_t> query_display,
                    const RelationSets &sets, const WalkLimits &limits) {
    const int codepage = dict.header.codepage;
    WalkResult out;
    std::vector<bool> queued(dict.words.size(), false);
    std::deque<Queued> queue;
    for (uint32_t root : roots) {
        if (root >= dict.words.size() || queued[root]) continue;
        queued[root] = true;
        queue.push_back({root, 0, 0, 0, 0, root, -1});
    }
    bool any_root = false;
    while (!queue.empty()) {
        const Queued q = queue.front();
        queue.pop_front();
        const DictWord &w = dict.words[q.word];
        if (w.deleted()) continue;
        if (q.level == 0) any_root = true;
        const std::string display = displayForm(codepage, w.text);
        int32_t self = -1;
        const bool is_query = q.level == 0 && std::ranges::equal(bytesOf(display), query_display);
        if (!is_query) {
            if (out.items.size() >= limits.capacity) {
                out.more = true;
                break;
            }
            self = static_cast<int32_t>(out.items.size());
            out.items.push_back(itemOf(bytesOf(display), q));
        }
        if (q.level + 1 > limits.max_depth) continue;
        for (const format::Relation &r : w.relations) {
            if (r.target == q.word || r.target == q.from || queued[r.target]) continue;
            if (!sets.contains(r.kind, r.code) || r.strength < limits.min_strength) continue;
            queued[r.target] = true;
            queue.push_back({r.target, q.level + 1, r.strength, r.kind, r.code, q.word, self});
        }
    }
    if (!any_root) fail(kWordNotFound, errcode::kReferNoRoot);
    return out;
}

WalkResult lookupWord(SearchHandle &search, const DictionaryPlace &place, const Dictionary &dict,
                      const WordQuery &query, const RelationSets &sets, const WalkLimits &limits) {
    const int codepage = dict.header.codepage;
    const std::string query_display = displayForm(codepage, normalizedForm(codepage, query.word));
    const std::vector<uint32_t> roots = findWords(search, place, codepage, query);
    if (roots.empty()) fail(kWordNotFound, errcode::kReferNotFound);
    return walkFrom(dict, roots, bytesOf(query_display), sets, limits);
}

std::vector<CnetResultItem> listTopTerms(const Dictionary &dict, uint32_t capacity, int32_t *left) {
    std::vector<CnetResultItem> items;
    *left = 0;
    for (uint32_t n = 0; n < dict.words.size(); ++n) {
        const DictWord &w = dict.words[n];
        if (w.deleted()) continue;
        const bool below = std::any_of(w.relations.begin(), w.relations.end(), [&](const format::Relation &r) {
            return r.kind == format::kBroader || (r.kind == format::kAssociative && r.target < n);
        });
        if (below) continue;
        if (items.size() >= capacity) {
            ++*left;
            continue;
        }
        items.push_back(itemOf(w.text, {n, 0, 0, 0, 0, n, -1}));
    }
    return items;
}

void referCall(void **lookup, const DictionaryPlace &place, const CnetBaseWord *base, const CnetReferRequest *request,
               int32_t reserved, CnetResultList *results, CnetStatus &status) {
    if (results == nullptr || request == nullptr) fail(kParameterError, errcode::kReferPointer);
    if (results->items == nullptr && request->max_results > 0) fail(kParameterError, errcode::kReferPointer);
    const bool base_zero = base == nullptr || reservedBytesZero(base, {{offsetof(CnetBaseWord, reserved),
                                                                        sizeof(CnetBaseWord) - 1}});
    const bool request_zero = reservedBytesZero(
        request, {{offsetof(CnetReferRequest, reserved1), offsetof(CnetReferRequest, user_count) - 1},
                  {offsetof(CnetReferRequest, reserved2), sizeof(CnetReferRequest) - 1}});
    if (reserved != 0 || !base_zero || !request_zero) fail(kReservedError, errcode::kReferReserved);
    if (!place.liveDictionaryExists()) fail(kNoDictionary, errcode::kReferMissing);
    results->count = 0;
    const ReadLock lock(place);
    const Dictionary dict = readDictionary(place);
    if (base == nullptr) {
        if (request->select != 0 || request->user_count != 0 || request->max_depth != 0) {
            fail(kParameterError, errcode::kReferListing);
        }
        const std::vector<CnetResultItem> items = listTopTerms(dict, request->max_results, &status.more);
        std::copy(items.begin(), items.end(), results->items);
        results->count = static_cast<uint32_t>(items.size());
        return;
    }
    if (base->length < 1 || base->length > kMaxWordBytes || base->precision != kExactPrecision) {
        fail(kParameterError, errcode::kReferBaseWord);
    }
    const int codepage = dict.header.codepage;
    const std::span<const uint8_t> word(reinterpret_cast<const uint8_t *>(base->word), base->length);
    if (codepage == kUtf8CodePage && normalizedForm(codepage, word).size() > kMaxNormalizedBytes) {
        fail(kParameterError, errcode::kReferUtf8Length);
    }
    const RelationSets sets = relationSetsOf(*request);
    std::unique_ptr<LookupHandle> own;
    LookupHandle *handle = nullptr;
    if (lookup == nullptr) {
        own = std::make_unique<LookupHandle>();
        handle = own.get();
    } else {
        if (*lookup == nullptr) *lookup = new LookupHandle;
        handle = lookupHandleOf(*lookup);
    }
    WordQuery query{word, base->precision, {base->mask[0], base->mask[1]}};
    const WalkResult walk = lookupWord(handle->search, place, dict, query, sets,
                                       {request->max_results, request->max_depth, request->min_strength});
    std::copy(walk.items.begin(), walk.items.end(), results->items);
    results->count = static_cast<uint32_t>(walk.items.size());
    status.more = walk.more ? 1 : 0;
}

}  // namespace ndx::cnet
