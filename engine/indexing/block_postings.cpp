#include "indexing/block_postings.h"

#include "indexing/build_errcodes.h"
#include "storage/index_files.h"
#include "storage/index_reader.h"
#include "storage/posting_store.h"

namespace ndx {
namespace {

// Whether a current half of the pair keeps its postings in the block files.
bool blockFilesInUse(const FileSet &half) {
    for (int32_t generation : {kMainHalf, kSuppHalf}) {
        FileSet current = half;
        current.generation = generation;
        KeyFileHeader h;
        if (probeIndex(current, &h) == 'E' && (h.storage_flags & kStoredInBlocks) != 0) return true;
    }
    return false;
}

// Gives one key record's postings to the store and takes back its storage
// kind and address. Records without postings (kind 16) stay as they are.
void moveKey(PostingFile &postings, PostingStore &store, KeyRecord &record) {
    if (record.posting_flags == kNoPostings) return;
    const std::vector<uint8_t> data = postings.read(record);
    store.newKey();
    store.insert(data);
    store.finishKey(record);
}

}  // namespace

void storePostingsInBlocks(Section &half) {
    FileSet fs = half.fs;
    fs.block_kb = {half.header.sb_block_kb, half.header.nd_block_kb, half.header.lf_block_kb};
    fs.storage_flags = kStoredInBlocks;
    PostingStore::createFiles(fs, fs, !blockFilesInUse(fs));
    PostingFile postings = PostingFile::open(fs, "rb");
    KeyFile keys = KeyFile::open(fs, "rb+");
    KeyFileHeader h = keys.readHeader();
    std::unique_ptr<PostingStore> store = PostingStore::openForUpdate(fs, fs);
    store->begin();
    for (KeyRecord &slot : h.slots) moveKey(postings, *store, slot);
    int64_t index = 0;
    const int64_t count = ownKeyCount(h, fs.pair);
    for (int64_t k = 0; k < count; ++k) {
        Key key = keys.readKey(h, k == 0 ? 0 : KeyFile::kNextRecord);
        moveKey(postings, *store, key.head);
        keys.rewriteRecord(h, index, key.head);
        index += static_cast<int64_t>(key.recordCount());
    }
    store->commit();
    store->close();
    postings.close();
    h.storage_flags |= kStoredInBlocks;
    keys.writeHeader(h);
    keys.close();
    removeIfExists(buildPath(fs, selector::kPostingFile), errcode::kBlockedPostingFileRemove);
    half.fs = fs;
    half.header = h;
}

}  // namespace ndx
