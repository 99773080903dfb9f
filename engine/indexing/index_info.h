// The index attributes of a part as the build hands them out ("cparm"): one
// fixed 68-byte record, filled when the part is opened and copied to callers
// by NDX_createIndexInfo. The three routines are native pointers; the
// record is packed to 4 bytes so that they sit at the same offsets as the
// neighbouring fields and the record keeps its 68 bytes.
//
// | offset | size | field                                                         |
// |--------|------|---------------------------------------------------------------|
// | 0      | 2    | gram length N                                                 |
// | 2      | 2    | X-gram length                                                 |
// | 4      | 2    | internal character width (3 for code page 34, else 2)         |
// | 6      | 2    | stored character width (2)                                    |
// | 8      | 4    | mark bytes 17, 18, 8 (word-start mark), 0                     |
// | 12     | 1    | code page                                                     |
// | 13     | 1    | part purpose (1 text, 2 item)                                 |
// | 14     | 1    | disable bits                                                  |
// | 15     | 1    | word rule                                                     |
// | 16     | 4    | create attribute field (0)                                    |
// | 20     | 4    | reserved (0)                                                  |
// | 24     | 8    | case-folding routine (null when words are folded at intake)   |
// | 32     | 8    | mark-setting routine                                          |
// | 40     | 8    | mark-testing routine                                          |
// | 48     | 2    | block threshold in MB (0: no block files)                     |
// | 50     | 2    | reserved (0xFFFF)                                             |
// | 52     | 2    | ND block size code (0xFFFF: 4 KB)                             |
// | 54     | 2    | LF block size in KB (the block code: 4, 8 or 16)              |
// | 56     | 1    | stop-word flag (0xFF when stop-word lists were asked for)     |
// | 57     | 1    | pool share code (1 only part, 2 text of both, 4 item of both) |
// | 58     | 10   | reserved (0)                                                  |
#ifndef NDX_INDEXING_INDEX_INFO_H
#define NDX_INDEXING_INDEX_INFO_H

#include <cstddef>
#include <cstdint>

#include "indexing/build_params.h"
#include "text/key_routines.h"

namespace ndx {

inline constexpr uint16_t kUnusedBlockCode = 0xFFFF;

#pragma pack(push, 4)
struct CParm {
    int16_t gram_length;
    int16_t xgram_length;
    int16_t char_width;
    int16_t stored_width;
    uint8_t marks[4];
    uint8_t codepage;
    uint8_t purpose;
    uint8_t disable;
    uint8_t word_rule;
    int32_t create_attribute;
    int32_t reserved20;
    CaseFoldRoutine fold_case;
    MarkSetRoutine set_mark;
    MarkTestRoutine test_mark;
    int16_t block_threshold;
    uint16_t reserved50;
    uint16_t nd_block_code;
    uint16_t lf_block_kb;
    uint8_t stop_word_flag;
    uint8_t pool_share;
    uint8_t reserved58[10];
};
#pragma pack(pop)
static_assert(sizeof(CParm) == 68);
static_assert(offsetof(CParm, marks) == 8);
static_assert(offsetof(CParm, create_attribute) == 16);
static_assert(offsetof(CParm, fold_case) == 24);
static_assert(offsetof(CParm, test_mark) == 40);
static_assert(offsetof(CParm, block_threshold) == 48);
static_assert(offsetof(CParm, lf_block_kb) == 54);
static_assert(offsetof(CParm, pool_share) == 57);

// The record of a part with the given attributes, purpose (1 or 2) and
// pool share.
CParm makeCparm(const CreateAttributes &attrs, uint8_t purpose, PoolShare share);

class PartBuild;

// Copies the attributes of the part context cwp into *cparm; 1 / 12 when
// cwp is NULL or not a part context.
void NDX_createIndexInfo(const PartBuild *cwp, CParm *cparm);

}  // namespace ndx

#endif  // NDX_INDEXING_INDEX_INFO_H
