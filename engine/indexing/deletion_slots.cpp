/*
 * Keeps a part's main, supplementary and base deletion lists in memory. The on-disk lists are
 * loaded lazily on first use, and the lists that survive are written into the new deletion
 * directory at the end.
 */
#include "indexing/deletion_slots.h"

#include "indexing/build_errcodes.h"
#include "storage/index_files.h"

namespace ndx {
namespace {

FileSet newVariant(FileSet fs) {
    // Shifting the generation by kNewMainHalf gives the file set of the ".new" variant of the same
    // half.
    fs.generation += kNewMainHalf;
    return fs;
}

}  // namespace

void DeletionSlots::loadMissing() {
    // Each list is loaded only once, so numbers added since are kept on later calls.
    if (!main_) main_ = std::make_unique<DeletionList>(loadDeletionList(main_fs_));
    if (!supp_) supp_ = std::make_unique<DeletionList>(loadDeletionList(supp_fs_));
}

void DeletionSlots::loadForBuild() {
    loadMissing();
    // The base list is a separate copy, so later additions to one list do not reach the other.
    base_ = std::make_shared<DeletionList>(*supp_);
}

void DeletionSlots::addDeleted(std::span<const int32_t> docnos) {
    loadMissing();
    main_->add(docnos);
    supp_->add(docnos);
    if (base_) base_->add(docnos);
}

void DeletionSlots::addReplacement(int32_t docno) {
    loadMissing();
    const int32_t one[] = {docno};
    main_->add(one);
    if (base_) base_->add(one);
}

const DeletionList &DeletionSlots::mainList() {
    loadMissing();
    return *main_;
}

std::shared_ptr<const DeletionList> DeletionSlots::baseList() const {
    if (!base_ || base_->empty()) return nullptr;
    return base_;
}

bool DeletionSlots::write(bool main_exists, bool supp_kept) {
    loadMissing();
    const bool write_main = main_exists && !main_->empty();
    const bool write_supp = supp_kept && !supp_->empty();
    // With nothing to write, no directory is made and no ".new" deletion directory appears.
    if (!write_main && !write_supp) return false;
    const FileSet new_main = newVariant(main_fs_);
    // A single directory, made from the main file set, receives both lists.
    makeDirectory(buildPath(new_main, selector::kDeletionDirectory), errcode::kNewMainDeletionDirectoryCreate);
    if (write_main) main_->save(buildPath(new_main, selector::kDeletionList));
    if (write_supp) supp_->save(buildPath(newVariant(supp_fs_), selector::kDeletionList));
    return true;
}

}  // namespace ndx
