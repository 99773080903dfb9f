/*
 * ndx_build.h - index building: build handles, document and item intake,
 * merging and deletion.
 *
 * This header compiles as C11 and as C++.
 */
#ifndef NDX_BUILD_H
#define NDX_BUILD_H

#include "ndx_frame.h"

#ifdef __cplusplus
extern "C" {
#endif

/*
 * Entry points kept for interface compatibility only. They do no work and
 * report retcode 50 (function not supported); their other parameters are
 * ignored. The two PluralDoc functions also return -1.
 */
NDX_EXPORT int32_t NDXcreateIndexPluralDoc(void *pvoidcwh, int32_t doc_count, const void *docs,
                                           const void *reserved, NDXStatus *gsp);
NDX_EXPORT int32_t NDXcreateItemIndexPluralDoc(void *pvoidcwh, int32_t doc_count, const void *docs,
                                               const void *reserved, NDXStatus *gsp);
NDX_EXPORT void NDXcreateIndexLastMerge(void *pvoidcwh, void *parm2, void *parm3, NDXStatus *gsp);
NDX_EXPORT void NDXcreateIndexTermMerge(void *pvoidcwh, void *parm2, void *parm3, NDXStatus *gsp);

#ifdef __cplusplus
}
#endif

#endif /* NDX_BUILD_H */
