/*
 * ndx_thesaurus.h - thesaurus compilation, dictionaries and query expansion.
 *
 * This header compiles as C11 and as C++.
 */
#ifndef NDX_THESAURUS_H
#define NDX_THESAURUS_H

#include "ndx_frame.h"

#ifdef __cplusplus
extern "C" {
#endif

#ifdef __cplusplus
}
#endif

#endif /* NDX_THESAURUS_H */
