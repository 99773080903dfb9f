// Test helpers of the frame: a scratch directory that is also the current
// directory while a test runs, for the files the engine reads from there.
#ifndef NDX_FRAME_TEST_SUPPORT_H
#define NDX_FRAME_TEST_SUPPORT_H

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace ndx::testing {

class ScratchDir {
public:
    explicit ScratchDir(bool enter = false) {
        std::string pattern = (std::filesystem::temp_directory_path() / "ndxtest.XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        path_ = pattern;
        if (enter) {
            old_cwd_ = std::filesystem::current_path();
            std::filesystem::current_path(path_);
        }
    }
    ~ScratchDir() {
        if (!old_cwd_.empty()) std::filesystem::current_path(old_cwd_);
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    ScratchDir(const ScratchDir &) = delete;
    ScratchDir &operator=(const ScratchDir &) = delete;

    const std::string &path() const { return path_; }
    std::string file(const std::string &name) const { return path_ + "/" + name; }

private:
    std::string path_;
    std::filesystem::path old_cwd_;
};

}  // namespace ndx::testing

#endif  // NDX_FRAME_TEST_SUPPORT_H
