/*
 * Answers whether a document number is held and not deleted in an existing main or supplementary
 * half of a part. The constructor loads each half's document numbers and deletion list. inUse
 * scans them with cursors that only move forward, so queries must come in non-decreasing number
 * order.
 */
#include "indexing/number_checker.h"

#include "storage/deletion_list.h"
#include "storage/index_reader.h"
#include "storage/key_file.h"

namespace ndx {

NumberChecker::NumberChecker(const std::string &index_name, const std::string &directory, const IndexPart &part) {
    for (int32_t generation : {kMainHalf, kSuppHalf}) {
        FileSet fs = makeFileSet(index_name, directory, generation, kPrimaryPair, part);
        KeyFileHeader h;
        // A half is loaded only when the probe reports 'E'.
        if (probeIndex(fs, &h) != 'E') continue;
        KeyFile keys = KeyFile::open(fs, "rb");
        Half half;
        for (const DocTableEntry &e : keys.readDocumentTable(h)) half.documents.push_back(e.docno);
        keys.close();
        half.deleted = loadDeletionList(fs).numbers();
        halves_.push_back(std::move(half));
    }
}

// A number below an earlier query may be missed, because the cursors never move back.
bool NumberChecker::inUse(int32_t docno) {
    for (Half &h : halves_) {
        while (h.doc_at < h.documents.size() && h.documents[h.doc_at] < docno) ++h.doc_at;
        while (h.deleted_at < h.deleted.size() && h.deleted[h.deleted_at] < docno) ++h.deleted_at;
        const bool held = h.doc_at < h.documents.size() && h.documents[h.doc_at] == docno;
        const bool deleted = h.deleted_at < h.deleted.size() && h.deleted[h.deleted_at] == docno;
        if (held && !deleted) return true;
    }
    return false;
}

}  // namespace ndx
