// Helpers of the libFuzzer targets: a scratch directory for the files a
// target hands to a reader (removed when the run ends), the check that
// stops a run at a finding, and the test that a failure carries only one
// of the return codes a reader may give for damaged input.
#ifndef NDX_FRAME_FUZZ_SUPPORT_H
#define NDX_FRAME_FUZZ_SUPPORT_H

#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>

#include "frame/status.h"

namespace ndx::fuzzing {

// A finding: libFuzzer keeps the input that got here.
inline void check(bool ok) {
    if (!ok) __builtin_trap();
}

// Made once per process; its name outlives the static destructors, which
// run before the handler that removes it.
inline const std::string &scratchDirectory() {
    static const std::string *const dir = [] {
        char pattern[] = "/tmp/ndxfuzz.XXXXXX";
        check(::mkdtemp(pattern) != nullptr);
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(scratchDirectory(), ignored);
        });
        return new std::string(pattern);
    }();
    return *dir;
}

// A file of the scratch directory holding the bytes; returns its path.
inline std::string scratchFile(const std::string &name, const void *data, std::size_t size) {
    const std::string path = scratchDirectory() + "/" + name;
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(static_cast<const char *>(data), static_cast<std::streamsize>(size));
    return path;
}

// Runs work: true when it succeeds, false when it throws a status record
// with one of the allowed return codes; any other code is a finding.
template <class Work>
bool succeeds(std::initializer_list<int32_t> allowed, Work &&work) {
    try {
        work();
        return true;
    } catch (const CNdxException &e) {
        bool listed = false;
        for (const int32_t retcode : allowed) listed = listed || e.status().retcode == retcode;
        check(listed);
        return false;
    }
}

}  // namespace ndx::fuzzing

#endif  // NDX_FRAME_FUZZ_SUPPORT_H
