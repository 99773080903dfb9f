/*
 * Stores each key's postings in the SB, ND and LF block files in one of several kinds, choosing
 * the kind from the chunk byte count when the key is written. Reading dispatches on the record's
 * kind: small lists return the slice bytes, medium lists unwrap one leaf from a slice, and trees
 * are read through a TreeCursor. Changing a key runs takeKey or newKey, then insert and
 * deleteDocuments, then finishKey. Lists are held as merged Pieces, while trees are delegated to a
 * PostingTree. begin, commit and rollback pass each transaction step to the three files in the
 * same order.
 */
#include "storage/posting_store.h"

#include <algorithm>
#include <new>

#include "frame/status.h"
#include "storage/index_lock.h"
#include "storage/posting_codec.h"
#include "storage/storage_errcodes.h"

namespace ndx {
namespace {

constexpr uint32_t kKilobyte = 1024;
constexpr std::size_t kStreamSlack = 64;

std::string blockPath(const FileSet &fs, uint8_t file) { return buildPath(fs, file); }
// Companion files are selected by OR-ing kFreeList into the block file's selector.
std::string companionPath(const FileSet &fs, uint8_t file) { return buildPath(fs, file | selector::kFreeList); }

SlotAddress sliceOf(const KeyRecord &r) { return {r.offset_low, r.offset_high}; }

// A slice exists only for kinds 1 and 2 with a real block and a nonzero length; an emptied list,
// with block kNoBlock, holds none.
bool holdsSlice(const KeyRecord &r) {
    const bool list = r.posting_flags == storage_kind::kSmall || r.posting_flags == storage_kind::kMedium;
    return list && r.offset_low != kNoBlock && r.posting_length > 0;
}

// Chunk capacity of a leaf kept as a slice (S_Root).
std::size_t sliceLeafCapacity(uint32_t lf_block_size) { return mediumListLimit(lf_block_size) - 1; }

// Both list and tree addresses are set here; reserved9 is cleared, and for trees offset_high is 0.
void setAddress(KeyRecord &r, uint8_t kind, uint32_t block, uint16_t offset, uint32_t length) {
    r.posting_flags = kind;
    r.reserved9 = 0;
    r.offset_high = offset;
    r.offset_low = block;
    r.posting_length = length;
}

// Merges the pieces of two document-ordered lists; a document in both is 17/6340.
std::vector<Piece> mergePieces(std::vector<Piece> a, std::vector<Piece> b) {
    std::vector<Piece> out;
    out.reserve(a.size() + b.size());
    std::size_t i = 0;
    std::size_t j = 0;
    // Two-pointer merge: the smaller document number goes first, and one list is taken whole once
    // the other is exhausted; for example, {1,4} and {2,5} give 1,2,4,5.
    while (i < a.size() || j < b.size()) {
        if (i < a.size() && j < b.size() && a[i].docno == b[j].docno) fail(kUnexpectedError, errcode::kDuplicateDocument);
        const bool take_a = j == b.size() || (i < a.size() && a[i].docno < b[j].docno);
        out.push_back(std::move(take_a ? a[i++] : b[j++]));
    }
    return out;
}

// Whether a chunk stream holds a chunk of one of the documents (ascending).
bool holdsAnyOf(std::span<const uint8_t> chunks, std::span<const int32_t> docnos) {
    posting::ChunkReader reader(chunks);
    auto from = docnos.begin();
    while (reader.next()) {
        // Both sequences ascend, so the search resumes from the last position; once every listed
        // document is below the current chunk's, none can match later. For example, documents {5,
        // 9} against chunks 3, 7, 12: chunk 12 moves past 9, so the function returns false.
        from = std::lower_bound(from, docnos.end(), reader.docno());
        if (from == docnos.end()) return false;
        if (*from == reader.docno()) return true;
    }
    return false;
}

std::vector<uint8_t> streamOf(const std::vector<Piece> &pieces) {
    ChunkStreamWriter writer;
    for (const Piece &p : pieces) writer.add(p);
    return writer.take();
}

}  // namespace

// Widening to 64 bits keeps the product from overflowing for any 32-bit size; for example, 4096
// gives 3964928 / 1000 = 3964.
uint32_t mediumListLimit(uint32_t lf_block_size) {
    // 0.968 times the block size, truncated, in integers: 968 / 1000.
    return static_cast<uint32_t>(uint64_t{lf_block_size} * 968 / 1000);
}

uint8_t storageKindFor(uint32_t total_bytes, uint32_t lf_block_size) {
    if (total_bytes <= kSmallListLimit) return storage_kind::kSmall;
    // With a 4096-byte LF block, 2047 bytes or fewer is small, 2048 to 3963 is medium, and 3964 or
    // more is a tree.
    if (total_bytes < mediumListLimit(lf_block_size)) return storage_kind::kMedium;
    return storage_kind::kLeafRoot;
}

BlockSizes blockSizesOf(const FileSet &fs) {
    const auto [sb, nd, lf] = fs.block_kb;
    // Out-of-range sizes raise lost integrity rather than being clamped; for example, sb 16
    // becomes 16384 bytes.
    if (sb < 16 || sb > 64 || nd < 1 || nd > 64 || lf < 1 || lf > 16) fail(kIntegrityLost, errcode::kBlockSizeInvalid);
    return {sb * kKilobyte, nd * kKilobyte, lf * kKilobyte};
}

void PostingStore::createFiles(const FileSet &blocks, const FileSet &companions, bool create_blocks) {
    const BlockSizes s = blockSizesOf(blocks);
    if (create_blocks) {
        BlockFile::create(blockPath(blocks, selector::kNdFile), s.nd, {});
        BlockFile::create(blockPath(blocks, selector::kLfFile), s.lf, {});
        SbFile::create(blockPath(blocks, selector::kSbFile), s.sb, {});
    }
    // Companions are written whether or not the block files are created here.
    BlockIo::writeWhole(companionPath(companions, selector::kNdFile), FreeList(s.nd, 0).encode());
    BlockIo::writeWhole(companionPath(companions, selector::kLfFile), FreeList(s.lf, 0).encode());
    BlockIo::writeWhole(companionPath(companions, selector::kSbFile), SlotDirectory(s.sb).encode());
}

PostingStore::PostingStore(const FileSet &fs, BlockFile::Mode mode, const FileSet *from, const FileSet *to)
    : sizes_(blockSizesOf(fs)), read_only_(mode == BlockFile::Mode::kRead), index_name_(fs.index_name),
      directory_(fs.directory) {
    // Without a companion set the path is empty, which is how openForReading opens the block files
    // without companions.
    auto readPath = [&](uint8_t file) { return from ? companionPath(*from, file) : std::string(); };
    auto writePath = [&](uint8_t file) { return to ? companionPath(*to, file) : std::string(); };
    sb_.emplace(blockPath(fs, selector::kSbFile), sizes_.sb, mode, readPath(selector::kSbFile), writePath(selector::kSbFile));
    nd_.emplace(blockPath(fs, selector::kNdFile), sizes_.nd, mode, readPath(selector::kNdFile), writePath(selector::kNdFile));
    lf_.emplace(blockPath(fs, selector::kLfFile), sizes_.lf, mode, readPath(selector::kLfFile), writePath(selector::kLfFile));
}

PostingStore::~PostingStore() = default;

std::unique_ptr<PostingStore> PostingStore::openForReading(const FileSet &fs) {
    return std::unique_ptr<PostingStore>(new PostingStore(fs, BlockFile::Mode::kRead, nullptr, nullptr));
}

std::unique_ptr<PostingStore> PostingStore::openForUpdate(const FileSet &from, const FileSet &to) {
    // kCompanionsInNew changes only where companions are read from; they are written to the half
    // of to in both cases.
    const FileSet &source = (from.storage_flags & kCompanionsInNew) != 0 ? to : from;
    return std::unique_ptr<PostingStore>(new PostingStore(from, BlockFile::Mode::kUpdate, &source, &to));
}

void PostingStore::close() {
    sb_->close();
    nd_->close();
    lf_->close();
}

std::vector<uint8_t> PostingStore::read(const KeyRecord &record) {
    switch (record.posting_flags) {
        case storage_kind::kNone: return {};
        case storage_kind::kSmall:
            // A kind 1 or 2 record without a slice is an emptied list and reads as no postings.
            if (!holdsSlice(record)) return {};
            return sb_->read(sliceOf(record), record.posting_length);
        case storage_kind::kMedium: {
            if (!holdsSlice(record)) return {};
            const std::vector<uint8_t> bytes = sb_->read(sliceOf(record), record.posting_length);
            const LeafSource source{LeafSource::kSRoot, record.offset_low, record.offset_high, record.posting_length};
            LeafNode leaf = readLeaf(bytes, sliceLeafCapacity(sizes_.lf), source);
            // A medium list is a single leaf, so a leaf that continues from or into a neighbour
            // means the record is damaged.
            if (leaf.continued || leaf.continues) fail(kIntegrityLost, errcode::kTreeOrder);
            return std::move(leaf.chunks);
        }
        case storage_kind::kLeafRoot:
        case storage_kind::kBranchRoot: return readTree(record);
        default: break;
    }
    fail(kIntegrityLost, errcode::kStorageKindUnknown);
}

// The chunk stream of a tree, in one buffer sized by the record's data
// length (the stream is at most a few bytes longer than the leaves' chunks;
// the length of a damaged record is taken only up to the LF file's size).
std::vector<uint8_t> PostingStore::readTree(const KeyRecord &record) {
    std::vector<uint8_t> out;
    const uint64_t file_bytes = uint64_t{lf_->blockCount()} * lf_->blockSize();
    try {
        // A bad_alloc from the reservation is turned into kMemoryError.
        out.reserve(static_cast<std::size_t>(std::min<uint64_t>(record.posting_length, file_bytes)) + kStreamSlack);
    } catch (const std::bad_alloc &) {
        fail(kMemoryError, errcode::kPostingMemory);
    }
    cursor(record).readAll(out);
    return out;
}

TreeCursor PostingStore::cursor(const KeyRecord &record) {
    const bool tree = record.posting_flags == storage_kind::kLeafRoot || record.posting_flags == storage_kind::kBranchRoot;
    if (!tree) fail(kUnexpectedError, errcode::kStorageKindUnknown);
    // For tree kinds, offset_low holds the root block; kind 8 tells the cursor that the root is a
    // branch.
    return TreeCursor(files(), record.offset_low, record.posting_flags == storage_kind::kBranchRoot);
}

void PostingStore::newKey() {
    KeyRecord empty{};
    // A new key starts as an emptied small list with last document -1, so finishKey writes it like
    // any other list.
    setAddress(empty, storage_kind::kSmall, kNoBlock, 0, 0);
    empty.last_docno = -1;
    takeKey(empty);
}

void PostingStore::takeKey(const KeyRecord &record) {
    original_ = record;
    // A key without postings is edited as a small list, while original_ keeps kNone so that no
    // stream is read for it.
    kind_ = record.posting_flags == storage_kind::kNone ? storage_kind::kSmall : record.posting_flags;
    list_.clear();
    list_bytes_.clear();
    stream_ = {};
    stream_read_ = false;
    list_loaded_ = false;
    changed_ = false;
    tree_.reset();
    // Tree kinds load a PostingTree rooted at the record; list kinds defer all reading until
    // listStream or loadList needs it.
    if (kind_ == storage_kind::kLeafRoot || kind_ == storage_kind::kBranchRoot) {
        TreeRoot root{record.offset_low, kind_ == storage_kind::kBranchRoot, record.posting_length, record.last_docno,
                      record.doc_count};
        tree_.emplace(files(), root);
    } else if (kind_ != storage_kind::kSmall && kind_ != storage_kind::kMedium) {
        fail(kIntegrityLost, errcode::kStorageKindUnknown);
    }
}

std::span<const uint8_t> PostingStore::listStream() {
    // The stream is read at most once per key and kept in list_bytes_, so the span stays usable
    // across later calls.
    if (!stream_read_ && original_.posting_flags != storage_kind::kNone) stream_ = list_bytes_.keep(read(original_));
    stream_read_ = true;
    return stream_;
}

void PostingStore::loadList() {
    if (list_loaded_) return;
    // Decoding into pieces happens once per key; later inserts and deletes work on list_.
    list_ = piecesOfStream(listStream());
    list_loaded_ = true;
}

void PostingStore::insert(std::span<const uint8_t> chunks) {
    if (chunks.empty()) return;
    changed_ = true;
    if (tree_) return tree_->insert(chunks);
    loadList();
    // The new chunks are copied into the arena, split into pieces, then merged; a document already
    // in the list raises 17/6340.
    list_ = mergePieces(std::move(list_), piecesOfStream(list_bytes_.copy(chunks)));
}

void PostingStore::deleteDocuments(std::span<const int32_t> docnos) {
    if (docnos.empty()) return;
    if (tree_) {
        // For a tree, the key is marked changed without checking whether any document was removed.
        changed_ = true;
        return tree_->deleteDocuments(docnos);
    }
    // Most lists hold none of the documents: their chunks are only looked at.
    if (!list_loaded_ && !holdsAnyOf(listStream(), docnos)) return;
    loadList();
    const std::size_t before = list_.size();
    // docnos must be ascending for binary_search; changed_ is set only if a piece was actually
    // removed.
    std::erase_if(list_, [&](const Piece &p) { return std::binary_search(docnos.begin(), docnos.end(), p.docno); });
    changed_ |= list_.size() != before;
}

// Writes a small or medium list as the kind its total asks for.
void PostingStore::writeList(KeyRecord &record) {
    // The old slice, if there is one, is freed before the list is rewritten.
    if (holdsSlice(original_)) sb_->free(sliceOf(original_));
    std::vector<uint8_t> stream = streamOf(list_);
    record.last_docno = list_.empty() ? -1 : list_.back().docno;
    record.doc_count = static_cast<int32_t>(list_.size());
    // An emptied list keeps no slice: kind 1, block kNoBlock, length 0, last document -1 and count
    // 0.
    if (list_.empty()) return setAddress(record, storage_kind::kSmall, kNoBlock, 0, 0);
    uint8_t kind = storageKindFor(static_cast<uint32_t>(stream.size()), sizes_.lf);
    // A medium list that shrinks to small size stays medium.
    if (kind_ == storage_kind::kMedium && kind == storage_kind::kSmall) kind = storage_kind::kMedium;
    if (kind == storage_kind::kLeafRoot) {
        // A list that reaches the tree limit is written into a new empty tree, whose root decides
        // between kind 4 and kind 8.
        PostingTree tree(files(), TreeRoot{});
        tree.insert(stream);
        const TreeRoot root = tree.writeBack();
        setAddress(record, root.root_is_branch ? storage_kind::kBranchRoot : storage_kind::kLeafRoot, root.block, 0,
                   root.data_length);
        return;
    }
    // A medium list is stored as one leaf image, so its slice length includes the 280-byte header.
    if (kind == storage_kind::kMedium) stream = writeLeaf(leafOf(list_, 0), sliceLeafCapacity(sizes_.lf));
    const SlotAddress at = sb_->allocate(static_cast<uint32_t>(stream.size()));
    sb_->write(at, stream);
    setAddress(record, kind, at.block, static_cast<uint16_t>(at.offset), static_cast<uint32_t>(stream.size()));
}

void PostingStore::finishKey(KeyRecord &record) {
    // An unchanged key gets its original address and counts copied back; a key that had no
    // postings leaves the record untouched.
    if (!changed_) {
        if (original_.posting_flags == storage_kind::kNone) return;
        setAddress(record, original_.posting_flags, original_.offset_low, original_.offset_high, original_.posting_length);
        record.last_docno = original_.last_docno;
        record.doc_count = original_.doc_count;
        return;
    }
    if (!tree_) return writeList(record);
    const TreeRoot root = tree_->writeBack();
    tree_.reset();
    setAddress(record, root.root_is_branch ? storage_kind::kBranchRoot : storage_kind::kLeafRoot, root.block, 0,
               root.data_length);
    record.last_docno = root.last_docno;
    record.doc_count = root.doc_count;
}

void PostingStore::begin() {
    if (read_only_) return;
    // olderVersionRead selects grow-only allocation for all three files for this transaction.
    const Allocation allocation =
        olderVersionRead(index_name_, directory_) ? Allocation::kGrowOnly : Allocation::kReuseFree;
    sb_->begin(allocation);
    nd_->begin(allocation);
    lf_->begin(allocation);
}

void PostingStore::commit() {
    sb_->commit();
    nd_->commit();
    lf_->commit();
}

void PostingStore::rollback() {
    sb_->rollback();
    nd_->rollback();
    lf_->rollback();
}

}  // namespace ndx
