#include "indexing/build_handle.h"

#include <cerrno>
#include <cstring>
#include <sstream>
#include <string_view>
#include <vector>

#include "indexing/build_errcodes.h"
#include "storage/storage_errcodes.h"
#include "storage/temp_names.h"
#include "frame/file_system.h"
#include "frame/status.h"
#include "frame/trace.h"
#include "storage/index_files.h"
#include "storage/index_reader.h"
#include "storage/maintenance.h"
#include "storage/stop_word_file.h"

namespace ndx {
namespace {

constexpr uint8_t kKeepIndexStopWords = 0xFF;
constexpr const char *kTemporaryPrefix = "ndx!";
constexpr const char *kRoleNew = "new";
constexpr const char *kRoleOld = "old";
constexpr int kOwnerAttempts = 100;
constexpr uint64_t kOwnerSeedStep = 104729;

// A title of the internal build layer and the part context it works on.
void traceContext(std::string_view title, const PartBuild &cwp) {
    if (!trace::on()) return;
    trace::title(title);
    trace::param("cwp", &cwp, sizeof cwp);
}

std::string pathIn(const std::string &dir, const std::string &name) {
    return (dir == "/" ? std::string() : dir) + "/" + name;
}

std::string indexDirectory(const std::string &name, const std::string &outdir) { return pathIn(outdir, name); }

// The owner file of a temporary directory: its role, the index name and
// the work directory of the build, written whole or not at all.
void writeOwner(const std::string &directory, const char *role, const std::string &idxname,
                const std::string &wrkdir) {
    replaceSmallFile(pathIn(directory, kOwnerFileName), std::string(role) + '\n' + idxname + '\n' + wrkdir + '\n',
                     errcode::kOwnerFileWrite);
}

struct Owner {
    std::string role;
    std::string idxname;
    std::string wrkdir;
};

bool readOwner(const std::string &directory, Owner &owner) {
    std::istringstream in(readSmallFile(pathIn(directory, kOwnerFileName)));
    return std::getline(in, owner.role) && std::getline(in, owner.idxname) && std::getline(in, owner.wrkdir);
}

// Removes the owner file and the temporary file a cut-short write of it
// may have left.
void removeOwner(const std::string &directory) {
    removeIfExists(pathIn(directory, kOwnerFileName), errcode::kOwnerFileRemove);
    removeIfExists(pathIn(directory, std::string(kOwnerFileName) + ".tmp"), errcode::kOwnerFileRemove);
}

// Removes a temporary index directory, its owner file last, so that a
// removal cut short leaves a directory the next build still recognizes.
// Returns 0 or the errno of the failing step.
int removeTemporaryIndex(const std::string &path) {
    std::vector<std::string> names;
    if (fileSystem().listDirectory(path, names) != 0) return errno == ENOENT ? 0 : errno;
    for (const std::string &name : names) {
        if (name == kOwnerFileName) continue;
        if (const int err = removeAll(pathIn(path, name)); err != 0) return err;
    }
    if (const int err = removeAll(pathIn(path, kOwnerFileName)); err != 0) return err;
    return fileSystem().rmdir(path) == 0 ? 0 : errno;
}

void removeTree(const std::string &path) {
    if (const int err = removeTemporaryIndex(path); err != 0) {
        failFile(kDirRemoveError, errcode::kTemporaryIndexRemove, path, err);
    }
}

bool partExists(const std::string &name, const std::string &outdir, const IndexPart &part) {
    FileSet fs = makeFileSet(name, outdir, kMainHalf, kPrimaryPair, part);
    return fileExists(fs, selector::kKeyFile);
}

// Whether the build makes a part (bit i of the purpose for kParts[i]).
bool selects(const BuildHandle &h, std::size_t part_index) { return (h.purpose >> part_index & 1u) != 0; }

// Gives the new index the parts of the live one that the build does not
// make, as second names of the same files, so that the exchange below puts
// the whole new index in place at once. Parts the build selected stay as
// the build left them, empty ones included.
void carryUnselectedParts(const BuildHandle &h) {
    for (std::size_t i = 0; i < kParts.size(); ++i) {
        if (!selects(h, i) && partExists(h.idxname, h.outdir, kParts[i])) {
            linkPart(h.idxname, h.outdir, h.temp_name, h.outdir, kParts[i]);
        }
    }
}

std::vector<std::string> temporaryDirectories(const std::string &outdir) {
    std::vector<std::string> entries;
    fileSystem().listDirectory(outdir, entries);
    std::vector<std::string> names;
    for (const std::string &name : entries) {
        if (name.size() == 8 && name.starts_with(kTemporaryPrefix)) names.push_back(name);
    }
    return names;
}

// Exchanges the new index with the old one (or renames it in place when
// there is no old one); the file system must support the atomic exchange,
// else the old index is renamed aside first.
void exchangeDirectories(const std::string &new_dir, const std::string &live_dir) {
    if (fileSystem().exchange(new_dir, live_dir) == 0) return;
    const int err = errno;
    if (err == ENOENT && !pathExists(live_dir)) {
        renamePath(new_dir, live_dir, errcode::kIndexSwitchRename);
        return;
    }
    if (err != EINVAL && err != ENOSYS) failRename(errcode::kIndexSwitchRename, new_dir, live_dir, err);
    // No exchange on this file system: old aside under a temporary name.
    const std::string aside = createTemporaryIndexDirectory(parentOf(new_dir), scratchSeed());
    fileSystem().rmdir(aside);
    renamePath(live_dir, aside, errcode::kIndexSwitchRename);
    renamePath(new_dir, live_dir, errcode::kIndexSwitchRename);
    renamePath(aside, new_dir, errcode::kIndexSwitchRename);
}

// Puts the temporary index of a build in the place of the index. Both
// directories carry their owner file through the exchange, so a build cut
// short anywhere here is finished by the next one. The new index is on
// stable storage before the exchange, and the exchange before the old
// index goes.
void switchInNewIndex(BuildHandle &h) {
    const std::string live = indexDirectory(h.idxname, h.outdir);
    const std::string temp = indexDirectory(h.temp_name, h.outdir);
    const bool had_index = pathExists(live);
    if (had_index) {
        carryUnselectedParts(h);
        writeOwner(live, kRoleOld, h.idxname, "");
    }
    syncTree(temp, errcode::kCommitSync);
    {
        SwitchScope scope(h.lock);
        exchangeDirectories(temp, live);
    }
    syncDirectory(parentOf(live), errcode::kCommitSync);
    removeOwner(live);
    if (had_index) removeTree(temp);
}

// Creates the temporary index directory of a new index with its owner file.
// Another build's clean-up may remove the directory before the owner file
// is in place; then the directory is given up and the next name is tried.
std::string createOwnedTemporaryIndex(const std::string &outdir, const std::string &idxname, const std::string &wrkdir) {
    uint64_t seed = scratchSeed();
    for (int attempt = 0;; ++attempt, seed += kOwnerSeedStep) {
        const std::string temp = createTemporaryIndexDirectory(outdir, seed);
        try {
            writeOwner(temp, kRoleNew, idxname, wrkdir);
            return temp.substr(temp.find_last_of('/') + 1);
        } catch (const CNdxException &) {
            removeAll(temp);
            if (attempt >= kOwnerAttempts) throw;
        }
    }
}

PartSpec partSpec(const BuildRequest &r, const std::string &name, const CreateAttributes &attrs, const IndexPart &part,
                  uint8_t purpose, PoolShare share, FlushWorker *worker) {
    PartSpec spec;
    spec.index_name = name;
    spec.outdir = r.outdir;
    spec.wrkdir = r.wrkdir;
    spec.part = part;
    spec.operation = r.operation;
    spec.batchonline = r.batchonline;
    spec.attrs = attrs;
    if (purpose == kItemPurpose) spec.attrs.word_rule = 0;
    spec.purpose = purpose;
    spec.share = share;
    spec.sysp = r.sysp;
    spec.flush_worker = worker;
    return spec;
}

void registerStopWords(BuildHandle &h, const BuildRequest &r, const CreateAttributes &attrs) {
    if (r.hcparmp == nullptr || !h.text || attrs.stop_word_list_num == 0) return;
    if (attrs.stop_word_list_num == kKeepIndexStopWords) {
        if (h.operation != 'A') return;
        FileSet fs = makeFileSet(h.idxname, h.outdir, kMainHalf, kPrimaryPair, kTextPart);
        if (!fileExists(fs, selector::kStopWords)) return;
        h.text->setStopWords(StopWords::fromStored(readStopWordFile(buildPath(fs, selector::kStopWords))), true);
        return;
    }
    const char *file = attrs.stop_word_lists[0].pszStopWordList;
    if (file == nullptr) failFile(kOpenError, errcode::kStopWordFileOpen, "", ENOENT);
    const StopWordRules rules{attrs.codepage, attrs.char_width, attrs.word_rule};
    h.text->setStopWords(StopWords::readFiles(file, attrs.stop_word_list_num, rules), false);
}

// The flush in flight ends before the parts remove their work files.
void releaseParts(BuildHandle &h) noexcept {
    if (h.flush_worker) h.flush_worker->settle();
    h.text.reset();
    h.item.reset();
}

// Releases the handle; with operation 'N' the temporary index goes too.
void releaseHandle(BuildHandle *h) noexcept {
    releaseParts(*h);
    if (h->operation == 'N' && !h->temp_name.empty()) removeTemporaryIndex(indexDirectory(h->temp_name, h->outdir));
    delete h;
}

}  // namespace

void removeStaleTemporaryIndexes(const std::string &idxname, const std::string &outdir) {
    const std::string live = indexDirectory(idxname, outdir);
    for (const std::string &name : temporaryDirectories(outdir)) {
        const std::string path = indexDirectory(name, outdir);
        Owner owner;
        if (!readOwner(path, owner)) {
            // Cut short before its owner was written, so it holds nothing
            // else; a build that is just making it tries another name.
            fileSystem().unlink(pathIn(path, std::string(kOwnerFileName) + ".tmp"));
            fileSystem().rmdir(path);
            continue;
        }
        if (owner.idxname != idxname) continue;
        if (owner.role == kRoleOld) {
            // Switched out; only when the new index never took its place
            // does it become the index again.
            if (!pathExists(live)) {
                renamePath(path, live, errcode::kIndexSwitchRename);
                removeOwner(live);
                continue;
            }
        } else {
            for (const IndexPart &part : kParts) removeWorkFiles(name, owner.wrkdir, part);
        }
        removeTree(path);
    }
    if (pathExists(live)) removeOwner(live);
}

BuildHandle *openBuild(const BuildRequest &r, int32_t *currmaxdoc) {
    const CreateAttributes attrs = decodeCreateParm(r.hcparmp);
    auto handle = std::make_unique<BuildHandle>();
    BuildHandle &h = *handle;
    h.operation = r.operation;
    h.purpose = attrs.purpose;
    h.idxname = r.idxname;
    h.outdir = r.outdir;
    h.lock = WriterLock(h.idxname, h.outdir);
    if (r.operation == 'N' || r.operation == 'A') {
        finishInterruptedSwitch(h.idxname, h.outdir);
        removeStaleTemporaryIndexes(h.idxname, h.outdir);
    }
    std::string name = h.idxname;
    try {
        if (r.operation == 'N') {
            h.temp_name = createOwnedTemporaryIndex(h.outdir, h.idxname, r.wrkdir);
            name = h.temp_name;
        }
        const bool both = attrs.purpose == 3;
        h.flush_worker = std::make_unique<FlushWorker>();
        FlushWorker *worker = h.flush_worker.get();
        if ((attrs.purpose & 1) != 0) {
            h.text = std::make_unique<PartBuild>(
                partSpec(r, name, attrs, kTextPart, kTextPurpose, both ? kPoolTextOfBoth : kPoolWhole, worker));
        }
        if ((attrs.purpose & 2) != 0) {
            h.item = std::make_unique<PartBuild>(
                partSpec(r, name, attrs, kItemPart, kItemPurpose, both ? kPoolItemOfBoth : kPoolWhole, worker));
        }
        registerStopWords(h, r, attrs);
    } catch (...) {
        releaseHandle(handle.release());
        throw;
    }
    int32_t max = -1;
    for (const PartBuild *part : {h.text.get(), h.item.get()}) {
        if (part != nullptr) max = std::max(max, part->currentMaxDocno());
    }
    *currmaxdoc = max;
    return handle.release();
}

BuildHandle *validBuildHandle(void *pointer) noexcept {
    auto *h = static_cast<BuildHandle *>(pointer);
    if (h == nullptr || std::memcmp(h->tag, PartBuild::kTag, sizeof h->tag) != 0) return nullptr;
    return h;
}

BuildHandle *buildHandleOf(void *pointer, int32_t errcode) {
    BuildHandle *h = validBuildHandle(pointer);
    if (h == nullptr) fail(kHandleError, errcode);
    return h;
}

PartBuild &textPartOf(BuildHandle &h) {
    if (!h.text) fail(kHandleError, errcode::kNoPartContext);
    return *h.text;
}

PartBuild &itemPartOf(BuildHandle &h) {
    if (!h.item) fail(kHandleError, errcode::kNoPartContext);
    return *h.item;
}

void lastBuild(BuildHandle &h) {
    for (PartBuild *part : {h.text.get(), h.item.get()}) {
        if (part == nullptr) continue;
        traceContext("NDX_createIndexLast", *part);
        part->last();
        if (trace::on()) trace::title("NDX_createIndexLast end");
    }
}

void termBuild(BuildHandle *h, char go_or_cancel) {
    if (go_or_cancel == 'C') {
        cancelBuild(h);
        return;
    }
    try {
        std::vector<PartSwitch> switches;
        for (PartBuild *part : {h->text.get(), h->item.get()}) {
            if (part == nullptr) continue;
            traceContext("NDX_createIndexTerm", *part);
            if (std::optional<PartSwitch> s = part->prepareCommit()) switches.push_back(std::move(*s));
        }
        // A new index is switched in by the exchange below; its parts'
        // switches touch only the temporary directory.
        runSwitches(switches, h->operation == 'A' ? &h->lock : nullptr);
        for (std::unique_ptr<PartBuild> *part : {&h->text, &h->item}) {
            if (!*part) continue;
            part->reset();
            if (trace::on()) trace::title("NDX_createIndexTerm end");
        }
        if (h->operation == 'N') switchInNewIndex(*h);
    } catch (...) {
        cancelBuild(h);
        throw;
    }
    h->temp_name.clear();
    releaseHandle(h);
}

void cancelBuild(BuildHandle *h) noexcept {
    if (h->flush_worker) h->flush_worker->settle();
    for (PartBuild *part : {h->text.get(), h->item.get()}) {
        if (part == nullptr) continue;
        try {
            part->cancel();
        } catch (...) {
            // A cancel reports nothing; what stays behind goes at the next start.
        }
    }
    releaseHandle(h);
}

}  // namespace ndx
