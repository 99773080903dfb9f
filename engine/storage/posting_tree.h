// The posting tree of one key: leaves holding the key's chunks in document
// order (posting_node.h), branch nodes routing by (document, position).
//
// Descending: in a branch node the child for (d, p) is the last entry whose
// (first document, continue position) is at most (d, p); the first entry
// when the target is below all of them.
//
// Inserting: the new chunks are merged with those of their target leaf in
// document order (a document already there is 17/6340) and packed into
// leaves: a chunk goes into the current leaf while at least 80 bytes of
// the leaf's capacity stay free; otherwise the next leaf starts with it,
// or, when the chunk would not fit even an empty leaf, the chunk is cut
// between two positions: the leaf gets flg_continue, the next one
// flg_continued, a first chunk of difference 0 and its first position in
// the parent entry. New leaves enter the parent after their left
// neighbour; a parent over capacity splits at (capacity + 1) / 2, up to a
// new root.
//
// Deleting: each leaf drops the chunks of the listed documents. An empty
// child is removed; a leaf below half its capacity is merged into its left
// neighbour (the first child into its right one) when both fit the
// capacity minus 80 bytes and the right one does not start with a
// continued document; a branch node below (capacity + 1) / 2 children is
// joined with its neighbour the same way, its entries redistributed evenly
// when the two exceed the capacity. A root branch with one child gives way
// to the child.
//
// Nodes are loaded when first touched and written back by writeBack(),
// children before parents: in a transaction of the block files a node of
// the previous version is never overwritten, it moves to a new block and
// its parent is rewritten with the new number. Leaves are always written
// as LF blocks; a tail leaf read from a slice (Leaf_end) moves to an LF
// block when it changes.
#ifndef NDX_STORAGE_POSTING_TREE_H
#define NDX_STORAGE_POSTING_TREE_H

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <vector>

#include "storage/block_file.h"
#include "storage/posting_node.h"
#include "storage/sb_file.h"

namespace ndx {

inline constexpr std::size_t kLeafReserve = 80;
inline constexpr int kEndOfPostings = 99;

// The three block files of a pair.
struct TreeFiles {
    SbFile *sb;
    BlockFile *nd;
    BlockFile *lf;
};

// One document's chunk in a leaf. The position data is as stored: for a
// chunk that continues a document from the previous leaf the first
// difference counts from where that leaf stopped; origin is the absolute
// position the differences count from. The data is a view: of the stream
// the pieces were taken from, or of a PieceArena.
struct Piece {
    int32_t docno;
    std::span<const uint8_t> data;
    bool continued = false;  // the document started in an earlier leaf
    bool continues = false;  // the document goes on in the next leaf
    uint32_t origin = 0;
};

// The bytes that pieces look into (leaves read, streams inserted, joined
// data), kept until cleared: a buffer never moves once added, so no piece
// needs bytes of its own.
class PieceArena {
public:
    std::span<const uint8_t> keep(std::vector<uint8_t> bytes);
    std::span<const uint8_t> copy(std::span<const uint8_t> bytes);
    std::span<const uint8_t> join(std::span<const uint8_t> a, std::span<const uint8_t> b);
    void clear() { buffers_.clear(); }

private:
    std::vector<std::vector<uint8_t>> buffers_;
};

// The root of a tree as the key record holds it.
struct TreeRoot {
    uint32_t block = kNoBlock;
    bool root_is_branch = false;
    uint32_t data_length = 0;
    int32_t last_docno = -1;
    int32_t doc_count = 0;
};

struct TreeNode;

class PostingTree {
public:
    PostingTree(TreeFiles files, const TreeRoot &root);
    ~PostingTree();
    PostingTree(PostingTree &&) noexcept;

    // Merges a chunk stream (first difference from -1) into the tree.
    void insert(std::span<const uint8_t> chunks);
    // Removes the chunks of the listed documents (ascending).
    void deleteDocuments(std::span<const int32_t> docnos);
    // Writes every changed node and returns the new root.
    TreeRoot writeBack();

private:
    std::unique_ptr<TreeNode> load(const BranchEntry &entry, uint8_t layer);
    void loadChild(TreeNode &parent, std::size_t i);
    std::vector<std::unique_ptr<TreeNode>> insertInto(TreeNode &node, std::vector<Piece> pieces);
    std::vector<std::unique_ptr<TreeNode>> insertIntoLeaf(TreeNode &leaf, std::vector<Piece> pieces);
    std::vector<std::unique_ptr<TreeNode>> splitBranch(TreeNode &node);
    int removeFrom(TreeNode &node, std::span<const int32_t> docnos);
    void rebalanceLeaves(TreeNode &node);
    void rebalanceBranches(TreeNode &node);
    void release(TreeNode &node);
    void growRoot(std::vector<std::unique_ptr<TreeNode>> nodes);
    uint32_t writeNode(TreeNode &node);
    int32_t lastDocno();

    TreeFiles files_;
    std::size_t leaf_capacity_;
    std::size_t branch_capacity_;
    std::unique_ptr<TreeNode> root_;
    TreeRoot stored_;
    int64_t data_delta_ = 0;
    int64_t doc_delta_ = 0;
    std::set<int32_t> removed_;  // documents whose chunks were dropped
    bool emptied_ = false;
    PieceArena arena_;
};

// The leaf content as pieces (views of the leaf's chunks), and back:
// shared by the tree and the lists of the posting store.
std::vector<Piece> piecesOf(const LeafView &leaf, uint32_t continue_position);
LeafNode leafOf(const std::vector<Piece> &pieces, uint32_t reserved);
// The pieces of a sequential chunk stream (first difference from -1), as
// views of it.
std::vector<Piece> piecesOfStream(std::span<const uint8_t> chunks);

// Builds a sequential chunk stream (first difference from -1) from pieces
// in document order, joining a continued piece to the chunk before it.
class ChunkStreamWriter {
public:
    void add(const Piece &p);
    std::vector<uint8_t> take() { return std::move(out_); }

private:
    std::vector<uint8_t> out_;
    int32_t prev_docno_ = -1;
    uint32_t last_diff_ = 0;
    std::size_t last_at_ = 0;       // where the last chunk's header starts
    std::size_t last_data_at_ = 0;  // where its data starts
};

// One posting: document and position (0 for a chunk without positions).
struct Posting {
    int32_t docno = 0;
    uint32_t position = 0;
};

// An independent reader of one tree: a path of branch nodes from the root
// to the current leaf, loaded on demand, and the position in the leaf.
// Leaves are read into a buffer of the cursor (LF blocks by
// BlockFile::copyOutRun) and looked at in place.
class TreeCursor {
public:
    TreeCursor(TreeFiles files, uint32_t root, bool root_is_branch);

    // Moves to the first posting at or after (docno, position): 0, or 99
    // when there is none (the cursor then stays at its end).
    int seek(int32_t docno, uint32_t position, Posting &out);
    // The next posting: 0, or 99 at the end.
    int next(Posting &out);
    // Appends every chunk of the tree to out as one sequential chunk stream
    // (first difference from -1); the cursor is then at its end. The leaves
    // of a branch node that lie in consecutive LF blocks are read together.
    void readAll(std::vector<uint8_t> &out);

private:
    struct Frame {
        BranchNode node;
        std::size_t index;
    };
    uint32_t descendBranches(uint32_t block, bool is_branch, int32_t docno, uint32_t position, bool leftmost);
    void descend(uint32_t block, bool is_branch, int32_t docno, uint32_t position, bool leftmost);
    void countLeaf();
    uint8_t *leafBuffer(std::size_t blocks);
    LeafView readLeafOf(const BranchEntry &entry);
    void enterLeaf(const BranchEntry *entry, uint32_t block);
    void startChunks(std::size_t offset, int32_t docno_before);
    bool nextChunk();
    bool nextLeaf();
    bool nextLeafParent();

    TreeFiles files_;
    uint32_t root_;
    bool root_is_branch_;
    std::vector<Frame> frames_;
    std::unique_ptr<uint8_t[]> buffer_;  // LF blocks read
    std::size_t buffer_blocks_ = 0;
    std::vector<uint8_t> slice_;  // a leaf read from a slice
    LeafView leaf_;
    uint32_t continue_position_ = 0;
    bool in_leaf_ = false;
    bool at_end_ = false;
    std::size_t chunk_offset_ = 0;
    int32_t chunk_docno_ = -1;
    std::span<const uint8_t> data_;
    std::size_t data_offset_ = 0;
    uint32_t position_ = 0;
    bool absolute_first_ = false;
    uint64_t leaves_visited_ = 0;
    bool chunk_without_positions_ = false;
};

}  // namespace ndx

#endif  // NDX_STORAGE_POSTING_TREE_H
