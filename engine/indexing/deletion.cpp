/*
 * Carries out a deletion handle's life. Opening takes the writer lock, finishes any interrupted
 * switch and clears leftovers. It then opens the text and item parts, enters the numbers into
 * their deletion slots and writes the new lists. Finishing turns each part into an optional switch
 * and runs them together under the lock, or discards the new files instead. A failure inside
 * either try block discards both parts' new files before it is rethrown.
 */
#include "indexing/deletion.h"

#include <memory>

#include "indexing/blocked_update.h"
#include "indexing/build_errcodes.h"
#include "indexing/half_switch.h"
#include "frame/status.h"
#include "storage/file_set.h"
#include "storage/index_reader.h"

namespace ndx {
namespace {

std::unique_ptr<DeletionPart> openPart(const std::string &idxname, const std::string &idxdir,
                                       const std::string &wrkdir, const IndexPart &part) {
    // The slots start empty and main_updated starts false; only writeLists sets it, and switchOf
    // reads it.
    auto p = std::make_unique<DeletionPart>(DeletionPart{PartFiles(idxname, idxdir, part), {}, false});
    // What interrupted writers left goes before this handle writes any new file of its own.
    removeLeftovers(p->files);
    removeWorkFiles(idxname, wrkdir, part);
    p->lists = DeletionSlots(p->files.primary(kMainHalf), p->files.primary(kSuppHalf));
    return p;
}

void addToPart(DeletionSlots &lists, const int32_t *docnos, int32_t count) {
    // A count of zero or less enters nothing and never looks at docnos, so null numbers with count
    // 0 pass.
    if (count <= 0) return;
    if (docnos == nullptr) fail(kParameterError, errcode::kDeletionNumbers);
    lists.addDeleted(std::span<const int32_t>(docnos, static_cast<std::size_t>(count)));
}

// A main half in block files loses its listed documents in place (its
// list is not written); other halves get the lists.
void writeLists(DeletionPart &p) {
    FileSet main_fs = p.files.primary(kMainHalf);
    FileSet supp_fs = p.files.primary(kSuppHalf);
    KeyFileHeader main{};
    // 'E' marks an existing main half; its header is kept for the in-place check.
    const bool main_exists = probeIndex(main_fs, &main) == 'E';
    p.main_updated = main_exists && updatableInPlace(p.files, main);
    // The whole main list is applied to the block files: the loaded numbers plus the new ones.
    // main_updated then keeps that list out of the write below and makes the switch kind 'U'.
    if (p.main_updated) deleteFromBlockedHalf(p.files, main, p.lists.mainList().numbers());
    // The supplementary list is written only when the supplementary key file exists.
    p.lists.write(main_exists && !p.main_updated, fileExists(supp_fs, selector::kKeyFile));
}

std::optional<PartSwitch> switchOf(const DeletionPart &p) {
    if (p.main_updated) return PartSwitch{p.files, 'U'};
    return deletionListSwitch(p.files);
}

void cancelPart(DeletionPart *p) noexcept {
    if (p == nullptr) return;
    // Cancel also runs inside catch blocks, so an engine exception here is swallowed rather than
    // thrown over the failure being reported.
    try {
        discardNewFiles(p->files);
    } catch (const CNdxException &) {
        // What a cancel cannot remove goes at the next start.
    }
}

// Deleter for the owner in finishDeletion.
void release(BuildHandle *h) noexcept { delete h; }

}  // namespace

BuildHandle *openDeletion(const std::string &idxname, const std::string &idxdir, const std::string &wrkdir,
                          const int32_t *docnos, int32_t count) {
    auto handle = std::make_unique<BuildHandle>();
    // The lock is held in the handle, and finishDeletion hands it to runSwitches.
    handle->lock = WriterLock(idxname, idxdir);
    // These steps run before the try: a failure here leaves no part to cancel, and the unique_ptr
    // frees the handle.
    finishInterruptedSwitch(idxname, idxdir);
    removeStaleTemporaryIndexes(idxname, idxdir);
    try {
        handle->text_deletion = openPart(idxname, idxdir, wrkdir, kTextPart);
        handle->item_deletion = openPart(idxname, idxdir, wrkdir, kItemPart);
        // Entering through addDeletions gives deletion handles the same number checks as build
        // handles.
        addDeletions(*handle, docnos, count);
        // With no numbers nothing is written, so the commit has no new lists to switch in.
        if (count > 0) {
            writeLists(*handle->text_deletion);
            writeLists(*handle->item_deletion);
        }
    } catch (...) {
        // cancelPart accepts null, which covers a failure before the item part was opened.
        cancelPart(handle->text_deletion.get());
        cancelPart(handle->item_deletion.get());
        throw;
    }
    // From here the caller owns the handle and must pass it to finishDeletion.
    return handle.release();
}

void addDeletions(BuildHandle &h, const int32_t *docnos, int32_t count) {
    // Null members are skipped, so the same call serves a handle with deletion parts and one with
    // build parts.
    for (DeletionPart *p : {h.text_deletion.get(), h.item_deletion.get()}) {
        if (p != nullptr) addToPart(p->lists, docnos, count);
    }
    for (PartBuild *p : {h.text.get(), h.item.get()}) {
        if (p != nullptr) addToPart(p->lists(), docnos, count);
    }
}

void finishDeletion(BuildHandle *h, char go_or_cancel) {
    // The owner deletes the handle on every exit: after a cancel, a commit or a thrown failure.
    std::unique_ptr<BuildHandle, void (*)(BuildHandle *)> owner(h, release);
    // Only 'C' cancels; every other character commits.
    if (go_or_cancel == 'C') {
        cancelPart(h->text_deletion.get());
        cancelPart(h->item_deletion.get());
        return;
    }
    try {
        std::vector<PartSwitch> switches;
        for (DeletionPart *p : {h->text_deletion.get(), h->item_deletion.get()}) {
            if (p == nullptr) continue;
            // A part with nothing to switch adds no entry.
            if (std::optional<PartSwitch> s = switchOf(*p)) switches.push_back(std::move(*s));
        }
        // The switches of both parts run in one call under the handle's writer lock.
        runSwitches(switches, &h->lock);
    } catch (...) {
        cancelPart(h->text_deletion.get());
        cancelPart(h->item_deletion.get());
        throw;
    }
}

}  // namespace ndx
