// Exported entry points of the build family.
#include "frame/api_frame.h"
#include "ndx_build.h"

namespace {

// The compatibility entry points: traced like any call, they only report
// that the function is not supported.
void reportNotSupported(const char *function, NDXStatus *gsp, int32_t errcode) {
    ndx::EntryFrame frame(function, gsp, ndx::TraceSwitch::kKeep);
    frame.run([&] { ndx::fail(ndx::kNotSupported, errcode); });
}

constexpr int32_t kUnsupportedResult = -1;

}  // namespace

extern "C" NDX_EXPORT int32_t NDXcreateIndexPluralDoc(void *, int32_t, const void *, const void *, NDXStatus *gsp) {
    reportNotSupported("NDXcreateIndexPluralDoc", gsp, 1229);
    return kUnsupportedResult;
}

extern "C" NDX_EXPORT int32_t NDXcreateItemIndexPluralDoc(void *, int32_t, const void *, const void *,
                                                          NDXStatus *gsp) {
    reportNotSupported("NDXcreateItemIndexPluralDoc", gsp, 1230);
    return kUnsupportedResult;
}

extern "C" NDX_EXPORT void NDXcreateIndexLastMerge(void *, void *, void *, NDXStatus *gsp) {
    reportNotSupported("NDXcreateIndexLastMerge", gsp, 1227);
}

extern "C" NDX_EXPORT void NDXcreateIndexTermMerge(void *, void *, void *, NDXStatus *gsp) {
    reportNotSupported("NDXcreateIndexTermMerge", gsp, 1228);
}
