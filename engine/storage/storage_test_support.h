// Test helpers of the storage layer: the outcome of a call that may throw
// the status record, and small file fixtures.
#ifndef NDX_STORAGE_STORAGE_TEST_SUPPORT_H
#define NDX_STORAGE_STORAGE_TEST_SUPPORT_H

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "frame/status.h"

namespace ndx::testing {

struct Outcome {
    int32_t retcode = 0;
    int32_t errcode = 0;
    bool operator==(const Outcome &) const = default;
};

inline std::ostream &operator<<(std::ostream &os, const Outcome &o) {
    return os << "{" << o.retcode << ", " << o.errcode << "}";
}

// Runs call and reports the status record it threw, or {0, 0}.
template <class Call>
Outcome outcomeOf(Call &&call) {
    try {
        call();
    } catch (const CNdxException &e) {
        return {e.status().retcode, e.status().errcode};
    }
    return {};
}

inline void writeFile(const std::string &path, const std::vector<uint8_t> &bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

}  // namespace ndx::testing

#endif  // NDX_STORAGE_STORAGE_TEST_SUPPORT_H
