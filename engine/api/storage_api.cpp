// Exported entry points of the storage family: whole-index maintenance,
// index information and verification.
#include <cstring>

#include "frame/api_frame.h"
#include "ndx_storage.h"
#include "storage/index_summary.h"
#include "storage/index_verify.h"
#include "storage/maintenance.h"

namespace {

constexpr int32_t kInfoPartSite = 1625;
constexpr int32_t kVerifyNameSite = 426;
constexpr int32_t kVerifyOutputNameSite = 428;
constexpr std::size_t kMaxOutputName = 223;

const ndx::IndexPart &infoPart(const uint8_t *part) {
    if (part == nullptr || *part == 1) return ndx::kTextPart;
    if (*part == 2) return ndx::kItemPart;
    ndx::fail(ndx::kParameterError, kInfoPartSite);
}

void fillCreateParm(const ndx::KeyFileHeader &h, NDXCreateParm &p) {
    p.index_type = static_cast<uint8_t>(h.gram_length);
    p.codepage = h.codepage;
    p.index_purpose = h.index_purpose;
    p.disable = h.disable;
    p.vvglength = h.vvglength;
    p.word_rule = h.word_rule;
    p.xgram_length = static_cast<uint8_t>(h.effectiveXgramLength());
    p.block_threshold = h.block_threshold;
    p.block_size = h.lf_block_kb;
    p.stop_word_list_num = h.stop_word_flag;
}

}  // namespace

extern "C" NDX_EXPORT void NDX_deleteIndex(uint8_t function, const char *idxname, const char *idxdir, NDXStatus *gsp) {
    ndx::EntryFrame frame("NDXdeleteIndex", gsp, ndx::TraceSwitch::kRefresh);
    ndx::trace::param("function", &function, sizeof function);
    ndx::trace::string("idxname", idxname);
    ndx::trace::string("idxdir", idxdir);
    frame.run([&] {
        const uint8_t deleted = ndx::deleteIndex(function, idxname, idxdir);
        gsp->processed_index = deleted;
    });
}

extern "C" NDX_EXPORT void NDX_moveIndex(char function, const char *idxname, const char *idxdir, const char *targetname,
                                         NDXStatus *gsp) {
    ndx::EntryFrame frame("NDXmoveIndex", gsp, ndx::TraceSwitch::kRefresh);
    ndx::trace::param("function", &function, sizeof function);
    ndx::trace::string("idxname", idxname);
    ndx::trace::string("idxdir", idxdir);
    ndx::trace::string("targetname", targetname);
    frame.run([&] {
        const uint8_t handled = ndx::moveIndex(function, idxname, idxdir, targetname);
        gsp->processed_index = handled;
    });
}

extern "C" NDX_EXPORT int32_t NDXgetIndexInfo(const char *idxname, const char *idxdir, NDXCreateParm *hparmp,
                                              int32_t *docnum, const uint8_t *part, NDXStatus *gsp) {
    ndx::EntryFrame frame("NDXgetIndexInfo", gsp, ndx::TraceSwitch::kRefresh);
    ndx::trace::string("idxname", idxname);
    ndx::trace::string("idxdir", idxdir);
    ndx::trace::pointer("hparmp", hparmp);
    ndx::trace::pointer("docnum", docnum);
    ndx::trace::pointer("part", part);
    int32_t highest = -1;
    frame.run([&] {
        if (hparmp != nullptr) std::memset(hparmp, 0, sizeof *hparmp);
        if (docnum != nullptr) docnum[0] = docnum[1] = 0;
        const ndx::IndexPart &p = infoPart(part);
        if (idxname == nullptr || idxdir == nullptr) ndx::fail(ndx::kParameterError, kInfoPartSite);
        const ndx::IndexSummary summary = ndx::readIndexSummary(idxname, idxdir, p);
        if (hparmp != nullptr) fillCreateParm(summary.main, *hparmp);
        if (docnum != nullptr) {
            docnum[0] = summary.main.doc_count;
            docnum[1] = summary.supplementary ? summary.supplementary->doc_count : 0;
        }
        highest = summary.highestDocno();
        gsp->processed_index = p.processed_bit;
    });
    return gsp->retcode == 0 ? highest : -1;
}

extern "C" NDX_EXPORT void NDXverifyIndex(const char *idxname, const char *idxdir, const char *outfn,
                                          uint8_t displaylog, NDXVerifyInfo *docip, NDXStatus *gsp) {
    ndx::EntryFrame frame("NDXverifyIndex", gsp, ndx::TraceSwitch::kRefresh);
    ndx::trace::string("idxname", idxname);
    ndx::trace::string("idxdir", idxdir);
    ndx::trace::string("outfn", outfn);
    ndx::trace::param("displaylog", &displaylog, sizeof displaylog);
    ndx::trace::pointer("docip", docip);
    if (docip != nullptr) frame.tracesAtEnd("*docip", docip, sizeof *docip);
    frame.run([&] {
        if (docip != nullptr) *docip = NDXVerifyInfo{-1, -1, 0, -1, -1, 0, {}};
        if (idxname == nullptr || idxdir == nullptr) ndx::fail(ndx::kParameterError, kVerifyNameSite);
        if (std::strlen(idxname) > ndx::kMaxIndexNameLength) ndx::fail(ndx::kIndexNameError, kVerifyNameSite);
        const std::string output = outfn != nullptr ? outfn : "";
        if (output.size() > kMaxOutputName) ndx::fail(ndx::kNameTooLong, kVerifyOutputNameSite);
        const char display = (displaylog & NDX_VERIFY_QUIET) != 0 ? 'N' : 'D';
        const ndx::IndexPart &part = (displaylog & NDX_VERIFY_FULL) != 0 ? ndx::kTextPart : ndx::kItemPart;
        gsp->processed_index = part.processed_bit;
        const ndx::VerifyOutcome v = ndx::verifyIndex(idxname, idxdir, output, display, part);
        if (docip != nullptr) {
            *docip = NDXVerifyInfo{v.main.first,          v.main.last,          v.main.count,
                                   v.supplementary.first, v.supplementary.last, v.supplementary.count, {}};
        }
    });
}
