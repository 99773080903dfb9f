#include "search/search_run.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <vector>

#include "build/stop_words.h"
#include "frame/status.h"
#include "search/backref_file.h"
#include "search/condition.h"
#include "search/item_lookup.h"
#include "search/mask_pattern.h"
#include "search/parser.h"
#include "search/restriction.h"
#include "search/result_writer.h"
#include "search/search_run_errcodes.h"
#include "search/word_lookup.h"
#include "text/code_page.h"
#include "text/normalize.h"
#include "text/page_routines.h"

namespace ndx {

namespace {

constexpr std::size_t kMaxNameLength = 63;
constexpr std::size_t kMaxDirLength = 127;
constexpr int32_t kNoDocument = 2147483647;
constexpr int32_t kWordNormalizeError = 101;

// An operand reference: a term index (>= 0) or a node index n as -(n + 1).
using OperandRef = int32_t;

struct Node {
    char op;
    int16_t dlmno;
    std::vector<OperandRef> operands;
};

struct Tree {
    std::vector<const TermInfo *> terms;
    std::vector<Node> nodes;  // the root is the last one
};

Tree buildTree(const std::vector<PostfixEntry> &postfix) {
    Tree t;
    std::vector<OperandRef> stack;
    for (const PostfixEntry &e : postfix) {
        if (e.type == kTokTerm) {
            stack.push_back(static_cast<OperandRef>(t.terms.size()));
            t.terms.push_back(&e.term);
        } else if (isOperatorType(e.type)) {
            if (e.arity < 1 || static_cast<std::size_t>(e.arity) > stack.size()) fail(kUnexpectedError, 1068);
            Node n{e.op.op, e.op.op_dlmno, {}};
            n.operands.assign(stack.end() - e.arity, stack.end());
            stack.resize(stack.size() - static_cast<std::size_t>(e.arity));
            t.nodes.push_back(std::move(n));
            stack.push_back(-static_cast<OperandRef>(t.nodes.size()));
        }
    }
    if (stack.size() != 1 || t.nodes.empty()) fail(kUnexpectedError, 1068);
    return t;
}

void checkCall(const SearchCall &call, const NDXSearchCond &cond) {
    checkConditionReserved(cond);
    if (call.rsv_ptr1 != nullptr || call.rsv_ptr2 != nullptr) fail(kReservedParamNotNull, 1601);
    if (call.idxname == nullptr || call.idxdir == nullptr) fail(kParameterError, 1602);
    if (std::strlen(call.idxname) > kMaxNameLength) fail(kIndexNameError, 1231);
    if (std::strlen(call.idxdir) > kMaxDirLength ||
        (call.outdir != nullptr && std::strlen(call.outdir) > kMaxDirLength)) {
        fail(kNameTooLong, 1232);
    }
    if (call.rinfp != nullptr && cond.cond_type == NDX_COND_ITEM) fail(kParameterError, 1604);
}

void checkResult(const NDXResult &resp) {
    const char t = resp.res_type;
    if (t != NDX_RESULT_FILE && t != NDX_RESULT_HANDLE && t != NDX_RESULT_FILE_HEADER && t != NDX_RESULT_COUNT) {
        fail(kParameterError, 132);
    }
    const bool file = t == NDX_RESULT_FILE || t == NDX_RESULT_FILE_HEADER;
    if (file && (resp.res_fname[0] == '\0' || ::memchr(resp.res_fname, 0, sizeof resp.res_fname) == nullptr)) {
        fail(kNameTooLong, 103);
    }
    if (t != NDX_RESULT_COUNT && resp.res_dataform != 1 && resp.res_dataform != 2) fail(kParameterError, 133);
}

// The word in the index's normalized form, folded when asked or when the
// index folds case.
std::vector<uint8_t> prepareWord(const TermInfo &t, int codepage, bool index_folds, int width) {
    std::vector<uint8_t> word;
    if (t.origin == TermOrigin::kQueryText) {
        word.assign(t.wordp, t.wordp + t.word_len);
    } else {
        word.resize(maxNormalizedLength(codepage, static_cast<std::size_t>(t.word_len)) + 8);
        OutputArea area{word.data(), word.size()};
        if (normalizeText(codepage, {t.wordp, static_cast<std::size_t>(t.word_len)}, normalize_flag::kWordType1,
                          area) != RoutineResult::kOk) {
            fail(kWordNormalizeError, 1100);
        }
        word.resize(area.length);
    }
    if (t.casesens != 'C' || index_folds) foldWordCase(word, width);
    return word;
}

// The parts of the search this build does not carry out yet.
void refuseUnsupported(const Tree &tree, const SearchCall &call, const NDXSearchCond &cond) {
    if (call.rinfp != nullptr) fail(kNotSupported, errcode::kSearchRanking);
    if (cond.cond_type == NDX_COND_STRUCT && cond.frqfn != nullptr) fail(kNotSupported, errcode::kSearchFrequency);
    for (const TermInfo *t : tree.terms) {
        const bool fuzzy = t->kind == term_kind::kWord || t->kind == term_kind::kCharItem;
        if (fuzzy && t->precision > 0 && t->precision < 100) fail(kNotSupported, errcode::kSearchFuzzy);
    }
}

struct Rec {
    int32_t position;
    uint16_t length;
};

// Evaluates the operator tree for one document of one half.
class DocumentEvaluator {
public:
    DocumentEvaluator(const Tree &tree, OpenHalf &half, const std::vector<const DocHits *> &at)
        : tree_(tree), half_(half), at_(at) {}

    std::optional<std::vector<Rec>> root(int32_t docno) {
        docno_ = docno;
        return operand(-static_cast<OperandRef>(tree_.nodes.size()));
    }

private:
    std::optional<std::vector<Rec>> operand(OperandRef ref) {
        if (ref >= 0) {
            const DocHits *d = at_[static_cast<std::size_t>(ref)];
            if (d == nullptr) return std::nullopt;
            std::vector<Rec> recs;
            for (const Occurrence &o : d->occs) recs.push_back({o.position, o.length});
            return recs;
        }
        return node(tree_.nodes[static_cast<std::size_t>(-ref - 1)]);
    }

    std::optional<std::vector<Rec>> node(const Node &n) {
        std::vector<std::optional<std::vector<Rec>>> parts;
        for (const OperandRef r : n.operands) parts.push_back(operand(r));
        std::vector<Rec> out;
        switch (n.op) {
            case op_code::kOr:
                for (auto &p : parts) {
                    if (p) out.insert(out.end(), p->begin(), p->end());
                }
                if (std::none_of(parts.begin(), parts.end(), [](const auto &p) { return p.has_value(); })) {
                    return std::nullopt;
                }
                return out;
            case op_code::kNot:
                if (!parts[0] ||
                    std::any_of(parts.begin() + 1, parts.end(), [](const auto &p) { return p.has_value(); })) {
                    return std::nullopt;
                }
                return parts[0];
            case op_code::kWithin:
                return withinUnit(n, parts);
            default:
                for (auto &p : parts) {
                    if (!p) return std::nullopt;
                    out.insert(out.end(), p->begin(), p->end());
                }
                return out;
        }
    }

    // Units of separator n: unit 1 before its first mark, each mark opening the next.
    std::optional<std::vector<Rec>> withinUnit(const Node &n, std::vector<std::optional<std::vector<Rec>>> &parts) {
        if (std::any_of(parts.begin(), parts.end(), [](const auto &p) { return !p.has_value(); })) return std::nullopt;
        const std::vector<int32_t> marks = marksOf(n.dlmno);
        const auto unitOf = [&](int32_t pos) {
            return std::upper_bound(marks.begin(), marks.end(), pos) - marks.begin();
        };
        std::vector<std::ptrdiff_t> common;
        for (std::size_t k = 0; k < parts.size(); ++k) {
            std::vector<std::ptrdiff_t> units;
            for (const Rec &r : *parts[k]) units.push_back(unitOf(r.position));
            std::sort(units.begin(), units.end());
            if (k == 0) {
                common = units;
            } else {
                std::vector<std::ptrdiff_t> both;
                std::set_intersection(common.begin(), common.end(), units.begin(), units.end(),
                                      std::back_inserter(both));
                common = both;
            }
        }
        std::vector<Rec> out;
        for (const auto &p : parts) {
            for (const Rec &r : *p) {
                if (std::binary_search(common.begin(), common.end(), unitOf(r.position))) out.push_back(r);
            }
        }
        if (out.empty()) return std::nullopt;
        return out;
    }

    std::vector<int32_t> marksOf(int16_t number) {
        auto [it, fresh] = marks_.try_emplace(number);
        if (fresh) it->second = separatorMarks(half_, number);
        const auto d = std::lower_bound(it->second.begin(), it->second.end(), docno_,
                                        [](const DocHits &h, int32_t n) { return h.docno < n; });
        std::vector<int32_t> out;
        if (d == it->second.end() || d->docno != docno_) return out;
        for (const Occurrence &o : d->occs) out.push_back(o.position);
        return out;
    }

    const Tree &tree_;
    OpenHalf &half_;
    const std::vector<const DocHits *> &at_;
    int32_t docno_ = 0;
    std::map<int16_t, HitList> marks_;
};

// Ascending by position then length; equal records once; a record of
// length 0 gives way to one with a length at the same place.
std::vector<Rec> tidy(std::vector<Rec> recs) {
    std::sort(recs.begin(), recs.end(), [](const Rec &a, const Rec &b) {
        return a.position != b.position ? a.position < b.position : a.length < b.length;
    });
    std::vector<Rec> out;
    for (const Rec &r : recs) {
        if (!out.empty() && out.back().position == r.position && out.back().length == r.length) continue;
        if (!out.empty() && out.back().length == 0 && (r.length != 0 || out.back().position == r.position)) {
            out.back() = r;
            continue;
        }
        out.push_back(r);
    }
    return out;
}

class Search {
public:
    Search(const NDXSearchCond &cond, const Tree &tree, NDXResult &resp, ResultWriter &writer, SearchNotes &notes)
        : cond_(cond), tree_(tree), resp_(resp), writer_(writer), notes_(notes), word_docs_(tree.terms.size(), 0) {}

    // Returns false when a limit stopped the search.
    // text and items: the halves of the full-text and item parts searched
    // together (either may be absent, not both).
    bool half(OpenHalf *text, OpenHalf *items) {
        OpenHalf &half = text != nullptr ? *text : *items;
        for (const OpenHalf *part : {text, items}) {
            if (part != nullptr && part->primary.header.codepage != cond_.codepage) fail(kCodePageError, 1606);
        }
        const KeyFileHeader &h = half.primary.header;
        std::vector<HitList> hits;
        for (const TermInfo *t : tree_.terms) {
            if (t->kind == term_kind::kWholeDoc) {
                hits.push_back(wholeDocuments(half));
                continue;
            }
            if (t->item) {
                hits.push_back(items != nullptr ? itemHits(hits.size(), *t, *items) : HitList{});
                continue;
            }
            if (t->kind == term_kind::kBackref) {
                hits.push_back(backrefInHalf(hits.size(), half));
                continue;
            }
            if (text == nullptr) {
                hits.emplace_back();
                continue;
            }
            const std::vector<uint8_t> word = prepareWord(*t, cond_.codepage, (h.disable & 0x01) != 0, h.char_width);
            const LookupOptions options = optionsOf(*t, h, word);
            hits.push_back(restrictHits(noted(lookupWord(half, word, t->casesens != 'C', options)), *t, half));
        }
        for (std::size_t k = 0; k < hits.size(); ++k) word_docs_[k] += static_cast<int32_t>(hits[k].size());
        items_ = items;
        return evaluate(half, hits);
    }

    void wordCounts() {
        resp_.wordcnt_num = 0;
        if (resp_.wordcnt == nullptr) return;
        for (std::size_t k = 0; k < word_docs_.size() && static_cast<int32_t>(k) < resp_.wordcnt_max; ++k) {
            resp_.wordcnt[k] = word_docs_[k];
            ++resp_.wordcnt_num;
        }
    }

private:
    // word: the prepared word (W terms).
    LookupOptions optionsOf(const TermInfo &t, const KeyFileHeader &h, std::span<const uint8_t> word = {}) const {
        LookupOptions options;
        options.masks = normalizedMasks(t, cond_.codepage, t.casesens != 'C' || (h.disable & 0x01) != 0);
        options.mask_limit = cond_.mask_limit;
        options.stemming = t.kind == term_kind::kWord && t.stemming == 1;
        if (t.kind == term_kind::kWord && codePageInfo(cond_.codepage).joins_hangul) {
            options.hangul = hangulSearchVariants(cond_.codepage, word);
            options.word_start = t.start_option == 'S';
        }
        return options;
    }

    // The hits of a lookup; what it met is noted in retrieve_status.
    HitList noted(LookupOutcome found) {
        if (found.skipped_empty_key) notes_.retrieve_status |= NDX_RETRIEVE_KEY_SKIPPED;
        if (found.cut_short) notes_.retrieve_status |= NDX_RETRIEVE_CUT_SHORT;
        return std::move(found.hits);
    }

    HitList itemHits(std::size_t k, const TermInfo &t, OpenHalf &items) {
        if (t.kind == term_kind::kBackref) return backrefInHalf(k, items);
        return noted(lookupItem(items, t, cond_.codepage, optionsOf(t, items.primary.header)));
    }

    bool deleted(const OpenHalf &half, int32_t docno) const {
        return half.deleted.contains(docno) || (items_ != nullptr && items_->deleted.contains(docno));
    }

    // The documents of term k's result file that the half holds. The file
    // is read once per search.
    HitList backrefInHalf(std::size_t k, OpenHalf &half) {
        if (!backrefs_.contains(k)) backrefs_[k] = readBackrefFile(backrefPath(k));
        const HitList held = wholeDocuments(half);
        HitList out;
        for (const DocHits &d : backrefs_[k]) {
            const auto at = std::lower_bound(held.begin(), held.end(), d.docno,
                                             [](const DocHits &h, int32_t n) { return h.docno < n; });
            if (at != held.end() && at->docno == d.docno) out.push_back(d);
        }
        return out;
    }

    // A name written in a query is taken from the query's own bytes: the
    // converted name has passed through normalization, which folds case.
    std::string backrefPath(std::size_t k) const {
        const TermInfo &t = *tree_.terms[k];
        if (t.origin == TermOrigin::kQueryText && cond_.query != nullptr) {
            const std::vector<std::string> names = backrefNamesOfQuery(cond_.query);
            std::size_t index = 0;
            for (std::size_t i = 0; i < k; ++i) index += tree_.terms[i]->kind == term_kind::kBackref ? 1 : 0;
            if (index < names.size()) return names[index];
        }
        return std::string(reinterpret_cast<const char *>(t.wordp), static_cast<std::size_t>(t.word_len));
    }

    bool evaluate(OpenHalf &half, const std::vector<HitList> &hits) {
        std::vector<std::size_t> cursor(hits.size(), 0);
        std::vector<const DocHits *> at(hits.size(), nullptr);
        DocumentEvaluator evaluator(tree_, half, at);
        int32_t wanted = 0;
        for (;;) {
            int32_t docno = kNoDocument;
            for (std::size_t k = 0; k < hits.size(); ++k) {
                while (cursor[k] < hits[k].size() && hits[k][cursor[k]].docno < wanted) ++cursor[k];
                if (cursor[k] < hits[k].size()) docno = std::min(docno, hits[k][cursor[k]].docno);
            }
            if (docno == kNoDocument) return true;
            for (std::size_t k = 0; k < hits.size(); ++k) {
                const bool on = cursor[k] < hits[k].size() && hits[k][cursor[k]].docno == docno;
                at[k] = on ? &hits[k][cursor[k]] : nullptr;
            }
            wanted = docno + 1;
            if (!inScope(docno) || deleted(half, docno)) continue;
            std::optional<std::vector<Rec>> recs = evaluator.root(docno);
            if (!recs || recs->empty()) continue;
            if (limitReached()) {
                notes_.retrieve_status |= NDX_RETRIEVE_CUT_SHORT;
                return false;
            }
            if (!passSkip(docno, wanted)) continue;
            deliver(docno, tidy(std::move(*recs)));
        }
    }

    bool inScope(int32_t docno) const {
        if (cond_.scope == nullptr) return true;
        const auto *scope = static_cast<const ResultHandle *>(cond_.scope->res_handle);
        return scope != nullptr && scope->containsDocument(docno);
    }

    bool limitReached() const {
        const int32_t limit = cond_.discon_count;
        if (limit > 0) return writer_.occurrences() >= limit;
        if (limit < 0) return writer_.documents() >= -limit;
        return false;
    }

    // The skip callback may drop the document or raise the next wanted one.
    bool passSkip(int32_t docno, int32_t &wanted) const {
        const NDXSkipInfo *skip = cond_.skip_info;
        if (skip == nullptr || skip->callback == nullptr || (skip->flags & NDX_SKIP_CALL) == 0) return true;
        NDXSkipDoc d{};
        d.doc_number = docno;
        d.doc_count = 1;
        d.next_wanted = docno + 1;
        d.accept = 1;
        const int32_t rc = skip->callback(&d, skip->user_data);
        if (rc != 0) fail(kSkipCallbackError, rc);
        wanted = std::max(wanted, d.next_wanted);
        return d.accept != 0;
    }

    void deliver(int32_t docno, std::vector<Rec> recs) {
        if (resp_.res_dataform == 2) recs.resize(1);
        std::vector<NDXOcc> occs;
        for (const Rec &r : recs) {
            NDXOcc o{};
            o.docno = docno;
            o.position = r.position;
            o.length = r.length;
            o.quality = 100;
            occs.push_back(o);
        }
        writer_.add(occs);
    }

    static constexpr int32_t kCodePageError = 108;
    static constexpr int32_t kSkipCallbackError = 150;

    const NDXSearchCond &cond_;
    const Tree &tree_;
    NDXResult &resp_;
    ResultWriter &writer_;
    SearchNotes &notes_;
    std::vector<int32_t> word_docs_;
    std::map<std::size_t, HitList> backrefs_;
    const OpenHalf *items_ = nullptr;
};

}  // namespace

void searchIndex(SearchHandle *handle, const SearchCall &call, const NDXSearchCond &cond, NDXResult *resp,
                 SearchNotes &notes) {
    notes.processed_index = cond.cond_type == NDX_COND_ITEM ? NDX_PROCESSED_ITEM : NDX_PROCESSED_FULL;
    if (resp == nullptr) fail(kParameterError, 1600);
    resp->result_docnum = 0;
    resp->result_occnum = 0;
    resp->res_handle = nullptr;
    checkCall(call, cond);
    ParsedCondition pc = validateSearchCondition(cond);
    for (PostfixEntry &e : pc.postfix) e.mode = 0;
    optimizePostfix(pc.postfix);
    const Tree tree = buildTree(pc.postfix);
    checkResult(*resp);
    refuseUnsupported(tree, call, cond);
    ResultWriter writer(*resp);
    Search search(cond, tree, *resp, writer, notes);
    if (!scopeIsEmpty(cond)) {
        SearchHandle own;
        SearchHandle &h = handle != nullptr ? *handle : own;
        std::optional<IndexReader> text;
        std::optional<IndexReader> items;
        try {
            if (pc.parts.words || !pc.parts.items) {
                text.emplace(IndexReader::open(call.idxname, call.idxdir, kTextPart, &h.cache));
            }
            if (pc.parts.items) items.emplace(IndexReader::open(call.idxname, call.idxdir, kItemPart, &h.cache));
        } catch (const CNdxException &e) {
            if (e.status().retcode == kIndexMissing) writer.finish(*resp);
            throw;
        }
        const auto main = [](std::optional<IndexReader> &r) { return r ? &r->mainHalf() : nullptr; };
        const auto supp = [](std::optional<IndexReader> &r) { return r ? r->supplementaryHalf() : nullptr; };
        if (search.half(main(text), main(items)) && (supp(text) != nullptr || supp(items) != nullptr)) {
            search.half(supp(text), supp(items));
        }
    }
    search.wordCounts();
    writer.finish(*resp);
}

}  // namespace ndx
