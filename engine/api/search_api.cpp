// Exported entry points of the search family: conversion of search
// conditions into their structured forms.
#include <cstring>

#include "frame/api_frame.h"
#include "ndx_search.h"
#include "search/query/cond_convert.h"
#include "search/query/cond_trace.h"

namespace {

void convertCall(const char *function, NDXCondHandle **hdlpp, const NDXSearchCond &cond,
                 NDXSearchCond *new_cond_ptr, NDXStatus *gsp, ndx::ConvertForm form) {
    ndx::EntryFrame frame(function, gsp, ndx::TraceSwitch::kRefresh);
    ndx::trace::pointer("hdlpp", hdlpp);
    ndx::traceCondition(cond);
    ndx::trace::pointer("new_cond_ptr", new_cond_ptr);
    ndx::trace::pointer("gsp", gsp);
    frame.tracesAtEnd("*hdlpp", hdlpp, hdlpp != nullptr ? sizeof *hdlpp : 0);
    frame.run([&] { ndx::convertSearchCondition(hdlpp, cond, new_cond_ptr, form); });
}

}  // namespace

extern "C" NDX_EXPORT void NDXconvertSearchCond(NDXCondHandle **hdlpp, NDXSearchCond cond,
                                                NDXSearchCond *new_cond_ptr, NDXStatus *gsp) {
    convertCall("NDXconvertSearchCond", hdlpp, cond, new_cond_ptr, gsp, ndx::ConvertForm::kStruct);
}

extern "C" NDX_EXPORT void NDXconvertSearchCond_Mix(NDXCondHandle **hdlpp, NDXSearchCond cond,
                                                    NDXSearchCond *new_cond_ptr, NDXStatus *gsp) {
    convertCall("NDXconvertSearchCond_Mix", hdlpp, cond, new_cond_ptr, gsp, ndx::ConvertForm::kMix);
}

extern "C" NDX_EXPORT void NDXconvertSearchCond_Release(NDXCondHandle **hdlpp) {
    // The function has no status record of its own; the frame still traces
    // the call with a private one.
    NDXStatus status;
    ndx::EntryFrame frame("NDXconvertSearchCond_Release", &status, ndx::TraceSwitch::kKeep);
    ndx::trace::pointer("hdlpp", hdlpp);
    frame.run([&] { ndx::releaseCondHandle(hdlpp); });
}

// Searching and reading in-memory results.
#include "search/results/result_handle.h"
#include "search/search_errcodes.h"
#include "search/search_run.h"
#include "search/search_run_errcodes.h"

namespace {


ndx::ResultHandle *resultOf(void *h) { return static_cast<ndx::ResultHandle *>(h); }

// The ranking record's members, when there is one.
void traceRankInfo(const NDXRankInfo *rinfp) {
    ndx::trace::pointer("rinfp", rinfp);
    if (rinfp == nullptr) return;
    ndx::trace::param("rinfp->rankcount", &rinfp->rankcount, sizeof rinfp->rankcount);
    ndx::trace::pointer("rinfp->rankdoc", rinfp->rankdoc);
    ndx::trace::param("rinfp->weight_option", &rinfp->weight_option, sizeof rinfp->weight_option);
    ndx::trace::param("rinfp->howto_operate", &rinfp->howto_operate, sizeof rinfp->howto_operate);
    ndx::trace::pointer("rinfp->priority", rinfp->priority);
}

// The caller's fields of the result record, as the search starts.
void traceResultRecord(const NDXResult *resp) {
    ndx::trace::pointer("resp", resp);
    if (resp == nullptr) return;
    ndx::trace::param("resp->res_type", &resp->res_type, sizeof resp->res_type);
    ndx::trace::param("resp->res_dataform", &resp->res_dataform, sizeof resp->res_dataform);
    ndx::trace::bytes("resp->res_fname", resp->res_fname, ::strnlen(resp->res_fname, sizeof resp->res_fname));
    ndx::trace::param("resp->res_handle_memory", &resp->res_handle_memory, sizeof resp->res_handle_memory);
    ndx::trace::param("resp->wordcnt_max", &resp->wordcnt_max, sizeof resp->wordcnt_max);
    ndx::trace::pointer("resp->wordcnt", resp->wordcnt);
}

// The value of a result read: the cursor on success or at the end of the
// result, -1 after any other failure.
int32_t readValue(bool ok, const NDXStatus *gsp, int32_t value, int32_t end_cursor) {
    if (ok) return value;
    return gsp != nullptr && gsp->retcode == ndx::kEndOfResult ? end_cursor : -1;
}

}  // namespace

extern "C" NDX_EXPORT void NDXsearchIndex(void **search_handle_ptr, const char *idxname, const char *idxdir,
                                          const char *outdir, NDXSearchCond cond, const NDXRankInfo *rinfp,
                                          const void *rsv_ptr1, const void *rsv_ptr2, NDXResult *resp,
                                          NDXStatus *gsp) {
    ndx::EntryFrame frame("NDXsearchIndex", gsp, ndx::TraceSwitch::kRefresh);
    ndx::trace::pointer("search_handle_ptr", search_handle_ptr);
    ndx::trace::string("idxname", idxname);
    ndx::trace::string("idxdir", idxdir);
    ndx::trace::string("outdir", outdir);
    ndx::traceCondition(cond);
    traceRankInfo(rinfp);
    ndx::trace::pointer("rsv_ptr1", rsv_ptr1);
    ndx::trace::pointer("rsv_ptr2", rsv_ptr2);
    traceResultRecord(resp);
    frame.tracesAtEnd("*search_handle_ptr", search_handle_ptr,
                      search_handle_ptr != nullptr ? sizeof *search_handle_ptr : 0);
    frame.tracesAtEnd("*resp", resp, resp != nullptr ? sizeof *resp : 0);
    ndx::SearchNotes notes;
    frame.run(
        [&] {
            ndx::SearchHandle *handle = nullptr;
            if (search_handle_ptr != nullptr) {
                if (*search_handle_ptr == nullptr) *search_handle_ptr = new ndx::SearchHandle;
                handle = static_cast<ndx::SearchHandle *>(*search_handle_ptr);
            }
            ndx::searchIndex(handle, {idxname, idxdir, outdir, rinfp, rsv_ptr1, rsv_ptr2}, cond, resp, notes);
        },
        [&](NDXStatus &status) {
            status.retrieve_status = notes.retrieve_status;
            status.processed_index = notes.processed_index;
        });
}

extern "C" NDX_EXPORT void NDXsearchIndex_Release(void **search_handle_ptr, NDXStatus *gsp) {
    ndx::EntryFrame frame("NDXsearchIndex_Release", gsp, ndx::TraceSwitch::kKeep);
    ndx::trace::pointer("search_handle_ptr", search_handle_ptr);
    frame.run([&] {
        if (search_handle_ptr == nullptr) return;
        delete static_cast<ndx::SearchHandle *>(*search_handle_ptr);
        *search_handle_ptr = nullptr;
    });
}

extern "C" NDX_EXPORT void NDXsearchIndex_OpenResult(void *result_handle, const void *rsv_ptr, NDXStatus *gsp) {
    ndx::EntryFrame frame("NDXsearchIndex_OpenResult", gsp, ndx::TraceSwitch::kKeep);
    ndx::trace::pointer("result_handle", result_handle);
    ndx::trace::pointer("rsv_ptr", rsv_ptr);
    frame.run([&] { ndx::openResult(resultOf(result_handle), rsv_ptr); });
}

extern "C" NDX_EXPORT int32_t NDXsearchIndex_GetResult(void *result_handle, int32_t occ_offset, int32_t occnum,
                                                       NDXOcc *occ, const void *rsv_ptr1, const void *rsv_ptr2,
                                                       NDXStatus *gsp) {
    ndx::EntryFrame frame("NDXsearchIndex_GetResult", gsp, ndx::TraceSwitch::kKeep);
    ndx::trace::pointer("result_handle", result_handle);
    ndx::trace::param("occ_offset", &occ_offset, sizeof occ_offset);
    ndx::trace::param("occnum", &occnum, sizeof occnum);
    ndx::trace::pointer("rsv_ptr1", rsv_ptr1);
    ndx::trace::pointer("rsv_ptr2", rsv_ptr2);
    int32_t cursor = 0;
    const bool ok = frame.run([&] {
        cursor = ndx::getResult(resultOf(result_handle), occ_offset, occnum, occ, rsv_ptr1, rsv_ptr2);
    });
    const ndx::ResultHandle *h = resultOf(result_handle);
    return readValue(ok, gsp, cursor, h != nullptr ? h->occ_cursor : -1);
}

extern "C" NDX_EXPORT int32_t NDXsearchIndex_LookResult_Doc(void *result_handle, int32_t doc_offset, NDXOcc **occ,
                                                            int32_t *occnum, float *score, const void *rsv_ptr1,
                                                            NDXStatus *gsp) {
    ndx::EntryFrame frame("NDXsearchIndex_LookResult_Doc", gsp, ndx::TraceSwitch::kKeep);
    ndx::trace::pointer("result_handle", result_handle);
    ndx::trace::param("doc_offset", &doc_offset, sizeof doc_offset);
    ndx::trace::pointer("rsv_ptr1", rsv_ptr1);
    int32_t cursor = 0;
    const bool ok = frame.run([&] {
        cursor = ndx::lookResultDoc(resultOf(result_handle), doc_offset, occ, occnum, score, rsv_ptr1);
    });
    const ndx::ResultHandle *h = resultOf(result_handle);
    return readValue(ok, gsp, cursor, h != nullptr ? h->doc_cursor : -1);
}

extern "C" NDX_EXPORT void NDXsearchIndex_CloseResult(void *result_handle, const void *rsv_ptr, NDXStatus *gsp) {
    ndx::EntryFrame frame("NDXsearchIndex_CloseResult", gsp, ndx::TraceSwitch::kKeep);
    ndx::trace::pointer("result_handle", result_handle);
    ndx::trace::pointer("rsv_ptr", rsv_ptr);
    frame.run([&] { ndx::closeResult(resultOf(result_handle), rsv_ptr); });
}

extern "C" NDX_EXPORT void NDXsearchIndex_ReleaseResult(void *result_handle, NDXStatus *gsp) {
    ndx::EntryFrame frame("NDXsearchIndex_ReleaseResult", gsp, ndx::TraceSwitch::kKeep);
    ndx::trace::pointer("result_handle", result_handle);
    frame.run([&] { ndx::releaseResult(resultOf(result_handle)); });
}

// The older entry points: a condition and a type-1 result record built
// from plain parameters, then one NDXsearchIndex call.
#include <string>
#include <vector>

#include "search/query/older_calls.h"

namespace {

struct OlderSearch {
    NDXSearchCond cond{};
    NDXResult resp{};
    const NDXRankInfo *rinfp = nullptr;
    std::vector<NDXStructWord> words;
    std::string order;
    std::string frqfn;
};

// prepare checks the call's own parameters and fills the search in; the
// search runs only when they hold.
template <class Prepare>
void runOlder(const char *function, const char *idxname, const char *idxpath, uint8_t codepage, int32_t *ansdocnum,
              int32_t *ansoccnum, NDXStatus *gsp, Prepare &&prepare) {
    OlderSearch s;
    {
        ndx::EntryFrame frame(function, gsp, ndx::TraceSwitch::kRefresh);
        ndx::trace::string("idxname", idxname);
        ndx::trace::string("idxpath", idxpath);
        ndx::trace::param("codepage", &codepage, sizeof codepage);
        if (!frame.run([&] { prepare(s); })) return;
    }
    s.cond.codepage = codepage;
    NDXsearchIndex(nullptr, idxname, idxpath, nullptr, s.cond, s.rinfp, nullptr, nullptr, &s.resp, gsp);
    if (ansdocnum != nullptr) *ansdocnum = s.resp.result_docnum;
    if (ansoccnum != nullptr) *ansoccnum = s.resp.result_occnum;
}


void requireNullReserved(const void *p, int32_t errcode) {
    if (p != nullptr) ndx::fail(ndx::kReservedParamNotNull, errcode);
}

}  // namespace

extern "C" NDX_EXPORT void NDXsearch(int32_t wordnum, const NDXStructWord *orgword, const char *order,
                                     const char *idxname, const char *idxpath, const char *outfn, const char *frqfn,
                                     const char *outpath, uint8_t codepage, const NDXRankInfo *rinfp,
                                     int32_t discon_count, const void *rsvptr, int32_t *ansdocnum, int32_t *ansoccnum, NDXStatus *gsp) {
    runOlder("NDXsearch", idxname, idxpath, codepage, ansdocnum, ansoccnum, gsp, [&](OlderSearch &s) {
        requireNullReserved(rsvptr, ndx::errcode::kOlderSearchReserved);
        s.resp = ndx::olderResult(outfn, outpath, ndx::errcode::kOlderResultName, ndx::errcode::kOlderResultPath);
        if (frqfn != nullptr && ndx::joinOutputPath(outpath, frqfn).size() > ndx::kMaxResultPath + 1) {
            ndx::fail(ndx::kNameTooLong, ndx::errcode::kOlderResultPath);
        }
        s.cond.cond_type = NDX_COND_STRUCT;
        s.cond.struct_num = wordnum;
        s.cond.struct_word = orgword;
        s.cond.struct_order = order;
        s.cond.discon_count = discon_count;
        s.rinfp = rinfp;
        if (frqfn != nullptr) {
            s.frqfn = ndx::joinOutputPath(outpath, frqfn);
            s.cond.frqfn = s.frqfn.c_str();
        }
    });
}

extern "C" NDX_EXPORT void NDXsimpleSearch(const char *query, NDXSimpleOption options, const char *idxname,
                                           const char *idxpath, const char *outfn, const char *outpath,
                                           uint8_t codepage, const NDXRankInfo *rinfp, int32_t *ansdocnum,
                                           int32_t *ansoccnum, NDXStatus *gsp) {
    runOlder("NDXsimpleSearch", idxname, idxpath, codepage, ansdocnum, ansoccnum, gsp, [&](OlderSearch &s) {
        s.resp = ndx::olderResult(outfn, outpath, ndx::errcode::kSimpleSearchResultName,
                                     ndx::errcode::kSimpleSearchResultPath);
        s.cond.cond_type = NDX_COND_SIMPLE;
        s.cond.simple_query = query;
        s.cond.simple_option = options;
        s.cond.discon_count = options.Operator.discon_count;
        s.rinfp = rinfp;
    });
}

extern "C" NDX_EXPORT void NDXsearchQuery(const char *query, const char *idxname, const char *idxpath,
                                          const char *outfn, const char *outpath, uint8_t codepage,
                                          const NDXRankInfo *rinfp, int32_t discon_count, int32_t *ansdocnum,
                                          int32_t *ansoccnum, NDXStatus *gsp) {
    runOlder("NDXsearchQuery", idxname, idxpath, codepage, ansdocnum, ansoccnum, gsp, [&](OlderSearch &s) {
        s.resp = ndx::olderResult(outfn, outpath, ndx::errcode::kSearchQueryResultName,
                                     ndx::errcode::kSearchQueryResultPath);
        s.cond.cond_type = NDX_COND_QUERY;
        s.cond.query = query;
        s.cond.discon_count = discon_count;
        s.rinfp = rinfp;
    });
}

extern "C" NDX_EXPORT void NDXitemSearch(int32_t item_num, const NDXItemCond *item, const char *order,
                                         const void *rsvptr, const char *idxname, const char *idxpath,
                                         const char *outfn, const char *outpath, uint8_t codepage,
                                         int32_t discon_count, int32_t *ansdocnum, NDXStatus *gsp) {
    runOlder("NDXitemSearch", idxname, idxpath, codepage, ansdocnum, nullptr, gsp, [&](OlderSearch &s) {
        requireNullReserved(rsvptr, ndx::errcode::kItemSearchReserved);
        s.resp = ndx::olderResult(outfn, outpath, ndx::errcode::kItemSearchResultName,
                                     ndx::errcode::kItemSearchResultPath);
        s.cond.cond_type = NDX_COND_ITEM;
        s.cond.item_num = item_num;
        s.cond.item = item;
        s.cond.item_order = order;
        s.cond.discon_count = discon_count;
    });
}

extern "C" NDX_EXPORT void NDXretrieve(int32_t wordnum, const NDXStructWord *wordinfo, NDXOperator Operator,
                                       char casesens, const char *idxname, const char *idxpath, const char *outfn,
                                       const char *outpath, uint8_t codepage, int32_t *ansdocnum,
                                       int32_t *ansoccnum, NDXStatus *gsp) {
    runOlder("NDXretrieve", idxname, idxpath, codepage, ansdocnum, ansoccnum, gsp, [&](OlderSearch &s) {
        if (wordnum <= 0) ndx::fail(ndx::kParameterError, ndx::errcode::kRetrieveWordCount);
        if (casesens != 'C' && casesens != 'N') ndx::fail(ndx::kCaseError, ndx::errcode::kRetrieveCase);
        s.resp = ndx::olderResult(outfn, outpath, ndx::errcode::kOlderResultName, ndx::errcode::kOlderResultPath);
        s.words.assign(wordinfo, wordinfo + wordnum);
        for (NDXStructWord &w : s.words) w.casesens = casesens;
        s.order = ndx::orderOfOperator(wordnum, Operator);
        s.cond.cond_type = NDX_COND_STRUCT;
        s.cond.struct_num = wordnum;
        s.cond.struct_word = s.words.data();
        s.cond.struct_order = s.order.c_str();
        s.cond.discon_count = Operator.discon_count;
    });
}
