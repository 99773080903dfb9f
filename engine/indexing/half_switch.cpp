/*
 * Carries out, resumes and abandons the switches of an index's parts. runSwitches syncs each
 * part's new halves and deletion directory and writes the switch record with every entry at 0
 * renames done. completeRenames then does each kind's renames in order, rewriting the record after
 * each one, and endSwitch removes the record and then the ".old" variants. finishInterruptedSwitch
 * replays those two steps from the record read back; renameDirectory skips a missing source, so a
 * rename done before an interruption is not repeated. discardNewFiles and removeLeftovers remove
 * files that no record protects.
 */
#include "indexing/half_switch.h"

#include "indexing/build_errcodes.h"
#include "frame/status.h"
#include "storage/index_files.h"
#include "storage/switch_record.h"

namespace ndx {
namespace {

// Passed with the removals of the deletion lists and of their directory in
// removeDeletionDirectory.
constexpr int32_t kListRemove = 1808;
constexpr int32_t kListDirectoryRemove = 1809;
// Deletion directory variants as PartFiles::deletionDirectory takes them: 2 is ".new", 4 is
// ".old".
constexpr int32_t kNewDeletions = 2;
constexpr int32_t kOldDeletions = 4;

void renameDirectory(const PartFiles &files, const Rename &r) {
    const std::string from = placePath(files.name(), files.directory(), files.part(), r.from);
    // A missing source counts as already renamed, so repeating the renames after an interruption
    // does not fail.
    if (!pathExists(from)) return;
    renamePath(from, placePath(files.name(), files.directory(), files.part(), r.to),
               r.from.deletions ? errcode::kDeletionRename : errcode::kHalfRename);
}

void removeHalf(const PartFiles &files, int32_t generation) {
    // A half whose directory does not exist is skipped, so removing absent halves does nothing.
    if (!pathExists(files.halfDirectory(generation))) return;
    HalfFiles half = files.half(generation);
    deleteHalfFiles(half);
}

void removeOldVariants(const PartFiles &files) {
    // Removes what the renames moved to ".old". endSwitch calls it only after the record is gone.
    removeDeletionDirectory(files, kOldDeletions);
    removeHalf(files, kOldMainHalf);
    removeHalf(files, kOldSuppHalf);
}

// Does the renames the record's entries have not done, rewriting the
// record after each.
void completeRenames(const std::string &name, const std::string &directory, std::vector<SwitchEntry> &entries) {
    for (SwitchEntry &e : entries) {
        const PartFiles files(name, directory, partOf(e));
        const std::vector<Rename> renames = switchRenames(e.kind);
        // e.done resumes where an earlier run stopped: an entry with done 2 skips renames 0 and 1.
        // The record is rewritten with all entries after each step, so at most the rename just
        // done is left uncounted, and the missing-source check absorbs it.
        while (e.done < renames.size()) {
            renameDirectory(files, renames[e.done]);
            ++e.done;
            writeSwitchRecord(name, directory, entries);
        }
    }
}

void endSwitch(const std::string &name, const std::string &directory, const std::vector<SwitchEntry> &entries) {
    // Once the record is gone, any ".old" directories still there are plain leftovers that
    // removeLeftovers can take away.
    removeSwitchRecord(name, directory);
    for (const SwitchEntry &e : entries) removeOldVariants(PartFiles(name, directory, partOf(e)));
}

}  // namespace

FileSet PartFiles::primary(int32_t generation) const {
    return makeFileSet(name_, directory_, generation, kPrimaryPair, part_);
}

HalfFiles PartFiles::half(int32_t generation) const { return halfFiles(name_, directory_, generation, part_); }

bool PartFiles::halfExists(int32_t generation) const { return pathExists(halfDirectory(generation)); }

std::string PartFiles::halfDirectory(int32_t generation) const {
    return buildPath(primary(generation), selector::kHalfDirectory);
}

std::string PartFiles::deletionDirectory(int32_t variant) const {
    return buildPath(primary(variant), selector::kDeletionDirectory);
}

void copyXIndexPair(const PartFiles &files, int32_t from, int32_t to) {
    HalfFiles source = files.half(from);
    const HalfFiles target = files.half(to);
    // Each of the two X-index files is copied only if the source half has it.
    for (uint8_t sel : {selector::kKeyFile, selector::kPostingFile}) {
        if (fileExists(source.xindex, sel)) copyFile(buildPath(source.xindex, sel), buildPath(target.xindex, sel));
    }
}

void removeDeletionDirectory(const PartFiles &files, int32_t variant) {
    // Variant v holds the lists of generations v and v+1, e.g. 2 and 3 for ".new". Both lists are
    // removed before the directory, whose removal must then succeed.
    for (int32_t generation : {variant, variant + 1}) {
        removeIfExists(buildPath(files.primary(generation), selector::kDeletionList), kListRemove);
    }
    removeDirectory(files.deletionDirectory(variant), kListDirectoryRemove, DirectoryRemoval::kMustSucceed);
}

void finishInterruptedSwitch(const std::string &name, const std::string &directory) {
    std::vector<SwitchEntry> entries = readSwitchRecord(name, directory);
    // With no record there is no committed switch to finish, so nothing is renamed or removed.
    if (entries.empty()) return;
    completeRenames(name, directory, entries);
    endSwitch(name, directory, entries);
}

void removeLeftovers(const PartFiles &files) {
    for (int32_t generation = kNewMainHalf; generation <= kOldSuppHalf; ++generation) removeHalf(files, generation);
    removeDeletionDirectory(files, kNewDeletions);
    removeDeletionDirectory(files, kOldDeletions);
}

PartSwitch newHalfSwitch(const PartFiles &files, bool main_exists, char xindex_state) {
    // Only the 'M' case with state 'N' copies the supplementary half's X-index pair into the new
    // supplementary half.
    if (main_exists && xindex_state == 'N') copyXIndexPair(files, kSuppHalf, kNewSuppHalf);
    return {files, main_exists ? 'M' : 'F'};
}

PartSwitch mergedHalfSwitch(const PartFiles &files, char xindex_state) {
    if (xindex_state == 'N') copyXIndexPair(files, kMainHalf, kNewMainHalf);
    // Any state other than 'N' or 'T' copies nothing.
    if (xindex_state == 'T') copyXIndexPair(files, kSuppHalf, kNewMainHalf);
    return {files, 'G'};
}

std::optional<PartSwitch> deletionListSwitch(const PartFiles &files) {
    if (!pathExists(files.deletionDirectory(kNewDeletions))) return std::nullopt;
    return PartSwitch{files, 'L'};
}

void runSwitches(const std::vector<PartSwitch> &switches, WriterLock *lock) {
    if (switches.empty()) return;
    const std::string &name = switches.front().files.name();
    const std::string &directory = switches.front().files.directory();
    // The index directory is made before the syncs and the record write that rely on it.
    makeDirectory(buildPath(switches.front().files.primary(kMainHalf), selector::kIndexDirectory),
                  errcode::kIndexDirectoryCreate);
    std::vector<SwitchEntry> entries;
    for (const PartSwitch &s : switches) {
        // Each entry starts with 0 renames done; the part prefix is what partOf reads back to
        // rebuild the PartFiles.
        entries.push_back({std::string(s.files.part().prefix), s.kind, 0});
        syncTree(s.files.halfDirectory(kNewMainHalf), errcode::kCommitSync);
        syncTree(s.files.halfDirectory(kNewSuppHalf), errcode::kCommitSync);
        syncTree(s.files.deletionDirectory(kNewDeletions), errcode::kCommitSync);
    }
    syncDirectory(buildPath(switches.front().files.primary(kMainHalf), selector::kIndexDirectory),
                  errcode::kCommitSync);
    // Writing the record is the commit point. A failure before it leaves the live index untouched;
    // after it, a later writer completes the renames.
    writeSwitchRecord(name, directory, entries);
    {
        // When no lock is given, a default WriterLock stands in, so SwitchScope always has one.
        WriterLock no_lock;
        SwitchScope scope(lock != nullptr ? *lock : no_lock);
        completeRenames(name, directory, entries);
    }
    // Runs after the scope ends, so the ".old" cleanup happens outside the switch lock.
    endSwitch(name, directory, entries);
}

void discardNewFiles(const PartFiles &files) {
    // While a record exists the new files are, or are about to become, the index, so nothing is
    // removed.
    if (!readSwitchRecord(files.name(), files.directory()).empty()) return;
    removeHalf(files, kNewMainHalf);
    removeHalf(files, kNewSuppHalf);
    removeDeletionDirectory(files, kNewDeletions);
}

}  // namespace ndx
