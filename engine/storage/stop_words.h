// Stop words of a build: words that the text part does not index. Only
// their first occurrence in a build is registered (as a key without
// postings), so a search can tell a stop word from an unknown word.
//
// Stop-word text files hold one word per line (the line's first token,
// separated by blanks, line feeds and carriage returns; lines without a
// token are skipped, lines are read with up to 256 bytes). Each word is
// normalized like document text, must form exactly one word run of the
// index's separating rule, and is kept folded to one case. Lists are kept
// per length in sorted arrays and searched by bisection; the lists are
// stored with the index (storage/stop_word_file.h) so that a later build
// can reuse them.
#ifndef NDX_STORAGE_STOP_WORDS_H
#define NDX_STORAGE_STOP_WORDS_H

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "storage/stop_word_file.h"

namespace ndx {

struct StopWordRules {
    int codepage = 1;
    int width = 2;
    uint8_t word_rule = 0;
};

class StopWords {
public:
    StopWords() = default;

    // Reads count lists from the file (151 with the file name and the line
    // number: 1224 not one word, 1226 a second token, 2224 a word twice;
    // 3 / 1223 when the file cannot be opened).
    static StopWords readFiles(const std::string &path, int count, const StopWordRules &rules);
    // The lists as the index stores them, and back.
    static StopWords fromStored(std::vector<StopWordList> lists);
    const std::vector<StopWordList> &stored() const { return lists_; }

    bool empty() const { return lists_.empty(); }
    // Whether list 0 holds the case-folded word (normalized characters).
    bool contains(std::span<const uint8_t> folded_word) const;

private:
    void index();

    std::vector<StopWordList> lists_;
    // List 0 by word length in bytes, each sorted.
    std::map<std::size_t, std::vector<std::vector<uint8_t>>> by_length_;
};

// Folds normalized characters of a width to one case in place.
void foldWordCase(std::span<uint8_t> word, int width);

}  // namespace ndx

#endif  // NDX_STORAGE_STOP_WORDS_H
