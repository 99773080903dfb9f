// Feeds stop-word files built from fuzzed bytes to the reader. The input
// gives the number of lists, and per list its ten word counts (kept small
// unless a selector bit lets them be anything), its total, attribute, size
// of source strings and width; the rest is the lists' data. The reader
// either refuses the file as damaged or gives lists that, written again,
// read back as the same words (sorted by length and bytes, as the writer
// stores them), attributes, widths and source strings.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "frame/fuzz_support.h"
#include "storage/big_endian.h"
#include "storage/stop_word_file.h"

namespace {

using ndx::fuzzing::check;
using Bytes = std::vector<uint8_t>;

// Takes bytes from the front of the input; zeros once it is used up.
struct Input {
    const uint8_t *data;
    std::size_t size;
    uint8_t byte() { return size ? (--size, *data++) : 0; }
    uint32_t value(bool small) {
        const uint8_t b[4] = {byte(), byte(), byte(), byte()};
        const uint32_t raw = ndx::be::load32(b);
        return small ? raw % 8 : raw;
    }
};

// One descriptor. Selector bits: 0x80 leaves the counts as given, 0x40
// makes the total agree with the grouped counts plus a few longer words,
// 0x20 leaves the width as given (else 1 to 3).
void fillDescriptor(Input &in, uint8_t *descriptor) {
    const uint8_t sel = in.byte();
    const bool small = (sel & 0x80) == 0;
    uint32_t grouped = 0;
    for (std::size_t k = 0; k < ndx::kGroupedWordLengths; ++k) {
        const uint32_t count = in.value(small);
        ndx::be::store32(descriptor + 4 * k, count);
        grouped += count;
    }
    const uint32_t longer = in.value(true);
    ndx::be::store32(descriptor + 40, (sel & 0x40) ? grouped + longer % 3 : in.value(small));
    ndx::be::store32(descriptor + 44, in.value(false));
    ndx::be::store32(descriptor + 48, in.value(small) * 4);
    const uint16_t width = (sel & 0x20) ? static_cast<uint16_t>(in.value(false)) : static_cast<uint16_t>(1 + sel % 3);
    ndx::be::store16(descriptor + 52, width);
}

Bytes stopWordFile(Input &in) {
    const uint8_t lists = in.byte() % 4;
    Bytes file(ndx::kStopWordHeaderSize + ndx::kStopWordDescriptorSize * lists, 0);
    file[0] = lists;
    for (uint8_t i = 0; i < lists; ++i) {
        fillDescriptor(in, file.data() + ndx::kStopWordHeaderSize + ndx::kStopWordDescriptorSize * i);
    }
    file.insert(file.end(), in.data, in.data + in.size);
    return file;
}

// What the writer keeps of a list: its words in stored order.
ndx::StopWordList asStored(ndx::StopWordList list) {
    std::sort(list.words.begin(), list.words.end(), [](const Bytes &a, const Bytes &b) {
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    return list;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    Input in{data, size};
    const Bytes file = stopWordFile(in);
    const std::string path = ndx::fuzzing::scratchFile("ndx.STP", file.data(), file.size());
    std::vector<ndx::StopWordList> lists;
    if (!ndx::fuzzing::succeeds({ndx::kIntegrityLost, ndx::kReadError, ndx::kMemoryError},
                                [&] { lists = ndx::readStopWordFile(path); })) {
        return 0;
    }
    check(lists.size() == file[0]);
    for (const ndx::StopWordList &list : lists) {
        check(list.width != 0);
        for (const Bytes &word : list.words) check(!word.empty() && word.size() % list.width == 0);
    }

    const std::string again = ndx::fuzzing::scratchDirectory() + "/again.STP";
    ndx::writeStopWordFile(again, lists);
    const std::vector<ndx::StopWordList> reread = ndx::readStopWordFile(again);
    check(reread.size() == lists.size());
    for (std::size_t i = 0; i < lists.size(); ++i) check(reread[i] == asStored(lists[i]));
    return 0;
}
