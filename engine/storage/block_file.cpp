/*
 * Block access goes through read, fresh or store. Each finds the block in where_ or takes an entry
 * by the clock walk in takeEntry, and returns a pinned buffer that write or unpin releases.
 * Outside a transaction, free_ serves allocation; begin gives allocate, allocateNear and free a
 * Transaction copy instead, and commit or rollback decide whether that copy replaces free_. Order
 * matters: begin and commit flush before touching the lists, and close flushes before it writes
 * the list to write_list_.
 */
#include "storage/block_file.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "frame/status.h"
#include "storage/storage_errcodes.h"

namespace ndx {
namespace {

constexpr std::size_t kFirstBatch = 48;
constexpr std::size_t kMinUnpinned = 9;
constexpr std::size_t kLookupLimit = 64;

// kRead, and any value outside the enum, falls through to "rb".
std::string_view modeString(BlockFile::Mode mode) {
    switch (mode) {
        case BlockFile::Mode::kCreate: return "wb+";
        case BlockFile::Mode::kUpdate: return "rb+";
        case BlockFile::Mode::kRead: break;
    }
    return "rb";
}

}  // namespace

// The list written records zero blocks, matching the empty file just made.
void BlockFile::create(const std::string &path, uint32_t block_size, const std::string &free_list_path) {
    BlockIo io(path, "wb+");
    io.close();
    if (!free_list_path.empty()) BlockIo::writeWhole(free_list_path, FreeList(block_size, 0).encode());
}

BlockFile::BlockFile(const std::string &path, uint32_t block_size, Mode mode, const std::string &read_list,
                     std::string write_list)
    : io_(path, modeString(mode)), block_size_(block_size), mode_(mode), read_list_(read_list),
      write_list_(std::move(write_list)) {
    if (block_size_ == 0) fail(kUnexpectedError, errcode::kBlockSizeInvalid);
    // The count is the size in whole blocks, so a trailing partial block is not counted; it is
    // capped at kNoBlock - 1 so kNoBlock never names a real block.
    block_count_ = static_cast<uint32_t>(std::min<int64_t>(io_.size() / block_size_, kNoBlock - 1));
    free_ = FreeList(block_size_, block_count_);
    if (mode_ == Mode::kRead || read_list.empty()) return;
    free_ = FreeList::decode(BlockIo::readWhole(read_list), block_size_);
    // A list recording more blocks than the file holds contradicts the file, so opening fails.
    if (free_.blockCount() > block_count_) failFile(kIntegrityLost, errcode::kFreeListBeyondFile, read_list, 0);
}

// Only close() flushes cached blocks; here dirty entries are dropped and a failing close is
// swallowed, since a destructor must not throw.
BlockFile::~BlockFile() {
    if (closed_) return;
    try {
        io_.close();
    } catch (const CNdxException &) {
        // Dropped without close(): an abandoned update, nothing to report.
    }
}

std::size_t BlockFile::unpinnedCount() const {
    return static_cast<std::size_t>(std::count_if(entries_.begin(), entries_.end(), [](const Entry &e) { return e.pins == 0; }));
}

// Worked growth: an empty cache gets 48 entries, then a fifth is added each time (9 to reach 57,
// then 11 to reach 68). Going from 57 to 68 crosses kLookupLimit, so every dirty block is written
// once. Buffers live in separate batch allocations, so BlockRef.data stays valid when entries_
// reallocates.
void BlockFile::grow() {
    const std::size_t before = entries_.size();
    const std::size_t batch = before == 0 ? kFirstBatch : std::max<std::size_t>(1, before / 5);
    try {
        batches_.push_back(std::make_unique_for_overwrite<uint8_t[]>(batch * block_size_));
    } catch (const std::bad_alloc &) {
        fail(kMemoryError, errcode::kCacheBuffersMemory);
    }
    try {
        entries_.reserve(before + batch);
    } catch (const std::bad_alloc &) {
        fail(kMemoryError, errcode::kCacheEntriesMemory);
    }
    for (std::size_t i = 0; i < batch; ++i) entries_.push_back(Entry{batches_.back().get() + i * block_size_});
    if (before <= kLookupLimit && entries_.size() > kLookupLimit) flush();
}

void BlockFile::writeBack(Entry &e) {
    if (!e.dirty) return;
    io_.writeAt(static_cast<int64_t>(e.block) * block_size_, e.buffer, block_size_);
    e.dirty = false;
}

// Clock replacement: read and bind set age 1, so an unpinned entry used since the hand last passed
// survives one sweep. Growing first guarantees an unpinned entry, so the loop ends within two
// sweeps.
std::size_t BlockFile::takeEntry() {
    if (unpinnedCount() < kMinUnpinned) grow();
    for (;;) {
        hand_ = (hand_ + 1) % entries_.size();
        Entry &e = entries_[hand_];
        if (e.pins > 0) continue;
        if (e.age > 0) {
            --e.age;
            continue;
        }
        writeBack(e);
        if (e.block >= 0) where_.erase(static_cast<uint32_t>(e.block));
        e.block = -1;
        return hand_;
    }
}

void BlockFile::bind(std::size_t entry, uint32_t block) {
    Entry &e = entries_[entry];
    e.block = block;
    e.pins = 1;
    e.age = 1;
    where_[block] = entry;
    hand_ = entry;
}

BlockRef BlockFile::read(uint32_t block) {
    if (block >= block_count_) failFile(kUnexpectedError, errcode::kBlockBeyondFile, io_.path(), 0);
    if (const auto it = where_.find(block); it != where_.end()) {
        Entry &e = entries_[it->second];
        ++e.pins;
        e.age = 1;
        hand_ = it->second;
        return {it->second, e.buffer};
    }
    const std::size_t entry = takeEntry();
    Entry &e = entries_[entry];
    try {
        io_.readAt(static_cast<int64_t>(block) * block_size_, e.buffer, block_size_);
    } catch (...) {
        e.dirty = false;
        throw;
    }
    bind(entry, block);
    return {entry, e.buffer};
}

BlockRef BlockFile::fresh(uint32_t block) {
    // A stale copy cached under this number is dropped first, so where_ never maps one block to
    // two entries; forget raises if it is pinned.
    forget(block);
    const std::size_t entry = takeEntry();
    Entry &e = entries_[entry];
    std::memset(e.buffer, 0, block_size_);
    e.dirty = true;
    bind(entry, block);
    return {entry, e.buffer};
}

void BlockFile::markModified(const BlockRef &ref) { entries_[ref.entry].dirty = true; }

void BlockFile::unpin(const BlockRef &ref) {
    Entry &e = entries_[ref.entry];
    if (e.pins > 0) --e.pins;
}

// Drops the cached copy of a block that is free (its content no longer matters).
void BlockFile::forget(uint32_t block) {
    const auto it = where_.find(block);
    if (it == where_.end()) return;
    Entry &e = entries_[it->second];
    if (e.pins > 0) fail(kUnexpectedError, errcode::kAppendedBlockCached);
    e.block = -1;
    e.dirty = false;
    where_.erase(it);
}

// Outside a transaction, writing a listed free block takes it off the list so it is not handed out
// while in use. Inside one, a block of the previous version keeps its on-disk content (begin
// flushed it); the data goes to a new number instead.
uint32_t BlockFile::write(uint32_t block, const BlockRef &ref) {
    entries_[ref.entry].dirty = true;
    uint32_t target = block;
    if (!tx_) {
        if (free_.contains(block)) {
            free_.remove(block);
            list_changed_ = true;
        }
    } else if (!tx_->allocated.contains(block)) {
        // Allocating may grow the cache: the entry is found again by index.
        target = allocateNear(block);
        tx_->freed.insert(block);
        // append binds a zeroed dirty entry to the new number; forgetting it keeps those zeros
        // from later overwriting this data. Erasing block makes a later read of the old number
        // fetch the previous version from disk.
        forget(target);
        where_.erase(block);
        entries_[ref.entry].block = target;
        where_[target] = ref.entry;
    }
    hand_ = ref.entry;
    unpin(ref);
    return target;
}

void BlockFile::copyOut(uint32_t block, std::span<uint8_t> out) {
    const BlockRef ref = read(block);
    std::memcpy(out.data(), ref.data, std::min<std::size_t>(out.size(), block_size_));
    unpin(ref);
}

void BlockFile::copyOutRun(uint32_t first, uint32_t count, uint8_t *out) {
    // count is checked first so that block_count_ - count cannot wrap: with 3 blocks, count 5
    // fails at once.
    if (count > block_count_ || first > block_count_ - count) {
        failFile(kUnexpectedError, errcode::kBlockBeyondFile, io_.path(), 0);
    }
    if (mode_ == Mode::kRead) {
        io_.readAt(static_cast<int64_t>(first) * block_size_, out, std::size_t{count} * block_size_);
        return;
    }
    for (uint32_t i = 0; i < count; ++i) copyOut(first + i, {out + std::size_t{i} * block_size_, block_size_});
}

// An uncached block gets a zero buffer instead of a disk read, since every byte is replaced.
// Shorter bytes leave a zero tail, and longer ones are cut to the block size.
uint32_t BlockFile::store(uint32_t block, std::span<const uint8_t> bytes) {
    const bool cached = where_.contains(block);
    const BlockRef ref = cached ? read(block) : fresh(block);
    std::memset(ref.data, 0, block_size_);
    std::memcpy(ref.data, bytes.data(), std::min<std::size_t>(bytes.size(), block_size_));
    return write(block, ref);
}

void BlockFile::noteAllocated(uint32_t block) {
    list_changed_ = true;
    if (tx_) tx_->allocated.insert(block);
}

// An appended block is cached dirty and zeroed, so the file grows when it is flushed or evicted.
uint32_t BlockFile::append() {
    if (block_count_ >= kNoBlock - 1) fail(kUnexpectedError, errcode::kBlockBeyondFile);
    const uint32_t block = block_count_++;
    if (where_.contains(block)) fail(kUnexpectedError, errcode::kAppendedBlockCached);
    const BlockRef ref = fresh(block);
    unpin(ref);
    noteAllocated(block);
    return block;
}

uint32_t BlockFile::allocate() {
    FreeList &list = usableList();
    if (list.empty()) return append();
    const uint32_t block = list.takeHighest();
    noteAllocated(block);
    return block;
}

uint32_t BlockFile::allocateNear(uint32_t hint) {
    FreeList &list = usableList();
    if (list.empty()) return append();
    const uint32_t block = list.takeNear(hint);
    noteAllocated(block);
    return block;
}

// A block allocated in this transaction never belonged to the previous version, so it is usable
// again at once; any other block becomes free only at commit.
void BlockFile::free(uint32_t block) {
    forget(block);
    list_changed_ = true;
    if (!tx_) {
        free_.insert(block);
    } else if (tx_->allocated.erase(block) > 0) {
        tx_->usable.insert(block);
    } else {
        tx_->freed.insert(block);
    }
}

// Read mode starts no transaction, so commit and rollback then do nothing. kGrowOnly starts from
// an empty list with the same count, so every allocation appends.
void BlockFile::begin(Allocation allocation) {
    if (tx_) fail(kUnexpectedError, errcode::kSecondBegin);
    if (mode_ == Mode::kRead) return;
    flush();
    try {
        FreeList usable = allocation == Allocation::kReuseFree ? free_ : FreeList(block_size_, free_.blockCount());
        tx_.emplace(Transaction{std::move(usable), FreeList(block_size_, 0), {}, allocation});
    } catch (const std::bad_alloc &) {
        fail(kMemoryError, errcode::kTransactionMemory);
    }
}

void BlockFile::commit() {
    if (!tx_) return;
    // With kGrowOnly, the blocks free before begin were never offered, so they are merged back
    // here. The usable copy, minus what the transaction took, replaces free_.
    flush();
    tx_->usable.insertAll(tx_->freed);
    if (tx_->allocation == Allocation::kGrowOnly) tx_->usable.insertAll(free_);
    free_ = std::move(tx_->usable);
    tx_.reset();
}

void BlockFile::rollback() {
    if (!tx_) return;
    // Dirty buffers of blocks allocated in the transaction are dropped before they reach disk;
    // free_ was never touched, so it stays as it was before begin.
    for (uint32_t block : tx_->allocated) {
        const auto it = where_.find(block);
        if (it != where_.end() && entries_[it->second].pins == 0) forget(block);
    }
    tx_.reset();
}

void BlockFile::flush() {
    std::optional<CNdxException> first;
    for (Entry &e : entries_) {
        try {
            writeBack(e);
        } catch (const CNdxException &failure) {
            if (!first) first = failure;
        }
    }
    if (first) throw *first;
}

// A pinned block fails close before anything changes, so close can be retried after unpin. closed_
// is set before io_.close, so the destructor does not close again. The list is written with the
// current count, so later opens do not hand out blocks past it.
void BlockFile::close() {
    if (closed_) return;
    for (const Entry &e : entries_) {
        if (e.pins > 0) failFile(kUnexpectedError, errcode::kClosedWhilePinned, io_.path(), 0);
    }
    if (mode_ != Mode::kRead) flush();
    closed_ = true;
    io_.close();
    if (mode_ == Mode::kRead || write_list_.empty()) return;
    if (!list_changed_ && write_list_ == read_list_) return;
    free_.setBlockCount(block_count_);
    BlockIo::writeWhole(write_list_, free_.encode());
}

}  // namespace ndx
