/*
 * ndx4base.h - the whole C interface of the ndx4base text retrieval engine.
 * Include this header alone; it compiles as C11 and as C++.
 */
#ifndef NDX4BASE_H
#define NDX4BASE_H

#include "ndx_frame.h"
#include "ndx_text.h"
#include "ndx_build.h"
#include "ndx_storage.h"
#include "ndx_search.h"
#include "ndx_thesaurus.h"

#endif /* NDX4BASE_H */
