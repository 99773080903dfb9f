/*
 * ndx_search.h - search conditions, searches, results and hit information.
 *
 * This header compiles as C11 and as C++.
 */
#ifndef NDX_SEARCH_H
#define NDX_SEARCH_H

#include "ndx_frame.h"

#ifdef __cplusplus
extern "C" {
#endif

#ifdef __cplusplus
}
#endif

#endif /* NDX_SEARCH_H */
