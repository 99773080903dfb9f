#include "storage/temp_names.h"

#include <sys/stat.h>

#include <cerrno>
#include <ctime>
#include <functional>

#include "frame/file_system.h"
#include "frame/status.h"

namespace ndx {
namespace {

constexpr int kAttempts = 100;
// Added to the seed after a name was taken; odd, so successive seeds differ
// in their lowest base-36 digit too.
constexpr uint64_t kSeedStep = 7919;
constexpr int32_t kNoTemporaryDirectory = 2115;
constexpr int32_t kNoTemporaryFile = 252;

// dir/name, where a directory of exactly "/" adds no second slash.
std::string pathIn(const std::string &dir, const std::string &name) {
    return (dir == "/" ? std::string() : dir) + "/" + name;
}

// Tries names from the seed until makeEntry succeeds; makeEntry returns 0 or
// the errno of its failure, EEXIST meaning the name was taken.
std::string createUnique(const std::string &dir, const std::string &prefix, int digits, const std::string &suffix,
                         uint64_t seed, int32_t retcode, int32_t exhausted_errcode, const char *exhausted_name,
                         const std::function<int(const std::string &)> &makeEntry) {
    for (int attempt = 0; attempt < kAttempts; ++attempt, seed += kSeedStep) {
        const std::string path = pathIn(dir, prefix + base36Digits(seed, digits) + suffix);
        const int err = makeEntry(path);
        if (err == 0) return path;
        if (err != EEXIST) failFile(retcode, err, path, err);
    }
    failFile(retcode, exhausted_errcode, exhausted_name, 0);
}

int makeDirectory(const std::string &path) { return fileSystem().mkdir(path, 0777) == 0 ? 0 : errno; }

}  // namespace

std::string base36Digits(uint64_t seed, int digits) {
    static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string out;
    for (int i = 0; i < digits; ++i, seed /= 36) out += kDigits[seed % 36];
    return out;
}

uint64_t scratchSeed() {
    return static_cast<uint64_t>(std::time(nullptr)) + static_cast<uint64_t>(std::clock());
}

std::string createTemporaryIndexDirectory(const std::string &outdir, uint64_t seed) {
    return createUnique(outdir, "ndx!", 4, "", seed, kDirCreateError, kNoTemporaryDirectory, "Temporary Directory",
                        makeDirectory);
}

TemporaryFile createTemporaryFile(const std::string &dir, uint64_t seed) {
    TemporaryFile file;
    // The stream is a piece directory: making it exclusively claims the
    // name, then the stream opens it for update and creates its first piece.
    file.path = createUnique(dir, "!", 7, ".ndx", seed, kOpenError, kNoTemporaryFile, "Temporary File",
                             [&](const std::string &path) {
                                 const int err = makeDirectory(path);
                                 if (err != 0) return err;
                                 int open_err = 0;
                                 file.stream = SegStream::open(path, "rb+", &open_err);
                                 if (!file.stream) fileSystem().rmdir(path);
                                 return open_err;
                             });
    return file;
}

}  // namespace ndx
