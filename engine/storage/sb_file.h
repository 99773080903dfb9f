// The SB block file with its slot directory: slices of SB blocks for small
// posting lists and small leaves, allocated by slot class
// (slot_directory.h) and kept under the same transactions as the ND and LF
// free-block lists.
//
// Inside a transaction slots are taken from a working copy of the
// directory; a slice that existed when the transaction began is only
// recorded as freed, so its bytes stay as the previous version left them
// until commit applies the recorded frees to the copy and makes it current.
// Roll back discards the copy and the records. Slices are written in place
// (a slot taken in the transaction was free at its beginning). A
// transaction that grows only (block_file.h) passes over the free slots of
// the blocks that were there at its beginning, which commit gives back.
#ifndef NDX_STORAGE_SB_FILE_H
#define NDX_STORAGE_SB_FILE_H

#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "storage/block_file.h"
#include "storage/slot_directory.h"

namespace ndx {

class SbFile {
public:
    // Creates an empty SB file and, when directory_path is not empty, an
    // empty slot directory.
    static void create(const std::string &path, uint32_t block_size, const std::string &directory_path);
    // Opens the SB file; for update with the directory read from read_dir
    // and written to write_dir at close.
    SbFile(const std::string &path, uint32_t block_size, BlockFile::Mode mode, const std::string &read_dir = {},
           std::string write_dir = {});

    // A slot for a slice of length bytes (17/3103 above 16384).
    SlotAddress allocate(uint32_t length);
    // Frees a slice (16 when it names no taken slot).
    void free(SlotAddress at);
    // Reads or writes length bytes of a slice; the range must lie inside
    // one slot of a described block (16 otherwise).
    std::vector<uint8_t> read(SlotAddress at, uint32_t length);
    void write(SlotAddress at, std::span<const uint8_t> bytes);

    void begin(Allocation allocation = Allocation::kReuseFree);
    void commit();
    void rollback();
    // Writes the blocks and, when opened for update, the directory.
    void close();

    BlockFile &blocks() { return file_; }
    const SlotDirectory &directory() const { return tx_ ? tx_->working : directory_; }

private:
    struct Transaction {
        SlotDirectory working;
        std::vector<SlotAddress> freed;
        std::set<std::pair<uint32_t, uint32_t>> taken;
        uint32_t first_new_block;              // slots below it are passed over
        std::vector<SlotAddress> passed_over;  // and free again at commit
    };
    SlotDirectory &current() { return tx_ ? tx_->working : directory_; }
    void checkSlice(SlotAddress at, std::size_t length);

    BlockFile file_;
    BlockFile::Mode mode_;
    SlotDirectory directory_;
    std::string write_dir_;
    std::optional<Transaction> tx_;
};

}  // namespace ndx

#endif  // NDX_STORAGE_SB_FILE_H
