// Feeds fuzzed bytes to the reader of the system parameter file NDXSYS,
// in the batch and in the online column, with and without the caller's
// NDXSysParm (whose fields come from the input too). Whatever the file
// holds, the settings stay within their documented ranges: the pool size
// and growth step are the defaults or values from the allowed ranges, the
// display and no-cancel settings one of their two letters.
#include <cstdint>
#include <cstring>

#include "indexing/build_params.h"
#include "frame/fuzz_support.h"

namespace {

using ndx::fuzzing::check;

bool within(int32_t value, int32_t low, int32_t high) { return value >= low && value <= high; }

void checkSettings(const ndx::SystemSettings &s) {
    check(within(s.pool_size, 8192, 0x8000000));
    check(within(s.pool_growth, 8192, 0x200000));
    check(s.display == 'D' || s.display == 'N');
    check(s.nocancel == 'Y' || s.nocancel == 'N');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    NDXSysParm sys{};
    if (size >= sizeof sys.poolsize + sizeof sys.poolsizedelta + 2) {
        std::memcpy(&sys.poolsize, data, sizeof sys.poolsize);
        std::memcpy(&sys.poolsizedelta, data + sizeof sys.poolsize, sizeof sys.poolsizedelta);
        sys.displaylog = static_cast<char>(data[8]);
        sys.nocancel = static_cast<char>(data[9]);
    }
    const std::string path = ndx::fuzzing::scratchFile("NDXSYS", data, size);
    for (const char batchonline : {'B', 'O'}) {
        checkSettings(ndx::loadSystemSettings(batchonline, nullptr, path));
        checkSettings(ndx::loadSystemSettings(batchonline, &sys, path));
    }
    return 0;
}
