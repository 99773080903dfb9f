/*
 * Deletes, renames, copies and moves indexes and their parts on disk. Each index part has a main
 * and a supplementary half, and each half has a primary pair and an xindex pair of file sets; a
 * file can sit in the descriptor's directory or in its alternate directory. deleteIndex and
 * moveIndex check their arguments, then hold the writer lock and a switch scope around the file
 * work so that readers wait. Deletion removes a half's files before its directories, and always
 * removes the main half before the supplementary one. A move first tries one rename of the whole
 * index directory; if that raises a rename error, it copies every part and then deletes the
 * source.
 */
#include "storage/maintenance.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "frame/file_system.h"
#include "frame/status.h"
#include "frame/trace.h"
#include "storage/index_files.h"
#include "storage/index_lock.h"
#include "storage/storage_errcodes.h"
#include "storage/switch_record.h"

namespace ndx {
namespace {

// Site codes passed with each failure, so a caller can tell which check or step raised it.
constexpr int32_t kDeleteNullArgument = 2322;
constexpr int32_t kDeleteNameSite = 420;
constexpr int32_t kDeleteDirectorySite = 421;
constexpr int32_t kNoPartSelected = 1630;
constexpr int32_t kMoveNullArgument = 2323;
constexpr int32_t kMoveNameSite = 1233;
constexpr int32_t kMoveDirectorySite = 1234;
constexpr int32_t kMoveFunctionSite = 2324;
constexpr int32_t kRenameNoPart = 2312;
constexpr int32_t kRenameTargetExists = 2313;
constexpr int32_t kRenameFailed = 2314;
constexpr int32_t kCopyNameSite = 2315;
constexpr int32_t kCopyDirectorySite = 2316;
constexpr int32_t kCopyNewDirectorySite = 2317;
constexpr int32_t kCopyPartMissing = 2318;
constexpr int32_t kCopyTargetExists = 2319;
constexpr int32_t kPartTargetExists = 459;
constexpr int32_t kHalfRenameSite = 1806;
constexpr int32_t kDeletionRenameSite = 1807;
constexpr int32_t kBlockFileDelete = 3091;
constexpr int32_t kStopWordDelete = 2113;
constexpr int32_t kDeletionListDelete = 2116;
constexpr int32_t kIndexDirectoryCreate = 3405;

// The files of a half directory, in the order they are deleted.
struct HalfFile {
    // Selector of the file; a free-list file is its block selector or-ed with selector::kFreeList.
    uint8_t sel;
    // Code that removeIfExists reports when this file cannot be removed.
    int32_t delete_code;
};
// Only the free-block lists of the block files are listed here. deleteHalf removes the block files
// themselves, and only for a main half.
constexpr HalfFile kHalfDirectoryFiles[] = {
    {selector::kKeyFile, 2304},
    {selector::kPostingFile, 2305},
    {selector::kSbFile | selector::kFreeList, 2306},
    {selector::kNdFile | selector::kFreeList, 2307},
    {selector::kLfFile | selector::kFreeList, 2331},
};
// The plain block selectors; or-ing selector::kFreeList gives each one's list, as
// transferPairFiles does.
constexpr uint8_t kBlockFiles[] = {selector::kSbFile, selector::kNdFile, selector::kLfFile};

// Only the text part keeps stop words.
bool isTextPart(std::string_view prefix) { return prefix == kTextPart.prefix; }

// The delete function bit of kParts[i].
uint8_t deleteBitOf(std::size_t part_index) { return static_cast<uint8_t>(1u << part_index); }

// Fails with kIndexNameError when the name is longer than kMaxIndexNameLength or isSafeIndexName
// rejects it; errcode names the caller.
void checkIndexName(const char *name, int32_t errcode) {
    if (std::strlen(name) > kMaxIndexNameLength || !isSafeIndexName(name)) fail(kIndexNameError, errcode);
}

// Only the length is checked; the directory's content is not.
void checkDirectory(const char *directory, int32_t errcode) {
    if (std::strlen(directory) > kMaxDirectoryLength) fail(kNameTooLong, errcode);
}

// Traces the source and target names under one title; the rename and copy paths use it.
void traceNames(std::string_view title, const std::string &name, const std::string &directory,
                const std::string &new_name, const std::string &new_directory) {
    trace::title(title);
    trace::string("idxname", name.c_str());
    trace::string("idxdir", directory.c_str());
    trace::string("newname", new_name.c_str());
    trace::string("newdir", new_directory.c_str());
}

// fs is taken by value, so the caller's set keeps its pair.
FileSet withPair(FileSet fs, uint8_t pair) {
    fs.pair = pair;
    return fs;
}

// The primary pair comes first, then the xindex pair, both of the same half as fs.
HalfFiles bothPairs(const FileSet &fs) { return {withPair(fs, kPrimaryPair), withPair(fs, kXIndexPair)}; }

// Source and target both build the path from the main half, primary pair and text part, so rename
// and copy compare like with like.
std::string indexDirectoryOf(const std::string &name, const std::string &directory) {
    return buildPath(makeFileSet(name, directory, kMainHalf, kPrimaryPair, kTextPart), selector::kIndexDirectory);
}

// The paths of a file in each directory of the descriptor: the alternate
// directory and the directory, or the directory alone.
std::vector<std::string> pathsInEveryDirectory(FileSet fs, uint8_t sel) {
    // The alternate path comes first, then the plain directory; fs is a copy, so the switch
    // changes stay local.
    std::vector<std::string> paths;
    if (!fs.alternate_directory.empty()) {
        fs.switchFor(sel) = 'Y';
        paths.push_back(buildPath(fs, sel));
    }
    fs.switchFor(sel) = 'N';
    paths.push_back(buildPath(fs, sel));
    return paths;
}

// Every path is tried, so a copy of the file in either directory is removed.
void removeFileOf(const FileSet &fs, uint8_t sel, int32_t delete_code) {
    for (const std::string &path : pathsInEveryDirectory(fs, sel)) removeIfExists(path, delete_code);
}

void removeDirectoryOf(const FileSet &fs, uint8_t sel, int32_t remove_code, DirectoryRemoval mode) {
    for (const std::string &path : pathsInEveryDirectory(fs, sel)) removeDirectory(path, remove_code, mode);
}

// How a file reaches another index: copied, or linked where links work.
using FileTransfer = void (*)(const std::string &from, const std::string &to);

// Transfers one file of a descriptor onto the same file of another, when it exists.
bool transferIfExists(FileSet &from, const FileSet &to, uint8_t sel, FileTransfer transfer) {
    // from is left untouched when the file is absent; the return value lets transferPairFiles tell
    // whether a posting file was present.
    if (!fileExists(from, sel)) return false;
    transfer(buildPath(from, sel), buildPath(to, sel));
    return true;
}

// The files of one pair as a part copy takes them: the key file, then the
// posting file or, without one, the block files and their free-block lists.
void transferPairFiles(FileSet &from, const FileSet &to, FileTransfer transfer) {
    transferIfExists(from, to, selector::kKeyFile, transfer);
    // A pair with a posting file gets no block files or free lists transferred.
    if (transferIfExists(from, to, selector::kPostingFile, transfer)) return;
    for (uint8_t block : kBlockFiles) {
        transferIfExists(from, to, block, transfer);
        transferIfExists(from, to, block | selector::kFreeList, transfer);
    }
}

void transferDeletionList(FileSet &from, const FileSet &to, FileTransfer transfer) {
    // The target deletion directory is made first, so the list has a directory to land in.
    if (!fileExists(from, selector::kDeletionList)) return;
    makeDirectory(buildPath(to, selector::kDeletionDirectory), errcode::kDeletionDirectoryCreate);
    transfer(buildPath(from, selector::kDeletionList), buildPath(to, selector::kDeletionList));
}

// Every pair of both halves of a part that exists, with the deletion lists.
void transferHalves(const std::string &name, const std::string &directory, const std::string &new_name,
                    const std::string &new_directory, const IndexPart &part, FileTransfer transfer) {
    // A pair whose key file is missing is skipped whole. A part with only a main primary pair
    // therefore copies just that pair, without creating xindex directories.
    for (int32_t generation : {kMainHalf, kSuppHalf}) {
        HalfFiles from = halfFiles(name, directory, generation, part);
        const HalfFiles to = halfFiles(new_name, new_directory, generation, part);
        for (auto [pair_from, pair_to] : {std::pair{&from.primary, &to.primary}, std::pair{&from.xindex, &to.xindex}}) {
            if (!fileExists(*pair_from, selector::kKeyFile)) continue;
            createIndexDirectories(*pair_to);
            transferPairFiles(*pair_from, *pair_to, transfer);
            // Only the primary pair carries the deletion list.
            if (pair_from->pair == kPrimaryPair) transferDeletionList(*pair_from, *pair_to, transfer);
        }
    }
}

// The ".new" and ".old" halves and deletion lists of a part and its entry
// in the switch record: what a writer that died during its switch leaves.
// A later writer would finish that switch and bring them back.
void deleteSwitchLeftovers(const std::string &name, const std::string &directory, const IndexPart &part) {
    // Every generation numbered from kNewMainHalf through kOldSuppHalf is swept.
    for (int32_t generation = kNewMainHalf; generation <= kOldSuppHalf; ++generation) {
        HalfFiles half = halfFiles(name, directory, generation, part);
        // deleteHalfFiles removes the half directory in kMustSucceed mode, so it runs only when
        // that directory exists.
        if (pathExists(buildPath(half.primary, selector::kHalfDirectory))) deleteHalfFiles(half);
        // The deletion list and its directory are cleared even when there was no half directory;
        // the directory goes only if empty.
        removeFileOf(half.primary, selector::kDeletionList, kDeletionListDelete);
        removeDirectoryOf(half.primary, selector::kDeletionDirectory, errcode::kDeletionDirectoryRemove,
                          DirectoryRemoval::kIfEmpty);
    }
    std::vector<SwitchEntry> entries;
    try {
        entries = readSwitchRecord(name, directory);
    } catch (const CNdxException &) {
        // A record nobody can read finishes no switch; it must not keep
        // the index from going.
        removeSwitchRecord(name, directory);
        return;
    }
    // Drops every entry for this part and keeps the others.
    const auto erased = std::erase_if(entries, [&](const SwitchEntry &e) { return e.prefix == part.prefix; });
    if (entries.empty()) {
        removeSwitchRecord(name, directory);  // also one that names no part
    } else if (erased != 0) {
        writeSwitchRecord(name, directory, entries);
    }
}

// The writer lock of an index, when the directory that would hold it
// exists; without that directory there is no index and no writer to
// exclude, and the operation reports the missing index as it would anyway.
std::optional<WriterLock> lockIndex(const std::string &name, const std::string &directory) {
    // Only the text before the first tab is checked. Without a tab, find gives npos and substr
    // keeps the whole string.
    if (!pathExists(directory.substr(0, directory.find('\t')))) return std::nullopt;
    // The lock is held for as long as the returned optional lives.
    return WriterLock(name, directory);
}

// Holds the switch byte of a lock, when there is one, so that readers
// opening the index wait until its files are renamed or removed.
std::optional<SwitchScope> switchScopeOf(std::optional<WriterLock> &lock) {
    if (!lock) return std::nullopt;
    // The scope is built in place over the held lock and lasts as long as the returned optional,
    // so callers bind it to a local for the whole operation.
    return std::optional<SwitchScope>(std::in_place, *lock);
}

// The delete function byte as deletion uses it: 4 means 7; 2/1630 when no
// part is selected.
uint8_t selectedParts(uint8_t function) {
    // The supplementary-only flag on its own is widened to both parts plus the flag. Combinations
    // that already name a part pass unchanged.
    if (function == kDeleteSupplementaryOnly) function = kDeleteText | kDeleteItem | kDeleteSupplementaryOnly;
    // Without the text or item bit, nothing would be deleted, so this fails as a parameter error.
    if ((function & (kDeleteText | kDeleteItem)) == 0) fail(kParameterError, kNoPartSelected);
    return function;
}

// Deletes the parts of a function byte that selectedParts gave. Returns the
// processed bits of the parts deleted; 20 when none existed.
uint8_t deleteParts(uint8_t function, const char *idxname, const char *idxdir) {
    // deleted gathers processed bits, while missing keeps the first missing-index error so it can
    // be reported when nothing existed.
    uint8_t deleted = 0;
    std::optional<CNdxException> missing;
    for (std::size_t i = 0; i < kParts.size(); ++i) {
        if ((function & deleteBitOf(i)) == 0) continue;
        try {
            deletePart(idxname, idxdir, kParts[i], (function & kDeleteSupplementaryOnly) != 0);
            deleted |= kParts[i].processed_bit;
        } catch (const CNdxException &e) {
            // Any other error propagates at once and leaves parts deleted so far deleted.
            if (e.status().retcode != kIndexMissing) throw;
            if (!missing) missing = e;
        }
    }
    // Reached only when every selected part raised the missing-index error, so the first of those
    // is rethrown.
    if (deleted == 0) throw *missing;
    return deleted;
}

// Creates the target index directory, which must not exist yet, and copies
// every part that exists into it.
uint8_t copyIndex(const std::string &name, const std::string &directory, const std::string &new_name,
                  const std::string &new_directory) {
    const std::string target = indexDirectoryOf(new_name, new_directory);
    // The target directory is made before any part is copied; kCopyTargetExists is the code its
    // failure reports.
    makeDirectory(target, kCopyTargetExists, true);
    uint8_t copied = 0;
    std::optional<CNdxException> missing;
    for (const IndexPart &part : kParts) {
        try {
            copyPart(name, directory, new_name, new_directory, part);
            copied |= part.processed_bit;
        } catch (const CNdxException &e) {
            if (e.status().retcode != kIndexMissing) throw;
            // Unlike deleteParts, this keeps the last missing-index error, not the first.
            missing = e;
        }
    }
    // With nothing copied, the target directory made above is empty, so kIfEmpty removes it before
    // the error is rethrown.
    if (copied == 0) {
        removeDirectory(target, errcode::kIndexDirectoryRemove, DirectoryRemoval::kIfEmpty);
        throw *missing;
    }
    return copied;
}

}  // namespace

// The primary and xindex file sets of one generation of a part.
HalfFiles halfFiles(const std::string &name, const std::string &directory, int32_t generation, const IndexPart &part) {
    return {makeFileSet(name, directory, generation, kPrimaryPair, part),
            makeFileSet(name, directory, generation, kXIndexPair, part)};
}

// Every listed file of both pairs is removed from both directories before the primary pair's half
// directory, which must then be removable.
void deleteHalfFiles(HalfFiles &half) {
    for (FileSet *fs : {&half.primary, &half.xindex}) {
        for (const HalfFile &file : kHalfDirectoryFiles) removeFileOf(*fs, file.sel, file.delete_code);
    }
    removeDirectoryOf(half.primary, selector::kHalfDirectory, errcode::kHalfDirectoryRemove,
                      DirectoryRemoval::kMustSucceed);
}

// Besides the half's files, the deletion list goes. Only a main half also loses both pairs' block
// files and, for the text part, the stop words.
void deleteHalf(HalfFiles &half, bool main_half) {
    deleteHalfFiles(half);
    removeFileOf(half.primary, selector::kDeletionList, kDeletionListDelete);
    if (!main_half) return;
    for (FileSet *fs : {&half.primary, &half.xindex}) {
        for (uint8_t block : kBlockFiles) removeFileOf(*fs, block, kBlockFileDelete);
    }
    if (isTextPart(half.primary.part_prefix)) removeFileOf(half.primary, selector::kStopWords, kStopWordDelete);
}

void deletePart(const std::string &name, const std::string &directory, const IndexPart &part, bool supplementary_only) {
    HalfFiles main_half = halfFiles(name, directory, kMainHalf, part);
    HalfFiles supp_half = halfFiles(name, directory, kSuppHalf, part);
    // The main key file must exist even for a supplementary-only delete; otherwise the part counts
    // as missing.
    if (!fileExists(main_half.primary, selector::kKeyFile)) fail(kIndexMissing, errcode::kPartMissing);
    if (!supplementary_only) {
        deleteHalf(main_half, true);
        // Leftovers of a dead switch go with the main half, so no later writer can revive it.
        deleteSwitchLeftovers(name, directory, part);
    }
    if (fileExists(supp_half.primary, selector::kKeyFile)) {
        deleteHalf(supp_half, false);
    } else if (supplementary_only) {
        fail(kIndexMissing, errcode::kSupplementaryMissing);
    }
    // Tried in this order, each only if empty, after all files are gone.
    removeDirectoryOf(main_half.primary, selector::kDeletionDirectory, errcode::kDeletionDirectoryRemove,
                      DirectoryRemoval::kIfEmpty);
    removeDirectoryOf(main_half.primary, selector::kIndexDirectory, errcode::kIndexDirectoryRemove,
                      DirectoryRemoval::kIfEmpty);
}

uint8_t deleteIndex(uint8_t function, const char *idxname, const char *idxdir) {
    // The null check comes first because checkIndexName and checkDirectory call strlen.
    if (idxname == nullptr || idxdir == nullptr) fail(kParameterError, kDeleteNullArgument);
    checkIndexName(idxname, kDeleteNameSite);
    checkDirectory(idxdir, kDeleteDirectorySite);
    trace::title("NDX_deleteIndex start");
    trace::param("func", &function, sizeof function);
    trace::string("idxname", idxname);
    trace::string("idxdir", idxdir);
    // An invalid function byte fails here, before any lock is taken.
    function = selectedParts(function);
    std::optional<WriterLock> lock = lockIndex(idxname, idxdir);
    // Locals are destroyed in reverse order, so after deleteParts the switch scope ends before the
    // writer lock is released.
    const std::optional<SwitchScope> removing = switchScopeOf(lock);
    return deleteParts(function, idxname, idxdir);
}

uint8_t renameIndexDirectory(const std::string &name, const std::string &directory, const std::string &new_name,
                             const std::string &new_directory) {
    traceNames("NDX_renameIndex start", name, directory, new_name, new_directory);
    uint8_t found = 0;
    for (const IndexPart &part : kParts) {
        FileSet fs = makeFileSet(name, directory, kMainHalf, kPrimaryPair, part);
        // A part counts as present when its main-half primary key file exists; the result is the
        // or of their processed bits.
        if (fileExists(fs, selector::kKeyFile)) found |= part.processed_bit;
    }
    if (found == 0) fail(kIndexMissing, kRenameNoPart);
    const std::string from = indexDirectoryOf(name, directory);
    const std::string to = indexDirectoryOf(new_name, new_directory);
    // The target is refused before renamePath, so an existing index is never overwritten.
    if (pathExists(to)) failFile(kDirCreateError, kRenameTargetExists, to, EEXIST);
    // The whole index directory moves in one rename, carrying every part with it.
    renamePath(from, to, kRenameFailed);
    trace::title("NDX_renameIndex end");
    return found;
}

void renameIndexPart(const std::string &name, const std::string &directory, const std::string &new_name,
                     const std::string &new_directory, const IndexPart &part) {
    traceNames("NDX_renameIndex start", name, directory, new_name, new_directory);
    auto refuse_existing = [](const std::string &from, const std::string &to) {
        if (pathExists(to)) failRename(kPartTargetExists, from, to, EEXIST);
    };
    std::vector<std::pair<FileSet, FileSet>> halves;
    // Only halves whose directory exists are collected, main before supplementary.
    for (int32_t generation : {kMainHalf, kSuppHalf}) {
        FileSet from = makeFileSet(name, directory, generation, kPrimaryPair, part);
        FileSet to = makeFileSet(new_name, new_directory, generation, kPrimaryPair, part);
        if (!pathExists(buildPath(from, selector::kHalfDirectory))) continue;
        // Each target is checked before any rename, so an existing target stops the operation
        // before anything moves.
        refuse_existing(buildPath(from, selector::kHalfDirectory), buildPath(to, selector::kHalfDirectory));
        halves.emplace_back(std::move(from), std::move(to));
    }
    if (halves.empty()) fail(kIndexMissing, errcode::kPartMissing);
    // The first collected half, main when present, supplies the file sets for the deletion
    // directory, block files and stop words.
    FileSet &from = halves.front().first;
    FileSet &to = halves.front().second;
    const bool has_deletions = pathExists(buildPath(from, selector::kDeletionDirectory));
    if (has_deletions) {
        refuse_existing(buildPath(from, selector::kDeletionDirectory), buildPath(to, selector::kDeletionDirectory));
    }

    makeDirectory(buildPath(to, selector::kIndexDirectory), kIndexDirectoryCreate);
    for (const auto &[half_from, half_to] : halves) renameHalfDirectory(half_from, half_to);
    if (has_deletions) renameDeletionDirectory(from, to);
    for (uint8_t pair : {kPrimaryPair, kXIndexPair}) {
        FileSet pair_from = withPair(from, pair);
        for (uint8_t block : kBlockFiles) {
            if (fileExists(pair_from, block)) moveFile(buildPath(pair_from, block), buildPath(withPair(to, pair), block));
        }
    }
    // Stop words move only for the text part and never over an existing target file.
    if (isTextPart(part.prefix) && fileExists(from, selector::kStopWords) && !pathExists(buildPath(to, selector::kStopWords))) {
        moveFile(buildPath(from, selector::kStopWords), buildPath(to, selector::kStopWords));
    }
    trace::title("NDX_renameIndex end");
}

void copyPart(const std::string &name, const std::string &directory, const std::string &new_name,
              const std::string &new_directory, const IndexPart &part) {
    traceNames("NDX_copyIndex start", name, directory, new_name, new_directory);
    // copyPart checks its own names because copyIndex passes strings without checking them.
    if (name.size() > kMaxIndexNameLength || new_name.size() > kMaxIndexNameLength || !isSafeIndexName(name) ||
        !isSafeIndexName(new_name)) {
        fail(kIndexNameError, kCopyNameSite);
    }
    if (directory.size() > kMaxDirectoryLength) fail(kNameTooLong, kCopyDirectorySite);
    if (new_directory.size() > kMaxDirectoryLength) fail(kNameTooLong, kCopyNewDirectorySite);

    FileSet main_primary = makeFileSet(name, directory, kMainHalf, kPrimaryPair, part);
    // Raising kIndexMissing here lets copyIndex treat an absent part as skipped, not failed.
    if (!fileExists(main_primary, selector::kKeyFile)) fail(kIndexMissing, kCopyPartMissing);
    // Unlike linkPart, no stop-word file is transferred here.
    transferHalves(name, directory, new_name, new_directory, part, copyFile);
    trace::title("NDX_copyIndex end");
}

void linkPart(const std::string &name, const std::string &directory, const std::string &new_name,
              const std::string &new_directory, const IndexPart &part) {
    // Neither names nor existence are checked; a part without key files transfers nothing but its
    // stop words.
    transferHalves(name, directory, new_name, new_directory, part, linkOrCopyFile);
    FileSet from = makeFileSet(name, directory, kMainHalf, kPrimaryPair, part);
    const FileSet to = makeFileSet(new_name, new_directory, kMainHalf, kPrimaryPair, part);
    if (isTextPart(part.prefix)) transferIfExists(from, to, selector::kStopWords, linkOrCopyFile);
}

uint8_t moveIndex(char function, const char *idxname, const char *idxdir, const char *targetname) {
    if (idxname == nullptr || idxdir == nullptr || targetname == nullptr) fail(kParameterError, kMoveNullArgument);
    // 'R' renames within the same directory, with targetname as the new name. 'C' copies and 'M'
    // moves, with targetname as the new directory.
    const bool rename_only = function == 'R';
    const bool to_directory = function == 'C' || function == 'M';
    checkIndexName(idxname, kMoveNameSite);
    if (rename_only) checkIndexName(targetname, kMoveNameSite);
    checkDirectory(idxdir, kMoveDirectorySite);
    if (to_directory) checkDirectory(targetname, kMoveDirectorySite);
    // The function is validated only after the name and directory checks, so a bad name is
    // reported first.
    if (!rename_only && !to_directory) fail(kParameterError, kMoveFunctionSite);

    const std::string new_name = rename_only ? targetname : idxname;
    const std::string new_directory = rename_only ? idxdir : targetname;
    std::optional<WriterLock> source_lock = lockIndex(idxname, idxdir);
    std::optional<WriterLock> target_lock;
    // The target lock is taken only when its lock file differs, so one lock file is never locked
    // twice.
    if (lockFilePath(new_name, new_directory) != lockFilePath(idxname, idxdir)) {
        target_lock = lockIndex(new_name, new_directory);
    }
    if (function != 'C') {
        try {
            // The scope ends when the try block exits, before any copy starts.
            const std::optional<SwitchScope> renaming = switchScopeOf(source_lock);
            return renameIndexDirectory(idxname, idxdir, new_name, new_directory);
        } catch (const CNdxException &e) {
            // Only a rename error falls back to copying; every other failure propagates.
            if (e.status().retcode != kRenameError) throw;
        }
    }
    const uint8_t copied = copyIndex(idxname, idxdir, new_name, new_directory);
    // A move, and a rename whose directory rename failed, both delete the source's text and item
    // parts once the copy succeeds.
    if (function != 'C') {
        const std::optional<SwitchScope> removing = switchScopeOf(source_lock);
        deleteParts(kDeleteText | kDeleteItem, idxname, idxdir);
    }
    return copied;
}

void moveFileSet(const FileSet &from, const FileSet &to) {
    // A mutable copy of from, which the existence checks below are given.
    FileSet source = from;
    // Generations from kOldMainHalf upward move only the key and posting files. The target
    // directories are created only for generations below kWorkPair.
    if (from.generation >= kOldMainHalf) {
        if (to.generation < kWorkPair) createIndexDirectories(to);
        for (uint8_t sel : {selector::kKeyFile, selector::kPostingFile}) {
            if (fileExists(source, sel)) moveFile(buildPath(source, sel), buildPath(to, sel));
        }
        return;
    }
    const std::string from_dir = buildPath(from, selector::kHalfDirectory);
    // Without a half directory, only the block files of the given pair are moved.
    if (!pathExists(from_dir)) {
        for (uint8_t block : kBlockFiles) {
            if (fileExists(source, block)) moveFile(buildPath(source, block), buildPath(to, block));
        }
        return;
    }
    HalfFiles target = bothPairs(to);
    // The target half is cleared first so that the rename lands on no old files.
    deleteHalfFiles(target);
    makeDirectory(buildPath(to, selector::kIndexDirectory), kIndexDirectoryCreate);
    // A rename returning zero moves every file at once; otherwise each half file of both pairs is
    // copied and the origin deleted.
    if (fileSystem().rename(from_dir, buildPath(to, selector::kHalfDirectory)) == 0) return;
    createIndexDirectories(to);
    HalfFiles origin = bothPairs(from);
    for (auto [pair_from, pair_to] : {std::pair{&origin.primary, &target.primary}, std::pair{&origin.xindex, &target.xindex}}) {
        for (const HalfFile &file : kHalfDirectoryFiles) transferIfExists(*pair_from, *pair_to, file.sel, copyFile);
    }
    deleteHalfFiles(origin);
}

void renameHalfDirectory(const FileSet &from, const FileSet &to) {
    // kHalfRenameSite identifies this rename in its failure.
    renamePath(buildPath(from, selector::kHalfDirectory), buildPath(to, selector::kHalfDirectory), kHalfRenameSite);
}

void renameDeletionDirectory(const FileSet &from, const FileSet &to) {
    // kDeletionRenameSite identifies this rename in its failure.
    renamePath(buildPath(from, selector::kDeletionDirectory), buildPath(to, selector::kDeletionDirectory),
               kDeletionRenameSite);
}

}  // namespace ndx
