// The occurrences of a search operand, document by document, kept flat:
// one array of every occurrence in document order, and per document its
// number and where its occurrences begin in that array. A document's
// occurrences are read as a span into the array, so building and reading a
// list costs no allocation per document.
//
// | member | per        | content                                         |
// |--------|------------|-------------------------------------------------|
// | docs_  | document   | document number, index of its first occurrence  |
// | occs_  | occurrence | position, length in characters, match quality   |
//
// A document's occurrences end where the next document's begin (the last
// document's at the end of occs_).
//
// A list made from a key's postings (ofPostings) keeps them encoded: per
// document its number and the offset in postings_ of its first chunk; its
// chunks end where the next document's begin. Evaluation decodes only the
// documents it visits (decodedAt), into a buffer of the reader's reused for
// each; any other read of occurrences first decodes the whole list into the
// flat form. An encoded list may be told to give each document's positions
// in order and each once (keepDistinctPositions), as a merge of lists does:
// it then stays encoded in a merge of one list.
#ifndef NDX_SEARCH_MATCH_HIT_LIST_H
#define NDX_SEARCH_MATCH_HIT_LIST_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>
#include <vector>

namespace ndx {

// quality: the match quality in percent, below 100 only for an
// approximate (fuzzy) occurrence.
struct Occurrence {
    int32_t position;
    uint16_t length;
    uint8_t quality = 100;
};

// Whether the positions ascend strictly (no two occurrences at one place).
inline bool positionsAscendStrictly(std::span<const Occurrence> occs) {
    return std::adjacent_find(occs.begin(), occs.end(), [](const Occurrence &a, const Occurrence &b) {
               return a.position >= b.position;
           }) == occs.end();
}

// The occurrences of an operand in one document, ascending by position: a
// view into its HitList, valid while the list is not changed.
struct DocHits {
    int32_t docno;
    std::span<const Occurrence> occs;
};

// Ascending by document number.
class HitList {
public:
    class Iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = DocHits;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = DocHits;

        Iterator() = default;
        Iterator(const HitList *list, std::size_t index) : list_(list), index_(index) {}
        DocHits operator*() const { return (*list_)[index_]; }
        Iterator &operator++() {
            ++index_;
            return *this;
        }
        Iterator operator++(int) {
            Iterator before = *this;
            ++index_;
            return before;
        }
        bool operator==(const Iterator &other) const { return index_ == other.index_; }

    private:
        const HitList *list_ = nullptr;
        std::size_t index_ = 0;
    };

    // The documents of a key's postings (chunks in the code of
    // posting_codec.h), each occurrence with the given length; positions are
    // decoded when first read.
    static HitList ofPostings(std::vector<uint8_t> postings, uint16_t length);
    // The same list decoded at once, for readers of every occurrence.
    static HitList decodedPostings(std::span<const uint8_t> postings, uint16_t length);

    std::size_t size() const { return docs_.size(); }
    bool encoded() const { return encoded_; }
    // Every document decoded from now on gives its positions ascending and
    // each once (with one length and quality, equal positions are equal
    // occurrences).
    void keepDistinctPositions() { distinct_ = true; }
    bool empty() const { return docs_.empty(); }
    std::size_t occurrenceCount() const {
        decodeAll();
        return occs_.size();
    }
    // At least occurrenceCount(), known without decoding.
    std::size_t occurrenceBound() const { return encoded_ ? position_bytes_ : occs_.size(); }
    int32_t docno(std::size_t index) const { return docs_[index].docno; }
    DocHits operator[](std::size_t index) const {
        decodeAll();
        return flatAt(index);
    }
    // Whether the document at index has any occurrence, decoding nothing.
    bool holdsRecords(std::size_t index) const;
    // The document at index, decoding only its own positions into buffer
    // when the list is still encoded: the view is then valid until buffer
    // changes. Readers with buffers of their own may walk one list together.
    DocHits decodedAt(std::size_t index, std::vector<Occurrence> &buffer) const;
    // The same into the list's own buffer: valid until the next visit.
    DocHits visit(std::size_t index) { return decodedAt(index, visited_); }
    Iterator begin() const { return {this, 0}; }
    Iterator end() const { return {this, docs_.size()}; }

    // The index of the first document not below docno at or after from
    // (size() when there is none).
    std::size_t seek(int32_t docno, std::size_t from = 0) const;
    // The occurrences of docno; nothing when the list does not hold it.
    std::span<const Occurrence> find(int32_t docno) const;

    // Makes docno the last document unless it already is (documents must
    // be added ascending).
    void openDocument(int32_t docno) {
        decodeAll();
        if (docs_.empty() || docs_.back().docno != docno) docs_.push_back({docno, static_cast<uint32_t>(occs_.size())});
    }
    // Adds an occurrence to the last document.
    void append(Occurrence occurrence) { occs_.push_back(occurrence); }
    // Adds an occurrence to docno, opening it when needed.
    void add(int32_t docno, Occurrence occurrence) {
        openDocument(docno);
        append(occurrence);
    }
    // Adds docno with the given occurrences; a document without any is kept.
    void addDocument(int32_t docno, std::span<const Occurrence> occurrences);
    // Keeps the first count occurrences in document order and the documents
    // up to the one holding the last of them; false when nothing was cut.
    bool keepFirst(std::size_t count);
    void reserveOccurrences(std::size_t count) { occs_.reserve(count); }

private:
    struct Doc {
        int32_t docno;
        uint32_t first;  // index of its first occurrence in occs_
    };

    DocHits flatAt(std::size_t index) const {
        const std::size_t first = docs_[index].first;
        return {docs_[index].docno, {occs_.data() + first, endOf(index) - first}};
    }
    // Where the document's occurrences (or, encoded, its chunks) end.
    std::size_t endOf(std::size_t index) const {
        if (index + 1 < docs_.size()) return docs_[index + 1].first;
        return encoded_ ? postings_.size() : occs_.size();
    }
    // Appends the positions of the chunks in postings_ [first, end).
    void decodeChunks(std::size_t first, std::size_t end, std::vector<Occurrence> &out) const;
    // Turns an encoded list into the flat form; reads of a const list need
    // it, hence the mutable members.
    void decodeAll() const {
        if (encoded_) decodeEveryDocument();
    }
    void decodeEveryDocument() const;

    mutable std::vector<Doc> docs_;
    mutable std::vector<Occurrence> occs_;
    mutable std::vector<uint8_t> postings_;  // while encoded
    mutable bool encoded_ = false;
    uint16_t length_ = 0;                     // of every occurrence of an encoded list
    bool distinct_ = false;                   // decoded positions sorted, repeats dropped
    std::size_t position_bytes_ = 0;          // of an encoded list, without chunk headers
    std::vector<Occurrence> visited_;         // the last visited document's occurrences
};

}  // namespace ndx

#endif  // NDX_SEARCH_MATCH_HIT_LIST_H
