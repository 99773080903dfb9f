// The level table of a build: the sections written by flushes, kept in
// level work files in the work directory, and their merges.
//
// Level L holds its sections one after another in the work file pair of
// generation 7 + L (names ending in .K00, .P00 for level 0 of the text
// part's primary pair). A level holds 60 sections; a new level takes the
// capacity of the level below. When a flush fills level 0, its sections
// are merged into one new section at the end of level 1; a level filled
// that way is merged on into the next (cascade). A merged level is empty
// and its files are removed; the next section written to it creates them
// anew.
//
// The final merge merges every level into the next, full or not; at the
// top level a base half (the supplementary half that the build extends)
// goes in front as the first section, and everything is merged into the
// target half. A top level of one section without a deletion list is not
// rewritten: its files are moved to the target's names (and, when the
// target is marked for block storage, get the blocking decision of a merge).
#ifndef NDX_INDEXING_LEVEL_TABLE_H
#define NDX_INDEXING_LEVEL_TABLE_H

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "indexing/build_log.h"
#include "indexing/pool_record.h"
#include "indexing/section.h"

namespace ndx {

inline constexpr std::size_t kSectionsPerLevel = 60;

class LevelTable {
public:
    // work_pair: the pair's descriptor in the work directory (its
    // generation is set per level); the template gives every section's
    // basic information; merge_memory is what a merge's reading buffers may
    // use (the pool's bytes; 0 gives each input the minimum).
    LevelTable(FileSet work_pair, KeyFileHeader header_template, BuildLog &log, int64_t merge_memory = 0);

    // Writes records as a new section of level 0, then merges full levels.
    void flush(std::span<const PoolRecord> records);
    bool empty() const;
    std::size_t levelCount() const { return levels_.size(); }
    std::size_t sectionCount(std::size_t level) const { return levels_[level].sections.size(); }

    // Merges everything into the target half (header position 0); a base
    // half goes in front. The table is empty afterwards.
    Section finalMerge(const FileSet &target, const std::optional<Section> &base);

    // Removes every level work file (those of merged levels are gone already).
    void removeFiles();

private:
    struct Level {
        std::vector<Section> sections;
        int64_t end = 0;  // key file offset after the last section
    };

    FileSet levelPair(std::size_t level) const;
    // Merges level into a new section at the end of level + 1.
    void mergeIntoNext(std::size_t level);
    void removeLevelFiles(std::size_t level);
    Section moveToTarget(const Section &only, const FileSet &target);

    FileSet work_pair_;
    KeyFileHeader template_;
    BuildLog &log_;
    int64_t merge_memory_;
    std::vector<Level> levels_;
};

}  // namespace ndx

#endif  // NDX_INDEXING_LEVEL_TABLE_H
