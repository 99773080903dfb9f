/* The ranking records as a C11 caller sees them: field order and widths. */
#include <stddef.h>

#include "ndx4base.h"

/* These fix the sizes and offsets a C11 compiler must produce. Any change to the ranking record
   layout fails the build here. */
_Static_assert(sizeof(NDXRankDoc) == 20, "rank entry");
_Static_assert(offsetof(NDXRankDoc, score) == 8, "rank entry score");
_Static_assert(offsetof(NDXRankDoc, occ_count) == 16, "rank entry record count");
_Static_assert(offsetof(NDXRankInfo, rankdoc) == 8, "rankdoc");
_Static_assert(offsetof(NDXRankInfo, weight_option) == 16, "weight_option");
_Static_assert(offsetof(NDXRankInfo, howto_operate) == 17, "howto_operate");
_Static_assert(offsetof(NDXRankInfo, priority) == 24, "priority record");
_Static_assert(sizeof(NDXRankInfo) == 48, "ranking record");
_Static_assert(offsetof(NDXRankPriority, flags) == 16, "priority flags");
_Static_assert(sizeof(NDXRankPriority) == 40, "priority record");

/* Returns one layout value by code: 0 and 2 are record sizes, 1 and 3 are reserved-field offsets,
   and any other value, negative included, gives the size of NDXRankDoc. */
size_t c_rank_layout(int what) {
    switch (what) {
        case 0: return sizeof(NDXRankInfo);
        case 1: return offsetof(NDXRankInfo, reserved2);
        case 2: return sizeof(NDXRankPriority);
        case 3: return offsetof(NDXRankPriority, reserved);
        default: return sizeof(NDXRankDoc);
    }
}
