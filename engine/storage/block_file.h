// A block file (SB, ND or LF; paths in file_set.h): a plain file of equal
// blocks, block n at byte n * block size, with its block cache, its
// free-block list (free_list.h) and update transactions.
//
// Cache: entries of one block buffer each, with a pin count, the block
// number (-1 when empty), a dirty flag and an age. A block is looked up by
// number; otherwise an entry is taken by replacement: the entries are
// walked cyclically from the one used last, pinned entries and entries
// with a non-zero age (counted down on the way) are passed over, and the
// first unpinned entry of age 0 is taken, a dirty one written back first.
// When fewer than 9 entries are unpinned the cache grows by a batch (48
// entries when empty, a fifth of its size otherwise), one allocation per
// batch, left uninitialized (a buffer is filled by a read or zeroed when
// bound to a fresh block); when it grows past 64 entries every dirty block
// is written. The cache lives as long as the open file: a reader that keeps
// its pair open keeps its cached blocks between searches.
//
// Transactions: begin copies the free list; until commit or roll back,
// blocks are allocated only from that copy or appended, so no block of the
// previous version is handed out. A transaction that must not reuse free
// blocks either (some reader may still read a version older than the
// previous one, whose blocks the last commit freed) starts from an empty
// copy and only appends; the free blocks stay free for a later one. Writing a block that was in use when the
// transaction began puts the data into a new block near it and records the
// old one as freed by the transaction; the caller gets the new number.
// Freed blocks become free at commit; roll back forgets both lists and the
// cached blocks written in the transaction. Begin and commit write every
// dirty block first, so that inside a transaction only blocks allocated in
// it are dirty: a block of the previous version is on disk before anything
// may replace its cached copy.
//
// Blocks appended by anyone are counted from the file size; numbers between
// the count a free list recorded and the file's end are never handed out
// (the block files are shared by the halves of a pair, and such blocks may
// belong to another half).
#ifndef NDX_STORAGE_BLOCK_FILE_H
#define NDX_STORAGE_BLOCK_FILE_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "storage/block_io.h"
#include "storage/free_list.h"

namespace ndx {

inline constexpr uint32_t kNoBlock = 0xFFFFFFFF;

// Where a transaction takes its blocks: from the free list and by growth,
// or by growth alone.
enum class Allocation { kReuseFree, kGrowOnly };

// A pinned block buffer.
struct BlockRef {
    std::size_t entry;
    uint8_t *data;
};

class BlockFile {
public:
    enum class Mode { kCreate, kUpdate, kRead };

    // Creates an empty block file; writes an empty free-block list to
    // free_list_path when it is not empty.
    static void create(const std::string &path, uint32_t block_size, const std::string &free_list_path);
    // Opens a block file. In update mode the free list comes from
    // read_list (17/3001 when written for another block size) and goes to
    // write_list at close; a file opened for reading loads no list and
    // never allocates.
    BlockFile(const std::string &path, uint32_t block_size, Mode mode, const std::string &read_list = {},
              std::string write_list = {});
    ~BlockFile();
    BlockFile(const BlockFile &) = delete;
    BlockFile &operator=(const BlockFile &) = delete;

    uint32_t blockSize() const { return block_size_; }
    uint32_t blockCount() const { return block_count_; }
    const FreeList &freeList() const { return free_; }

    // The block, read into the cache and pinned: 17/3093 beyond the end.
    BlockRef read(uint32_t block);
    // A zero-filled pinned buffer for a block just allocated, not read.
    BlockRef fresh(uint32_t block);
    void markModified(const BlockRef &ref);
    // Writes a modified block (through the cache) and unpins it; returns
    // the block number the data went to (see Transactions above).
    uint32_t write(uint32_t block, const BlockRef &ref);
    void unpin(const BlockRef &ref);

    // Copies a block out / stores bytes as a block's content: conveniences
    // over read, write and unpin.
    void copyOut(uint32_t block, std::span<uint8_t> out);
    // Copies count consecutive blocks out (17/3093 beyond the end). A file
    // opened for reading does it with one read from the file, bypassing the
    // cache: nothing is written to such a file's blocks while they are read,
    // so its cache holds nothing the file does not; other files go through
    // the cache block by block.
    void copyOutRun(uint32_t first, uint32_t count, uint8_t *out);
    uint32_t store(uint32_t block, std::span<const uint8_t> bytes);

    uint32_t allocate();
    uint32_t allocateNear(uint32_t hint);
    void free(uint32_t block);

    // 17/3058 on a second begin; commit and roll back without a begin do nothing.
    void begin(Allocation allocation = Allocation::kReuseFree);
    void commit();
    void rollback();
    bool inTransaction() const { return tx_.has_value(); }

    // Writes every dirty block; the first failure is raised after all were tried.
    void flush();
    // Flushes, writes the free list when it changed or goes to another
    // path, closes: 17/3083 while blocks are pinned.
    void close();

private:
    struct Entry {
        uint8_t *buffer = nullptr;
        int32_t pins = 0;
        int64_t block = -1;
        bool dirty = false;
        uint32_t age = 0;
    };
    struct Transaction {
        FreeList usable;
        FreeList freed;
        std::unordered_set<uint32_t> allocated;
        Allocation allocation;
    };

    FreeList &usableList() { return tx_ ? tx_->usable : free_; }
    uint32_t append();
    void noteAllocated(uint32_t block);
    std::size_t takeEntry();
    std::size_t unpinnedCount() const;
    void grow();
    void writeBack(Entry &e);
    void forget(uint32_t block);
    void bind(std::size_t entry, uint32_t block);

    BlockIo io_;
    uint32_t block_size_;
    uint32_t block_count_;
    Mode mode_;
    FreeList free_;
    bool list_changed_ = false;
    std::string read_list_;
    std::string write_list_;
    std::optional<Transaction> tx_;
    std::vector<Entry> entries_;
    std::vector<std::unique_ptr<uint8_t[]>> batches_;
    std::unordered_map<uint32_t, std::size_t> where_;
    std::size_t hand_ = 0;
    bool closed_ = false;
};

}  // namespace ndx

#endif  // NDX_STORAGE_BLOCK_FILE_H
