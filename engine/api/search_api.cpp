// Exported entry points of the search family: conversion of search
// conditions into their structured forms.
#include "frame/api_frame.h"
#include "ndx_search.h"
#include "search/cond_convert.h"
#include "search/cond_trace.h"

namespace {

void convertCall(const char *function, NDXCondHandle **hdlpp, const NDXSearchCond &cond,
                 NDXSearchCond *new_cond_ptr, NDXStatus *gsp, ndx::ConvertForm form) {
    ndx::EntryFrame frame(function, gsp, ndx::TraceSwitch::kRefresh);
    ndx::trace::pointer("hdlpp", hdlpp);
    ndx::traceCondition(cond);
    ndx::trace::pointer("new_cond_ptr", new_cond_ptr);
    ndx::trace::pointer("gsp", gsp);
    frame.tracesHandleAtEnd("*hdlpp", hdlpp, hdlpp != nullptr ? sizeof *hdlpp : 0);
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
#include "search/result_handle.h"
#include "search/search_run.h"

namespace {

constexpr int32_t kEndOfResult = 123;

ndx::ResultHandle *resultOf(void *h) { return static_cast<ndx::ResultHandle *>(h); }

// The value of a result read: the cursor on success or at the end of the
// result, -1 after any other failure.
int32_t readValue(bool ok, const NDXStatus *gsp, int32_t value, int32_t cursor) {
    if (ok) return value;
    return gsp->retcode == kEndOfResult ? cursor : -1;
}

}  // namespace

extern "C" NDX_EXPORT void NDXsearchIndex(void **search_handle_ptr, const char *idxname, const char *idxdir,
                                          const char *outdir, NDXSearchCond cond, const void *rinfp,
                                          const void *rsv_ptr1, const void *rsv_ptr2, NDXResult *resp,
                                          NDXStatus *gsp) {
    ndx::EntryFrame frame("NDXsearchIndex", gsp, ndx::TraceSwitch::kRefresh);
    ndx::trace::pointer("search_handle_ptr", search_handle_ptr);
    ndx::trace::string("idxname", idxname);
    ndx::trace::string("idxdir", idxdir);
    ndx::trace::string("outdir", outdir);
    ndx::traceCondition(cond);
    ndx::trace::pointer("rinfp", rinfp);
    ndx::trace::pointer("rsv_ptr1", rsv_ptr1);
    ndx::trace::pointer("rsv_ptr2", rsv_ptr2);
    ndx::trace::pointer("resp", resp);
    frame.tracesHandleAtEnd("*search_handle_ptr", search_handle_ptr,
                            search_handle_ptr != nullptr ? sizeof *search_handle_ptr : 0);
    ndx::SearchNotes notes;
    frame.run([&] {
        ndx::SearchHandle *handle = nullptr;
        if (search_handle_ptr != nullptr) {
            if (*search_handle_ptr == nullptr) *search_handle_ptr = new ndx::SearchHandle;
            handle = static_cast<ndx::SearchHandle *>(*search_handle_ptr);
        }
        ndx::searchIndex(handle, {idxname, idxdir, outdir, rinfp, rsv_ptr1, rsv_ptr2}, cond, resp, notes);
    });
    if (gsp != nullptr) {
        gsp->retrieve_status = notes.retrieve_status;
        gsp->processed_index = notes.processed_index;
    }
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
        ndx::ResultHandle *h = resultOf(result_handle);
        if (h != nullptr) cursor = h->occ_cursor;
        cursor = ndx::getResult(h, occ_offset, occnum, occ, rsv_ptr1, rsv_ptr2);
        if (cursor >= h->total() && occnum > 0) ndx::fail(kEndOfResult, 0);
    });
    return readValue(ok, gsp, cursor, cursor);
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
        ndx::ResultHandle *h = resultOf(result_handle);
        if (h != nullptr) cursor = h->doc_cursor;
        cursor = ndx::lookResultDoc(h, doc_offset, occ, occnum, score, rsv_ptr1);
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
