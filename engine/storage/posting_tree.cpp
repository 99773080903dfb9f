/*
 * Changes and reads one key's postings stored as a tree. Leaves hold chunk streams of (document,
 * positions) pieces in LF blocks or in slices read through files.sb, and branch nodes in ND blocks
 * hold one entry per child, keyed by first document and continue position. PostingTree loads nodes
 * lazily from the stored root. insert packs pieces into leaves and splits upward, deleteDocuments
 * removes documents and merges underfull nodes, and writeBack writes the modified nodes bottom-up
 * and returns the new root with updated counts. A document too long for one leaf is cut into
 * pieces joined by continued/continues flags and a continue position. TreeCursor walks the stored
 * tree through a stack of branch frames to seek, step or rebuild the whole stream.
 */
#include "storage/posting_tree.h"

#include <algorithm>
#include <new>
#include <set>
#include <utility>

#include "frame/status.h"
#include "storage/posting_codec.h"
#include "storage/storage_errcodes.h"

namespace ndx {

// A node of a tree being changed. Children of a branch are loaded when
// first touched (null until then).
struct TreeNode {
    bool leaf = true;
    // Where the node is stored. kNoBlock marks a node not yet written: release frees nothing for
    // it, and writeNode allocates a block for it.
    uint32_t block = kNoBlock;
    // How a leaf was read, either a whole LF block or a slice (kLeafEnd). A slice is freed through
    // files.sb instead of the LF file.
    LeafSource source;
    // Set on every change and on every new node. writeNode rewrites only nodes that have it set,
    // then clears it.
    bool modified = false;
    // Distance from the root, checked against kMaxDepth when a child is loaded.
    std::size_t depth = 0;
    // Leaves.
    std::vector<Piece> pieces;
    // Reserve value read from the stored leaf and passed unchanged to leafOf when the leaf is
    // rewritten.
    uint32_t reserved = 0;
    // Chunk bytes the leaf held when loaded or last written. writeNode adds the change in size to
    // data_delta_, and release subtracts it.
    uint32_t loaded_bytes = 0;
    // Branch nodes.
    uint8_t layer = kChildrenAreLeaves;
    std::vector<BranchEntry> entries;
    // Parallel to entries, index for index. A null child is not loaded, so it is never changed,
    // written or rebalanced.
    std::vector<std::unique_ptr<TreeNode>> children;
};

namespace {

// Bounds the depth of lazily loaded nodes and the cursor's frame stack, so a cycle in damaged
// branch nodes fails instead of descending without end.
constexpr std::size_t kMaxDepth = 32;
// Fill state returned by removeFrom. An under-half leaf encodes to less than half the leaf
// capacity; an under-half branch has fewer than half the branch capacity in entries.
enum LeafState { kEmpty, kUnderHalf, kNormal };

[[noreturn]] void treeOrder() { fail(kIntegrityLost, errcode::kTreeOrder); }

// The first varint of a piece's data, which is its first position delta; 0 when the data is empty
// or does not decode.
uint32_t firstDelta(std::span<const uint8_t> data) {
    uint32_t delta = 0;
    if (posting::decodeVarint(data, &delta) == 0) return 0;
    return delta;
}

// Size of the encoded chunk header alone. It depends on both the difference and the length, so a
// longer piece can need a longer header.
std::size_t headerBytes(uint32_t diff, std::size_t length) {
    uint8_t header[posting::kMaxChunkHeaderBytes];
    return posting::encodeChunkHeader({diff, static_cast<uint32_t>(length)}, header);
}

// The difference a piece is written with: 0 for a continued first piece.
uint32_t diffOf(const Piece &p, int32_t prev_docno, bool first_in_leaf) {
    // A continued piece starts its leaf with the same document as the leaf before it, so its
    // header carries difference 0. Otherwise, for example, with prev 7 and docno 12 the difference
    // is 5.
    if (first_in_leaf && p.continued) return 0;
    return static_cast<uint32_t>(p.docno - prev_docno);
}

std::size_t pieceBytes(const Piece &p, int32_t prev_docno, bool first_in_leaf) {
    return headerBytes(diffOf(p, prev_docno, first_in_leaf), p.data.size()) + p.data.size();
}

// Encoded size of the pieces as one leaf's chunk stream, with the first difference counted from
// -1; used to test a leaf's fill against leaf_capacity_.
std::size_t streamBytes(const std::vector<Piece> &pieces) {
    std::size_t bytes = 0;
    int32_t prev = -1;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        bytes += pieceBytes(pieces[i], prev, i == 0);
        prev = pieces[i].docno;
    }
    return bytes;
}

// For a continued piece, origin plus the first delta is its first absolute position, which the
// parent entry stores as continue_position.
uint32_t continuePositionOf(const Piece &p) { return p.continued ? p.origin + firstDelta(p.data) : 0; }

// Joins a continued piece to the piece of the same document before it.
void joinContinuations(std::vector<Piece> &pieces, PieceArena &arena) {
    // Compacts in place, with out counting the kept pieces. A continued piece of the same document
    // as the last kept piece is appended to that piece in a new arena buffer instead of being kept
    // on its own.
    std::size_t out = 0;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (out > 0 && pieces[i].continued && pieces[out - 1].docno == pieces[i].docno) {
            Piece &prev = pieces[out - 1];
            prev.data = arena.join(prev.data, pieces[i].data);
            prev.continues = pieces[i].continues;
            continue;
        }
        if (out != i) pieces[out] = std::move(pieces[i]);
        ++out;
    }
    pieces.resize(out);
}

// The largest prefix of whole position integers of p that fits room bytes
// together with its chunk header; 0 when not even one does.
std::size_t fittingPrefix(const Piece &p, int32_t prev_docno, bool first_in_leaf, std::size_t room) {
    // The chunk header depends on the prefix length, so it is re-measured for every prefix tried.
    const uint32_t diff = diffOf(p, prev_docno, first_in_leaf);
    std::size_t fitting = 0;
    std::size_t at = 0;
    while (at < p.data.size()) {
        uint32_t value;
        const std::size_t used = posting::decodeVarint(std::span(p.data).subspan(at), &value);
        if (used == 0) treeOrder();
        // Stops at the first prefix whose header plus bytes exceeds room. Example: room 10, a
        // 2-byte header, varints of 3, 3 and 4 bytes: 2+3 and 2+6 fit, 2+10 does not, so 6 is
        // returned.
        if (headerBytes(diff, at + used) + at + used > room) break;
        at += used;
        fitting = at;
    }
    return fitting;
}

// The absolute position after the first `bytes` bytes of a piece's data.
uint32_t positionAfter(const Piece &p, std::size_t bytes) {
    // Replays the deltas of the prefix from origin, so the result is the prefix's last absolute
    // position. That value becomes the tail's origin.
    posting::PositionReader reader(std::span(p.data).first(bytes), p.origin);
    uint32_t position = p.origin;
    while (reader.next()) position = reader.position();
    return position;
}

// Packs pieces into leaves of capacity chunk bytes, keeping kLeafReserve
// bytes free, cutting a piece that does not fit an empty leaf.
std::vector<std::vector<Piece>> pack(std::vector<Piece> pieces, std::size_t capacity) {
    const std::size_t usable = capacity - kLeafReserve;
    // Starts with one empty leaf, so empty input still yields one group and callers can always
    // take front().
    std::vector<std::vector<Piece>> leaves(1);
    std::size_t used = 0;
    int32_t prev = -1;
    auto startLeaf = [&] {
        leaves.emplace_back();
        used = 0;
        prev = -1;
    };
    for (Piece &next : pieces) {
        Piece piece = std::move(next);
        // Each turn has one of three outcomes. The piece fits the current leaf; or it fits an
        // empty leaf whole, so a new leaf is started; or it is cut into a prefix that fills this
        // leaf and a tail carried on to the next.
        for (;;) {
            const bool first = leaves.back().empty();
            const std::size_t size = pieceBytes(piece, prev, first);
            if (used + size <= usable) {
                used += size;
                prev = piece.docno;
                leaves.back().push_back(std::move(piece));
                break;
            }
            if (!first && pieceBytes(piece, -1, true) <= usable) {
                startLeaf();
                continue;
            }
            const std::size_t cut = fittingPrefix(piece, prev, first, usable - used);
            // A zero cut in an empty leaf means one position plus its header exceeds the usable
            // bytes, which no leaf can hold. A zero cut in a partly filled leaf just moves on to a
            // new leaf.
            if (cut == 0) {
                if (first) fail(kUnexpectedError, errcode::kChunkDataBeyondLeaf);
                startLeaf();
                continue;
            }
            // The tail continues the same document: continued is set, it keeps the piece's own
            // continues flag, and its origin is the prefix's last position so its deltas still
            // resolve. The prefix is marked as continuing into the next leaf.
            Piece tail{piece.docno, piece.data.subspan(cut), true, piece.continues, positionAfter(piece, cut)};
            piece.data = piece.data.first(cut);
            piece.continues = true;
            leaves.back().push_back(std::move(piece));
            startLeaf();
            piece = std::move(tail);
        }
    }
    return leaves;
}

// Routing entry for a node: its current block, and the document and continue position it starts
// with. A branch takes these from its first entry. writeNode later replaces the block with the
// written one.
BranchEntry entryOf(const TreeNode &node) {
    BranchEntry e;
    e.block = node.block;
    if (node.leaf) {
        if (!node.pieces.empty()) {
            e.first_docno = node.pieces.front().docno;
            e.continue_position = continuePositionOf(node.pieces.front());
        }
    } else if (!node.entries.empty()) {
        e.first_docno = node.entries.front().first_docno;
        e.continue_position = node.entries.front().continue_position;
    }
    return e;
}

// Orders entries by first document, then by continue position, so an entry whose document began in
// an earlier leaf sorts by where its positions resume.
bool entryAtMost(const BranchEntry &e, int32_t docno, uint32_t position) {
    const auto d = static_cast<uint32_t>(e.first_docno);
    const auto target = static_cast<uint32_t>(docno);
    return d < target || (d == target && e.continue_position <= position);
}

std::size_t childFor(const std::vector<BranchEntry> &entries, int32_t docno, uint32_t position) {
    // Picks the last entry at or before the target, or child 0 when none is. Example: first docnos
    // 0, 100, 250, with entry 1 continued at position 50. Docno 120 goes to child 1, while docno
    // 100 at position 0 goes to child 0, where document 100 begins.
    const auto at = std::partition_point(entries.begin(), entries.end(),
                                         [&](const BranchEntry &e) { return entryAtMost(e, docno, position); });
    return at == entries.begin() ? 0 : static_cast<std::size_t>(at - entries.begin() - 1);
}

std::unique_ptr<TreeNode> newNode(bool leaf, std::size_t depth) {
    auto node = std::make_unique<TreeNode>();
    node->leaf = leaf;
    // New nodes are marked modified so that writeNode gives them a block.
    node->modified = true;
    node->depth = depth;
    return node;
}

std::vector<uint8_t> readLeafBytes(TreeFiles files, const BranchEntry &entry, LeafSource &source) {
    if (entry.slice != 0) {
        // A nonzero slice packs its offset in the low 16 bits and its length in the high 16 bits,
        // within entry.block. The recorded source lets the slice be freed later.
        source = {LeafSource::kLeafEnd, entry.block, entry.slice & 0xFFFFu, entry.slice >> 16};
        return files.sb->read({source.block, source.offset}, source.length);
    }
    source = {LeafSource::kBlock, entry.block, 0, 0};
    if (entry.block == kNoBlock) fail(kUnexpectedError, errcode::kLeafWithoutBlock);
    std::vector<uint8_t> bytes(files.lf->blockSize());
    files.lf->copyOut(entry.block, bytes);
    return bytes;
}

// Reads a branch node from its ND block in the cache.
BranchNode readBranchBlock(BlockFile &nd, uint32_t block) {
    const BlockRef ref = nd.read(block);
    // The cache block is unpinned whether decoding succeeds or throws.
    try {
        BranchNode node = readBranch({ref.data, nd.blockSize()});
        nd.unpin(ref);
        return node;
    } catch (...) {
        nd.unpin(ref);
        throw;
    }
}

}  // namespace

std::span<const uint8_t> PieceArena::keep(std::vector<uint8_t> bytes) {
    // Pieces hold views of these stored buffers, so the arena must outlive every piece made from
    // it.
    buffers_.push_back(std::move(bytes));
    return buffers_.back();
}

std::span<const uint8_t> PieceArena::copy(std::span<const uint8_t> bytes) {
    return keep(std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

std::span<const uint8_t> PieceArena::join(std::span<const uint8_t> a, std::span<const uint8_t> b) {
    // Both inputs are copied into a new buffer, so a and b may themselves be arena views.
    std::vector<uint8_t> joined;
    joined.reserve(a.size() + b.size());
    joined.insert(joined.end(), a.begin(), a.end());
    joined.insert(joined.end(), b.begin(), b.end());
    return keep(std::move(joined));
}

std::vector<Piece> piecesOf(const LeafView &leaf, uint32_t continue_position) {
    std::vector<Piece> pieces;
    // A continued leaf's reader starts at the leaf's first document, so the difference 0 of the
    // first chunk lands on that document.
    posting::ChunkReader reader(leaf.chunks, leaf.continued ? leaf.first_docno : -1);
    int32_t prev = -1;
    while (reader.next()) {
        const bool continued = pieces.empty() && leaf.continued;
        // Except for a continued first piece, documents must rise strictly within a leaf.
        if (!continued && reader.docno() <= prev) treeOrder();
        Piece p{reader.docno(), reader.positionData(), continued};
        if (continued) {
            const uint32_t delta = firstDelta(p.data);
            if (delta > continue_position) treeOrder();
            // The origin is chosen so that origin plus the first delta equals continue_position. A
            // delta above that position can only come from damaged data.
            p.origin = continue_position - delta;
        }
        prev = p.docno;
        pieces.push_back(std::move(p));
    }
    // Only a leaf's last piece can go on into the next leaf.
    if (!pieces.empty()) pieces.back().continues = leaf.continues;
    return pieces;
}

LeafNode leafOf(const std::vector<Piece> &pieces, uint32_t reserved) {
    LeafNode leaf;
    leaf.reserved = reserved;
    int32_t prev = -1;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const Piece &p = pieces[i];
        uint8_t header[posting::kMaxChunkHeaderBytes];
        // Headers are written the way pieceBytes measures them: the difference counts from -1, or
        // is 0 for a continued first piece.
        const std::size_t n = posting::encodeChunkHeader({diffOf(p, prev, i == 0), static_cast<uint32_t>(p.data.size())}, header);
        leaf.chunks.insert(leaf.chunks.end(), header, header + n);
        leaf.chunks.insert(leaf.chunks.end(), p.data.begin(), p.data.end());
        posting::PositionReader positions(p.data);
        uint32_t count = 0;
        while (positions.next()) ++count;
        // A document without positions still counts as one posting.
        leaf.postings += std::max<uint32_t>(count, 1);
        prev = p.docno;
    }
    if (!pieces.empty()) {
        leaf.continued = pieces.front().continued;
        leaf.continues = pieces.back().continues;
        leaf.first_docno = pieces.front().docno;
        leaf.last_docno = pieces.back().docno;
    }
    // Pinpoints are built over the final encoded chunks, decoding from the same starting document
    // as a reader would.
    leaf.pinpoints = buildPinpoints(leaf.chunks, leaf.continued ? leaf.first_docno : -1);
    return leaf;
}

std::vector<Piece> piecesOfStream(std::span<const uint8_t> chunks) {
    LeafView whole;
    whole.chunks = chunks;
    // A caller's stream is read as an uncontinued leaf, with differences from -1 and strictly
    // rising documents, so each piece is a different document.
    return piecesOf(whole, 0);
}

void ChunkStreamWriter::add(const Piece &p) {
    uint8_t header[posting::kMaxChunkHeaderBytes];
    // A continued piece of the document just written extends that chunk. The header is re-encoded
    // for the summed length, which may change the header's size, so the old header is erased and
    // the new one inserted before the data is appended.
    if (p.continued && p.docno == prev_docno_ && !out_.empty()) {
        const std::size_t length = out_.size() - last_data_at_ + p.data.size();
        const std::size_t n = posting::encodeChunkHeader({last_diff_, static_cast<uint32_t>(length)}, header);
        out_.erase(out_.begin() + static_cast<std::ptrdiff_t>(last_at_), out_.begin() + static_cast<std::ptrdiff_t>(last_data_at_));
        out_.insert(out_.begin() + static_cast<std::ptrdiff_t>(last_at_), header, header + n);
        last_data_at_ = last_at_ + n;
        out_.insert(out_.end(), p.data.begin(), p.data.end());
        return;
    }
    // Otherwise a new chunk starts, with the difference from the previous document.
    last_diff_ = static_cast<uint32_t>(p.docno - prev_docno_);
    const std::size_t n = posting::encodeChunkHeader({last_diff_, static_cast<uint32_t>(p.data.size())}, header);
    last_at_ = out_.size();
    out_.insert(out_.end(), header, header + n);
    last_data_at_ = out_.size();
    out_.insert(out_.end(), p.data.begin(), p.data.end());
    prev_docno_ = p.docno;
}

// Capacities come from the LF and ND block sizes. No node is read until a change needs one.
PostingTree::PostingTree(TreeFiles files, const TreeRoot &root)
    : files_(files), leaf_capacity_(leafCapacity(files.lf->blockSize())),
      branch_capacity_(branchCapacity(files.nd->blockSize())), stored_(root) {}

PostingTree::~PostingTree() = default;
PostingTree::PostingTree(PostingTree &&) noexcept = default;

// Builds an unmodified node from a stored entry, where layer says whether the entry points at a
// branch or a leaf. A branch gets empty child slots. A leaf's bytes are kept in the arena because
// its pieces view them, and loaded_bytes starts the data-length accounting.
std::unique_ptr<TreeNode> PostingTree::load(const BranchEntry &entry, uint8_t layer) {
    auto node = std::make_unique<TreeNode>();
    node->block = entry.block;
    if (layer == kChildrenAreBranches) {
        BranchNode branch = readBranchBlock(*files_.nd, entry.block);
        node->leaf = false;
        node->layer = branch.childlayer;
        node->entries = std::move(branch.entries);
        node->children.resize(node->entries.size());
        return node;
    }
    const std::span<const uint8_t> bytes = arena_.keep(readLeafBytes(files_, entry, node->source));
    const LeafView leaf = viewLeaf(bytes, leaf_capacity_, node->source);
    node->pieces = piecesOf(leaf, entry.continue_position);
    node->reserved = leaf.reserved;
    node->loaded_bytes = static_cast<uint32_t>(leaf.chunks.size());
    return node;
}

void PostingTree::loadChild(TreeNode &parent, std::size_t i) {
    // Loads a child only on first use, after checking the depth it would reach.
    if (parent.children[i]) return;
    if (parent.depth + 1 > kMaxDepth) fail(kIntegrityLost, errcode::kTreeTooDeep);
    parent.children[i] = load(parent.entries[i], parent.layer);
    parent.children[i]->depth = parent.depth + 1;
}

// Merges the new pieces by document into the leaf and fails on a document already present, then
// packs the result. The first group stays in this node; the other groups become new modified
// sibling leaves, returned for the parent to insert after it.
std::vector<std::unique_ptr<TreeNode>> PostingTree::insertIntoLeaf(TreeNode &leaf, std::vector<Piece> pieces) {
    std::vector<Piece> merged;
    merged.reserve(leaf.pieces.size() + pieces.size());
    std::size_t a = 0;
    std::size_t b = 0;
    while (a < leaf.pieces.size() || b < pieces.size()) {
        if (b == pieces.size() || (a < leaf.pieces.size() && leaf.pieces[a].docno < pieces[b].docno)) {
            merged.push_back(std::move(leaf.pieces[a++]));
            continue;
        }
        if (a < leaf.pieces.size() && leaf.pieces[a].docno == pieces[b].docno) {
            fail(kUnexpectedError, errcode::kDuplicateDocument);
        }
        // A new document may not go before a continued first piece or after a piece that continues
        // into the next leaf, since it would fall inside another document's positions.
        const bool before_continued = a == 0 && !leaf.pieces.empty() && leaf.pieces[0].continued;
        const bool after_continuing = a > 0 && a == leaf.pieces.size() && merged.back().continues;
        if (before_continued || after_continuing) fail(kUnexpectedError, errcode::kTreeOrder);
        merged.push_back(std::move(pieces[b++]));
    }
    std::vector<std::vector<Piece>> groups = pack(std::move(merged), leaf_capacity_);
    leaf.pieces = std::move(groups.front());
    leaf.modified = true;
    std::vector<std::unique_ptr<TreeNode>> siblings;
    for (std::size_t i = 1; i < groups.size(); ++i) {
        siblings.push_back(newNode(true, leaf.depth));
        siblings.back()->pieces = std::move(groups[i]);
    }
    return siblings;
}

std::vector<std::unique_ptr<TreeNode>> PostingTree::splitBranch(TreeNode &node) {
    std::vector<std::unique_ptr<TreeNode>> siblings;
    if (node.entries.size() <= branch_capacity_) return siblings;
    // Keeps the first half, rounded up, in node and cuts the rest into siblings of that size,
    // except that a remainder within capacity stays whole. Example: capacity 5 and 12 entries
    // gives half 3; node keeps 3 entries and three siblings take 3 each.
    const std::size_t half = (branch_capacity_ + 1) / 2;
    std::size_t from = half;
    while (from < node.entries.size()) {
        const std::size_t rest = node.entries.size() - from;
        const std::size_t take = rest > branch_capacity_ ? half : rest;
        auto sibling = newNode(false, node.depth);
        sibling->layer = node.layer;
        const auto first = static_cast<std::ptrdiff_t>(from);
        const auto last = static_cast<std::ptrdiff_t>(from + take);
        sibling->entries.assign(node.entries.begin() + first, node.entries.begin() + last);
        // Unloaded null children move along with their entries.
        for (std::ptrdiff_t i = first; i < last; ++i) sibling->children.push_back(std::move(node.children[i]));
        siblings.push_back(std::move(sibling));
        from += take;
    }
    node.entries.resize(half);
    node.children.resize(half);
    node.modified = true;
    return siblings;
}

std::vector<std::unique_ptr<TreeNode>> PostingTree::insertInto(TreeNode &node, std::vector<Piece> pieces) {
    if (node.leaf) return insertIntoLeaf(node, std::move(pieces));
    std::vector<std::vector<Piece>> parts(node.entries.size());
    // Routes each piece by its document at position 0, so a new document is never placed in the
    // tail leaf of a split document.
    for (Piece &p : pieces) parts[childFor(node.entries, p.docno, 0)].push_back(std::move(p));
    // Children are handled from last to first, so inserting sibling entries after child i only
    // shifts indexes that were already handled.
    for (std::size_t i = parts.size(); i-- > 0;) {
        if (parts[i].empty()) continue;
        loadChild(node, i);
        std::vector<std::unique_ptr<TreeNode>> siblings = insertInto(*node.children[i], std::move(parts[i]));
        node.modified = true;
        // The child's first document or its block may have changed.
        node.entries[i] = entryOf(*node.children[i]);
        const auto at = static_cast<std::ptrdiff_t>(i + 1);
        for (std::size_t k = 0; k < siblings.size(); ++k) {
            node.entries.insert(node.entries.begin() + at + static_cast<std::ptrdiff_t>(k), entryOf(*siblings[k]));
            node.children.insert(node.children.begin() + at + static_cast<std::ptrdiff_t>(k), std::move(siblings[k]));
        }
    }
    // The node is split last, after every child's new siblings have been added to it.
    return splitBranch(node);
}

// While the root has siblings, a new branch is put above the old root and those siblings. If that
// new root overflows, splitBranch returns further siblings and another level is added.
void PostingTree::growRoot(std::vector<std::unique_ptr<TreeNode>> siblings) {
    while (!siblings.empty()) {
        auto root = newNode(false, 0);
        root->layer = root_->leaf ? kChildrenAreLeaves : kChildrenAreBranches;
        root->entries.push_back(entryOf(*root_));
        root->children.push_back(std::move(root_));
        for (auto &s : siblings) {
            root->entries.push_back(entryOf(*s));
            root->children.push_back(std::move(s));
        }
        root_ = std::move(root);
        siblings = splitBranch(*root_);
    }
}

void PostingTree::insert(std::span<const uint8_t> chunks) {
    // The caller's bytes are copied into the arena, because the pieces keep views into them.
    std::vector<Piece> pieces = piecesOfStream(arena_.copy(chunks));
    if (pieces.empty()) return;
    // The root is loaded on first change. It is made a fresh leaf instead when nothing is stored,
    // or when a deletion in this session emptied the tree and released its stored root.
    if (!root_) {
        root_ = stored_.block == kNoBlock || emptied_ ? newNode(true, 0)
                                          : load(BranchEntry{0, 0, 0, stored_.block},
                                                 stored_.root_is_branch ? kChildrenAreBranches : kChildrenAreLeaves);
    }
    // Each piece is one new document, counted toward doc_count.
    doc_delta_ += static_cast<int64_t>(pieces.size());
    growRoot(insertInto(*root_, std::move(pieces)));
}

// Frees a node's storage: a slice leaf through files.sb, any other node in the LF or ND file.
// Setting kNoBlock makes a repeated release free nothing. A leaf's loaded bytes are taken off the
// data length.
void PostingTree::release(TreeNode &node) {
    if (node.leaf) data_delta_ -= node.loaded_bytes;
    if (node.block == kNoBlock) return;
    if (node.leaf && node.source.kind == LeafSource::kLeafEnd) {
        files_.sb->free({node.source.block, node.source.offset});
    } else {
        (node.leaf ? files_.lf : files_.nd)->free(node.block);
    }
    node.block = kNoBlock;
}

// Merges each loaded leaf under half capacity with its left neighbour, or with its right one when
// it is first. The merge is skipped when the right leaf of the pair starts with a continued piece,
// or when the two together reach the capacity less kLeafReserve. Unloaded children are skipped.
void PostingTree::rebalanceLeaves(TreeNode &node) {
    const std::size_t limit = leaf_capacity_ - kLeafReserve;
    for (std::size_t i = 0; i < node.children.size() && node.children.size() > 1;) {
        TreeNode *child = node.children[i].get();
        if (child == nullptr || streamBytes(child->pieces) * 2 >= leaf_capacity_) {
            ++i;
            continue;
        }
        const std::size_t j = i > 0 ? i - 1 : i + 1;
        loadChild(node, j);
        const std::size_t l = std::min(i, j);
        const std::size_t r = std::max(i, j);
        TreeNode &left = *node.children[l];
        TreeNode &right = *node.children[r];
        const bool right_continued = !right.pieces.empty() && right.pieces.front().continued;
        if (right_continued || streamBytes(left.pieces) + streamBytes(right.pieces) >= limit) {
            ++i;
            continue;
        }
        for (Piece &p : right.pieces) left.pieces.push_back(std::move(p));
        joinContinuations(left.pieces, arena_);
        left.modified = true;
        release(right);
        node.entries.erase(node.entries.begin() + static_cast<std::ptrdiff_t>(r));
        node.children.erase(node.children.begin() + static_cast<std::ptrdiff_t>(r));
        node.modified = true;
        // After a merge, the merged leaf is tested again, since it may still be under half.
        i = l;
    }
}

// Merges a loaded branch child with fewer than half the capacity in entries into its neighbour, or
// redistributes the entries when both do not fit one node. Example: capacity 8 gives half 4; a
// child of 2 entries and a neighbour of 8 make 10, split 5 and 5, while 3 and 4 merge into 7.
void PostingTree::rebalanceBranches(TreeNode &node) {
    const std::size_t half = (branch_capacity_ + 1) / 2;
    for (std::size_t i = 0; i < node.children.size() && node.children.size() > 1;) {
        TreeNode *child = node.children[i].get();
        if (child == nullptr || child->entries.size() >= half) {
            ++i;
            continue;
        }
        const std::size_t j = i > 0 ? i - 1 : i + 1;
        loadChild(node, j);
        const std::size_t l = std::min(i, j);
        const std::size_t r = std::max(i, j);
        TreeNode &left = *node.children[l];
        TreeNode &right = *node.children[r];
        std::vector<BranchEntry> entries = std::move(left.entries);
        entries.insert(entries.end(), right.entries.begin(), right.entries.end());
        std::vector<std::unique_ptr<TreeNode>> children = std::move(left.children);
        for (auto &c : right.children) children.push_back(std::move(c));
        left.modified = right.modified = node.modified = true;
        if (entries.size() > branch_capacity_) {
            // The left node takes the lower half, rounded down. Only the right entry in this node
            // needs a new first document; the remaining entries are refreshed by removeFrom after
            // rebalancing.
            const auto keep = static_cast<std::ptrdiff_t>(entries.size() / 2);
            left.entries.assign(entries.begin(), entries.begin() + keep);
            right.entries.assign(entries.begin() + keep, entries.end());
            left.children.clear();
            right.children.clear();
            for (std::ptrdiff_t k = 0; k < static_cast<std::ptrdiff_t>(children.size()); ++k) {
                (k < keep ? left.children : right.children).push_back(std::move(children[k]));
            }
            node.entries[r] = entryOf(right);
            i = r + 1;
            continue;
        }
        left.entries = std::move(entries);
        left.children = std::move(children);
        release(right);
        node.entries.erase(node.entries.begin() + static_cast<std::ptrdiff_t>(r));
        node.children.erase(node.children.begin() + static_cast<std::ptrdiff_t>(r));
        i = l + 1;
    }
}

// docnos must be sorted, because binary_search and the bounds below depend on it.
int PostingTree::removeFrom(TreeNode &node, std::span<const int32_t> docnos) {
    if (node.leaf) {
        const std::size_t before = node.pieces.size();
        std::erase_if(node.pieces, [&](const Piece &p) {
            if (!std::binary_search(docnos.begin(), docnos.end(), p.docno)) return false;
            // removed_ is a set, so a document split over several leaves is counted only once in
            // doc_count.
            removed_.insert(p.docno);
            return true;
        });
        if (node.pieces.size() != before) node.modified = true;
        if (node.pieces.empty()) return kEmpty;
        return streamBytes(node.pieces) * 2 < leaf_capacity_ ? kUnderHalf : kNormal;
    }
    for (std::size_t i = 0; i < node.entries.size(); ++i) {
        // Child i takes documents from its own first document up to and including the next child's
        // first document, which may begin in child i and continue in i+1. Example: firsts 0, 100,
        // 250 and docnos {50, 100, 300} give child 0 {50, 100}, child 1 {100} and child 2 {300}.
        const auto lo = i == 0 ? docnos.begin()
                               : std::lower_bound(docnos.begin(), docnos.end(), node.entries[i].first_docno);
        const auto hi = i + 1 == node.entries.size()
                            ? docnos.end()
                            : std::upper_bound(docnos.begin(), docnos.end(), node.entries[i + 1].first_docno);
        if (lo >= hi) continue;
        loadChild(node, i);
        if (removeFrom(*node.children[i], std::span(lo, hi)) != kEmpty) continue;
        release(*node.children[i]);
        node.entries.erase(node.entries.begin() + static_cast<std::ptrdiff_t>(i));
        node.children.erase(node.children.begin() + static_cast<std::ptrdiff_t>(i));
        node.modified = true;
        // Steps back over the erased slot. When i is 0 this wraps, and the loop's increment brings
        // it back to 0.
        --i;
    }
    if (node.layer == kChildrenAreLeaves) {
        rebalanceLeaves(node);
    } else {
        rebalanceBranches(node);
    }
    // Refreshes first document and continue position from every loaded child, since their first
    // pieces may be gone. Blocks are left for writeNode to set.
    for (std::size_t i = 0; i < node.children.size(); ++i) {
        if (!node.children[i]) continue;
        const BranchEntry e = entryOf(*node.children[i]);
        node.entries[i].first_docno = e.first_docno;
        node.entries[i].continue_position = e.continue_position;
    }
    if (node.entries.empty()) return kEmpty;
    return node.entries.size() < (branch_capacity_ + 1) / 2 ? kUnderHalf : kNormal;
}

void PostingTree::deleteDocuments(std::span<const int32_t> docnos) {
    // Nothing to do for an empty list or when no tree is stored or built.
    if (docnos.empty() || (!root_ && stored_.block == kNoBlock)) return;
    if (!root_) {
        root_ = load(BranchEntry{0, 0, 0, stored_.block},
                     stored_.root_is_branch ? kChildrenAreBranches : kChildrenAreLeaves);
    }
    // Removing every document releases the root. emptied_ then makes writeBack return an empty
    // root and makes insert start a fresh leaf.
    if (removeFrom(*root_, docnos) == kEmpty) {
        release(*root_);
        root_.reset();
        emptied_ = true;
        return;
    }
    // A branch root left with a single child is replaced by that child, level by level, and
    // released.
    while (!root_->leaf && root_->entries.size() == 1) {
        loadChild(*root_, 0);
        std::unique_ptr<TreeNode> child = std::move(root_->children[0]);
        release(*root_);
        root_ = std::move(child);
    }
}

// Children are written first, because store can return a block other than the one passed and each
// parent entry must name the written block. A parent is marked modified only when one of its
// entries really changed, so untouched paths write nothing.
uint32_t PostingTree::writeNode(TreeNode &node) {
    for (std::size_t i = 0; i < node.children.size(); ++i) {
        if (!node.children[i]) continue;
        const uint32_t written = writeNode(*node.children[i]);
        BranchEntry e = entryOf(*node.children[i]);
        e.block = written;
        const BranchEntry &old = node.entries[i];
        if (e.slice != old.slice || e.first_docno != old.first_docno || e.continue_position != old.continue_position ||
            e.block != old.block) {
            node.entries[i] = e;
            node.modified = true;
        }
    }
    if (!node.modified) return node.block;
    node.modified = false;
    if (!node.leaf) {
        std::vector<uint8_t> image(files_.nd->blockSize());
        writeBranch(BranchNode{node.layer, node.entries}, image);
        if (node.block == kNoBlock) node.block = files_.nd->allocate();
        node.block = files_.nd->store(node.block, image);
        return node.block;
    }
    const std::vector<uint8_t> image = writeLeaf(leafOf(node.pieces, node.reserved), leaf_capacity_);
    // A leaf that was read from a slice is written to a whole LF block: the slice is freed and the
    // node handled as new.
    if (node.source.kind == LeafSource::kLeafEnd && node.block != kNoBlock) {
        files_.sb->free({node.source.block, node.source.offset});
        node.block = kNoBlock;
        node.source = LeafSource{};
    }
    if (node.block == kNoBlock) node.block = files_.lf->allocate();
    node.block = files_.lf->store(node.block, image);
    const auto bytes = static_cast<uint32_t>(image.size() - kLeafHeaderSize);
    // data_delta_ carries the net change in stored leaf bytes against the sizes that were loaded.
    data_delta_ += static_cast<int64_t>(bytes) - node.loaded_bytes;
    node.loaded_bytes = bytes;
    return node.block;
}

int32_t PostingTree::lastDocno() {
    // Follows the last child down, loading nodes as needed; root_ must be set.
    TreeNode *node = root_.get();
    while (!node->leaf) {
        loadChild(*node, node->children.size() - 1);
        node = node->children.back().get();
    }
    return node->pieces.empty() ? -1 : node->pieces.back().docno;
}

TreeRoot PostingTree::writeBack() {
    // Without a loaded root nothing changed, unless a deletion emptied the tree.
    if (!root_) return emptied_ ? TreeRoot{} : stored_;
    TreeRoot r;
    r.block = writeNode(*root_);
    r.root_is_branch = !root_->leaf;
    r.data_length = static_cast<uint32_t>(static_cast<int64_t>(stored_.data_length) + data_delta_);
    // Stored count plus inserted documents minus distinct removed ones. Example: 10 stored, 3
    // inserted and 2 removed give 11.
    r.doc_count = static_cast<int32_t>(stored_.doc_count + doc_delta_ - static_cast<int64_t>(removed_.size()));
    r.last_docno = lastDocno();
    return r;
}

namespace {

// Most LF blocks read with one call when a branch node's leaves lie in
// consecutive blocks.
constexpr uint32_t kLeafRunBlocks = 16;

// Builds a sequential chunk stream (first difference from -1) from the
// leaves of a tree in order, copying their chunk bytes as they are: only the
// first chunk of each leaf gets a new header, its difference counted from
// the last document before it, or, when it continues that document, it is
// joined to the chunk before it (whose header takes the joined length). For
// a tree as written, the result equals what ChunkStreamWriter makes of the
// leaves' pieces. Only the first chunk of a leaf is decoded here, and, in a
// leaf whose last document goes on (flg_continue), the chunks after its last
// pinpoint; otherwise the leaf's last document number comes from its
// header. Like a posting file's, the stream is checked where it is decoded
// (posting_codec.h raises 16 on chunks that leave it).
class LeafStreamAppender {
public:
    explicit LeafStreamAppender(std::vector<uint8_t> &out) : out_(out) {}
    void add(const LeafView &leaf, uint32_t continue_position);

private:
    void addFirst(int32_t docno, std::span<const uint8_t> data, bool continued);

    std::vector<uint8_t> &out_;
    // Document of the last chunk written, which the next chunk's difference counts from.
    int32_t last_docno_ = -1;
    // Difference in the last chunk's header, reused when that header is rewritten for a join.
    uint32_t last_diff_ = 0;
    std::size_t last_at_ = 0;       // where the last chunk's header starts
    std::size_t last_data_at_ = 0;  // where its data starts
    bool last_known_ = false;       // whether the two above are known
};

// Makes the same join as ChunkStreamWriter::add, but overwrites the header in place when the new
// header has the old one's length, so the bytes behind it need not shift. A join needs
// last_known_, which is false only after a leaf whose last document does not go on.
void LeafStreamAppender::addFirst(int32_t docno, std::span<const uint8_t> data, bool continued) {
    uint8_t header[posting::kMaxChunkHeaderBytes];
    if (continued && docno == last_docno_ && last_known_) {
        const std::size_t length = out_.size() - last_data_at_ + data.size();
        const std::size_t n = posting::encodeChunkHeader({last_diff_, static_cast<uint32_t>(length)}, header);
        const auto at = out_.begin() + static_cast<std::ptrdiff_t>(last_at_);
        if (n == last_data_at_ - last_at_) {
            std::copy(header, header + n, at);
        } else {
            out_.erase(at, out_.begin() + static_cast<std::ptrdiff_t>(last_data_at_));
            out_.insert(out_.begin() + static_cast<std::ptrdiff_t>(last_at_), header, header + n);
            last_data_at_ = last_at_ + n;
        }
        out_.insert(out_.end(), data.begin(), data.end());
        return;
    }
    last_diff_ = static_cast<uint32_t>(docno - last_docno_);
    const std::size_t n = posting::encodeChunkHeader({last_diff_, static_cast<uint32_t>(data.size())}, header);
    last_at_ = out_.size();
    out_.insert(out_.end(), header, header + n);
    last_data_at_ = out_.size();
    out_.insert(out_.end(), data.begin(), data.end());
    last_docno_ = docno;
    last_known_ = true;
}

void LeafStreamAppender::add(const LeafView &leaf, uint32_t continue_position) {
    const std::span<const uint8_t> chunks = leaf.chunks;
    // A continued leaf's reader starts at its first document so that the difference 0 lands on it.
    posting::ChunkReader first(chunks, leaf.continued ? leaf.first_docno : -1);
    if (!first.next()) return;
    // The first delta of a continued chunk may not exceed the continue position, the same check
    // piecesOf makes.
    if (leaf.continued && firstDelta(first.positionData()) > continue_position) treeOrder();
    addFirst(first.docno(), first.positionData(), leaf.continued);
    // rest_at is the leaf offset just past the first chunk.
    const auto rest_at = static_cast<std::size_t>(first.positionData().data() + first.positionData().size() - chunks.data());
    // When the first chunk is the only one, addFirst has already recorded it as the last chunk for
    // a join.
    if (rest_at == chunks.size()) return;
    if (!leaf.continues) {
        // No document goes on in the next leaf: its last chunk is not needed.
        out_.insert(out_.end(), chunks.begin() + static_cast<std::ptrdiff_t>(rest_at), chunks.end());
        // The rest is copied verbatim; its differences still count from the first chunk's
        // document. The leaf's last document comes from its header, with no decoding.
        last_docno_ = leaf.last_docno;
        last_known_ = false;
        return;
    }
    // The last chunk, for the join with the next leaf: walked to from the
    // last pinpoint, which samples one of the last chunks in 32.
    std::size_t from = rest_at;
    int32_t prev = first.docno();
    // Takes the last pinpoint inside the rest, skipping any that point before it or beyond the
    // chunks.
    for (std::size_t i = leaf.pinpoint_count; i-- > 0;) {
        if (leaf.pinpoints[i].offset < rest_at || leaf.pinpoints[i].offset >= chunks.size()) continue;
        from = leaf.pinpoints[i].offset;
        prev = leaf.pinpoints[i].docno_before;
        break;
    }
    posting::ChunkReader rest(chunks.subspan(from), prev);
    std::size_t last_at = from;
    std::size_t last_data_at = from;
    uint32_t last_diff = 0;
    while (rest.next()) {
        last_at = from + rest.chunkOffset();
        last_data_at = static_cast<std::size_t>(rest.positionData().data() - chunks.data());
        last_diff = static_cast<uint32_t>(rest.docno() - prev);
        prev = rest.docno();
    }
    // Maps leaf offsets to offsets in out. Example: out holds 100 bytes and rest_at is 7, so base
    // is 93 and a chunk at leaf offset 40 lands at 133.
    const std::size_t base = out_.size() - rest_at;
    out_.insert(out_.end(), chunks.begin() + static_cast<std::ptrdiff_t>(rest_at), chunks.end());
    last_at_ = base + last_at;
    last_data_at_ = base + last_data_at;
    last_diff_ = last_diff;
    last_docno_ = prev;
    last_known_ = true;
}

}  // namespace

TreeCursor::TreeCursor(TreeFiles files, uint32_t root, bool root_is_branch)
    : files_(files), root_(root), root_is_branch_(root_is_branch) {}

// Reads branch nodes from block down to the node whose children are leaves,
// pushing a frame for each; returns the leaf block chosen there (block
// itself when it is a leaf).
uint32_t TreeCursor::descendBranches(uint32_t block, bool is_branch, int32_t docno, uint32_t position, bool leftmost) {
    while (is_branch) {
        if (frames_.size() >= kMaxDepth) fail(kIntegrityLost, errcode::kTreeTooDeep);
        BranchNode node = readBranchBlock(*files_.nd, block);
        const std::size_t index = leftmost ? 0 : childFor(node.entries, docno, position);
        is_branch = node.childlayer == kChildrenAreBranches;
        block = node.entries[index].block;
        frames_.push_back({std::move(node), index});
    }
    return block;
}

void TreeCursor::descend(uint32_t block, bool is_branch, int32_t docno, uint32_t position, bool leftmost) {
    // The leaf is entered with the entry that pointed at it, so its continue position and slice
    // apply; a root leaf has no entry.
    block = descendBranches(block, is_branch, docno, position, leftmost);
    enterLeaf(frames_.empty() ? nullptr : &frames_.back().node.entries[frames_.back().index], block);
}

void TreeCursor::countLeaf() {
    // A tree holds each LF block once and at most one leaf in a slice: more
    // leaves than that means a cycle in damaged branch nodes.
    if (++leaves_visited_ > uint64_t{files_.lf->blockCount()} + 1) treeOrder();
}

// Grows only, never shrinks, and is reused across reads. Views from readLeafOf point into it or
// into slice_, so each view holds only until the next leaf is read.
uint8_t *TreeCursor::leafBuffer(std::size_t blocks) {
    if (blocks > buffer_blocks_) {
        buffer_ = std::make_unique_for_overwrite<uint8_t[]>(blocks * files_.lf->blockSize());
        buffer_blocks_ = blocks;
    }
    return buffer_.get();
}

LeafView TreeCursor::readLeafOf(const BranchEntry &entry) {
    countLeaf();
    const std::size_t capacity = leafCapacity(files_.lf->blockSize());
    if (entry.slice != 0) {
        LeafSource source;
        // slice_ keeps the slice's bytes alive for the returned view.
        slice_ = readLeafBytes(files_, entry, source);
        return viewLeaf(slice_, capacity, source);
    }
    if (entry.block == kNoBlock) fail(kUnexpectedError, errcode::kLeafWithoutBlock);
    uint8_t *buffer = leafBuffer(1);
    files_.lf->copyOutRun(entry.block, 1, buffer);
    return viewLeaf({buffer, files_.lf->blockSize()}, capacity, {LeafSource::kBlock, entry.block, 0, 0});
}

void TreeCursor::enterLeaf(const BranchEntry *entry, uint32_t block) {
    leaf_ = readLeafOf(entry ? *entry : BranchEntry{0, 0, 0, block});
    // A root leaf has no entry, so its continue position is 0.
    continue_position_ = entry ? entry->continue_position : 0;
    in_leaf_ = true;
    // A continued leaf's first chunk decodes from its first document, matching the difference 0 it
    // was written with.
    startChunks(0, leaf_.continued ? leaf_.first_docno : -1);
}

void TreeCursor::startChunks(std::size_t offset, int32_t docno_before) {
    chunk_offset_ = offset;
    chunk_docno_ = docno_before;
    data_ = {};
    data_offset_ = 0;
    chunk_without_positions_ = false;
}

bool TreeCursor::nextChunk() {
    const std::span<const uint8_t> chunks(leaf_.chunks);
    if (chunk_offset_ >= chunks.size()) return false;
    posting::ChunkHeader h;
    const std::size_t used = posting::decodeChunkHeader(chunks.subspan(chunk_offset_), &h);
    // A header that does not decode, or whose length runs past the leaf, means damaged data.
    if (used == 0 || h.data_length > chunks.size() - chunk_offset_ - used) treeOrder();
    const bool continued = chunk_offset_ == 0 && leaf_.continued;
    // Difference 0 is allowed only for a continued leaf's first chunk, and it is required there.
    if ((h.doc_delta == 0) != continued) treeOrder();
    const int64_t docno = static_cast<int64_t>(chunk_docno_) + h.doc_delta;
    // The running document number must stay within the non-negative int32 range.
    if (docno < 0 || docno > 0x7FFFFFFF) treeOrder();
    chunk_docno_ = static_cast<int32_t>(docno);
    data_ = chunks.subspan(chunk_offset_ + used, h.data_length);
    data_offset_ = 0;
    position_ = 0;
    // The first position of a continued chunk is continue_position_ itself, not a delta from 0.
    absolute_first_ = continued;
    // A chunk without data still yields one posting, at position 0.
    chunk_without_positions_ = data_.empty();
    chunk_offset_ += used + h.data_length;
    return true;
}

// Pops frames whose last child was already taken, advances the nearest frame that has more, and
// descends leftmost to its next leaf.
bool TreeCursor::nextLeaf() {
    while (!frames_.empty() && frames_.back().index + 1 >= frames_.back().node.entries.size()) frames_.pop_back();
    if (frames_.empty()) return false;
    Frame &top = frames_.back();
    ++top.index;
    descend(top.node.entries[top.index].block, top.node.childlayer == kChildrenAreBranches, 0, 0, true);
    return true;
}

// Moves to the next node whose children are leaves, once every leaf of the
// current one was taken: false at the end of the tree.
bool TreeCursor::nextLeafParent() {
    // Marks the current leaf parent as exhausted so that the pop below removes it; frames_ must
    // not be empty.
    frames_.back().index = frames_.back().node.entries.size() - 1;
    while (!frames_.empty() && frames_.back().index + 1 >= frames_.back().node.entries.size()) frames_.pop_back();
    if (frames_.empty()) return false;
    // Only the last frame's children are leaves: this one's are branches.
    Frame &top = frames_.back();
    ++top.index;
    descendBranches(top.node.entries[top.index].block, true, 0, 0, true);
    return true;
}

int TreeCursor::next(Posting &out) {
    // A cursor that has never been positioned seeks to the start.
    if (!in_leaf_ && !at_end_) return seek(0, 0, out);
    while (!at_end_) {
        if (data_offset_ < data_.size()) {
            uint32_t delta;
            const std::size_t used = posting::decodeVarint(data_.subspan(data_offset_), &delta);
            if (used == 0) treeOrder();
            data_offset_ += used;
            // Example: continue_position_ 500 with varints d and 3 yields positions 500 and 503,
            // ignoring d.
            position_ = absolute_first_ ? continue_position_ : position_ + delta;
            absolute_first_ = false;
            out = {chunk_docno_, position_};
            return 0;
        }
        if (chunk_without_positions_) {
            chunk_without_positions_ = false;
            out = {chunk_docno_, 0};
            return 0;
        }
        // Moves to the next chunk, or else to the next leaf; when neither exists the loop ends.
        if (nextChunk() || nextLeaf()) continue;
        at_end_ = true;
    }
    return kEndOfPostings;
}

// Descends by (docno, position), then returns the first posting at or after that target, or
// kEndOfPostings.
int TreeCursor::seek(int32_t docno, uint32_t position, Posting &out) {
    frames_.clear();
    leaves_visited_ = 0;
    at_end_ = root_ == kNoBlock;
    if (at_end_) return kEndOfPostings;
    descend(root_, root_is_branch_, docno, position, false);
    // Each pinpoint whose previous document is below docno restarts decoding there, so the last
    // such pinpoint wins. Example: docno_before 10, 40 and 90 with docno 60 start at the second
    // one.
    for (std::size_t i = 0; i < leaf_.pinpoint_count && leaf_.pinpoints[i].docno_before < docno; ++i) {
        if (leaf_.pinpoints[i].offset >= leaf_.chunks.size()) treeOrder();
        startChunks(leaf_.pinpoints[i].offset, leaf_.pinpoints[i].docno_before);
    }
    int result;
    while ((result = next(out)) == 0) {
        if (out.docno > docno || (out.docno == docno && out.position >= position)) break;
    }
    return result;
}

// Appends the whole tree to out as one chunk stream and leaves the cursor at its end, so next
// returns kEndOfPostings until a seek.
void TreeCursor::readAll(std::vector<uint8_t> &out) {
    frames_.clear();
    leaves_visited_ = 0;
    at_end_ = true;
    in_leaf_ = false;
    if (root_ == kNoBlock) return;
    LeafStreamAppender stream(out);
    if (!root_is_branch_) return stream.add(readLeafOf(BranchEntry{0, 0, 0, root_}), 0);
    descendBranches(root_, true, 0, 0, true);
    const uint32_t block_size = files_.lf->blockSize();
    const std::size_t capacity = leafCapacity(block_size);
    do {
        const std::vector<BranchEntry> &entries = frames_.back().node.entries;
        for (std::size_t i = 0; i < entries.size();) {
            const BranchEntry &e = entries[i];
            uint32_t run = 0;
            // Groups up to kLeafRunBlocks entries whose blocks are consecutive into one read.
            // Example: blocks 40, 41, 42 and 90 give a run of 3, then a run of 1.
            while (i + run < entries.size() && run < kLeafRunBlocks && entries[i + run].slice == 0 &&
                   e.block != kNoBlock && entries[i + run].block == e.block + run) {
                ++run;
            }
            // run is 0 only for a slice entry or for one without a block; readLeafOf reads the
            // slice and fails on the missing block.
            if (run == 0) {
                stream.add(readLeafOf(e), e.continue_position);
                ++i;
                continue;
            }
            uint8_t *buffer = leafBuffer(run);
            files_.lf->copyOutRun(e.block, run, buffer);
            for (uint32_t k = 0; k < run; ++k, ++i) {
                // Each leaf of a run is counted as if read alone, which keeps the cycle bound.
                countLeaf();
                const std::span<const uint8_t> bytes(buffer + std::size_t{k} * block_size, block_size);
                stream.add(viewLeaf(bytes, capacity, {LeafSource::kBlock, e.block + k, 0, 0}), entries[i].continue_position);
            }
        }
    } while (nextLeafParent());
}

}  // namespace ndx
