#include "build/half_switch.h"

#include "build/build_errcodes.h"
#include "storage/index_files.h"

namespace ndx {
namespace {

constexpr int32_t kListRemove = 1808;
constexpr int32_t kListDirectoryRemove = 1809;
constexpr int32_t kCurrentDeletions = 0;
constexpr int32_t kNewDeletions = 2;
constexpr int32_t kOldDeletions = 4;

void renameIfExists(const std::string &from, const std::string &to, int32_t errcode) {
    if (pathExists(from)) renamePath(from, to, errcode);
}

void renameHalf(const PartFiles &files, int32_t from, int32_t to) {
    renameIfExists(files.halfDirectory(from), files.halfDirectory(to), errcode::kHalfRename);
}

void renameDeletions(const PartFiles &files, int32_t from, int32_t to) {
    renameIfExists(files.deletionDirectory(from), files.deletionDirectory(to), errcode::kDeletionRename);
}

void removeHalf(const PartFiles &files, int32_t generation) {
    if (!pathExists(files.halfDirectory(generation))) return;
    HalfFiles half = files.half(generation);
    deleteHalfFiles(half);
}

// Copies the X-index pair of one half into another half's directory.
void copyXIndexPair(const PartFiles &files, int32_t from, int32_t to) {
    HalfFiles source = files.half(from);
    const HalfFiles target = files.half(to);
    for (uint8_t sel : {selector::kKeyFile, selector::kPostingFile}) {
        if (fileExists(source.xindex, sel)) copyFile(buildPath(source.xindex, sel), buildPath(target.xindex, sel));
    }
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

void removeDeletionDirectory(const PartFiles &files, int32_t variant) {
    for (int32_t generation : {variant, variant + 1}) {
        removeIfExists(buildPath(files.primary(generation), selector::kDeletionList), kListRemove);
    }
    removeDirectory(files.deletionDirectory(variant), kListDirectoryRemove, DirectoryRemoval::kMustSucceed);
}

void removeLeftovers(const PartFiles &files) {
    if (files.halfExists(kNewSuppHalf)) {
        // Cut short before the new half was renamed: roll back.
        if (!files.halfExists(kSuppHalf)) renameHalf(files, kOldSuppHalf, kSuppHalf);
        if (!files.halfExists(kMainHalf)) renameHalf(files, kOldMainHalf, kMainHalf);
        if (!pathExists(files.deletionDirectory(kCurrentDeletions))) {
            renameDeletions(files, kOldDeletions, kCurrentDeletions);
        }
    } else if (!pathExists(files.deletionDirectory(kCurrentDeletions))) {
        // Cut short after it: complete.
        renameDeletions(files, kNewDeletions, kCurrentDeletions);
    }
    for (int32_t generation = kNewMainHalf; generation <= kOldSuppHalf; ++generation) removeHalf(files, generation);
    removeDeletionDirectory(files, kNewDeletions);
    removeDeletionDirectory(files, kOldDeletions);
}

void switchInNewHalf(const PartFiles &files, bool main_exists, char xindex_state) {
    renameHalf(files, kSuppHalf, kOldSuppHalf);
    if (main_exists) {
        if (xindex_state == 'N') copyXIndexPair(files, kOldSuppHalf, kNewSuppHalf);
        renameDeletions(files, kCurrentDeletions, kOldDeletions);
        renameHalf(files, kNewSuppHalf, kSuppHalf);
        renameDeletions(files, kNewDeletions, kCurrentDeletions);
    } else {
        renameHalf(files, kMainHalf, kOldMainHalf);
        renameDeletions(files, kCurrentDeletions, kOldDeletions);
        renameHalf(files, kNewSuppHalf, kMainHalf);
        renameDeletions(files, kNewDeletions, kCurrentDeletions);
        removeHalf(files, kOldMainHalf);
    }
    removeDeletionDirectory(files, kOldDeletions);
    removeHalf(files, kOldSuppHalf);
}

void switchDeletionLists(const PartFiles &files) {
    if (!pathExists(files.deletionDirectory(kNewDeletions))) return;
    renameDeletions(files, kCurrentDeletions, kOldDeletions);
    renameDeletions(files, kNewDeletions, kCurrentDeletions);
    removeDeletionDirectory(files, kOldDeletions);
}

void discardNewFiles(const PartFiles &files) {
    removeHalf(files, kNewMainHalf);
    removeHalf(files, kNewSuppHalf);
    removeDeletionDirectory(files, kNewDeletions);
}

}  // namespace ndx
