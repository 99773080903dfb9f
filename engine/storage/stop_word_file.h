// The stop-word file ndx.STP of an index: the stop-word lists it was built
// with, kept so that a later build can reuse them.
//
// | offset            | size | field                                         |
// |-------------------|------|-----------------------------------------------|
// | 0                 | 1    | number of lists L                             |
// | 1                 | 63   | zero                                          |
// | 64 + 128 i        | 128  | descriptor of list i:                         |
// |   +0              | 40   |   ten counts of words of 1 to 10 characters   |
// |   +40             | 4    |   number of words                             |
// |   +44             | 4    |   list attribute                              |
// |   +48             | 4    |   bytes of source strings, NULs included      |
// |   +52             | 2    |   character width                             |
// |   +54             | 74   |   zero                                        |
// | 64 + 128 L        |      | per list, in order:                           |
// |                   |      |   the words of 1 character, of 2, ... of 10   |
// |                   |      |   (count x length x width bytes each)         |
// |                   |      |   the longer words, each a 2-byte character   |
// |                   |      |   count followed by its characters            |
// |                   |      |   the source strings, each ending in a NUL    |
//
// All integers big-endian. Words are normalized characters of the list's
// width, grouped by length and sorted by their bytes within a length.
#ifndef NDX_STORAGE_STOP_WORD_FILE_H
#define NDX_STORAGE_STOP_WORD_FILE_H

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace ndx {

inline constexpr std::size_t kStopWordHeaderSize = 64;
inline constexpr std::size_t kStopWordDescriptorSize = 128;
inline constexpr std::size_t kGroupedWordLengths = 10;

struct StopWordList {
    uint32_t attribute = 0;
    uint16_t width = 2;
    std::vector<std::vector<uint8_t>> words;  // normalized, a whole number of characters each
    std::vector<std::string> sources;         // the words as the stop-word text file gave them

    bool operator==(const StopWordList &) const = default;
};

// Writes the lists and flushes the file and its directory to stable
// storage (5 when that fails); the words of each list are stored sorted by
// length and bytes. A word that is not a whole number of characters, or more than
// 65535 characters, is 17; more than 255 lists is 17.
void writeStopWordFile(const std::string &path, std::span<const StopWordList> lists);
// Reads the lists, words in stored order. A file that contradicts its own
// counts, or stores a word of ten characters or fewer (an empty one too)
// among the longer words, is 16; open 3, read 4.
std::vector<StopWordList> readStopWordFile(const std::string &path);

}  // namespace ndx

#endif  // NDX_STORAGE_STOP_WORD_FILE_H
