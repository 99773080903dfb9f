// Exported entry point of hit information: occurrence records mapped onto
// the bytes of a document's text.
#include <string>

#include "frame/api_frame.h"
#include "ndx_search.h"
#include "search/results/hitinfo.h"

namespace {

std::string indexed(const char *name, int32_t index) { return std::string(name) + "[" + std::to_string(index) + "]"; }

}  // namespace

extern "C" NDX_EXPORT void NDXgetHitinfo(const char *docmp, int32_t doclen, int32_t occnum, const NDXOcc *occs,
                                         int32_t startpos, NDXHitInfo *hitinfo, uint8_t codepage, NDXStatus *gsp) {
    ndx::EntryFrame frame("NDXgetHitinfo", gsp, ndx::TraceSwitch::kRefresh);
    ndx::trace::pointer("docmp", docmp);
    if (docmp != nullptr && doclen > 0) ndx::trace::bytes("docmp", docmp, static_cast<std::size_t>(doclen));
    ndx::trace::param("doclen", &doclen, sizeof doclen);
    ndx::trace::param("occnum", &occnum, sizeof occnum);
    ndx::trace::pointer("occs", occs);
    for (int32_t ox = 0; ndx::trace::on() && occs != nullptr && ox < occnum; ++ox) {
        ndx::trace::param(indexed("occs", ox), &occs[ox], sizeof *occs);
    }
    ndx::trace::param("startpos", &startpos, sizeof startpos);
    ndx::trace::pointer("hitinfo", hitinfo);
    ndx::trace::param("codepage", &codepage, sizeof codepage);
    ndx::trace::pointer("gsp", gsp);
    const bool ok = frame.run([&] { ndx::getHitinfo({docmp, doclen, occnum, occs, startpos, hitinfo, codepage}); });
    for (int32_t hx = 0; ndx::trace::on() && ok && hitinfo != nullptr && hx < occnum; ++hx) {
        ndx::trace::param(indexed("hitinfo", hx), &hitinfo[hx], sizeof *hitinfo);
    }
}
