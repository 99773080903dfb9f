// Test helper: a temporary directory removed with everything in it when the
// test ends.
#ifndef SEFX_MIGRATE_TEST_SCRATCH_H
#define SEFX_MIGRATE_TEST_SCRATCH_H

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace migrate::testing {

class Scratch {
public:
    Scratch() {
        std::string pattern = (std::filesystem::temp_directory_path() / "migratetest.XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~Scratch() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    Scratch(const Scratch &) = delete;
    Scratch &operator=(const Scratch &) = delete;

    const std::string &path() const { return path_; }
    std::string file(const std::string &name) const { return path_ + "/" + name; }

    // Creates (or replaces) the file `name` below the directory with `text`.
    std::string write(const std::string &name, const std::string &text = "x") const {
        const std::string full = file(name);
        std::ofstream(full) << text;
        return full;
    }

private:
    std::string path_;
};

}  // namespace migrate::testing

#endif  // SEFX_MIGRATE_TEST_SCRATCH_H
