/*
 * Merges one part of an index: the main half and any supplementary half, both without their
 * deleted documents, go into a new main half. The constructor does all the work. It traces, checks
 * names, loads settings and clears leftovers. It requires the main half, refuses a blocked main
 * half that cannot be updated in place, and merges only when there is a supplementary half or the
 * main half has deletions. merge sets merged_ and, through decideXIndex, xindex_state_.
 * commitSwitch reads both when finish is called with anything but 'C'. The destructor removes work
 * files and closes the progress log.
 */
#include "indexing/index_merge.h"

#include <memory>
#include <optional>
#include <vector>

#include "indexing/blocked_update.h"
#include "indexing/build_errcodes.h"
#include "indexing/part_build.h"
#include "indexing/section_merge.h"
#include "indexing/xindex_build.h"
#include "frame/status.h"
#include "frame/trace.h"
#include "storage/deletion_list.h"
#include "storage/index_reader.h"

namespace ndx {

namespace {

// Site codes passed to fail to tell which name was too long, and the code for a refused cancel.
constexpr int32_t kNameSite = 25;
constexpr int32_t kDirectorySite = 26;
constexpr int32_t kWorkDirectorySite = 27;
constexpr int32_t kCancelDenied = 2023;
// The level the merge's progress line names: one merge above the halves.
constexpr int kMergeLevel = 1;

void traceStart(const MergeSpec &spec) {
    trace::refreshSwitch();
    if (!trace::on()) return;
    trace::title("NDX_mergeIndex start");
    trace::string("idxname", spec.index_name.c_str());
    trace::string("idxdir", spec.idxdir.c_str());
    trace::string("prefix", std::string(spec.part.prefix).c_str());
    trace::string("wrkdir", spec.wrkdir.c_str());
}


// Wraps a whole half as a merge input starting at offset 0, ending where its primary pair's layout
// ends, and carrying its deletion list in a shared pointer.
Section halfSection(FileSet fs, const KeyFileHeader &h, DeletionList deleted) {
    const KeyFileLayout layout = layoutOf(h, 0, kPrimaryPair);
    return Section{std::move(fs), 0, h, layout.end, std::make_shared<const DeletionList>(std::move(deleted))};
}

}  // namespace

void checkMergeNames(const MergeSpec &spec) {
    if (spec.index_name.size() > kMaxIndexNameLength) fail(kIndexNameError, kNameSite);
    if (spec.idxdir.size() > kMaxDirectoryLength) fail(kNameTooLong, kDirectorySite);
    if (spec.wrkdir.size() > kMaxDirectoryLength) fail(kNameTooLong, kWorkDirectorySite);
}

PartMerge::PartMerge(const MergeSpec &spec) : spec_(spec), files_(spec.index_name, spec.idxdir, spec.part) {
    traceStart(spec_);
    checkMergeNames(spec_);
    settings_ = loadSystemSettings('B', spec_.sysp);
    log_ = BuildLog(std::string(spec_.part.prefix), settings_.display);
    log_.step(" Start...", progress::kMerging);
    // A constructor that throws gets no destructor call, so the log is ended here before
    // rethrowing.
    try {
        removeLeftovers(files_);
        removeWorkFiles(files_.name(), spec_.wrkdir, spec_.part);
        FileSet main_fs = files_.primary(kMainHalf);
        KeyFileHeader main{};
        if (probeIndex(main_fs, &main) != 'E') fail(kIndexMissing, errcode::kMergeMainMissing);
        if (keptInBlocks(main) && !updatableInPlace(files_, main)) fail(kNotSupported, errcode::kMergeBlockedHalf);
        FileSet supp_fs = files_.primary(kSuppHalf);
        const bool supp_exists = probeIndex(supp_fs) == 'E';
        // With no supplementary half and no deletions nothing is merged: merged_ stays false, and
        // finish commits no switch.
        if (supp_exists || !loadDeletionList(main_fs).empty()) merge(main, supp_exists);
    } catch (...) {
        log_.end();
        throw;
    }
    if (trace::on()) {
        trace::param("xindex_state", &xindex_state_, 1);
        trace::title("NDX_mergeIndex end");
    }
}

// Exceptions are swallowed so that a failed removal cannot escape the destructor and the log is
// still ended.
PartMerge::~PartMerge() {
    try {
        removeWorkFiles(files_.name(), spec_.wrkdir, spec_.part);
    } catch (const CNdxException &) {
        // Work files that cannot be removed are removed by the next build or merge.
    }
    log_.end();
}

// The main half, then the supplementary half, each without its deleted
// documents, into the new main half: by the section merge, or in place
// when the main half keeps its postings in block files.
void PartMerge::merge(const KeyFileHeader &main, bool supp_exists) {
    FileSet main_fs = files_.primary(kMainHalf);
    FileSet supp_fs = files_.primary(kSuppHalf);
    const DeletionList main_deleted = loadDeletionList(main_fs);
    const DeletionList supp_deleted = supp_exists ? loadDeletionList(supp_fs) : DeletionList{};
    std::optional<KeyFileHeader> supp;
    if (supp_exists) {
        supp = KeyFile::open(supp_fs, "rb").readHeader();
        matchBasicInformation(main, *supp);
    }
    // The empty header shaped like the main half serves both as the merge target and as the
    // X-index header template.
    const KeyFileHeader t = emptyHeaderLike(main);
    Section merged;
    // A blocked main half is updated in place into the new main half, and its end comes from the
    // resulting header's layout.
    if (keptInBlocks(main)) {
        merged.fs = files_.primary(kNewMainHalf);
        merged.header = mergeIntoBlockedHalf(files_, main, main_deleted.numbers(), supp_deleted.numbers());
        merged.end = layoutOf(merged.header, 0, kPrimaryPair).end;
    } else {
        std::vector<Section> inputs{halfSection(main_fs, main, main_deleted)};
        if (supp) inputs.push_back(halfSection(supp_fs, *supp, supp_deleted));
        merged = mergeSections(inputs, files_.primary(kNewMainHalf), t, 0, kMergeLevel, kMergeBufferBytes, log_);
    }
    merged_ = true;
    decideXIndex(merged.header, main, supp ? &*supp : nullptr);
    // Only state 'R' rebuilds the X-index, from the merged section.
    if (xindex_state_ != 'R') return;
    log_.step("Merge X_index...", progress::kMerging);
    XIndexSettings s;
    s.work_pair = makeFileSet(files_.name(), spec_.wrkdir, kFirstLevelPair, kXIndexPair, spec_.part);
    s.header_template = t;
    // The X-index uses the main half's effective X-gram length as its gram length and the stored
    // width as its character width.
    s.header_template.gram_length = main.effectiveXgramLength();
    s.header_template.char_width = main.stored_width;
    s.pool_bytes = static_cast<int32_t>(kMergeBufferBytes);
    s.pool_growth = poolGrowthBytes(settings_.pool_growth);
    s.codepage = main.codepage;
    s.fold_case = (main.disable & kDisableFoldCase) == 0;
    buildXIndex(merged, makeFileSet(files_.name(), files_.directory(), kNewMainHalf, kXIndexPair, spec_.part), s,
                log_);
}

// The first equal count decides. Example: main 100 keys, supplementary 30, merged 120, with 120
// not equal to x_passed_count, matches neither half and gives 'R'.
void PartMerge::decideXIndex(const KeyFileHeader &merged, const KeyFileHeader &main, const KeyFileHeader *supp) {
    if (merged.v_key_count == merged.x_passed_count) {
        xindex_state_ = 'D';
    } else if (merged.v_key_count == main.v_key_count) {
        xindex_state_ = 'N';
    } else if (supp != nullptr && merged.v_key_count == supp->v_key_count) {
        xindex_state_ = 'T';
    } else {
        xindex_state_ = 'R';
    }
}

void PartMerge::finish(char go_or_cancel, WriterLock *lock) {
    // New files are discarded before the nocancel check, so a denied cancel still leaves them
    // removed.
    if (go_or_cancel == 'C') {
        discardNewFiles(files_);
        if (settings_.nocancel == 'Y') {
            log_.step("Cancel denied", progress::kOther);
            fail(kParameterError, kCancelDenied);
        }
        log_.step("Canceled", progress::kOther);
        return;
    }
    if (const std::optional<PartSwitch> s = commitSwitch()) runSwitches({*s}, lock);
}

// A merge that never ran gives no switch.
std::optional<PartSwitch> PartMerge::commitSwitch() const {
    if (!merged_) return std::nullopt;
    return mergedHalfSwitch(files_, xindex_state_);
}

}  // namespace ndx
