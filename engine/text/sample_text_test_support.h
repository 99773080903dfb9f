// Test support: the sample texts of the code pages (engine/text/testdata/
// page_NN.txt, one per page, written by tools/gen_text_samples.py through
// iconv) and their lines.
#ifndef NDX_TEXT_SAMPLE_TEXT_TEST_SUPPORT_H
#define NDX_TEXT_SAMPLE_TEXT_TEST_SUPPORT_H

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace ndx::testing {

// The sample text of a code page; empty when the file cannot be read.
inline std::vector<uint8_t> readSample(int page) {
    const char *root = std::getenv("NDX_SOURCE_DIR");
    char name[64];
    std::snprintf(name, sizeof name, "/engine/text/testdata/page_%02d.txt", page);
    std::ifstream in(std::string(root != nullptr ? root : ".") + name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The text cut at every line_feed byte (which is left out); n line feeds give n + 1 lines.
inline std::vector<std::vector<uint8_t>> linesOf(const std::vector<uint8_t> &text, uint8_t line_feed) {
    std::vector<std::vector<uint8_t>> lines(1);
    for (const uint8_t b : text) {
        if (b == line_feed) {
            lines.emplace_back();
        } else {
            lines.back().push_back(b);
        }
    }
    return lines;
}

}  // namespace ndx::testing

#endif
