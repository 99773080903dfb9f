/*
 * Hands out, frees, reads and writes fixed-size slots inside SB blocks, backed by a SlotDirectory
 * loaded from read_dir at opening and saved to write_dir at close. Between begin and commit,
 * allocation and freeing work on a copy of the directory held in tx_, and commit or rollback must
 * end it before another begin.
 */
#include "storage/sb_file.h"

#include <algorithm>
#include <cstring>

#include "frame/status.h"
#include "storage/storage_errcodes.h"

namespace ndx {

void SbFile::create(const std::string &path, uint32_t block_size, const std::string &directory_path) {
    BlockFile::create(path, block_size, {});
    // An empty directory encodes to the 128-byte header alone, with zero descriptors.
    if (!directory_path.empty()) BlockIo::writeWhole(directory_path, SlotDirectory(block_size).encode());
}

SbFile::SbFile(const std::string &path, uint32_t block_size, BlockFile::Mode mode, const std::string &read_dir,
               std::string write_dir)
    : file_(path, block_size, mode), mode_(mode), directory_(block_size), write_dir_(std::move(write_dir)) {
    // A read-only open, or one without read_dir, keeps the empty directory built from block_size.
    if (mode_ == BlockFile::Mode::kRead || read_dir.empty()) return;
    directory_ = SlotDirectory::decode(BlockIo::readWhole(read_dir), block_size);
    // A directory describing more blocks than the file holds means the two files disagree.
    if (directory_.blockCount() > file_.blockCount()) failFile(kIntegrityLost, errcode::kFreeListBeyondFile, read_dir, 0);
}

SlotAddress SbFile::allocate(uint32_t length) {
    const std::size_t cls = SlotDirectory::classOf(length);
    SlotDirectory &dir = current();
    SlotAddress at{};
    bool found = dir.takeSlot(cls, at);
    // In a grow-only transaction each slot taken from an older block stays taken in the copy and
    // is set aside, so the loop ends once those blocks offer none; commit frees them again.
    for (; found && tx_ && at.block < tx_->first_new_block; found = dir.takeSlot(cls, at)) {
        tx_->passed_over.push_back(at);
    }
    if (!found) {
        // Describes first any blocks the file already has beyond the directory, so the appended
        // block's index lands right after them.
        dir.growTo(file_.blockCount());
        const uint32_t block = file_.allocate();
        dir.growTo(block + 1);
        at = dir.giveBlock(block, cls);
    }
    if (tx_) tx_->taken.insert({at.block, at.offset});
    return at;
}

void SbFile::free(SlotAddress at) {
    if (!tx_) {
        directory_.freeSlot(at);
    } else if (tx_->taken.erase({at.block, at.offset}) > 0) {
        tx_->working.freeSlot(at);
    } else {
        tx_->freed.push_back(at);
    }
}

void SbFile::checkSlice(SlotAddress at, std::size_t length) {
    const SlotDirectory &dir = directory();
    const bool described = at.block < dir.blockCount() && at.block < file_.blockCount();
    if (!described) fail(kIntegrityLost, errcode::kSliceOutsideDirectory);
    const uint32_t slot = dir.slotSizeAt(at.block);
    // Example: with 52-byte slots, offset 104 and length 52 pass, while offset 100 fails
    // alignment.
    if (at.offset % slot != 0 || length > slot || at.offset + length > file_.blockSize()) {
        fail(kIntegrityLost, errcode::kSliceAddressInvalid);
    }
}

std::vector<uint8_t> SbFile::read(SlotAddress at, uint32_t length) {
    if (mode_ != BlockFile::Mode::kRead) checkSlice(at, length);
    // Subtracting from the block size keeps offset plus length from overflowing.
    if (at.offset > file_.blockSize() || length > file_.blockSize() - at.offset) {
        fail(kIntegrityLost, errcode::kSliceAddressInvalid);
    }
    const BlockRef ref = file_.read(at.block);
    std::vector<uint8_t> out(ref.data + at.offset, ref.data + at.offset + length);
    file_.unpin(ref);
    return out;
}

void SbFile::write(SlotAddress at, std::span<const uint8_t> bytes) {
    checkSlice(at, bytes.size());
    const BlockRef ref = file_.read(at.block);
    std::memcpy(ref.data + at.offset, bytes.data(), bytes.size());
    file_.markModified(ref);
    file_.unpin(ref);
}

void SbFile::begin(Allocation allocation) {
    if (tx_) fail(kUnexpectedError, errcode::kSecondBegin);
    if (mode_ == BlockFile::Mode::kRead) return;
    // Zero keeps the passing-over loop in allocate from ever running.
    const uint32_t first_new = allocation == Allocation::kGrowOnly ? file_.blockCount() : 0;
    tx_.emplace(Transaction{directory_, {}, {}, first_new, {}});
}

void SbFile::commit() {
    if (!tx_) return;
    for (const SlotAddress &at : tx_->freed) tx_->working.freeSlot(at);
    for (const SlotAddress &at : tx_->passed_over) tx_->working.freeSlot(at);
    directory_ = std::move(tx_->working);
    tx_.reset();
}

void SbFile::rollback() { tx_.reset(); }

void SbFile::close() {
    file_.close();
    if (mode_ == BlockFile::Mode::kRead || write_dir_.empty()) return;
    // Blocks added since the directory was last grown are described as full blocks before it is
    // saved.
    directory_.growTo(file_.blockCount());
    BlockIo::writeWhole(write_dir_, directory_.encode());
}

}  // namespace ndx
