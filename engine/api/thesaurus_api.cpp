// Exported entry points of the thesaurus family.
#include <algorithm>
#include <cstring>

#include "ndx_thesaurus.h"
#include "thesaurus/cnet_frame.h"
#include "thesaurus/cnet_messages.h"
#include "thesaurus/compiler.h"
#include "thesaurus/expand.h"
#include "thesaurus/maintenance.h"
#include "thesaurus/refer.h"

namespace {

using ndx::cnet::CnetFrame;
using ndx::cnet::DictionaryPlace;
namespace errcode = ndx::cnet::errcode;

void traceNameAndDirectory(const char *name, const char *dir) {
    ndx::trace::string("name", name);
    ndx::trace::string("dir", dir);
}

}  // namespace

extern "C" NDX_EXPORT void ndxCNETregist(const char *name, const char *dir, const CnetInput *input,
                                         const CnetCodepage *codepage, const CnetOptions *options, int32_t reserved,
                                         CnetStatus *status) {
    CnetFrame frame("ndxCNETregist", status);
    traceNameAndDirectory(name, dir);
    ndx::trace::pointer("input", input);
    if (input != nullptr) ndx::trace::string("input->file_name", input->file_name);
    ndx::trace::pointer("codepage", codepage);
    ndx::trace::pointer("options", options);
    ndx::trace::param("reserved", &reserved, sizeof reserved);
    frame.run([&](CnetStatus &) {
        const ndx::cnet::Output output = ndx::cnet::Output::fromOptions(options);
        ndx::cnet::compileThesaurus({name, dir, input, codepage, options, reserved}, output);
    });
}

extern "C" NDX_EXPORT void ndxCNETclear(const char *name, const char *dir, CnetStatus *status) {
    CnetFrame frame("ndxCNETclear", status);
    traceNameAndDirectory(name, dir);
    frame.run([&](CnetStatus &) {
        const DictionaryPlace place(name, dir, errcode::kClearName);
        ndx::cnet::clearDictionary(place, ndx::cnet::Output{});
    });
}

extern "C" NDX_EXPORT int32_t ndxCNETgetInfo(const char *name, const char *dir, const void *reserved_ptr,
                                             CnetInfo *info, int32_t reserved, CnetStatus *status) {
    CnetFrame frame("ndxCNETgetInfo", status);
    traceNameAndDirectory(name, dir);
    ndx::trace::pointer("reserved_ptr", reserved_ptr);
    ndx::trace::pointer("info", info);
    int32_t words = 0;
    frame.run([&](CnetStatus &) {
        const DictionaryPlace place(name, dir, errcode::kInfoName);
        if (reserved_ptr != nullptr || reserved != 0) ndx::cnet::fail(ndx::cnet::kReservedError, errcode::kInfoReserved);
        if (!place.liveDictionaryExists()) ndx::cnet::fail(ndx::cnet::kNoDictionary, errcode::kInfoMissing);
        words = ndx::cnet::dictionaryInfo(place, info);
    });
    return status != nullptr && status->retcode != 0 ? 0 : words;
}

extern "C" NDX_EXPORT void ndxCNETverify(const char *name, const char *dir, const CnetOptions *options,
                                         const void *reserved_ptr, int32_t reserved, CnetStatus *status) {
    CnetFrame frame("ndxCNETverify", status);
    traceNameAndDirectory(name, dir);
    ndx::trace::pointer("options", options);
    frame.run([&](CnetStatus &) {
        const DictionaryPlace place(name, dir, errcode::kVerifyName);
        if (reserved_ptr != nullptr || reserved != 0) {
            ndx::cnet::fail(ndx::cnet::kReservedError, errcode::kVerifyReserved);
        }
        ndx::cnet::checkOptions(options, errcode::kVerifyReserved);
        if (!place.liveDictionaryExists()) ndx::cnet::fail(ndx::cnet::kNoDictionary, errcode::kVerifyMissing);
        ndx::cnet::verifyDictionary(place, ndx::cnet::Output::fromOptions(options));
    });
}

extern "C" NDX_EXPORT void ndxCNETdump(const char *name, const char *dir, const CnetDumpRequest *select,
                                       const CnetInput *output, const CnetOptions *options, int32_t reserved,
                                       CnetStatus *status) {
    CnetFrame frame("ndxCNETdump", status);
    traceNameAndDirectory(name, dir);
    ndx::trace::pointer("select", select);
    ndx::trace::pointer("output", output);
    frame.run([&](CnetStatus &) {
        const DictionaryPlace place(name, dir, errcode::kDumpName);
        if (reserved != 0) ndx::cnet::fail(ndx::cnet::kReservedError, errcode::kDumpReserved);
        ndx::cnet::checkOptions(options, errcode::kDumpReserved);
        ndx::cnet::dumpDictionary(place, {select, output, options}, ndx::cnet::Output::fromOptions(options));
    });
}

extern "C" NDX_EXPORT void ndxCNETgetMessage(int32_t codepage, const CnetStatus *status, char *msgp) {
    if (msgp == nullptr) return;
    const CnetStatus empty{};
    const std::string text = ndx::cnet::cnetMessage(codepage, status != nullptr ? *status : empty);
    const std::size_t n = std::min(text.size(), std::size_t{CNET_MESSAGE_BUFFER_SIZE - 1});
    std::memcpy(msgp, text.data(), n);
    msgp[n] = '\0';
}

extern "C" NDX_EXPORT void ndxCNETrefer(void **lookup, const char *name, const char *dir, const CnetBaseWord *base,
                                        const CnetReferRequest *request, int32_t reserved, CnetResultList *results,
                                        CnetStatus *status) {
    CnetFrame frame("ndxCNETrefer", status);
    ndx::trace::pointer("lookup", lookup);
    traceNameAndDirectory(name, dir);
    ndx::trace::pointer("base", base);
    ndx::trace::pointer("request", request);
    ndx::trace::pointer("results", results);
    frame.run([&](CnetStatus &out) {
        const DictionaryPlace place(name, dir, errcode::kReferName);
        ndx::cnet::referCall(lookup, place, base, request, reserved, results, out);
    });
}

extern "C" NDX_EXPORT void ndxCNETrefer_Release(void *lookup, CnetStatus *status) {
    CnetFrame frame("ndxCNETrefer_Release", status);
    ndx::trace::pointer("lookup", lookup);
    frame.run([&](CnetStatus &) {
        if (lookup == nullptr) return;
        delete ndx::cnet::lookupHandleOf(lookup);
    });
}

extern "C" NDX_EXPORT void ndxCNETexpandSearchCond(CnetExpandHandle **handlep, const char *name, const char *dir,
                                                   const NDXSearchCond *cond, const CnetReferRequest *request,
                                                   const CnetExpandOptions *options, int32_t reserved,
                                                   NDXSearchCond *out, const CnetExpandSummary **summaryp,
                                                   CnetStatus *status) {
    CnetFrame frame("ndxCNETexpandSearchCond", status);
    ndx::trace::pointer("handlep", handlep);
    traceNameAndDirectory(name, dir);
    ndx::trace::pointer("cond", cond);
    ndx::trace::pointer("request", request);
    ndx::trace::pointer("options", options);
    ndx::trace::pointer("out", out);
    CnetExpandHandle *handle = nullptr;
    const bool ok = frame.run([&](CnetStatus &st) {
        if (handlep == nullptr) ndx::cnet::fail(ndx::cnet::kParameterError, errcode::kExpandPointer);
        if (*handlep == nullptr) *handlep = new CnetExpandHandle;
        handle = *handlep;
        if (std::memcmp(handle->tag, "CNETEXPD", 8) != 0) {
            handle = nullptr;
            ndx::cnet::fail(ndx::cnet::kParameterError, errcode::kExpandPointer);
        }
        const DictionaryPlace place(name, dir, errcode::kExpandName);
        ndx::cnet::expandCondition(*handle, place, {cond, request, options, reserved, out, summaryp}, st.more);
    });
    if (ok) return;
    if (handle != nullptr) handle->reset();
    if (out != nullptr) std::memset(out, 0, sizeof *out);
    if (summaryp != nullptr) *summaryp = nullptr;
}

extern "C" NDX_EXPORT void ndxCNETexpandSearchCond_Release(CnetExpandHandle *handle, CnetStatus *status) {
    CnetFrame frame("ndxCNETexpandSearchCond_Release", status);
    ndx::trace::pointer("handle", handle);
    frame.run([&](CnetStatus &) {
        if (handle == nullptr) return;
        if (std::memcmp(handle->tag, "CNETEXPD", 8) != 0) {
            ndx::cnet::fail(ndx::cnet::kParameterError, errcode::kExpandPointer);
        }
        delete handle;
    });
}
