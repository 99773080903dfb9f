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
