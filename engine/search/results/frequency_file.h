// The frequency file of a struct-word search: for every delivered document,
// in delivery order, a header followed by one entry per word found in it.
// Integers and floats in host order (little-endian on the delivery
// platform).
//
// Document header, 20 bytes:
// | offset | size | field                                                   |
// |--------|------|---------------------------------------------------------|
// | 0      | 4    | document number (int32)                                 |
// | 4      | 4    | document value (int32): the first value of the          |
// |        |      | document's entry in the document table, 0 when absent   |
// |        |      | or negative                                             |
// | 8      | 4    | 0                                                       |
// | 12     | 4    | 0                                                       |
// | 16     | 4    | entry count (int32)                                     |
// Entry, 8 bytes, ascending by element number, words with occurrences only:
// | 0      | 4    | element number of the word in struct_word, from 1       |
// | 4      | 4    | occurrences of the word in the document (float32)       |
//
// The file is created ("wb") when the search starts: failing that is an
// open error (3) on its path; a failed write is 5/705 with the file name
// "FREQUENCY_FILE".
#ifndef NDX_SEARCH_RESULTS_FREQUENCY_FILE_H
#define NDX_SEARCH_RESULTS_FREQUENCY_FILE_H

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

namespace ndx {

inline constexpr std::size_t kFrequencyHeaderSize = 20;
inline constexpr std::size_t kFrequencyEntrySize = 8;

class FrequencyFile {
public:
    explicit FrequencyFile(const std::string &path);
    ~FrequencyFile();
    FrequencyFile(const FrequencyFile &) = delete;
    FrequencyFile &operator=(const FrequencyFile &) = delete;

    // counts[e]: the occurrences of element number e + 1; zero counts are
    // left out.
    void writeDocument(int32_t docno, int32_t value, std::span<const int32_t> counts);

    // Closes the file; a failing close is a write failure.
    void finish();

private:
    void write(const void *data, std::size_t size);

    std::FILE *file_ = nullptr;
};

}  // namespace ndx

#endif  // NDX_SEARCH_RESULTS_FREQUENCY_FILE_H
