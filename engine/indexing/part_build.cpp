#include "indexing/part_build.h"

#include "indexing/block_postings.h"
#include "indexing/build_errcodes.h"
#include "indexing/section_merge.h"
#include "indexing/xindex_build.h"
#include "frame/status.h"
#include "frame/trace.h"
#include "storage/index_files.h"
#include "storage/index_reader.h"
#include "storage/stop_word_file.h"

namespace ndx {
namespace {

constexpr int32_t kMaxLevelFiles = 100;
// The level the progress line of the online merge names: the merge of
// two halves above every level of the build.
constexpr int kOnlineMergeLevel = 1;

void traceInit(const PartSpec &spec, const CParm &cparm) {
    trace::refreshSwitch();
    if (!trace::on()) return;
    trace::title("NDX_createIndexInit start");
    trace::string("idxname", spec.index_name.c_str());
    trace::string("outdir", spec.outdir.c_str());
    trace::string("prefix", std::string(spec.part.prefix).c_str());
    trace::string("wrkdir", spec.wrkdir.c_str());
    trace::param("operation", &spec.operation, 1);
    trace::param("batchonline", &spec.batchonline, 1);
    trace::param("cparm", &cparm, sizeof cparm);
}

}  // namespace

PartBuild::PartBuild(const PartSpec &spec)
    : spec_(spec), cparm_(makeCparm(spec.attrs, spec.purpose, spec.share)),
      files_(spec.index_name, spec.outdir, spec.part) {
    traceInit(spec_, cparm_);
    try {
        checkOperation(spec_.operation, spec_.batchonline);
        checkGramLengths(spec_.attrs);
        settings_ = loadSystemSettings(spec_.batchonline, spec_.sysp);
        pool_bytes_ = poolShareBytes(settings_.pool_size, spec_.share);
        pool_growth_ = poolGrowthBytes(settings_.pool_growth);
        log_ = BuildLog(std::string(spec_.part.prefix), settings_.display);
        log_.step(" Start...", progress::kOther);

        removeLeftovers(files_);
        removeWorkFiles(files_.name(), spec_.wrkdir, spec_.part);
        lists_ = DeletionSlots(files_.primary(kMainHalf), files_.primary(kSuppHalf));
        lists_.loadForBuild();
        template_ = sectionHeaderTemplate(spec_.attrs, spec_.purpose, 'D');
        readExistingHalves();
        marked_for_blocks_ = main_state_ != 'E' && spec_.attrs.block_threshold != 0;

        levels_ = std::make_unique<LevelTable>(levelPair(kPrimaryPair), template_, log_, pool_bytes_);
        if (settings_.build_threads > 1 && settings_.display != progress::kDisplayOn && !trace::on()) {
            worker_ = spec_.flush_worker;
        }
        PoolLayout layout{spec_.attrs.char_width, spec_.attrs.stored_width, template_.slots[0].kind};
        pool_ = std::make_unique<PostingsPool>(pool_bytes_, pool_growth_, layout,
                                               [this](std::span<const PoolRecord> r) { flushPool(r); });
        checker_ = NumberChecker(files_.name(), files_.directory(), files_.part());
    } catch (...) {
        log_.end();
        if (trace::on()) trace::title("NDX_createIndexInit error end");
        throw;
    }
    if (trace::on()) {
        trace::param("cwp", this, sizeof *this);
        trace::title("NDX_createIndexInit end");
    }
}

PartBuild::~PartBuild() {
    if (worker_) worker_->settle();
    pool_.reset();
    try {
        if (levels_) levels_->removeFiles();
        removeWorkFiles(files_.name(), spec_.wrkdir, spec_.part);
    } catch (const CNdxException &) {
        // Work files that cannot be removed are removed by the next build.
    }
    log_.end();
    if (trace::on()) trace::title("RELEASE ALL");
}

FileSet PartBuild::levelPair(uint8_t pair) const {
    return makeFileSet(files_.name(), spec_.wrkdir, kFirstLevelPair, pair, spec_.part);
}

FileSet PartBuild::workPair(uint8_t pair) const {
    return makeFileSet(files_.name(), spec_.wrkdir, kWorkPair, pair, spec_.part);
}

FileSet PartBuild::newHalf(uint8_t pair) const {
    FileSet fs = makeFileSet(files_.name(), files_.directory(), kNewSuppHalf, pair, spec_.part);
    if (pair == kPrimaryPair && marked_for_blocks_) fs.storage_flags = kStoredInBlocks;
    return fs;
}

FileSet PartBuild::target(uint8_t pair) const { return online_ ? workPair(pair) : newHalf(pair); }

// With operation 'A': the separator type bytes and basic information of the
// main half, the supplementary half as the base of the final merge, the
// largest document number the index holds, and whether the build takes the
// online way (a supplementary half with word keys and no X-index test).
void PartBuild::readExistingHalves() {
    if (spec_.operation != 'A') return;
    FileSet main_fs = files_.primary(kMainHalf);
    KeyFileHeader main_header;
    main_state_ = probeIndex(main_fs, &main_header);
    if (main_state_ != 'E') return;
    for (std::size_t i = 0; i < kSeparatorSlots; ++i) template_.slots[i].kind = main_header.slots[i].kind;
    matchBasicInformation(main_header, template_);
    current_max_docno_ = main_header.highest_docno;

    FileSet supp_fs = files_.primary(kSuppHalf);
    KeyFileHeader supp_header;
    if (probeIndex(supp_fs, &supp_header) != 'E' || supp_header.highest_docno < 0) return;
    supp_state_ = 'E';
    current_max_docno_ = supp_header.highest_docno;
    const KeyFileLayout layout = layoutOf(supp_header, 0, kPrimaryPair);
    base_ = Section{supp_fs, 0, supp_header, layout.end, lists_.baseList()};
    online_ = spec_.batchonline == 'O' && supp_header.v_key_count > 0 && supp_header.marks[3] == 0;
}

void PartBuild::flushPool(std::span<const PoolRecord> records) {
    if (worker_) {
        worker_->handOver(records, [this](std::span<const PoolRecord> r) { levels_->flush(r); });
    } else {
        levels_->flush(records);
    }
}

void PartBuild::add(uint8_t kind, std::span<const uint8_t> key, int32_t chars, int32_t docno, int32_t position) {
    if (worker_) worker_->raiseFailure();
    pool_->add(kind, key, chars, docno, position);
}

void PartBuild::setStopWords(StopWords words, bool from_index) {
    stop_words_ = std::move(words);
    stop_words_from_index_ = from_index;
}

void PartBuild::last() {
    if (document_.positions > 0) {
        add(kKindEndOfDocument, {}, 0, document_.last_docno, document_.positions);
        document_.positions = 0;
    }
    pool_->flushAll();
    if (worker_) {
        // No flush of this part follows: the copy's memory goes before the
        // final merge.
        worker_->wait();
        worker_->releaseBuffer();
        worker_ = nullptr;
    }
    flushed_ = pool_->flushed();
    pool_.reset();
    if (flushed_) {
        if (base_) base_->deleted = lists_.baseList();
        Section merged = online_ ? mergeOnline() : mergeIntoNewHalf();
        blocked_target_ = (merged.fs.storage_flags & kStoredInBlocks) != 0;
        if (blocked_target_) storePostingsInBlocks(merged);
        decideXIndex(merged);
    }
    lists_.write(main_state_ == 'E', supp_state_ == 'E' && !flushed_);
}

Section PartBuild::mergeIntoNewHalf() { return levels_->finalMerge(newHalf(kPrimaryPair), base_); }

// The sections of the build become the work pair; the existing
// supplementary half and the work pair are then merged into the new half.
// The X-index of the new half is built from its word keys (decideXIndex),
// which renumbers the word keys of both inputs in one pass.
Section PartBuild::mergeOnline() {
    const Section work = levels_->finalMerge(workPair(kPrimaryPair), std::nullopt);
    const Section inputs[] = {*base_, work};
    return mergeSections(inputs, newHalf(kPrimaryPair), template_, 0, kOnlineMergeLevel, pool_bytes_, log_);
}

// 'D': no word key needs an X-index; 'N': the word keys are those of the
// base half, whose X-index stays valid; 'R': a new X-index was built.
void PartBuild::decideXIndex(const Section &target) {
    const KeyFileHeader &h = target.header;
    if (h.v_key_count == h.x_passed_count) {
        xindex_state_ = 'D';
    } else if (base_ && h.v_key_count == base_->header.v_key_count) {
        xindex_state_ = 'N';
    } else {
        XIndexSettings s;
        s.work_pair = levelPair(kXIndexPair);
        s.header_template = template_;
        s.header_template.gram_length = static_cast<uint16_t>(spec_.attrs.xgram_length);
        s.header_template.char_width = static_cast<uint16_t>(spec_.attrs.stored_width);
        s.pool_bytes = pool_bytes_;
        s.pool_growth = pool_growth_;
        s.codepage = spec_.attrs.codepage;
        s.fold_case = (spec_.attrs.disable & kDisableFoldCase) == 0;
        buildXIndex(target, newHalf(kXIndexPair), s, log_);
        xindex_state_ = 'R';
    }
}

std::optional<PartSwitch> PartBuild::prepareCommit() {
    // Without Last a flush may still be in flight; its failure is not lost.
    if (worker_) worker_->wait();
    if (spec_.purpose == kTextPurpose && !stop_words_.empty() && !stop_words_from_index_) {
        FileSet fs = files_.primary(kMainHalf);
        makeDirectory(buildPath(fs, selector::kIndexDirectory), errcode::kIndexDirectoryCreate);
        const std::string path = buildPath(fs, selector::kStopWords);
        removeIfExists(path, errcode::kStopWordFileRemove);
        writeStopWordFile(path, stop_words_.stored());
    }
    if (flushed_) {
        removeWorkFiles(files_.name(), spec_.wrkdir, spec_.part);
        return newHalfSwitch(files_, main_state_ == 'E', xindex_state_);
    }
    if (main_state_ == 'E') return deletionListSwitch(files_);
    discardNewFiles(files_);
    return std::nullopt;
}

void PartBuild::cancel() {
    if (worker_) worker_->settle();
    discardNewFiles(files_);
    log_.step("Canceled", progress::kOther);
}

void removeWorkFiles(const std::string &index_name, const std::string &wrkdir, const IndexPart &part) {
    for (uint8_t pair : {kPrimaryPair, kXIndexPair}) {
        FileSet fs = makeFileSet(index_name, wrkdir, kWorkPair, pair, part);
        for (int32_t generation = kWorkPair; generation < kFirstLevelPair + kMaxLevelFiles; ++generation) {
            fs.generation = generation;
            removeIfExists(buildPath(fs, selector::kKeyFile), errcode::kLevelFileRemove);
            removeIfExists(buildPath(fs, selector::kPostingFile), errcode::kLevelFileRemove);
        }
    }
}

}  // namespace ndx
