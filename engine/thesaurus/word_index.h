// The engine item index over a dictionary's words: how the thesaurus finds
// a word by its text.
//
// The index has the dictionary's name and lies in its first directory. It
// holds an item part only (one case); document n is word n, with one
// character item, number 1, holding the word's display form. Building it
// goes through the engine's build layer, finding words through its search
// layer (item condition 'C' on item 1, case-insensitive, with the caller's
// precision and mask characters), so a word is found exactly as an item
// search would find it.
#ifndef NDX_THESAURUS_WORD_INDEX_H
#define NDX_THESAURUS_WORD_INDEX_H

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "search/search_run.h"
#include "thesaurus/dict_paths.h"

namespace ndx {
struct BuildHandle;
}

namespace ndx::cnet {

// A build of the item index; cancelled when dropped before commit().
class WordIndexBuild {
public:
    WordIndexBuild(const DictionaryPlace &place, int codepage);
    ~WordIndexBuild();
    WordIndexBuild(const WordIndexBuild &) = delete;
    WordIndexBuild &operator=(const WordIndexBuild &) = delete;

    void addWord(int32_t number, std::span<const uint8_t> display);
    // Writes the new index under its temporary name.
    void last();
    // Switches the new index in.
    void commit();

private:
    BuildHandle *handle_ = nullptr;
};

// The precision of an exact match, the only one lookups take.
inline constexpr uint16_t kExactPrecision = 100;

struct WordQuery {
    std::span<const uint8_t> word;  // code page bytes
    uint16_t precision = kExactPrecision;
    char mask[2] = {0, 0};
};

// The word numbers whose display form matches, ascending. handle keeps the
// engine's read buffers between lookups.
std::vector<uint32_t> findWords(SearchHandle &handle, const DictionaryPlace &place, int codepage,
                                const WordQuery &query);

// Deletes the item index (absent is no error).
void deleteWordIndex(const DictionaryPlace &place);

}  // namespace ndx::cnet

#endif  // NDX_THESAURUS_WORD_INDEX_H
