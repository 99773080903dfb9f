// The posting store of a file pair whose postings live in block files
// (storage flag bit 0): the SB, ND and LF files of the pair (shared by both
// halves, in the index directory) with the half's companions, and the
// postings of each key in one of four storage kinds, kept in byte 8 of the
// key record:
//
// | kind | postings                                   | record bytes 10-19      |
// |------|--------------------------------------------|-------------------------|
// | 1    | small list: the chunk stream in an SB slice | 10-11 slice offset,     |
// |      |                                            | 12-15 SB block,         |
// |      |                                            | 16-19 slice length      |
// | 2    | medium list: one leaf in an SB slice       | as kind 1               |
// |      | (S_Root)                                   |                         |
// | 4    | tree whose root is a leaf (LF block)       | 12-15 root block,       |
// |      |                                            | 16-19 data length       |
// | 8    | tree whose root is a branch (ND block)     | as kind 4               |
// | 16   | no postings                                | not used                |
//
// The kind follows the total chunk bytes when a key's postings are
// written: up to 2047 bytes kind 1; fewer than 0.968 times the LF block
// size (truncated) kind 2; more a tree. A small list that outgrows its
// range becomes medium or a tree, a medium list a tree; a list that shrinks
// keeps its kind, and a tree stays a tree (kind 8 or 4 by its root). An
// emptied list is written as kind 1 without a slice (block -1), an emptied
// tree as kind 4 with root -1; both with last document -1 and no documents.
// Bytes 20-23 (last document) and 24-27 (document count) keep their meaning.
//
// Updating (update protocol): the store opened for update reads the
// half's companions from the current half directory (or, when the
// descriptor says they were prepared there, from the ".new" one) and
// writes them into the ".new" half directory at close; all changes of one
// update form one transaction over the slot directory and both free-block
// lists, so the blocks and slices of the previous version are never
// overwritten, and the previous version stays readable until the ".new"
// half directory is switched in. While a reader still reads a version
// older than the current one (index_lock.h), a transaction takes new blocks
// and slots only, since the free ones may be that version's.
#ifndef NDX_STORAGE_POSTING_STORE_H
#define NDX_STORAGE_POSTING_STORE_H

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "storage/block_file.h"
#include "storage/file_set.h"
#include "storage/key_file_format.h"
#include "storage/posting_tree.h"
#include "storage/sb_file.h"

namespace ndx {

namespace storage_kind {
inline constexpr uint8_t kSmall = 1;
inline constexpr uint8_t kMedium = 2;
inline constexpr uint8_t kLeafRoot = 4;
inline constexpr uint8_t kBranchRoot = 8;
inline constexpr uint8_t kNone = 16;
}  // namespace storage_kind

inline constexpr uint32_t kSmallListLimit = 2047;
// Descriptor storage flag: the companions of an update were prepared in
// the ".new" half directory already.
inline constexpr uint8_t kCompanionsInNew = 0x20;

// Medium lists hold fewer chunk bytes than this.
uint32_t mediumListLimit(uint32_t lf_block_size);
// The kind a list of total chunk bytes is written as (4 for a tree).
uint8_t storageKindFor(uint32_t total_bytes, uint32_t lf_block_size);

// Block sizes of a descriptor (KB times 1024), checked: SB 16 to 64 KB, ND
// 1 to 64 KB, LF 1 to 16 KB (16 otherwise).
struct BlockSizes {
    uint32_t sb;
    uint32_t nd;
    uint32_t lf;
};
BlockSizes blockSizesOf(const FileSet &fs);

class PostingStore {
public:
    // Creates the pair's three block files empty (when create_blocks) and
    // writes empty companions into the half directory of companions.
    static void createFiles(const FileSet &blocks, const FileSet &companions, bool create_blocks);
    // "rb": the block files for reading, no companions.
    static std::unique_ptr<PostingStore> openForReading(const FileSet &fs);
    // For update: companions read from the half of `from` (or of `to` when
    // from carries kCompanionsInNew) and written to the half of `to`.
    static std::unique_ptr<PostingStore> openForUpdate(const FileSet &from, const FileSet &to);

    ~PostingStore();

    // Writes back what is cached and, for update, the companions.
    void close();

    // Whole-key reading: the key's postings as one sequential chunk stream.
    std::vector<uint8_t> read(const KeyRecord &record);
    // A reader with seek and next over a key's postings.
    TreeCursor cursor(const KeyRecord &record);

    // Changing one key: newKey or takeKey, then any insert and
    // deleteDocuments calls, then finishKey.
    void newKey();
    void takeKey(const KeyRecord &record);
    // Merges new postings (a chunk stream, first difference from -1).
    void insert(std::span<const uint8_t> chunks);
    // Drops the chunks of the listed documents (ascending).
    void deleteDocuments(std::span<const int32_t> docnos);
    // Writes the key's postings and fills the record's kind, address, last
    // document and document count.
    void finishKey(KeyRecord &record);

    void begin();
    void commit();
    void rollback();

    TreeFiles files() { return {&*sb_, &*nd_, &*lf_}; }

private:
    PostingStore(const FileSet &fs, BlockFile::Mode mode, const FileSet *from, const FileSet *to);
    std::vector<uint8_t> readTree(const KeyRecord &record);
    std::span<const uint8_t> listStream();
    void loadList();
    void writeList(KeyRecord &record);

    BlockSizes sizes_;
    bool read_only_;
    std::string index_name_;
    std::string directory_;
    std::optional<SbFile> sb_;
    std::optional<BlockFile> nd_;
    std::optional<BlockFile> lf_;

    // The key being changed.
    uint8_t kind_ = storage_kind::kSmall;
    KeyRecord original_{};
    bool list_loaded_ = false;
    bool changed_ = false;
    std::vector<Piece> list_;  // kinds 1 and 2
    PieceArena list_bytes_;
    std::span<const uint8_t> stream_;  // the list as stored, once read
    bool stream_read_ = false;
    std::optional<PostingTree> tree_;
};

}  // namespace ndx

#endif  // NDX_STORAGE_POSTING_STORE_H
