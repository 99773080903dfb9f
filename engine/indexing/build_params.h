// Parameters of an index build: the create parameters turned into the
// index attributes, the system settings (defaults, the "NDXSYS" file in the
// current directory, then the caller's NDXSysParm), and the share of the
// postings pool each part of the index gets.
//
// "NDXSYS" is a text file of up to seven lines, each read with up to 255
// characters and cut into tokens at blanks, line feeds and carriage returns.
// Lines with two columns give the batch value first and the online value
// second; reading stops at the first missing line.
//
// | line | content                                   | taken when            |
// |------|-------------------------------------------|-----------------------|
// | 1    | pool size in bytes                        | 8192 to 0x8000000     |
// | 2    | pool growth step in bytes                 | 8192 to 0x200000      |
// | 3    | file maximum                              | never (ignored)       |
// | 4    | display setting                           | first char 'D' or 'N' |
// | 5    | "<<<<<vvglength>>>>>" and a number        | never (one column)    |
// | 6    | no-cancel setting                         | first char 'Y' or 'N' |
// | 7    | anything                                  | never                 |
//
// The environment variable NDX_BUILD_THREADS set to "1" keeps every flush of
// a build on the calling thread; unset or any other value lets a build
// flush its pool on a second thread while intake goes on (part_build.h).
#ifndef NDX_INDEXING_BUILD_PARAMS_H
#define NDX_INDEXING_BUILD_PARAMS_H

#include <cstdint>
#include <string>

#include "ndx_build.h"
#include "storage/key_file_format.h"

namespace ndx {

inline constexpr const char *kSystemFileName = "NDXSYS";
inline constexpr const char *kBuildThreadsVariable = "NDX_BUILD_THREADS";

// Index attributes of one part, decoded and checked from NDXCreateParm.
struct CreateAttributes {
    int16_t gram_length = 2;      // N of the grams of non-word runs
    int16_t xgram_length = 3;     // gram length of the X-index
    int16_t char_width = 2;       // internal normalized character width
    int16_t stored_width = 2;     // width of stored word keys
    uint8_t codepage = 1;
    uint8_t purpose = 1;          // index_purpose of the build: 1, 2 or 3
    uint8_t disable = 0;
    uint8_t word_rule = 0;
    int16_t block_threshold = 1500;  // MB; 0 switches block files off
    uint16_t block_size = 4;         // KB of the LF block file
    uint8_t stop_word_flag = 0;      // 0xFF when stop-word lists are asked for
    uint8_t stop_word_list_num = 0;
    const NDXStopWordList *stop_word_lists = nullptr;
    int32_t vvglength = 0;
};

// The mark bytes of an index: X-index start and end marks, the word-start
// mark, and 0 (no X-index test).
inline constexpr uint8_t kKeyMarks[4] = {17, 18, 8, 0};

inline constexpr uint8_t kDisableFoldCase = 0x01;
inline constexpr uint8_t kDisableSentenceEnds = 0x02;

// Decodes hcparmp (NULL for all defaults) in the order index_purpose,
// index_type, X-gram length, codepage, disable, word_rule, block fields,
// stop-word fields; raises the first failed check. Reserved bytes are
// checked by the caller before.
CreateAttributes decodeCreateParm(const NDXCreateParm *hcparmp);

// N × width within 1..6 (2 / 6) and X-gram × 2 within 1..6 (2 / 39).
void checkGramLengths(const CreateAttributes &attrs);

// The header every section of a part starts from: the basic information of
// the attributes, no keys, the separator slots empty with the given type
// byte. part_purpose is 1 for the text part, 2 for the item part.
KeyFileHeader sectionHeaderTemplate(const CreateAttributes &attrs, uint8_t part_purpose, uint8_t separator_type);

// Operation 'N' or 'A' (2 / 4), batchonline 'B' or 'O' (2 / 5).
void checkOperation(char operation, char batchonline);

struct SystemSettings {
    int32_t pool_size;
    int32_t pool_growth;
    char display = 'D';
    char nocancel = 'N';
    int build_threads = 2;  // 1: flushes on the calling thread
};

// The defaults, then the system file (when it exists) read in the column of
// batchonline, then sysp (may be NULL); the threads from NDX_BUILD_THREADS.
SystemSettings loadSystemSettings(char batchonline, const NDXSysParm *sysp,
                                  const std::string &system_file = kSystemFileName);

// Pool share codes of a part: 1 the only part, 2 text beside items, 4 items
// beside text.
enum PoolShare : uint8_t { kPoolWhole = 1, kPoolTextOfBoth = 2, kPoolItemOfBoth = 4 };

// The bytes of the pool a part gets, a multiple of the 24-byte pool record.
int32_t poolShareBytes(int32_t pool_size, PoolShare share);
// The growth step rounded down to whole pool records.
int32_t poolGrowthBytes(int32_t growth);

// The threads a build may use for a value of NDX_BUILD_THREADS (NULL:
// unset): 1 for "1", else 2.
int buildThreadsOf(const char *value);

}  // namespace ndx

#endif  // NDX_INDEXING_BUILD_PARAMS_H
