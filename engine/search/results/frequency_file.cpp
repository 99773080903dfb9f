/*
 * Writes the frequency file of a struct-word search: the constructor creates it, writeDocument
 * appends a 20-byte header and its 8-byte entries per document, and finish closes it; failed
 * writes and a failed close are reported under the fixed name FREQUENCY_FILE rather than the path.
 */
#include "search/results/frequency_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "frame/status.h"
#include "search/search_run_errcodes.h"

namespace ndx {

namespace {
constexpr const char *kFrequencyFileName = "FREQUENCY_FILE";
}  // namespace

FrequencyFile::FrequencyFile(const std::string &path) {
    file_ = std::fopen(path.c_str(), "wb");
    if (file_ == nullptr) failFile(kOpenError, errcode::kSearchFrequencyOpen, path, errno);
}

FrequencyFile::~FrequencyFile() {
    if (file_ != nullptr) std::fclose(file_);
}

void FrequencyFile::write(const void *data, std::size_t size) {
    if (std::fwrite(data, size, 1, file_) != 1) failFile(kWriteError, errcode::kFrequencyWrite, kFrequencyFileName, errno);
}

void FrequencyFile::writeDocument(int32_t docno, int32_t value, std::span<const int32_t> counts) {
    // Only positive counts become entries: counts {2, 0, 5} give entry count 2, then (1, 2.0) and
    // (3, 5.0).
    const auto entries =
        static_cast<int32_t>(std::count_if(counts.begin(), counts.end(), [](int32_t c) { return c > 0; }));
    const int32_t header[5] = {docno, value > 0 ? value : 0, 0, 0, entries};
    static_assert(sizeof header == kFrequencyHeaderSize);
    write(header, sizeof header);
    for (std::size_t e = 0; e < counts.size(); ++e) {
        if (counts[e] <= 0) continue;
        uint8_t entry[kFrequencyEntrySize];
        const auto element = static_cast<int32_t>(e + 1);
        const float occurrences = static_cast<float>(counts[e]);
        std::memcpy(entry, &element, 4);
        std::memcpy(entry + 4, &occurrences, 4);
        write(entry, sizeof entry);
    }
}

void FrequencyFile::finish() {
    // file_ is cleared before fclose so the destructor never closes the stream again, also when
    // the close fails.
    std::FILE *f = file_;
    file_ = nullptr;
    if (std::fclose(f) != 0) failFile(kWriteError, errcode::kFrequencyWrite, kFrequencyFileName, errno);
}

}  // namespace ndx
