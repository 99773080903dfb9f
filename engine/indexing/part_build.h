// The build context of one part of an index (text part "Full" with file
// letters "KPLQ", item part "Item" with "MRNS"): what it was opened with,
// where it writes, its pool and level table, its stop words, deletion-list
// slots and number-in-use checker, and the intake state of its documents.
//
// Life of a part:
//   open   removes what an interrupted build left, loads the deletion
//          lists, reads the existing halves (operation 'A') and decides the
//          target: a new supplementary half (generation 3), which for a new
//          index with block files switched on is marked for blocked
//          postings; with a main and a supplementary half the
//          supplementary half is the base that the final merge takes in
//          front. The online strategy ('O') over a supplementary half with
//          word keys writes the work pair (generation 6) instead;
//   last   ends the last document, flushes the pool, merges everything into
//          the target, decides the X-index state and builds the X-index,
//          writes the deletion lists that survive. Online, the levels are
//          merged into the work pair alone, and then the supplementary half
//          and the work pair, two sections in this order, into the new
//          supplementary half: the merge that reads the existing half runs
//          once over two inputs, after all sections of the build are one;
//   commit writes the stop words and names the switch that puts the new
//          files in place (half_switch.h), which the handle runs for all
//          its parts at once; cancel removes them;
//   release (destructor) removes the work files and prints " End" and the
//          timing report.
//
// Flushes of the pool run on the build's second thread (flush_worker.h),
// shared by its parts, while intake goes on, unless NDX_BUILD_THREADS is "1" or the build prints its progress
// log or the call trace is on: their lines keep their places only when
// every flush runs inside the call that fills the pool. Index files are the
// same either way. A flush that fails on the second thread is reported by
// the next call that registers an occurrence or by Last.
#ifndef NDX_INDEXING_PART_BUILD_H
#define NDX_INDEXING_PART_BUILD_H

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "indexing/build_log.h"
#include "indexing/build_params.h"
#include "indexing/deletion_slots.h"
#include "indexing/flush_worker.h"
#include "indexing/half_switch.h"
#include "indexing/index_info.h"
#include "indexing/level_table.h"
#include "indexing/number_checker.h"
#include "indexing/postings_pool.h"
#include "storage/stop_words.h"

namespace ndx {

inline constexpr uint8_t kTextPurpose = 1;
inline constexpr uint8_t kItemPurpose = 2;

struct PartSpec {
    std::string index_name;  // the name the part is built under
    std::string outdir;
    std::string wrkdir;
    IndexPart part;
    char operation = 'N';
    char batchonline = 'B';
    CreateAttributes attrs;
    uint8_t purpose = kTextPurpose;
    PoolShare share = kPoolWhole;
    const NDXSysParm *sysp = nullptr;
    FlushWorker *flush_worker = nullptr;  // the build's second thread, if any
};

// Where a document of the part stands (document intake).
struct DocumentState {
    int32_t last_docno = -1;
    int32_t last_position = 0;
    int32_t positions = 0;  // positions of the last document so far
};

// Removes the work files a build of index_name leaves in wrkdir: the work
// pairs and every level work file of both pairs of the part.
void removeWorkFiles(const std::string &index_name, const std::string &wrkdir, const IndexPart &part);

class PartBuild {
public:
    static constexpr char kTag[9] = "CREATWRK";

    explicit PartBuild(const PartSpec &spec);
    ~PartBuild();
    PartBuild(const PartBuild &) = delete;
    PartBuild &operator=(const PartBuild &) = delete;

    bool tagged() const { return std::memcmp(tag_, kTag, sizeof tag_) == 0; }
    const CParm &cparm() const { return cparm_; }
    const CreateAttributes &attributes() const { return spec_.attrs; }
    uint8_t purpose() const { return spec_.purpose; }
    const PartFiles &files() const { return files_; }
    int32_t currentMaxDocno() const { return current_max_docno_; }
    char xindexState() const { return xindex_state_; }
    // The blocking decision: the target was marked for blocked postings
    // (a new index with a block threshold), and the final merge chose block
    // files for them.
    bool markedForBlocks() const { return marked_for_blocks_; }
    bool blockedTarget() const { return blocked_target_; }
    // The online strategy: the build writes the work pair and Last merges
    // it with the existing supplementary half.
    bool online() const { return online_; }
    // Flushes run on a second thread (until Last).
    bool pipelined() const { return worker_ != nullptr; }

    // Registers one occurrence in the pool.
    void add(uint8_t kind, std::span<const uint8_t> key, int32_t chars, int32_t docno, int32_t position);

    void last();
    // The switch of this part's commit, or none when it has nothing to put
    // in place.
    std::optional<PartSwitch> prepareCommit();
    void cancel();

    // Stop words: the lists of the build, the words registered already.
    StopWords &stopWords() { return stop_words_; }
    void setStopWords(StopWords words, bool from_index);
    bool stopWordsFromIndex() const { return stop_words_from_index_; }
    std::set<std::vector<uint8_t>> &registeredStopWords() { return registered_stop_words_; }

    DeletionSlots &lists() { return lists_; }
    NumberChecker &checker() { return checker_; }
    DocumentState &document() { return document_; }
    BuildLog &log() { return log_; }

private:
    void readExistingHalves();
    void flushPool(std::span<const PoolRecord> records);
    void decideXIndex(const Section &target);
    Section mergeIntoNewHalf();
    Section mergeOnline();
    FileSet levelPair(uint8_t pair) const;
    FileSet workPair(uint8_t pair) const;
    FileSet newHalf(uint8_t pair) const;
    FileSet target(uint8_t pair) const;

    char tag_[9] = "CREATWRK";
    PartSpec spec_;
    CParm cparm_;
    PartFiles files_;
    SystemSettings settings_;
    BuildLog log_;
    KeyFileHeader template_;
    int32_t pool_bytes_ = 0;
    int32_t pool_growth_ = 0;
    std::unique_ptr<LevelTable> levels_;
    FlushWorker *worker_ = nullptr;  // owned by the build handle
    std::unique_ptr<PostingsPool> pool_;
    StopWords stop_words_;
    bool stop_words_from_index_ = false;
    std::set<std::vector<uint8_t>> registered_stop_words_;
    DeletionSlots lists_;
    NumberChecker checker_;
    DocumentState document_;
    char main_state_ = 'N';
    char supp_state_ = 'N';
    std::optional<Section> base_;
    int32_t current_max_docno_ = -1;
    char xindex_state_ = 'D';
    bool marked_for_blocks_ = false;
    bool blocked_target_ = false;
    bool online_ = false;
    bool flushed_ = false;
};

}  // namespace ndx

#endif  // NDX_INDEXING_PART_BUILD_H
