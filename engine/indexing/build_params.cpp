/*
 * Turns the caller's create parameters into checked build attributes and key-file header fields,
 * and gathers pool, growth, display and cancel settings. Settings start from batch or online
 * defaults, are replaced by a system file read line by line, then by the caller's system
 * parameters, each value kept only when it passes its range or letter check. Bad create parameters
 * fail with a specific errcode, while bad settings are ignored. Pool sizes end cut to whole
 * 24-byte records.
 */
#include "indexing/build_params.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

#include "indexing/build_errcodes.h"
#include "frame/status.h"

namespace ndx {
namespace {

constexpr uint8_t kUtf8Codepage = 34;
constexpr int16_t kDefaultBlockThreshold = 1500;
constexpr uint16_t kDefaultBlockSizeCode = 0xFFFF;
constexpr uint8_t kKeepIndexStopWords = 0xFF;

constexpr int32_t kMinPool = 8192;
constexpr int32_t kMaxPool = 0x8000000;
constexpr int32_t kMinGrowth = 8192;
constexpr int32_t kMaxGrowth = 0x200000;
constexpr int32_t kBatchPool = 0x800000;
constexpr int32_t kOnlinePool = 0x100000;
constexpr int32_t kDefaultGrowth = 0x100000;
constexpr int32_t kPoolRecordSize = 24;

constexpr std::size_t kSystemLineLength = 255;
constexpr uint8_t kItemPurpose = 2;
constexpr int kSystemFileLines = 7;

// Values 1 to 3 are kept; 0 or anything above 3 gives the fallback, so an index_type of 0 yields
// gram length 2.
int16_t gramLengthOrDefault(uint8_t value, int16_t fallback) {
    return value >= 1 && value <= 3 ? value : fallback;
}

// The default code means 4; any other code must be 4, 8 or 16 and is returned unchanged.
uint16_t blockSizeOf(uint16_t code) {
    if (code == kDefaultBlockSizeCode) return 4;
    if (code != 4 && code != 8 && code != 16) fail(kParameterError, errcode::kBlockSize);
    return code;
}

bool inRange(long value, long low, long high) { return value >= low && value <= high; }

// The token of a line in the given column (0 or 1), or empty.
std::string tokenAt(const char *line, int column) {
    static constexpr const char *kSeparators = " \n\r";
    // strtok_r writes into its buffer, hence the copy; runs of separators count as one, so column
    // 1 is the second non-empty token.
    std::string copy(line);
    char *save = nullptr;
    char *token = strtok_r(copy.data(), kSeparators, &save);
    for (int i = 0; token != nullptr && i < column; ++i) token = strtok_r(nullptr, kSeparators, &save);
    return token == nullptr ? std::string() : std::string(token);
}

void applySystemLine(SystemSettings &s, int line_number, const std::string &token) {
    if (token.empty()) return;
    // A non-numeric token parses as 0, below every range, so it leaves the setting as it was.
    const long value = std::strtol(token.c_str(), nullptr, 10);
    switch (line_number) {
        case 1:
            if (inRange(value, kMinPool, kMaxPool)) s.pool_size = static_cast<int32_t>(value);
            break;
        case 2:
            if (inRange(value, kMinGrowth, kMaxGrowth)) s.pool_growth = static_cast<int32_t>(value);
            break;
        case 4:
            if (token[0] == 'D' || token[0] == 'N') s.display = token[0];
            break;
        case 6:
            if (token[0] == 'Y' || token[0] == 'N') s.nocancel = token[0];
            break;
        default:
            break;
    }
}

void readSystemFile(SystemSettings &s, const std::string &path, char batchonline) {
    std::unique_ptr<FILE, int (*)(FILE *)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!file) return;
    // Online builds read the second column, batch builds the first.
    const int column = batchonline == 'O' ? 1 : 0;
    char line[kSystemLineLength + 1];
    for (int number = 1; number <= kSystemFileLines; ++number) {
        // A shorter file stops reading here, keeping the lines already applied.
        if (std::fgets(line, sizeof line, file.get()) == nullptr) return;
        // Line 5 carries a keyword in its first column and has no second one.
        applySystemLine(s, number, tokenAt(line, number == 5 ? 0 : column));
    }
}

}  // namespace

CreateAttributes decodeCreateParm(const NDXCreateParm *p) {
    CreateAttributes a;
    if (p == nullptr) return a;
    if (p->index_purpose < 1 || p->index_purpose > 3) fail(kParameterError, errcode::kIndexPurpose);
    a.purpose = p->index_purpose;
    a.gram_length = gramLengthOrDefault(p->index_type, 2);
    a.xgram_length = gramLengthOrDefault(p->xgram_length, 3);
    if (p->codepage < 1 || p->codepage > 36) fail(kCodepageError, errcode::kCodepageOutOfRange);
    a.codepage = p->codepage;
    // Codepage 34 is stored with a character width of 3, all others with 2; checkGramLengths
    // depends on this.
    a.char_width = p->codepage == kUtf8Codepage ? 3 : 2;
    if ((p->disable & ~(kDisableFoldCase | kDisableSentenceEnds)) != 0) fail(kParameterError, errcode::kDisableBits);
    a.disable = p->disable;
    if (p->word_rule > 1) fail(kParameterError, errcode::kWordRule);
    a.word_rule = p->word_rule;
    if (p->block_threshold < -1) fail(kParameterError, errcode::kBlockThreshold);
    a.block_threshold = p->block_threshold == -1 ? kDefaultBlockThreshold : p->block_threshold;
    // A threshold of 0 skips the block-size check, leaving block_size as CreateAttributes sets it.
    if (a.block_threshold != 0) a.block_size = blockSizeOf(p->block_size);
    a.stop_word_list_num = p->stop_word_list_num;
    a.stop_word_lists = p->paStopWordList;
    // A count of 0xFF keeps the index's stop words and needs no list; counts 1 to 254 need the
    // list array.
    if (a.stop_word_list_num >= 1 && a.stop_word_list_num < kKeepIndexStopWords && a.stop_word_lists == nullptr) {
        fail(kParameterError, errcode::kStopWordListMissing);
    }
    a.stop_word_flag = a.stop_word_list_num != 0 ? 0xFF : 0;
    a.vvglength = p->vvglength;
    return a;
}

KeyFileHeader sectionHeaderTemplate(const CreateAttributes &a, uint8_t part_purpose, uint8_t separator_type) {
    KeyFileHeader h = newKeyFileHeader(separator_type);
    h.gram_length = static_cast<uint16_t>(a.gram_length);
    h.char_width = static_cast<uint16_t>(a.char_width);
    h.codepage = a.codepage;
    h.index_purpose = part_purpose;
    h.disable = a.disable;
    // Item parts always get word rule 0, whatever the caller chose.
    h.word_rule = part_purpose == kItemPurpose ? 0 : a.word_rule;
    std::memcpy(h.marks, kKeyMarks, sizeof kKeyMarks);
    h.xgram_length = static_cast<uint16_t>(a.xgram_length);
    h.vvglength = a.vvglength;
    h.stored_width = static_cast<uint16_t>(a.stored_width);
    h.lf_block_kb = a.block_size;
    // Block sizes 4 and 8 give 32 here, 16 gives 64.
    h.sb_block_kb = a.block_size < 16 ? 32 : 64;
    h.nd_block_kb = 4;
    h.block_threshold = a.block_threshold;
    h.stop_word_flag = a.stop_word_flag;
    return h;
}

void checkGramLengths(const CreateAttributes &a) {
    // Example: gram length 2 at width 3 is 6 bytes and passes; gram length 3 at width 3 is 9 and
    // fails.
    const int bytes = a.gram_length * a.char_width;
    if (bytes < 1 || bytes > 6) fail(kParameterError, errcode::kGramLength);
}

void checkOperation(char operation, char batchonline) {
    if (operation != 'N' && operation != 'A') fail(kParameterError, errcode::kOperation);
    if (batchonline != 'B' && batchonline != 'O') fail(kParameterError, errcode::kBatchOnline);
}

SystemSettings loadSystemSettings(char batchonline, const NDXSysParm *sysp, const std::string &system_file) {
    // Order matters: file values replace these defaults and sysp values replace both, so the
    // caller's system parameters win.
    SystemSettings s{batchonline == 'B' ? kBatchPool : kOnlinePool, kDefaultGrowth};
    readSystemFile(s, system_file, batchonline);
    s.build_threads = buildThreadsOf(std::getenv(kBuildThreadsVariable));
    if (sysp == nullptr) return s;
    if (inRange(sysp->poolsize, kMinPool, kMaxPool)) s.pool_size = sysp->poolsize;
    if (inRange(sysp->poolsizedelta, kMinGrowth, kMaxGrowth)) s.pool_growth = sysp->poolsizedelta;
    if (sysp->displaylog == 'D' || sysp->displaylog == 'N') s.display = sysp->displaylog;
    if (sysp->nocancel == 'Y' || sysp->nocancel == 'N') s.nocancel = sysp->nocancel;
    return s;
}

int32_t poolShareBytes(int32_t pool_size, PoolShare share) {
    int32_t bytes;
    switch (share) {
        case kPoolTextOfBoth:
            bytes = static_cast<int32_t>(static_cast<float>(pool_size) * 0.7093333f);
            break;
        case kPoolItemOfBoth:
            bytes = static_cast<int32_t>(static_cast<float>(pool_size) * 0.037333343f);
            break;
        default:
            // Example: a pool of 10000 gives 10000 / 38 = 263, times 28 = 7364, then cut to 306
            // records of 24, that is 7344 bytes.
            bytes = pool_size / 38 * 28;
            break;
    }
    return bytes / kPoolRecordSize * kPoolRecordSize;
}

int32_t poolGrowthBytes(int32_t growth) { return growth / kPoolRecordSize * kPoolRecordSize; }

// Only the exact string 1 gives one thread; unset or any other value gives two.
int buildThreadsOf(const char *value) { return value != nullptr && std::string_view(value) == "1" ? 1 : 2; }

}  // namespace ndx
