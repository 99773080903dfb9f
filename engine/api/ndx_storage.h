/*
 * ndx_storage.h - index storage, information, verification, maintenance and iterators.
 *
 * This header compiles as C11 and as C++.
 */
#ifndef NDX_STORAGE_H
#define NDX_STORAGE_H

#include "ndx_frame.h"

#ifdef __cplusplus
extern "C" {
#endif

#ifdef __cplusplus
}
#endif

#endif /* NDX_STORAGE_H */
