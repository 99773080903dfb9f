// Exported entry points of the storage family: whole-index maintenance.
#include "frame/api_frame.h"
#include "ndx_storage.h"
#include "storage/maintenance.h"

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
