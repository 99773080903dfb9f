// The nodes of a posting tree: branch nodes (one ND block each) and leaves
// (one LF block, or a slice of an SB block), with the checks that run when
// a node is read (internalize) and before it is written (externalize).
// Integers big-endian.
//
// Branch node:
// | offset  | size | field                                                    |
// |---------|------|----------------------------------------------------------|
// | 0       | 1    | nodekind = 1                                             |
// | 1       | 1    | nodekind_childlayer: 1 children are branches, 2 leaves   |
// | 2       | 4    | nchilds, 1 to 256 (and at most the capacity)             |
// | 6       | 10   | zero                                                     |
// | 16+16i  | 16   | entry i: four 32-bit words (below); zero beyond nchilds  |
//
// Entry words: 0 is 0 for a child in its own block, or for a tail leaf
// kept in a slice (Leaf_end) the slice length << 16 | slice offset; 1 the
// first document number of the child's subtree; 2 zero, or the position at
// which that document continues when the subtree starts inside a document
// continued from the left neighbour; 3 the child's block (ND, LF, or the SB
// block of the slice). Capacity: (ND block size - 16) / 16 entries.
//
// Leaf:
// | offset | size   | field                                                   |
// |--------|--------|---------------------------------------------------------|
// | 0      | 1      | nodekind = 2                                            |
// | 1      | 1      | number of pinpoints, 0 to 32                            |
// | 2      | 1      | flg_continued: the first chunk continues a document     |
// | 3      | 1      | flg_continue: the last chunk's document goes on         |
// | 4      | 4      | reserved: 0 when created, kept when rewritten           |
// | 8      | 4      | first document number                                   |
// | 12     | 4      | last document number                                    |
// | 16     | 4      | poslen: bytes of chunk data after the header            |
// | 20     | 4      | postings counted when the leaf was filled               |
// | 24     | 256    | 32 pinpoints: document number before the sampled chunk, |
// |        |        | offset of that chunk in the chunk data; zero beyond     |
// | 280    | poslen | the chunk stream (posting_codec.h); the rest is zero    |
//
// In the chunk stream the first difference counts from -1, except that a
// leaf with flg_continued starts with a chunk of difference 0 for its first
// document, whose first position is relative to the position where the
// previous leaf stopped. A leaf in a block holds at most the LF block size
// minus 280 bytes of chunks; a leaf in a slice occupies 280 + poslen bytes.
#ifndef NDX_STORAGE_POSTING_NODE_H
#define NDX_STORAGE_POSTING_NODE_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace ndx {

inline constexpr std::size_t kBranchHeaderSize = 16;
inline constexpr std::size_t kBranchEntrySize = 16;
inline constexpr uint32_t kMaxBranchChildren = 256;
inline constexpr std::size_t kLeafHeaderSize = 280;
inline constexpr std::size_t kMaxPinpoints = 32;
inline constexpr uint8_t kBranchKind = 1;
inline constexpr uint8_t kLeafKind = 2;
inline constexpr uint8_t kChildrenAreBranches = 1;
inline constexpr uint8_t kChildrenAreLeaves = 2;

struct BranchEntry {
    uint32_t slice = 0;  // word 0
    int32_t first_docno = 0;
    uint32_t continue_position = 0;
    uint32_t block = 0;
};

struct BranchNode {
    uint8_t childlayer = kChildrenAreLeaves;
    std::vector<BranchEntry> entries;
};

struct Pinpoint {
    int32_t docno_before;
    uint32_t offset;
};

// The header fields of a leaf, as both forms below hold them.
struct LeafHeader {
    bool continued = false;
    bool continues = false;
    uint32_t reserved = 0;
    int32_t first_docno = -1;
    int32_t last_docno = -1;
    uint32_t postings = 0;
};

// A leaf's header fields and a view of its chunk bytes in the bytes it was
// read from (valid while those are).
struct LeafView : LeafHeader {
    std::size_t pinpoint_count = 0;
    std::array<Pinpoint, kMaxPinpoints> pinpoints{};
    std::span<const uint8_t> chunks;
};

// A leaf with bytes of its own, as an update changes it.
struct LeafNode : LeafHeader {
    std::vector<Pinpoint> pinpoints;
    std::vector<uint8_t> chunks;
};

// Where a leaf was read from, for the diagnostic.
struct LeafSource {
    enum Kind { kBlock, kSRoot, kLeafEnd } kind = kBlock;
    uint32_t block = 0;
    uint32_t offset = 0;
    uint32_t length = 0;
};

inline std::size_t branchCapacity(uint32_t nd_block_size) { return (nd_block_size - kBranchHeaderSize) / kBranchEntrySize; }
inline std::size_t leafCapacity(uint32_t lf_block_size) { return lf_block_size - kLeafHeaderSize; }

// Reads a branch node from an ND block: with nodekind, childlayer or
// nchilds out of range (nchilds 1 to 256 and at most the capacity) the
// fields are printed to standard output and 17/6329 raised.
BranchNode readBranch(std::span<const uint8_t> block);
// Writes a branch node into an ND block (zeroed first): the same checks
// before writing, 17/6327.
void writeBranch(const BranchNode &node, std::span<uint8_t> block);

// Reads a leaf of at most capacity chunk bytes: nodekind, pinpoints, flags
// and poslen are checked (poslen also against the bytes there are), else
// printed with the source and 17/6366.
LeafView viewLeaf(std::span<const uint8_t> bytes, std::size_t capacity, const LeafSource &source);
// The same, the chunks and pinpoints copied out.
LeafNode readLeaf(std::span<const uint8_t> bytes, std::size_t capacity, const LeafSource &source);
// The image of a leaf, 280 + poslen bytes: the same checks, 17/6361.
std::vector<uint8_t> writeLeaf(const LeafNode &leaf, std::size_t capacity);

// Pinpoints of a chunk stream: with c chunks, every (c / 32, at least 1)-th
// chunk k with k mod interval = 1, at most 32; a stream of fewer than 64
// chunks has none. start_docno is the document before the first chunk.
std::vector<Pinpoint> buildPinpoints(std::span<const uint8_t> chunks, int32_t start_docno);

}  // namespace ndx

#endif  // NDX_STORAGE_POSTING_NODE_H
