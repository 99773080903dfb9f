// Exported entry points of the build family.
#include <cstring>

#include "api/api_errcodes.h"
#include "indexing/build_errcodes.h"
#include "indexing/build_handle.h"
#include "indexing/caller_records.h"
#include "indexing/deletion.h"
#include "indexing/document_intake.h"
#include "indexing/item_intake.h"
#include "frame/api_frame.h"
#include "ndx_build.h"
#include "storage/file_set.h"

namespace {

using ndx::BuildHandle;

// The compatibility entry points: traced like any call, they only report
// that the function is not supported.
void reportNotSupported(const char *function, NDXStatus *gsp, int32_t errcode) {
    ndx::EntryFrame frame(function, gsp, ndx::TraceSwitch::kKeep);
    frame.run([&] { ndx::fail(ndx::kNotSupported, errcode); });
}

constexpr int32_t kUnsupportedResult = -1;
constexpr std::size_t kMaxDirectory = 127;

void traceCreateParm(const NDXCreateParm *p) {
    ndx::trace::pointer("hcparmp", p);
    if (p == nullptr) return;
    ndx::trace::param("*hcparmp", p, sizeof *p);
    ndx::trace::param("hcparmp->index_type", &p->index_type, 1);
    ndx::trace::param("hcparmp->codepage", &p->codepage, 1);
    ndx::trace::param("hcparmp->index_purpose", &p->index_purpose, 1);
    ndx::trace::param("hcparmp->disable", &p->disable, 1);
    ndx::trace::param("hcparmp->vvglength", &p->vvglength, 4);
    ndx::trace::param("hcparmp->word_rule", &p->word_rule, 1);
    ndx::trace::param("hcparmp->block_threshold", &p->block_threshold, 2);
    ndx::trace::param("hcparmp->block_size", &p->block_size, 2);
    ndx::trace::param("hcparmp->stop_word_list_num", &p->stop_word_list_num, 1);
}

void traceSysParm(const NDXSysParm *s) {
    ndx::trace::pointer("sysp", s);
    if (s == nullptr) return;
    ndx::trace::param("*sysp", s, sizeof *s);
    ndx::trace::param("sysp->poolsize", &s->poolsize, 4);
    ndx::trace::param("sysp->poolsizedelta", &s->poolsizedelta, 4);
    ndx::trace::param("sysp->filemax", &s->filemax, 4);
    ndx::trace::param("sysp->displaylog", &s->displaylog, 1);
}

void traceBoundaries(const NDXBoundaryInfo *beip) {
    ndx::trace::pointer("beip", beip);
    if (beip == nullptr) return;
    ndx::trace::param("*beip", beip, sizeof *beip);
    for (int32_t ix = 0; beip->delimiter_NO != nullptr && beip->boundary_ptr != nullptr && ix < beip->delimiter_count;
         ++ix) {
        ndx::trace::param("ix", &ix, 4);
        ndx::trace::param("beip->delimiter_NO[ix]", &beip->delimiter_NO[ix], 2);
        ndx::trace::pointer("beip->boundary_ptr[ix]", beip->boundary_ptr[ix]);
    }
    for (int32_t fx = 0; beip->fld_boundary != nullptr && fx < beip->fld_count; ++fx) {
        const NDXFieldBoundary &f = beip->fld_boundary[fx];
        ndx::trace::param("fx", &fx, 4);
        ndx::trace::param("beip->fld_boundary[fx].fld_number", &f.fld_number, 2);
        ndx::trace::pointer("beip->fld_boundary[fx].fld_start_ptr", f.fld_start_ptr);
        ndx::trace::pointer("beip->fld_boundary[fx].fld_end_ptr", f.fld_end_ptr);
    }
}

void traceItems(const NDXItem *item, int32_t item_num) {
    ndx::trace::pointer("item", item);
    for (int32_t ix = 0; item != nullptr && ix < item_num; ++ix) {
        ndx::trace::param("ix", &ix, 4);
        ndx::trace::param("*item[ix]", &item[ix], sizeof item[ix]);
        ndx::trace::param("item[ix].item_number", &item[ix].item_number, 2);
        ndx::trace::param("item[ix].item_type", &item[ix].item_type, 1);
        if (item[ix].item_type == 'C') {
            ndx::trace::pointer("item[ix].char_ptr", item[ix].char_ptr);
            ndx::trace::param("item[ix].char_len", &item[ix].char_len, 2);
            if (item[ix].char_ptr != nullptr && item[ix].char_len > 0) {
                ndx::trace::bytes("item[ix].char_ptr", item[ix].char_ptr, static_cast<std::size_t>(item[ix].char_len));
            }
        } else if (item[ix].item_type == 'N') {
            ndx::trace::param("item[ix].num_value", &item[ix].num_value, sizeof item[ix].num_value);
        }
    }
}

// Runs the work of a call that continues a build; a failure after the
// handle was found cancels the build (releasing the handle).
template <class Work>
void continueBuild(BuildHandle *&handle, Work &&work) {
    try {
        work();
    } catch (...) {
        if (handle != nullptr) ndx::cancelBuild(handle);
        handle = nullptr;
        throw;
    }
}

void checkInitParameters(void **cwpp, const char *idxname, const char *outdir, const char *wrkdir,
                         const NDXCreateParm *hcparmp, const NDXSysParm *sysp, int32_t *currmaxdoc) {
    if (cwpp == nullptr || idxname == nullptr || outdir == nullptr || wrkdir == nullptr || currmaxdoc == nullptr) {
        ndx::fail(ndx::kParameterError, ndx::errcode::kInitPointer);
    }
    const std::size_t name_length = std::strlen(idxname);
    if (name_length == 0 || name_length > ndx::kMaxIndexNameLength || !ndx::isSafeIndexName(idxname)) {
        ndx::fail(ndx::kIndexNameError, ndx::errcode::kInitIndexName);
    }
    if (std::strlen(outdir) > kMaxDirectory) ndx::fail(ndx::kNameTooLong, ndx::errcode::kInitOutputDirectory);
    if (std::strlen(wrkdir) > kMaxDirectory) ndx::fail(ndx::kNameTooLong, ndx::errcode::kInitWorkDirectory);
    if (hcparmp != nullptr) ndx::checkReserved(*hcparmp);
    if (sysp != nullptr) ndx::checkReserved(*sysp);
}

void checkBoundaryReserved(const NDXBoundaryInfo *beip) {
    if (beip == nullptr) return;
    ndx::checkReserved(*beip);
    for (int32_t fx = 0; beip->fld_boundary != nullptr && fx < beip->fld_count; ++fx) {
        ndx::checkReserved(beip->fld_boundary[fx]);
    }
}

void oneDocument(const char *function, void *voidcwp, const char *docmp, int32_t doclen, int32_t docno,
                 int32_t *startpos, const NDXBoundaryInfo *beip, const NDXDocInfo *pNDXDocInfo, NDXStatus *gsp) {
    ndx::EntryFrame frame(function, gsp, ndx::TraceSwitch::kKeep);
    ndx::trace::pointer("voidcwp", voidcwp);
    ndx::trace::param("doclen", &doclen, 4);
    ndx::trace::param("docno", &docno, 4);
    if (docmp != nullptr && doclen > 0) ndx::trace::bytes("docmp", docmp, static_cast<std::size_t>(doclen));
    ndx::trace::pointer("startpos", startpos);
    if (startpos != nullptr) ndx::trace::param("*startpos", startpos, 4);
    traceBoundaries(beip);
    ndx::trace::pointer("pNDXDocInfo", pNDXDocInfo);
    BuildHandle *handle = nullptr;
    frame.run([&] {
        continueBuild(handle, [&] {
            // The boundary records are checked before the handle; a valid
            // handle is cancelled all the same.
            handle = ndx::validBuildHandle(voidcwp);
            checkBoundaryReserved(beip);
            handle = ndx::buildHandleOf(voidcwp, ndx::errcode::kOneDocHandle);
            if (pNDXDocInfo == nullptr) ndx::fail(ndx::kParameterError, ndx::errcode::kDocInfoMissing);
            ndx::checkReserved(*pNDXDocInfo);
            if (startpos == nullptr || doclen < 0 || (docmp == nullptr && doclen > 0)) {
                ndx::fail(ndx::kParameterError, ndx::errcode::kDocumentPointer);
            }
            ndx::DocumentInput in;
            in.text = std::span<const uint8_t>(reinterpret_cast<const uint8_t *>(docmp), static_cast<std::size_t>(doclen));
            in.docno = docno;
            in.startpos = startpos;
            in.beip = beip;
            in.doc_type = pNDXDocInfo->usDocType;
            ndx::addDocument(ndx::textPartOf(*handle), in);
        });
    });
    if (startpos != nullptr) ndx::trace::param("*startpos", startpos, 4);
}

void oneItemDocument(const char *function, void *voidcwp, int32_t docno, int32_t item_num, const NDXItem *item,
                     const NDXDocInfo *pNDXDocInfo, NDXStatus *gsp) {
    ndx::EntryFrame frame(function, gsp, ndx::TraceSwitch::kKeep);
    ndx::trace::pointer("voidcwp", voidcwp);
    ndx::trace::param("item_num", &item_num, 4);
    ndx::trace::param("docno", &docno, 4);
    traceItems(item, item_num);
    BuildHandle *handle = nullptr;
    frame.run([&] {
        BuildHandle *valid = ndx::buildHandleOf(voidcwp, ndx::errcode::kItemOneDocHandle);
        handle = valid;
        continueBuild(handle, [&] {
            if (pNDXDocInfo == nullptr) ndx::fail(ndx::kParameterError, ndx::errcode::kItemDocInfoMissing);
            ndx::checkReserved(*pNDXDocInfo);
            ndx::ItemInput in;
            in.docno = docno;
            in.item_num = item_num;
            in.items = item;
            in.doc_type = pNDXDocInfo->usDocType;
            ndx::addItems(ndx::itemPartOf(*handle), in);
        });
    });
}

// The frame's steps 3 to 5 without any trace, for the one call that
// writes none.
template <class Work>
void runUntraced(NDXStatus *gsp, Work &&work) {
    std::memset(gsp, 0, sizeof *gsp);
    try {
        work();
    } catch (const ndx::CNdxException &e) {
        *gsp = e.status();
    } catch (const std::bad_alloc &) {
        gsp->retcode = ndx::kMemoryError;
        gsp->errcode = ndx::errcode::kFrameOutOfMemory;
    } catch (...) {
        gsp->retcode = ndx::kUnexpectedError;
        gsp->errcode = ndx::errcode::kFrameUnexpected;
    }
}

void checkDeleteParameters(const char *idxname, const char *idxdir, const char *wrkdir) {
    if (idxname == nullptr || idxdir == nullptr || wrkdir == nullptr) {
        ndx::fail(ndx::kParameterError, ndx::errcode::kDeletePointer);
    }
    const std::size_t name_length = std::strlen(idxname);
    if (name_length == 0 || name_length > ndx::kMaxIndexNameLength || !ndx::isSafeIndexName(idxname)) {
        ndx::fail(ndx::kIndexNameError, ndx::errcode::kDeleteName);
    }
    if (std::strlen(idxdir) > kMaxDirectory) ndx::fail(ndx::kNameTooLong, ndx::errcode::kDeleteDirectory);
    if (std::strlen(wrkdir) > kMaxDirectory) ndx::fail(ndx::kNameTooLong, ndx::errcode::kDeleteWorkDirectory);
}

}  // namespace

extern "C" NDX_EXPORT void NDXdeleteDoc(void **cwp, const char *idxname, const char *idxdir, const char *wrkdir,
                                        const int32_t *docNO, int32_t numdoc, const NDXSysParm *sysp,
                                        NDXStatus *gsp) {
    ndx::EntryFrame frame("NDXdeleteDoc", gsp, ndx::TraceSwitch::kRefresh);
    ndx::trace::pointer("cwp", cwp);
    ndx::trace::string("idxname", idxname);
    ndx::trace::string("idxdir", idxdir);
    ndx::trace::string("wrkdir", wrkdir);
    ndx::trace::param("numdoc", &numdoc, 4);
    for (int32_t ix = 0; docNO != nullptr && ix < numdoc; ++ix) {
        ndx::trace::param("ix", &ix, 4);
        ndx::trace::param("docNO[ix]", &docNO[ix], 4);
    }
    traceSysParm(sysp);
    if (cwp != nullptr) frame.tracesAtEnd("*cwp", cwp, sizeof *cwp);
    if (cwp != nullptr) *cwp = nullptr;
    frame.run([&] {
        if (cwp == nullptr) ndx::fail(ndx::kParameterError, ndx::errcode::kDeletePointer);
        checkDeleteParameters(idxname, idxdir, wrkdir);
        *cwp = ndx::openDeletion(idxname, idxdir, wrkdir, docNO, numdoc);
    });
}

extern "C" NDX_EXPORT void NDXdeleteDocFinish(void *pvoidcwh, char go_or_cancel, NDXStatus *gsp) {
    ndx::EntryFrame frame("NDXdeleteDocFinish", gsp, ndx::TraceSwitch::kRefresh);
    ndx::trace::pointer("pvoidcwh", pvoidcwh);
    ndx::trace::param("go_or_cancel", &go_or_cancel, 1);
    frame.run([&] {
        BuildHandle *handle = ndx::buildHandleOf(pvoidcwh, ndx::errcode::kDeleteFinishHandle);
        ndx::finishDeletion(handle, go_or_cancel);
    });
}

extern "C" NDX_EXPORT void NDXdeleteDocs(void *pvoidcwh, int32_t numdoc, const int32_t *docNO, int32_t reserved,
                                         NDXStatus *gsp) {
    runUntraced(gsp, [&] {
        BuildHandle *handle = ndx::validBuildHandle(pvoidcwh);
        if (reserved != 0 || handle == nullptr) ndx::fail(ndx::kParameterError, ndx::errcode::kDeleteDocsParameter);
        const bool is_build = handle->text != nullptr || handle->item != nullptr;
        if (!is_build) {
            ndx::addDeletions(*handle, docNO, numdoc);
            return;
        }
        continueBuild(handle, [&] { ndx::addDeletions(*handle, docNO, numdoc); });
    });
}

extern "C" NDX_EXPORT void NDXcreateIndexInit(void **cwpp, const char *idxname, const char *outdir, const char *wrkdir,
                                              char operation, char batchonline, const NDXCreateParm *hcparmp,
                                              const NDXSysParm *sysp, int32_t *currmaxdoc, NDXStatus *gsp) {
    ndx::EntryFrame frame("NDXcreateIndexInit", gsp, ndx::TraceSwitch::kRefresh);
    ndx::trace::pointer("cwpp", cwpp);
    ndx::trace::string("idxname", idxname);
    ndx::trace::string("outdir", outdir);
    ndx::trace::string("wrkdir", wrkdir);
    ndx::trace::param("operation", &operation, 1);
    ndx::trace::param("batchonline", &batchonline, 1);
    traceCreateParm(hcparmp);
    traceSysParm(sysp);
    ndx::trace::pointer("currmaxdoc", currmaxdoc);
    if (cwpp != nullptr) frame.tracesAtEnd("*cwpp", cwpp, sizeof *cwpp);
    if (cwpp != nullptr) *cwpp = nullptr;
    frame.run([&] {
        checkInitParameters(cwpp, idxname, outdir, wrkdir, hcparmp, sysp, currmaxdoc);
        const ndx::BuildRequest request{idxname, outdir, wrkdir, operation, batchonline, hcparmp, sysp};
        *cwpp = ndx::openBuild(request, currmaxdoc);
    });
}

extern "C" NDX_EXPORT void NDXcreateIndexLast(void *pvoidcwh, NDXStatus *gsp) {
    ndx::EntryFrame frame("NDXcreateIndexLast", gsp, ndx::TraceSwitch::kKeep);
    ndx::trace::pointer("pvoidcwh", pvoidcwh);
    frame.run([&] {
        BuildHandle *handle = ndx::buildHandleOf(pvoidcwh, ndx::errcode::kLastHandle);
        continueBuild(handle, [&] { ndx::lastBuild(*handle); });
    });
}

extern "C" NDX_EXPORT void NDXcreateIndexTerm(void *pvoidcwh, char go_or_cancel, NDXStatus *gsp) {
    ndx::EntryFrame frame("NDXcreateIndexTerm", gsp, ndx::TraceSwitch::kKeep);
    ndx::trace::pointer("pvoidcwh", pvoidcwh);
    ndx::trace::param("go_or_cancel", &go_or_cancel, 1);
    frame.run([&] { ndx::termBuild(ndx::buildHandleOf(pvoidcwh, ndx::errcode::kTermHandle), go_or_cancel); });
}

extern "C" NDX_EXPORT void NDXcreateIndexOneDoc(void *voidcwp, const char *docmp, int32_t doclen, int32_t docno,
                                                int32_t *startpos, const NDXBoundaryInfo *beip, NDXStatus *gsp) {
    NDXDocInfo info{};
    info.usDocType = NDX_DOC_NEW;
    oneDocument("NDXcreateIndexOneDoc", voidcwp, docmp, doclen, docno, startpos, beip, &info, gsp);
}

extern "C" NDX_EXPORT void NDXcreateIndexOneDocExt(void *voidcwp, const char *docmp, int32_t doclen, int32_t docno,
                                                   int32_t *startpos, const NDXBoundaryInfo *beip,
                                                   const NDXDocInfo *pNDXDocInfo, NDXStatus *gsp) {
    oneDocument("NDXcreateIndexOneDocExt", voidcwp, docmp, doclen, docno, startpos, beip, pNDXDocInfo, gsp);
}

extern "C" NDX_EXPORT void NDXcreateItemIndexOneDoc(void *voidcwp, int32_t docno, int32_t item_num,
                                                    const NDXItem *item, NDXStatus *gsp) {
    NDXDocInfo info{};
    info.usDocType = NDX_DOC_NEW;
    oneItemDocument("NDXcreateItemIndexOneDoc", voidcwp, docno, item_num, item, &info, gsp);
}

extern "C" NDX_EXPORT void NDXcreateItemIndexOneDocExt(void *voidcwp, int32_t docno, int32_t item_num,
                                                       const NDXItem *item, const NDXDocInfo *pNDXDocInfo,
                                                       NDXStatus *gsp) {
    oneItemDocument("NDXcreateItemIndexOneDocExt", voidcwp, docno, item_num, item, pNDXDocInfo, gsp);
}

extern "C" NDX_EXPORT int32_t NDXcreateIndexPluralDoc(void *, int32_t, const void *, const void *, NDXStatus *gsp) {
    reportNotSupported("NDXcreateIndexPluralDoc", gsp, ndx::errcode::kPluralDocUnsupported);
    return kUnsupportedResult;
}

extern "C" NDX_EXPORT int32_t NDXcreateItemIndexPluralDoc(void *, int32_t, const void *, const void *,
                                                          NDXStatus *gsp) {
    reportNotSupported("NDXcreateItemIndexPluralDoc", gsp, ndx::errcode::kItemPluralDocUnsupported);
    return kUnsupportedResult;
}

extern "C" NDX_EXPORT void NDXcreateIndexLastMerge(void *, void *, void *, NDXStatus *gsp) {
    reportNotSupported("NDXcreateIndexLastMerge", gsp, ndx::errcode::kLastMergeUnsupported);
}

extern "C" NDX_EXPORT void NDXcreateIndexTermMerge(void *, void *, void *, NDXStatus *gsp) {
    reportNotSupported("NDXcreateIndexTermMerge", gsp, ndx::errcode::kTermMergeUnsupported);
}
