// Feeds fuzzed bytes to the deletion-list reader as a Main.DEL file. The
// reader either refuses the file with the return code of a damaged file or
// a short read, or gives a list that holds exactly the numbers its header
// counts, ascending, each of them found by contains(); such a list written
// again reads back the same.
#include <algorithm>
#include <cstdint>

#include "frame/fuzz_support.h"
#include "storage/big_endian.h"
#include "storage/deletion_list.h"

using ndx::fuzzing::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string path = ndx::fuzzing::scratchFile("Main.DEL", data, size);
    ndx::DeletionList list;
    if (!ndx::fuzzing::succeeds({ndx::kIntegrityLost, ndx::kReadError, ndx::kUnexpectedEof, ndx::kMemoryError},
                                [&] { list = ndx::DeletionList::load(path); })) {
        return 0;
    }
    check(size >= ndx::kDeletionHeaderSize);
    const std::vector<int32_t> &numbers = list.numbers();
    check(numbers.size() == ndx::be::load32(data));
    check(std::is_sorted(numbers.begin(), numbers.end()));
    for (const int32_t n : numbers) check(list.contains(n));

    if (list.empty()) return 0;
    const std::string again = ndx::fuzzing::scratchDirectory() + "/Again.DEL";
    list.save(again);
    check(ndx::DeletionList::load(again).numbers() == numbers);
    return 0;
}
