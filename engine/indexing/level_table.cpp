/*
 * Keeps the sections that flushes write, grouped in levels, each level held in its own work file
 * pair. flush appends a section to level 0 at the level's end offset, then cascades full levels
 * upward through mergeIntoNext. That call empties the merged level and removes its files.
 * finalMerge pushes every lower level into the highest non-empty one and then either moves a lone
 * section or merges everything into the target. Afterwards it removes all level files and resets
 * the table to a single empty level.
 */
#include "indexing/level_table.h"

#include "indexing/build_errcodes.h"
#include "indexing/pool_flush.h"
#include "indexing/section_merge.h"
#include "frame/status.h"
#include "frame/trace.h"
#include "storage/index_files.h"

namespace ndx {
namespace {

// mergeIntoNext fails once the next level would be number 100, so levels 0 to 99 can exist.
constexpr std::size_t kMaxLevels = 100;

}  // namespace

// The table starts with one empty level 0.
LevelTable::LevelTable(FileSet work_pair, KeyFileHeader header_template, BuildLog &log, int64_t merge_memory)
    : work_pair_(std::move(work_pair)), template_(header_template), log_(log), merge_memory_(merge_memory), levels_(1) {}

// Each level uses generation kFirstLevelPair + level. The header position is reset to 0 for that
// level's pair.
FileSet LevelTable::levelPair(std::size_t level) const {
    FileSet fs = work_pair_;
    fs.generation = kFirstLevelPair + static_cast<int32_t>(level);
    fs.header_position = 0;
    return fs;
}

// Returns true only when no level holds a section.
bool LevelTable::empty() const {
    for (const Level &l : levels_) {
        if (!l.sections.empty()) return false;
    }
    return true;
}

void LevelTable::flush(std::span<const PoolRecord> records) {
    if (trace::on()) trace::title("ndx_PattFlush start");
    Level &level0 = levels_.front();
    Section s;
    try {
        // Level 0's end and section list change only after a successful write, so a failed flush
        // leaves the table as it was.
        s = writePoolSection(records, levelPair(0), template_, level0.end, log_);
    } catch (...) {
        if (trace::on()) trace::title("ndx_PattFlush error end");
        throw;
    }
    if (trace::on()) trace::title("ndx_PattFlush end");
    // The next section of level 0 is written where this one ended.
    level0.end = s.end;
    level0.sections.push_back(std::move(s));
    // Merging stops at the first level holding fewer than 60 sections. On the 60th flush, level 0
    // becomes one section of level 1 and level 0 is emptied.
    for (std::size_t level = 0; level < levels_.size() && levels_[level].sections.size() >= kSectionsPerLevel; ++level) {
        mergeIntoNext(level);
    }
}

void LevelTable::mergeIntoNext(std::size_t level) {
    if (level + 1 >= kMaxLevels) fail(kMemoryError, errcode::kLevelTableFull);
    // Merging the top level adds a new empty level above it.
    if (level + 1 == levels_.size()) levels_.emplace_back();
    Level &next = levels_[level + 1];
    Section merged = mergeSections(levels_[level].sections, levelPair(level + 1), template_, next.end,
                                   static_cast<int>(level + 1), merge_memory_, log_);
    next.end = merged.end;
    next.sections.push_back(std::move(merged));
    // The emptied level's end goes back to 0, so its next section starts its recreated files at
    // offset 0.
    levels_[level] = Level{};
    removeLevelFiles(level);
}

Section LevelTable::finalMerge(const FileSet &target, const std::optional<Section> &base) {
    // Finds the highest level with sections, or 0.
    std::size_t top = levels_.size() - 1;
    while (top > 0 && levels_[top].sections.empty()) --top;
    // Lower levels merge upward in order, so a section in level 0 ends up in the top level through
    // each level above it.
    for (std::size_t level = 0; level < top; ++level) {
        if (!levels_[level].sections.empty()) mergeIntoNext(level);
    }
    std::vector<Section> inputs;
    if (base) inputs.push_back(*base);
    inputs.insert(inputs.end(), levels_[top].sections.begin(), levels_[top].sections.end());
    // A move is chosen only for exactly one input section that has no deletion list when there is
    // no base. Everything else is merged into the target at offset 0.
    Section result = inputs.size() == 1 && !inputs.front().deleted && !base
                         ? moveToTarget(inputs.front(), target)
                         : mergeSections(inputs, target, template_, 0, static_cast<int>(top + 1), merge_memory_, log_);
    // Removes the files of every level, then resets the table to one empty level 0.
    removeFiles();
    levels_.assign(1, Level{});
    return result;
}

Section LevelTable::moveToTarget(const Section &only, const FileSet &target) {
    // Directories are created only for target generations below kWorkPair.
    if (target.generation < kWorkPair) createIndexDirectories(target);
    moveFile(buildPath(only.fs, selector::kKeyFile), buildPath(target, selector::kKeyFile));
    moveFile(buildPath(only.fs, selector::kPostingFile), buildPath(target, selector::kPostingFile));
    Section moved = only;
    moved.fs = target;
    moved.fs.header_position = 0;
    // A target marked for block storage gets the decision a merge would
    // give it (its postings then move to block files like a merged half's),
    // so that a build asking for block files gets them however few
    // sections it wrote; otherwise the files keep their storage.
    const bool blocked = (target.storage_flags & kStoredInBlocks) != 0 &&
                         mergeStoresInBlocks(std::span<const Section>(&only, 1), template_);
    moved.fs.storage_flags = blocked ? kStoredInBlocks : only.fs.storage_flags;
    return moved;
}

void LevelTable::removeLevelFiles(std::size_t level) {
    const FileSet fs = levelPair(level);
    removeIfExists(buildPath(fs, selector::kKeyFile), errcode::kLevelFileRemove);
    removeIfExists(buildPath(fs, selector::kPostingFile), errcode::kLevelFileRemove);
}

// Covers each level now in the table, including emptied ones.
void LevelTable::removeFiles() {
    for (std::size_t level = 0; level < levels_.size(); ++level) removeLevelFiles(level);
}

}  // namespace ndx
