#include "search/search_run.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "storage/stop_words.h"
#include "frame/status.h"
#include "frame/trace.h"
#include "search/results/backref_file.h"
#include "search/query/condition.h"
#include "search/results/frequency_file.h"
#include "search/match/fuzzy_match.h"
#include "search/match/item_lookup.h"
#include "search/match/mask_pattern.h"
#include "search/match/cursor_tree.h"
#include "search/match/list_cursor.h"
#include "search/match/scope_cursor.h"
#include "search/match/term_records.h"
#include "search/query/operator_tree.h"
#include "search/query/parser.h"
#include "search/results/rank_selection.h"
#include "search/results/ranking.h"
#include "search/match/restriction.h"
#include "search/results/result_writer.h"
#include "search/search_errcodes.h"
#include "search/search_run_errcodes.h"
#include "search/match/word_lookup.h"
#include "storage/index_lock.h"
#include "text/code_page.h"
#include "text/normalize.h"
#include "text/page_routines.h"
#include "text/text_errcodes.h"

namespace ndx {

namespace {

constexpr std::size_t kMaxNameLength = 63;
constexpr std::size_t kMaxDirLength = 127;
constexpr std::size_t kMaxFrequencyPath = 223;

bool hasFrequencyFile(const NDXSearchCond &cond) {
    return cond.cond_type == NDX_COND_STRUCT && cond.frqfn != nullptr;
}

void checkCall(const SearchCall &call, const NDXSearchCond &cond, const NDXResult &resp) {
    checkConditionReserved(cond);
    if (call.rinfp != nullptr) {
        checkRankReserved(*call.rinfp);
        if (cond.cond_type == NDX_COND_ITEM) fail(kParameterError, errcode::kRankItemCondition);
    }
    checkResultReserved(resp);
    if (call.rsv_ptr1 != nullptr || call.rsv_ptr2 != nullptr) fail(kReservedParamNotNull, errcode::kSearchReserved);
    if (call.idxname == nullptr || call.idxdir == nullptr) fail(kParameterError, errcode::kSearchNameMissing);
    if (std::strlen(call.idxname) > kMaxNameLength) fail(kIndexNameError, errcode::kSearchIndexNameLength);
    if (std::strlen(call.idxdir) > kMaxDirLength ||
        (call.outdir != nullptr && std::strlen(call.outdir) > kMaxDirLength)) {
        fail(kNameTooLong, errcode::kSearchDirectoryLength);
    }
}

void checkResult(const NDXResult &resp, const NDXSearchCond &cond) {
    const char t = resp.res_type;
    if (t != NDX_RESULT_FILE && t != NDX_RESULT_HANDLE && t != NDX_RESULT_FILE_HEADER && t != NDX_RESULT_COUNT) {
        fail(kParameterError, errcode::kResultType);
    }
    const bool file = t == NDX_RESULT_FILE || t == NDX_RESULT_FILE_HEADER;
    if (file && (resp.res_fname[0] == '\0' || ::memchr(resp.res_fname, 0, sizeof resp.res_fname) == nullptr)) {
        fail(kNameTooLong, errcode::kResultFile);
    }
    if (t != NDX_RESULT_COUNT && resp.res_dataform != 1 && resp.res_dataform != 2) fail(kParameterError, errcode::kResultDataForm);
    if (hasFrequencyFile(cond)) {
        const std::size_t length = ::strnlen(cond.frqfn, kMaxFrequencyPath + 1);
        if (length == 0 || length > kMaxFrequencyPath) fail(kNameTooLong, errcode::kFrequencyPathLength);
    }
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
            fail(kNormalizationError, errcode::kSearchWordNormalize);
        }
        word.resize(area.length);
    }
    if (t.casesens != 'C' || index_folds) foldWordCase(word, width);
    return word;
}

// Whether the term's word holds one of its mask characters (compared in the
// normalized form, so that a width variant of a mask counts too).
bool wordHoldsMask(const TermInfo &t, int codepage) {
    if (t.mask[0] == 0 && t.mask[1] == 0) return false;
    const int width = static_cast<int>(charWidth(codepage));
    return holdsMask(prepareWord(t, codepage, false, width), normalizedMasks(t, codepage, false),
                     static_cast<std::size_t>(width));
}

// Whether a word or character item is matched approximately: below full
// precision, unless its mask priority is set and it holds a mask character
// (it is then matched exactly, with its masks).
bool approximate(const TermInfo &t, int codepage) {
    const bool may = t.kind == term_kind::kWord || t.kind == term_kind::kCharItem;
    if (!may || t.precision <= 0 || t.precision >= 100) return false;
    return !(t.mask_priority == 1 && wordHoldsMask(t, codepage));
}

// Approximate matching of character items, which this build does not
// carry out.
void refuseUnsupported(const Tree &tree, int codepage) {
    for (const TermInfo *t : tree.terms) {
        if (t->kind == term_kind::kCharItem && approximate(*t, codepage)) fail(kNotSupported, errcode::kSearchFuzzy);
    }
}

// The records in order: ascending by position then length; equal records
// once; a record of length 0 gives way to the record after it when that
// has a length or stands at the same place. Records already so (positions
// ascending strictly, none of length 0) are returned as they are; others
// are put in order in sorted.
std::span<const Occurrence> tidy(std::span<const Occurrence> recs, std::vector<Occurrence> &sorted) {
    const bool in_order = positionsAscendStrictly(recs) &&
                          std::none_of(recs.begin(), recs.end(), [](const Occurrence &r) { return r.length == 0; });
    if (in_order) return recs;
    const auto before = [](const Occurrence &a, const Occurrence &b) {
        return a.position != b.position ? a.position < b.position : a.length < b.length;
    };
    sorted.assign(recs.begin(), recs.end());
    if (!std::is_sorted(sorted.begin(), sorted.end(), before)) std::sort(sorted.begin(), sorted.end(), before);
    std::size_t kept = 0;
    for (const Occurrence &r : sorted) {
        Occurrence *last = kept != 0 ? &sorted[kept - 1] : nullptr;
        if (last != nullptr && last->position == r.position && last->length == r.length &&
            last->quality == r.quality) {
            continue;
        }
        if (last != nullptr && last->length == 0 && (r.length != 0 || last->position == r.position)) {
            *last = r;
            continue;
        }
        sorted[kept++] = r;
    }
    sorted.resize(kept);
    return sorted;
}

// What makes two word terms find the same occurrences in a half: the
// prepared word and every option that lookup and restriction read. Weights
// are left out: they count in ranking, not in the occurrences.
std::string termIdentity(const TermInfo &t, std::span<const uint8_t> word) {
    std::string id;
    const auto put = [&id](const auto &value) { id.append(reinterpret_cast<const char *>(&value), sizeof value); };
    put(word.size());
    id.append(reinterpret_cast<const char *>(word.data()), word.size());
    put(t.kind);
    put(t.origin);
    put(t.start_option);
    put(t.casesens);
    put(t.stemming);
    put(t.precision);
    put(t.flags);
    put(t.mask);
    put(t.mask_priority);
    put(t.fld_number);
    put(t.range_dlmno);
    put(t.rangenum);
    for (int32_t i = 0; t.range != nullptr && i < t.rangenum; ++i) {
        put(t.range[i].start);
        put(t.range[i].end);
    }
    return id;
}

// The hit lists of one half's operands, per term. Terms that name the same
// word with the same options share one list, looked up once.
class HalfOperands {
public:
    // The list of a word term with this identity, or null when none was
    // kept yet.
    const HitList *word(const std::string &identity) const {
        const auto found = words_.find(identity);
        return found != words_.end() ? found->second : nullptr;
    }
    void addWord(std::string identity, HitList list) { words_.emplace(std::move(identity), add(std::move(list))); }
    const HitList *add(HitList list) {
        const HitList *kept = &lists_.emplace_back(std::move(list));
        terms_.push_back(kept);
        return kept;
    }
    void share(const HitList *list) { terms_.push_back(list); }
    std::span<const HitList *const> terms() const { return terms_; }

private:
    std::deque<HitList> lists_;  // a deque: the lists stay where they are as it grows
    std::map<std::string, const HitList *> words_;
    std::vector<const HitList *> terms_;
};

// The first value of each document's entry in the half's document table.
class DocumentValues {
public:
    explicit DocumentValues(OpenHalf &half) : table_(half.primary.keys.readDocumentTable(half.primary.header)) {}

    int32_t of(int32_t docno) const {
        const auto e = std::lower_bound(table_.begin(), table_.end(), docno,
                                        [](const DocTableEntry &d, int32_t n) { return d.docno < n; });
        return e != table_.end() && e->docno == docno ? e->values[0] : 0;
    }

private:
    std::vector<DocTableEntry> table_;
};

// What ranking keeps between the documents of a search.
struct RankState {
    RankState(const RankSettings &s, const Tree &tree) : settings(s), scorer(s, tree), selection(s.rankcount) {}
    const RankSettings &settings;
    RankScorer scorer;
    RankSelection selection;
};

class Search {
public:
    Search(const NDXSearchCond &cond, const Tree &tree, NDXResult &resp, ResultWriter &writer, SearchNotes &notes,
           const RankSettings *rank, FrequencyFile *frequencies)
        : cond_(cond), tree_(tree), resp_(resp), writer_(writer), notes_(notes), frequencies_(frequencies),
          word_docs_(tree.terms.size(), 0), element_counts_(elementCount(tree, cond), 0),
          hit_totals_(element_counts_.size(), 0) {
        if (rank != nullptr) rank_.emplace(*rank, tree);
    }

    // Returns false when a limit stopped the search.
    // text and items: the halves of the full-text and item parts searched
    // together (either may be absent, not both).
    bool half(OpenHalf *text, OpenHalf *items) {
        OpenHalf &half = text != nullptr ? *text : *items;
        for (const OpenHalf *part : {text, items}) {
            if (part != nullptr && part->primary.header.codepage != cond_.codepage) fail(kCodepageError, errcode::kSearchCodePageMismatch);
        }
        const KeyFileHeader &h = half.primary.header;
        unit_kind_ = h.word_rule;
        HalfOperands operands;
        for (const TermInfo *t : tree_.terms) {
            const std::size_t k = operands.terms().size();
            if (t->kind == term_kind::kWholeDoc) {
                operands.add(wholeDocuments(half));
            } else if (t->item) {
                operands.add(items != nullptr ? itemHits(k, *t, *items) : HitList{});
            } else if (t->kind == term_kind::kBackref) {
                operands.add(backrefInHalf(k, half));
            } else if (text == nullptr) {
                operands.add(HitList{});
            } else {
                const std::vector<uint8_t> word =
                    prepareWord(*t, cond_.codepage, (h.disable & 0x01) != 0, h.char_width);
                std::string identity = termIdentity(*t, word);
                if (const HitList *known = operands.word(identity)) {
                    operands.share(known);
                    continue;
                }
                operands.addWord(std::move(identity), restrictHits(noted(lookupTerm(*t, half, word)), *t, half));
            }
        }
        const std::span<const HitList *const> hits = operands.terms();
        std::vector<int32_t> half_docs(hits.size());
        for (std::size_t k = 0; k < hits.size(); ++k) half_docs[k] = static_cast<int32_t>(hits[k]->size());
        for (std::size_t k = 0; k < hits.size(); ++k) word_docs_[k] += half_docs[k];
        if (rank_) rank_->scorer.startHalf(half_docs, documentCount(half));
        if (frequencies_ != nullptr) values_.emplace(half);
        items_ = items;
        if (!rank_) writer_.expect(expectedRecords(hits));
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

    // A ranked search delivers its kept documents, best first.
    void deliverRanked() {
        if (!rank_) return;
        const std::vector<Candidate> ranked = std::move(rank_->selection).ranked();
        const RankSettings &s = rank_->settings;
        for (std::size_t i = 0; i < ranked.size(); ++i) {
            const Candidate &c = ranked[i];
            if (static_cast<int64_t>(i) < s.rankdoc_entries) {
                s.rankdoc[i] = {c.docno, 0, c.score, writer_.occurrences(), static_cast<int32_t>(c.records.size())};
            }
            writer_.addRanked(c.records, c.score);
        }
    }

    // Each word's occurrences in the delivered documents, by element.
    void copyHitCounts() const {
        if (frequencies_ == nullptr) return;
        // hit_count is the caller's output field of its word array.
        auto *words = const_cast<NDXStructWord *>(cond_.struct_word);
        for (int32_t e = 0; e < cond_.struct_num; ++e) words[e].hit_count = hit_totals_[static_cast<std::size_t>(e)];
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

    LookupOutcome lookupTerm(const TermInfo &t, OpenHalf &half, std::span<const uint8_t> word) const {
        const bool fold_case = t.casesens != 'C';
        if (approximate(t, cond_.codepage)) return lookupFuzzy(half, word, fold_case, t.precision);
        return lookupWord(half, word, fold_case, optionsOf(t, half.primary.header, word));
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

    // The documents of term k's result file that the half holds, as the
    // file's records scoped to the half's document table. The file is read
    // once per search.
    HitList backrefInHalf(std::size_t k, OpenHalf &half) {
        if (!backrefs_.contains(k)) backrefs_[k] = readBackrefFile(backrefPath(k));
        const HitList held = wholeDocuments(half);
        std::vector<int32_t> held_docnos(held.size());
        for (std::size_t i = 0; i < held.size(); ++i) held_docnos[i] = held.docno(i);
        match::ListCursor file(backrefs_[k]);
        match::ScopeCursor in_half(file, held_docnos);
        return match::collectHits(in_half);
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

    // At most as many records as the result can receive from the half:
    // every record found stems from an occurrence of a term, and every
    // document found from a document of one (data form 2 keeps one record
    // per document). A ranked result is delivered from its selection.
    std::size_t expectedRecords(std::span<const HitList *const> hits) const {
        std::size_t bound = 0;
        for (const HitList *list : hits) bound += resp_.res_dataform == 2 ? list->size() : list->occurrenceBound();
        return bound;
    }

    // Walks the root cursor of the half's operator tree: each document it
    // stands on matches, unless deleted or left without records.
    bool evaluate(OpenHalf &half, std::span<const HitList *const> hits) {
        match::UnitMarks marks([&half](int16_t number) { return separatorMarks(half, number); });
        match::CursorTree cursors(tree_, hits, marks);
        if (cond_.scope != nullptr) cursors.restrictTo(scopeDocuments());
        std::optional<match::TermRecords> terms;
        if (rank_ || frequencies_ != nullptr) terms.emplace(hits);
        match::Cursor &root = cursors.root();
        const bool documents_only = documentsOnly();
        int32_t wanted = 0;
        for (;;) {
            root.skipTo(wanted);
            const int32_t docno = root.doc();
            if (docno == match::kEndOfDocuments) return true;
            wanted = docno + 1;
            if (deleted(half, docno)) continue;
            const std::span<const Occurrence> recs = documents_only ? std::span<const Occurrence>() : root.positions();
            if (documents_only ? !root.hasRecords() : recs.empty()) continue;
            if (limitReached()) {
                notes_.retrieve_status |= NDX_RETRIEVE_CUT_SHORT;
                return false;
            }
            if (!passSkip(docno, wanted)) continue;
            if (documents_only) {
                acceptDocument(docno);
            } else {
                accept(docno, tidy(recs, tidy_), terms ? &*terms : nullptr, cursors);
            }
        }
    }

    // The documents of the scope's result, ascending; none when it has no
    // handle.
    std::span<const int32_t> scopeDocuments() const {
        const auto *scope = static_cast<const ResultHandle *>(cond_.scope->res_handle);
        if (scope == nullptr) return {};
        return scope->sorted_docnos;
    }

    bool limitReached() const {
        const int32_t limit = cond_.discon_count;
        if (limit > 0) return found_occs_ >= limit;
        if (limit < 0) return found_docs_ >= -limit;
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

    // The result records of a document's records (data form 2: the first).
    // Positions and lengths count the units of the index's separating rule;
    // a document-level record (length 0) has unit kind 0.
    void occurrences(int32_t docno, std::span<const Occurrence> recs, std::vector<NDXOcc> &occs) const {
        if (resp_.res_dataform == 2) recs = recs.first(1);
        occs.resize(recs.size());
        for (std::size_t i = 0; i < recs.size(); ++i) {
            NDXOcc &o = occs[i];
            o = NDXOcc{};
            o.docno = docno;
            o.position = recs[i].position;
            o.length = recs[i].length;
            o.quality = recs[i].quality;
            o.unit_kind = o.length > 0 ? unit_kind_ : 0;
        }
    }

    // Whether the result takes nothing of a document but its number: a
    // count or a file of document numbers with one record per document,
    // neither ranked nor with a frequency file. Such a search decodes no
    // positions of its own (operators that test positions still do).
    bool documentsOnly() const {
        return resp_.res_dataform == 2 && !rank_ && frequencies_ == nullptr &&
               (resp_.res_type == NDX_RESULT_COUNT || resp_.res_type == NDX_RESULT_FILE_HEADER);
    }

    // A matching document of a search that delivers documents only.
    void acceptDocument(int32_t docno) {
        ++found_docs_;
        ++found_occs_;
        if (resp_.res_type == NDX_RESULT_COUNT) {
            writer_.count(docno, 1);
            return;
        }
        NDXOcc only{};
        only.docno = docno;
        writer_.add({&only, 1});
    }

    // A matching document: delivered at once, or offered to the ranking.
    // terms: present under ranking or with a frequency file.
    void accept(int32_t docno, std::span<const Occurrence> recs, match::TermRecords *terms,
                match::CursorTree &cursors) {
        ++found_docs_;
        found_occs_ += static_cast<int32_t>(resp_.res_dataform == 2 ? 1 : recs.size());
        if (rank_) {
            offer(docno, recs, *terms, cursors);
            return;
        }
        if (resp_.res_type == NDX_RESULT_COUNT) {
            writer_.count(docno, resp_.res_dataform == 2 ? std::size_t{1} : recs.size());
        } else {
            occurrences(docno, recs, records_);
            writer_.add(records_);
        }
        if (frequencies_ != nullptr) writeFrequencies(docno, terms->at(docno));
    }

    void offer(int32_t docno, std::span<const Occurrence> recs, match::TermRecords &terms,
               match::CursorTree &cursors) {
        const int32_t priority = priorityOf(rank_->settings, docno);
        if (rank_->selection.excludes(priority)) return;
        const std::vector<const DocHits *> &at = terms.at(docno);
        presence_.assign(at.size(), TermPresence{});
        for (std::size_t k = 0; k < at.size(); ++k) {
            if (at[k] == nullptr) continue;
            for (const Occurrence &o : at[k]->occs) presence_[k].quality_sum += o.quality;
            presence_[k].has_length = std::any_of(at[k]->occs.begin(), at[k]->occs.end(),
                                                  [](const Occurrence &o) { return o.length > 0; });
        }
        const int32_t last_end = recs.back().position + recs.back().length;
        const float score = rank_->scorer.score(presence_, last_end, cursors.partialShares());
        if (!rank_->selection.admits({docno, priority, score, {}})) return;
        std::vector<NDXOcc> records;
        occurrences(docno, recs, records);
        rank_->selection.offer({docno, priority, score, std::move(records)});
    }

    void writeFrequencies(int32_t docno, const std::vector<const DocHits *> &at) {
        std::fill(element_counts_.begin(), element_counts_.end(), 0);
        for (std::size_t k = 0; k < at.size(); ++k) {
            if (at[k] == nullptr || tree_.elements[k] < 0) continue;
            element_counts_[static_cast<std::size_t>(tree_.elements[k])] += static_cast<int32_t>(at[k]->occs.size());
        }
        frequencies_->writeDocument(docno, values_->of(docno), element_counts_);
        for (std::size_t e = 0; e < element_counts_.size(); ++e) hit_totals_[e] += element_counts_[e];
    }

    // Room for every element a term names and every element of the
    // condition's word array.
    static std::size_t elementCount(const Tree &tree, const NDXSearchCond &cond) {
        int32_t count = std::max(cond.struct_num, 0);
        for (const int32_t e : tree.elements) count = std::max(count, e + 1);
        return static_cast<std::size_t>(count);
    }

    const NDXSearchCond &cond_;
    const Tree &tree_;
    NDXResult &resp_;
    ResultWriter &writer_;
    SearchNotes &notes_;
    FrequencyFile *frequencies_;
    std::optional<RankState> rank_;
    std::optional<DocumentValues> values_;
    std::vector<int32_t> word_docs_;
    std::map<std::size_t, HitList> backrefs_;
    std::vector<int32_t> element_counts_;  // the current document's occurrences by element (from 0)
    std::vector<int32_t> hit_totals_;      // and those of the documents delivered
    int32_t found_docs_ = 0;
    int32_t found_occs_ = 0;
    const OpenHalf *items_ = nullptr;
    uint8_t unit_kind_ = 0;          // the separating rule of the half searched
    std::vector<Occurrence> tidy_;   // the current document's records put in order
    std::vector<NDXOcc> records_;    // and as result records
    std::vector<TermPresence> presence_;  // per term in the current document, under ranking
};

// The ranking settings of the call, checked; none without a ranking record.
std::optional<RankSettings> rankingOf(const SearchCall &call, const NDXSearchCond &cond) {
    if (call.rinfp == nullptr) return std::nullopt;
    RankSettings s = rankSettingsOf(*call.rinfp);
    if (hasFrequencyFile(cond)) fail(kParameterError, errcode::kRankFrequencyFile);
    return s;
}

// Whether a kept part serves a search of the call's index: opened for it
// and still its current version.
bool keptCurrent(const KeptPart &kept, const SearchCall &call) {
    return kept.reader && kept.idxname == call.idxname && kept.idxdir == call.idxdir && kept.reader->current();
}

// Makes the handle hold the parts a search reads, of the index's current
// version: the kept ones when they still are, else all opened anew under one
// switch lock, so that both parts are of one version. Whatever the handle
// kept before is closed first, which gives up its version.
void openParts(SearchHandle &h, const SearchCall &call, bool text, bool items) {
    if ((!text || keptCurrent(h.text, call)) && (!items || keptCurrent(h.items, call))) return;
    h.text = KeptPart{};
    h.items = KeptPart{};
    const ReaderLock lock(call.idxname, call.idxdir);
    if (text) {
        h.text.reader.emplace(IndexReader::open(call.idxname, call.idxdir, kTextPart, &h.cache));
        h.text.idxname = call.idxname;
        h.text.idxdir = call.idxdir;
    }
    if (items) {
        h.items.reader.emplace(IndexReader::open(call.idxname, call.idxdir, kItemPart, &h.cache));
        h.items.idxname = call.idxname;
        h.items.idxdir = call.idxdir;
    }
}

}  // namespace

void searchIndex(SearchHandle *handle, const SearchCall &call, const NDXSearchCond &cond, NDXResult *resp,
                 SearchNotes &notes) {
    notes.processed_index = cond.cond_type == NDX_COND_ITEM ? NDX_PROCESSED_ITEM : NDX_PROCESSED_FULL;
    trace::title("Start of NDX_Search");
    if (resp == nullptr) fail(kParameterError, errcode::kSearchResultMissing);
    resp->result_docnum = 0;
    resp->result_occnum = 0;
    resp->res_handle = nullptr;
    checkCall(call, cond, *resp);
    ParsedCondition pc = validateSearchCondition(cond);
    const std::optional<RankSettings> rank = rankingOf(call, cond);
    settleOperatorModes(pc.postfix, rank ? &*rank : nullptr);
    optimizePostfix(pc.postfix);
    checkQuerySize(pc.postfix);
    const Tree tree = buildTree(pc.postfix);
    checkResult(*resp, cond);
    refuseUnsupported(tree, cond.codepage);
    ResultWriter writer(*resp, call.outdir);
    std::optional<FrequencyFile> frequencies;
    if (hasFrequencyFile(cond)) frequencies.emplace(cond.frqfn);
    Search search(cond, tree, *resp, writer, notes, rank ? &*rank : nullptr, frequencies ? &*frequencies : nullptr);
    if (!scopeIsEmpty(cond)) {
        SearchHandle own;
        SearchHandle &h = handle != nullptr ? *handle : own;
        const bool reads_text = pc.parts.words || !pc.parts.items;
        try {
            openParts(h, call, reads_text, pc.parts.items);
        } catch (const CNdxException &e) {
            if (e.status().retcode == kIndexMissing) writer.finish(*resp);
            throw;
        }
        // A part the handle keeps for other searches is left out of this one.
        std::optional<IndexReader> none;
        std::optional<IndexReader> &text = reads_text ? h.text.reader : none;
        std::optional<IndexReader> &items = pc.parts.items ? h.items.reader : none;
        const auto main = [](std::optional<IndexReader> &r) { return r ? &r->mainHalf() : nullptr; };
        const auto supp = [](std::optional<IndexReader> &r) { return r ? r->supplementaryHalf() : nullptr; };
        if (search.half(main(text), main(items)) && (supp(text) != nullptr || supp(items) != nullptr)) {
            search.half(supp(text), supp(items));
        }
    }
    search.wordCounts();
    search.deliverRanked();
    writer.finish(*resp);
    if (frequencies) frequencies->finish();
    search.copyHitCounts();
    trace::title("End of NDX_Search");
    trace::param("resp->result_docnum", &resp->result_docnum, sizeof resp->result_docnum);
    trace::param("resp->result_occnum", &resp->result_occnum, sizeof resp->result_occnum);
}

}  // namespace ndx
