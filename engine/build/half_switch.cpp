#include "build/half_switch.h"

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <vector>

#include "build/build_errcodes.h"
#include "frame/status.h"
#include "storage/index_files.h"

namespace ndx {
namespace {

constexpr int32_t kListRemove = 1808;
constexpr int32_t kListDirectoryRemove = 1809;
constexpr int32_t kCurrentDeletions = 0;
constexpr int32_t kNewDeletions = 2;
constexpr int32_t kOldDeletions = 4;

// A directory of the part: a half by generation, or a deletion directory.
struct Place {
    bool deletions;
    int32_t generation;  // deletion directories: 0 current, 2 ".new", 4 ".old"
};

std::string pathOf(const PartFiles &files, const Place &p) {
    return p.deletions ? files.deletionDirectory(p.generation) : files.halfDirectory(p.generation);
}

struct Rename {
    Place from;
    Place to;
};

constexpr Place kSupp{false, kSuppHalf};
constexpr Place kMain{false, kMainHalf};
constexpr Place kNewSupp{false, kNewSuppHalf};
constexpr Place kNewMain{false, kNewMainHalf};
constexpr Place kOldSupp{false, kOldSuppHalf};
constexpr Place kOldMain{false, kOldMainHalf};
constexpr Place kDel{true, kCurrentDeletions};
constexpr Place kNewDel{true, kNewDeletions};
constexpr Place kOldDel{true, kOldDeletions};

std::vector<Rename> renamesOf(char kind) {
    switch (kind) {
        case 'M': return {{kSupp, kOldSupp}, {kDel, kOldDel}, {kNewSupp, kSupp}, {kNewDel, kDel}};
        case 'F': return {{kSupp, kOldSupp}, {kMain, kOldMain}, {kDel, kOldDel}, {kNewSupp, kMain}, {kNewDel, kDel}};
        case 'L': return {{kDel, kOldDel}, {kNewDel, kDel}};
        case 'G': return {{kMain, kOldMain}, {kSupp, kOldSupp}, {kDel, kOldDel}, {kNewMain, kMain}, {kNewDel, kDel}};
        default: break;
    }
    fail(kUnexpectedError, errcode::kSwitchRecordBroken);
}

void writeRecord(const PartFiles &files, char kind, std::size_t done) {
    const std::string path = switchRecordPath(files);
    const std::string temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << kind << ' ' << done << '\n';
        out.close();
        if (!out) failFile(kWriteError, errcode::kSwitchRecordWrite, temporary, errno);
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        failRename(errcode::kSwitchRecordWrite, temporary, path, errno);
    }
}

bool readRecord(const PartFiles &files, char &kind, std::size_t &done) {
    std::ifstream in(switchRecordPath(files), std::ios::binary);
    return static_cast<bool>(in >> kind >> done);
}

void renameDirectory(const PartFiles &files, const Rename &r) {
    const std::string from = pathOf(files, r.from);
    if (!pathExists(from)) return;
    renamePath(from, pathOf(files, r.to), r.from.deletions ? errcode::kDeletionRename : errcode::kHalfRename);
}

void removeHalf(const PartFiles &files, int32_t generation) {
    if (!pathExists(files.halfDirectory(generation))) return;
    HalfFiles half = files.half(generation);
    deleteHalfFiles(half);
}

void removeOldVariants(const PartFiles &files) {
    removeDeletionDirectory(files, kOldDeletions);
    removeHalf(files, kOldMainHalf);
    removeHalf(files, kOldSuppHalf);
}

// Does the renames of a switch from rename number `done` on, recording
// each, then removes the record and what went to ".old".
void runSwitch(const PartFiles &files, char kind, std::size_t done) {
    const std::vector<Rename> renames = renamesOf(kind);
    for (std::size_t i = done; i < renames.size(); ++i) {
        renameDirectory(files, renames[i]);
        writeRecord(files, kind, i + 1);
    }
    removeIfExists(switchRecordPath(files), errcode::kSwitchRecordRemove);
    removeOldVariants(files);
}

void startSwitch(const PartFiles &files, char kind) {
    makeDirectory(buildPath(files.primary(kMainHalf), selector::kIndexDirectory), errcode::kIndexDirectoryCreate);
    writeRecord(files, kind, 0);
    runSwitch(files, kind, 0);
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

std::string switchRecordPath(const PartFiles &files) {
    return buildPath(files.primary(kMainHalf), selector::kIndexDirectory) + "/ndx!" + std::string(files.part().prefix) +
           "switch";
}

void removeLeftovers(const PartFiles &files) {
    char kind = 0;
    std::size_t done = 0;
    if (readRecord(files, kind, done)) runSwitch(files, kind, done);
    for (int32_t generation = kNewMainHalf; generation <= kOldSuppHalf; ++generation) removeHalf(files, generation);
    removeDeletionDirectory(files, kNewDeletions);
    removeDeletionDirectory(files, kOldDeletions);
}

void switchInNewHalf(const PartFiles &files, bool main_exists, char xindex_state) {
    if (main_exists && xindex_state == 'N') copyXIndexPair(files, kSuppHalf, kNewSuppHalf);
    startSwitch(files, main_exists ? 'M' : 'F');
}

void switchInMergedHalf(const PartFiles &files, char xindex_state) {
    if (xindex_state == 'N') copyXIndexPair(files, kMainHalf, kNewMainHalf);
    if (xindex_state == 'T') copyXIndexPair(files, kSuppHalf, kNewMainHalf);
    startSwitch(files, 'G');
}

void switchDeletionLists(const PartFiles &files) {
    if (!pathExists(files.deletionDirectory(kNewDeletions))) return;
    startSwitch(files, 'L');
}

void discardNewFiles(const PartFiles &files) {
    removeHalf(files, kNewMainHalf);
    removeHalf(files, kNewSuppHalf);
    removeDeletionDirectory(files, kNewDeletions);
}

}  // namespace ndx
