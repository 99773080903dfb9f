/*
 * Pins the ranking record layout as compiled in C++ and compares five sizes and offsets with the
 * values the C compilation returns, so that C callers and the library agree.
 */
#include <gtest/gtest.h>

#include <cstddef>

#include "ndx_search.h"

// C linkage, so that the name matches the unmangled C definition.
extern "C" size_t c_rank_layout(int what);

namespace {

static_assert(sizeof(NDXRankDoc) == 20);
static_assert(offsetof(NDXRankDoc, occ_index) == 12);
static_assert(offsetof(NDXRankInfo, reserved1) == 18);
static_assert(offsetof(NDXRankInfo, reserved2) == 32);
static_assert(sizeof(NDXRankInfo) == 48);
static_assert(offsetof(NDXRankPriority, reserved) == 17);
static_assert(sizeof(NDXRankPriority) == 40);

// A C caller and the library agree on every ranking record.
TEST(RankTypes, CAndCppLayoutsAgree) {
    const size_t expected[] = {sizeof(NDXRankInfo), offsetof(NDXRankInfo, reserved2), sizeof(NDXRankPriority),
                               offsetof(NDXRankPriority, reserved), sizeof(NDXRankDoc)};
    // expected[i] must stay in the same order as case i of c_rank_layout.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(c_rank_layout(i), expected[i]) << i;
}

}  // namespace
