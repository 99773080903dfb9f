#include "indexing/blocked_update.h"

#include <algorithm>

#include "indexing/build_errcodes.h"
#include "storage/index_files.h"
#include "storage/index_reader.h"

namespace ndx {
namespace {

constexpr uint8_t kKeyTypeByte = 0xFF;
constexpr uint64_t kMegabyte = 1024 * 1024;

// A descriptor of the part's primary pair in a generation, with the block
// sizes and storage flag of a blocked half.
FileSet blockedPair(const PartFiles &files, int32_t generation, const KeyFileHeader &h) {
    FileSet fs = files.primary(generation);
    fs.block_kb = {h.sb_block_kb, h.nd_block_kb, h.lf_block_kb};
    fs.storage_flags = kStoredInBlocks;
    return fs;
}

// The position of a key's group in a key file: 'D', 'F', then 'V' keys.
int groupOf(uint8_t kind) {
    if (kind == kind::kField) return 0;
    if (kind == kind::kGram) return 1;
    return 2;
}

// Key file order across the groups.
int compareInFile(const Key &a, const Key &b) {
    const int ga = groupOf(a.head.kind);
    const int gb = groupOf(b.head.kind);
    if (ga != gb) return ga < gb ? -1 : 1;
    return compareKeys(a, b);
}

// A chunk stream without the chunks of the deleted documents (ascending).
std::vector<uint8_t> withoutDocuments(std::vector<uint8_t> chunks, std::span<const int32_t> deleted) {
    if (deleted.empty()) return chunks;
    ChunkStreamWriter out;
    for (const Piece &p : piecesOfStream(chunks)) {
        if (!std::binary_search(deleted.begin(), deleted.end(), p.docno)) out.add(p);
    }
    return out.take();
}

// A key of another half, as a key of the new half without postings yet.
Key withoutPostings(Key key) {
    KeyRecord &r = key.head;
    r.posting_flags = kNoPostings;
    r.reserved9 = 0;
    r.setPostingOffset(0);
    r.posting_length = 0;
    r.last_docno = -1;
    r.doc_count = 0;
    return key;
}

// The keys of a key file one after another, in file order (none without
// a file).
class KeyWalk {
public:
    KeyWalk() = default;
    KeyWalk(KeyFile *keys, const KeyFileHeader *h) : keys_(keys), h_(h), count_(ownKeyCount(*h, kPrimaryPair)) {
        advance();
    }
    const std::optional<Key> &current() const { return current_; }
    void advance() {
        current_.reset();
        if (index_ < count_) current_ = keys_->readKey(*h_, index_++ == 0 ? 0 : KeyFile::kNextRecord);
    }

private:
    KeyFile *keys_ = nullptr;
    const KeyFileHeader *h_ = nullptr;
    int64_t count_ = 0;
    int64_t index_ = 0;
    std::optional<Key> current_;
};

std::vector<DocTableEntry> liveDocuments(KeyFile &keys, const KeyFileHeader &h, std::span<const int32_t> deleted) {
    std::vector<DocTableEntry> documents = keys.readDocumentTable(h);
    std::erase_if(documents, [&](const DocTableEntry &e) {
        return std::binary_search(deleted.begin(), deleted.end(), e.docno);
    });
    return documents;
}

void flushBlockFiles(const FileSet &fs) {
    for (uint8_t sel : {selector::kSbFile, selector::kNdFile, selector::kLfFile}) {
        syncTree(buildPath(fs, sel), errcode::kCommitSync);
    }
}

}  // namespace

bool keptInBlocks(const KeyFileHeader &h) { return (h.storage_flags & kStoredInBlocks) != 0; }

bool updatableInPlace(const PartFiles &files, const KeyFileHeader &main) {
    if (!keptInBlocks(main)) return false;
    FileSet supp = files.primary(kSuppHalf);
    KeyFileHeader h{};
    return probeIndex(supp, &h) != 'E' || !keptInBlocks(h);
}

BlockedHalfUpdate::BlockedHalfUpdate(const PartFiles &files, const KeyFileHeader &main)
    : files_(files), to_(blockedPair(files, kNewMainHalf, main)), h_(emptyHeaderLike(main)) {
    h_.storage_flags = kStoredInBlocks;
    createIndexDirectories(to_);
    keys_.emplace(KeyFile::open(to_, "wb+"));
    store_ = PostingStore::openForUpdate(blockedPair(files, kMainHalf, main), to_);
    store_->begin();
}

BlockedHalfUpdate::~BlockedHalfUpdate() {
    if (!committed_ && store_) store_->rollback();
}

void BlockedHalfUpdate::putKey(Key key, uint8_t type_byte, std::span<const int32_t> deleted,
                               std::span<const uint8_t> added) {
    KeyRecord &r = key.head;
    const bool holds = r.posting_flags != kNoPostings;
    if (holds || !added.empty()) {
        store_->takeKey(r);
        if (holds) store_->deleteDocuments(deleted);
        store_->insert(added);
        store_->finishKey(r);
        posting_bytes_ += r.posting_length;
    }
    h_.highest_docno = std::max(h_.highest_docno, r.last_docno);
    keys_->writeKey(h_, key, type_byte);
}

KeyFileHeader BlockedHalfUpdate::finish(std::span<const DocTableEntry> documents) {
    store_->commit();
    committed_ = true;
    store_->close();
    flushBlockFiles(to_);
    h_.doc_count = static_cast<int32_t>(documents.size());
    h_.posting_mb = static_cast<int32_t>((posting_bytes_ + kMegabyte - 1) / kMegabyte);
    keys_->writeHeader(h_);
    keys_->buildFirstCharDirectory(h_);
    keys_->writeDocumentTable(h_, documents);
    keys_->writeHeader(h_);
    keys_->close();
    return h_;
}

void deleteFromBlockedHalf(const PartFiles &files, const KeyFileHeader &main, std::span<const int32_t> deleted) {
    FileSet main_fs = files.primary(kMainHalf);
    KeyFile old_keys = KeyFile::open(main_fs, "rb");
    const KeyFileHeader h = old_keys.readHeader();
    BlockedHalfUpdate update(files, main);
    for (std::size_t i = 0; i < kSeparatorSlots; ++i) {
        Key slot;
        slot.head = h.slots[i];
        update.putKey(std::move(slot), static_cast<uint8_t>(i), deleted, {});
    }
    const int64_t count = ownKeyCount(h, kPrimaryPair);
    for (int64_t k = 0; k < count; ++k) {
        update.putKey(old_keys.readKey(h, k == 0 ? 0 : KeyFile::kNextRecord), kKeyTypeByte, deleted, {});
    }
    const std::vector<DocTableEntry> documents = liveDocuments(old_keys, h, deleted);
    old_keys.close();
    update.finish(documents);
    copyXIndexPair(files, kMainHalf, kNewMainHalf);
}

KeyFileHeader mergeIntoBlockedHalf(const PartFiles &files, const KeyFileHeader &main,
                                   std::span<const int32_t> main_deleted, std::span<const int32_t> supp_deleted) {
    FileSet main_fs = files.primary(kMainHalf);
    KeyFile main_keys = KeyFile::open(main_fs, "rb");
    const KeyFileHeader mh = main_keys.readHeader();
    std::optional<OpenPair> supp;
    if (FileSet supp_fs = files.primary(kSuppHalf); probeIndex(supp_fs) == 'E') supp.emplace(openPair(supp_fs));
    const auto added = [&](const KeyRecord &r) {
        if (!supp || r.posting_flags == kNoPostings) return std::vector<uint8_t>{};
        return withoutDocuments(readPostings(*supp, r), supp_deleted);
    };

    BlockedHalfUpdate update(files, main);
    for (std::size_t i = 0; i < kSeparatorSlots; ++i) {
        Key slot;
        slot.head = mh.slots[i];
        const std::vector<uint8_t> more = supp ? added(supp->header.slots[i]) : std::vector<uint8_t>{};
        update.putKey(std::move(slot), static_cast<uint8_t>(i), main_deleted, more);
    }
    KeyWalk from_main(&main_keys, &mh);
    KeyWalk from_supp = supp ? KeyWalk(&supp->keys, &supp->header) : KeyWalk();
    while (from_main.current() || from_supp.current()) {
        const std::optional<Key> &m = from_main.current();
        const std::optional<Key> &s = from_supp.current();
        const int order = !s ? -1 : !m ? 1 : compareInFile(*m, *s);
        if (order < 0) {
            update.putKey(*m, kKeyTypeByte, main_deleted, {});
        } else if (order > 0) {
            const std::vector<uint8_t> more = added(s->head);
            if (!more.empty()) update.putKey(withoutPostings(*s), kKeyTypeByte, {}, more);
        } else {
            update.putKey(*m, kKeyTypeByte, main_deleted, added(s->head));
        }
        if (order <= 0) from_main.advance();
        if (order >= 0) from_supp.advance();
    }

    std::vector<DocTableEntry> documents = liveDocuments(main_keys, mh, main_deleted);
    main_keys.close();
    if (supp) {
        const std::vector<DocTableEntry> more = liveDocuments(supp->keys, supp->header, supp_deleted);
        documents.insert(documents.end(), more.begin(), more.end());
        std::stable_sort(documents.begin(), documents.end(),
                         [](const DocTableEntry &a, const DocTableEntry &b) { return a.docno < b.docno; });
    }
    return update.finish(documents);
}

}  // namespace ndx
