// Deletion lists: the documents of one half that searches must skip.
//
// File (Main.DEL for the main half, Supp.DEL for the supplementary half, in
// the part's deletion directory; written through the file wrapper):
//
// | offset | size | field                                                     |
// |--------|------|-----------------------------------------------------------|
// | 0      | 4    | number of entries n                                       |
// | 4      | 28   | zero                                                      |
// | 32     | 4 n  | document numbers, ascending; a number entered twice is    |
// |        |      | stored twice                                              |
//
// All integers big-endian. A list without entries is not written. Readers
// treat the list as a set and bound n by the file's size.
#ifndef NDX_STORAGE_DELETION_LIST_H
#define NDX_STORAGE_DELETION_LIST_H

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "storage/file_set.h"

namespace ndx {

inline constexpr std::size_t kDeletionHeaderSize = 32;

class DeletionList {
public:
    // Reads a list file: 16 when its count does not fit the file, 11/3451
    // when the numbers cannot be held, the file wrapper's codes otherwise.
    static DeletionList load(const std::string &path);

    // Writes the list unless it is empty.
    void save(const std::string &path) const;
    // Adds numbers and keeps the list ascending (11/3452 when it cannot grow).
    void add(std::span<const int32_t> docnos);
    bool contains(int32_t docno) const;

    const std::vector<int32_t> &numbers() const { return numbers_; }
    bool empty() const { return numbers_.empty(); }

private:
    std::vector<int32_t> numbers_;
};

// The list of the descriptor's half, or an empty list when it has none.
DeletionList loadDeletionList(FileSet &fs);

}  // namespace ndx

#endif  // NDX_STORAGE_DELETION_LIST_H
