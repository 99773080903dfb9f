// Test fixture: small index halves written through the storage classes, so
// that readers and maintenance have real files to work on.
#ifndef NDX_STORAGE_INDEX_FIXTURE_H
#define NDX_STORAGE_INDEX_FIXTURE_H

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "storage/deletion_list.h"
#include "storage/file_set.h"
#include "storage/index_files.h"
#include "storage/key_file.h"
#include "storage/posting_codec.h"
#include "storage/posting_file.h"

namespace ndx::testing {

struct PostedKey {
    Key key;
    std::vector<std::pair<int32_t, std::vector<uint32_t>>> docs;  // document, positions
};

// Writes the key file and posting file of one pair (directories created)
// and returns the header written.
inline KeyFileHeader writePair(FileSet fs, const std::vector<PostedKey> &keys, uint8_t x_mark = 0) {
    createIndexDirectories(fs);
    KeyFile key_file = KeyFile::open(fs, "wb+");
    PostingFile postings = PostingFile::open(fs, "wb");
    KeyFileHeader h = newKeyFileHeader('D');
    h.gram_length = 2;
    h.char_width = 2;
    h.stored_width = 2;
    h.marks[3] = x_mark;
    key_file.writeHeader(h);
    for (const PostedKey &pk : keys) {
        posting::PostingEncoder encoder;
        for (const auto &[docno, positions] : pk.docs) {
            encoder.startDocument(docno);
            for (uint32_t p : positions) encoder.addPosition(p);
            h.highest_docno = std::max(h.highest_docno, docno);
        }
        Key k = pk.key;
        const std::vector<uint8_t> &data = encoder.finish();
        k.head.setPostingOffset(postings.append(data));
        k.head.posting_length = static_cast<uint32_t>(data.size());
        k.head.last_docno = encoder.lastDocno();
        k.head.doc_count = encoder.documentCount();
        key_file.writeKey(h, k, 0xFF);
    }
    key_file.writeHeader(h);
    key_file.buildFirstCharDirectory(h);
    key_file.close();
    postings.close();
    return h;
}

inline Key gramKey(uint8_t c0, uint8_t c1) { return Key::single(kind::kGram, std::vector<uint8_t>{c0, 1, c1, 1}); }

inline Key wordKey(const std::string &text) { return Key::word(std::vector<uint8_t>(text.begin(), text.end())); }

// A half of a part with a gram and a word key, its X-index pair (the word
// key does not pass the X test) and a deletion list holding deleted.
inline void writeHalf(const std::string &directory, const std::string &name, const IndexPart &part, int32_t generation,
                      std::vector<int32_t> deleted = {}) {
    const int32_t base = generation * 100;
    writePair(makeFileSet(name, directory, generation, kPrimaryPair, part),
              {{gramKey('a', 'b'), {{base + 1, {1, 4}}, {base + 2, {7}}}},
               {wordKey("a word longer than six bytes"), {{base + 2, {3}}}}});
    writePair(makeFileSet(name, directory, generation, kXIndexPair, part), {{gramKey('w', 'o'), {{0, {1}}}}});
    if (deleted.empty()) return;
    FileSet fs = makeFileSet(name, directory, generation, kPrimaryPair, part);
    makeDirectory(buildPath(fs, selector::kDeletionDirectory), 1);
    DeletionList list;
    list.add(deleted);
    list.save(buildPath(fs, selector::kDeletionList));
}

}  // namespace ndx::testing

#endif  // NDX_STORAGE_INDEX_FIXTURE_H
