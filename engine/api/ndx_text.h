/*
 * ndx_text.h - normalization of words in the 36 code pages.
 *
 * This header compiles as C11 and as C++.
 */
#ifndef NDX_TEXT_H
#define NDX_TEXT_H

#include "ndx_frame.h"

#ifdef __cplusplus
extern "C" {
#endif

#ifdef __cplusplus
}
#endif

#endif /* NDX_TEXT_H */
