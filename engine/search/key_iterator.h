// Walking the vocabulary of an index: the key iterator steps through the
// gram and word keys of the main half's primary pair of one part in key
// order (the field-boundary keys before them are left out); the position
// iterator steps through the postings of the key the key iterator stands
// on, leaving out documents of the half's deletion list. Both read the
// index through the reader that searches use; the key estimate of a word
// (keyInformation) does too.
//
// Halves that keep their postings in block files are refused (50/5414).
#ifndef NDX_SEARCH_KEY_ITERATOR_H
#define NDX_SEARCH_KEY_ITERATOR_H

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "storage/index_reader.h"
#include "storage/key_file_format.h"

namespace ndx {

class KeyIterator {
public:
    // Opens the part's halves; 20 when the part does not exist.
    KeyIterator(const std::string &idxname, const std::string &idxdir, const IndexPart &part);

    bool hasMoreKeys() const { return next_ < end_; }
    // Makes the next key current (19 past the last).
    void nextKey();
    // Moves so that the next key is the first one not below the first run
    // of a normalized word: a gram key for an other run, a word key for a
    // word run.
    void seek(std::span<const uint8_t> normalized);

    // The current key in normalized characters of the index (17/5415 when
    // there is none).
    std::vector<uint8_t> keyText() const;
    // The current key's bytes as stored.
    std::vector<uint8_t> keyBytes() const;
    int32_t documentCount() const { return current().head.doc_count; }
    // The postings of the current key in documents not deleted.
    int32_t hitCount();

    int codepage() const { return half().primary.header.codepage; }
    OpenHalf &half() { return reader_.mainHalf(); }
    const OpenHalf &half() const { return const_cast<IndexReader &>(reader_).mainHalf(); }
    const Key &current() const;

private:
    IndexReader reader_;
    int64_t next_;
    int64_t end_;
    std::optional<Key> current_;
};

// Steps through the postings of a key iterator's current key.
class PositionIterator {
public:
    explicit PositionIterator(KeyIterator &keys);

    // Advances to the next posting of a live document when none is ready.
    bool hasMore();
    // Consumes the current posting.
    void next();
    // -1 when no posting is ready.
    int32_t documentNumber() const { return ready_ ? postings_[at_].docno : -1; }
    int32_t position() const { return ready_ ? postings_[at_].position : -1; }

private:
    struct Posting {
        int32_t docno;
        int32_t position;
    };
    std::vector<Posting> postings_;
    const DeletionList &deleted_;
    std::size_t at_ = 0;
    bool ready_ = false;
    bool started_ = false;
};

// The estimate of NDXgetKeyInfo: per half, the number of documents that
// may contain the word (normalized for the index).
struct KeyEstimate {
    int32_t windows = 0;     // keys looked up
    int32_t documents[2] = {0, 0};
};
KeyEstimate estimateDocuments(IndexReader &reader, std::span<const uint8_t> normalized);

}  // namespace ndx

#endif  // NDX_SEARCH_KEY_ITERATOR_H
