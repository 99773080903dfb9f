#include "storage/file_set.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

#include "frame/file_system.h"
#include "frame/status.h"
#include "storage/storage_errcodes.h"

namespace ndx {
namespace {

constexpr int32_t kDirectoryTooLong = 238;
constexpr int32_t kAlternateTooLong = 239;
constexpr int32_t kLastLevelNumber = 99;

uint8_t generationBits(int32_t generation) {
    if (generation == kNewMainHalf || generation == kNewSuppHalf) return selector::kNewVariant;
    if (generation == kOldMainHalf || generation == kOldSuppHalf) return selector::kOldVariant;
    return 0;
}

std::string_view variantOf(uint8_t sel) {
    if (sel & selector::kNewVariant) return ".new";
    if (sel & selector::kOldVariant) return ".old";
    return "";
}

std::string baseDirectory(const FileSet &fs, uint8_t sel) {
    const char sw = fs.switchFor(sel);
    const std::string &base = !fs.alternate_directory.empty() && sw == 'Y' ? fs.alternate_directory : fs.directory;
    return base == "/" ? std::string() : base;
}

std::string_view blockSuffix(uint8_t file, bool free_list) {
    static constexpr std::string_view kBlock[] = {"SB", "ND", "LF"};
    static constexpr std::string_view kFree[] = {"SC", "NC", "LC"};
    return (free_list ? kFree : kBlock)[file - selector::kSbFile];
}

bool isBlockFile(uint8_t file) { return file >= selector::kSbFile && file <= selector::kLfFile; }

std::string composePath(const FileSet &fs, uint8_t sel) {
    const uint8_t file = sel & selector::kFileMask;
    const bool want_directory = (sel & selector::kDirectory) != 0;
    const std::string index_dir = baseDirectory(fs, sel) + "/" + fs.index_name;
    const char letter = file == selector::kKeyFile ? fs.keyLetter() : fs.postingLetter();
    const std::string_view half = (fs.generation & 1) ? "supp" : "main";
    const std::string_view variant = variantOf(sel);

    if (file == selector::kStopWords) return index_dir + "/ndx.STP";
    if (sel & selector::kDeletionList) {
        std::string dir = index_dir + "/" + fs.part_prefix + "del" + std::string(variant);
        if (want_directory) return dir;
        return dir + ((fs.generation & 1) ? "/Supp.DEL" : "/Main.DEL");
    }
    if (fs.generation == kWorkPair) return baseDirectory(fs, sel) + "/" + fs.index_name + "." + std::string(3, letter);
    if (fs.generation >= kFirstLevelPair) {
        char number[4];
        const int32_t level = std::min(fs.generation - kFirstLevelPair, kLastLevelNumber);
        std::snprintf(number, sizeof number, "%02d", level);
        return baseDirectory(fs, sel) + "/" + fs.index_name + "." + letter + number;
    }
    const bool free_list = (sel & selector::kFreeList) != 0;
    if (isBlockFile(file) && !free_list) {
        if (want_directory) return index_dir;
        return index_dir + "/ndx." + letter + std::string(blockSuffix(file, false));
    }
    std::string half_dir = index_dir + "/" + fs.part_prefix + std::string(half) + std::string(variant);
    if (want_directory) return half_dir;
    if (file == selector::kKeyFile) return half_dir + "/ndx." + letter + "EY";
    if (isBlockFile(file)) return half_dir + "/ndx." + letter + std::string(blockSuffix(file, true));
    return half_dir + "/ndx." + letter + "OS";
}

}  // namespace

bool isSafeIndexName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos;
}

FileSet makeFileSet(std::string_view index_name, std::string_view directory_string, int32_t generation,
                    uint8_t pair, const IndexPart &part) {
    const std::size_t tab = directory_string.find('\t');
    const std::string_view directory = directory_string.substr(0, tab);
    const std::string_view alternate =
        tab == std::string_view::npos ? std::string_view() : directory_string.substr(tab + 1);
    if (directory.size() > kMaxDirectoryLength) fail(kNameTooLong, kDirectoryTooLong);
    if (alternate.size() > kMaxDirectoryLength) fail(kNameTooLong, kAlternateTooLong);
    if (index_name.size() > kMaxDescriptorNameLength || !isSafeIndexName(index_name)) {
        fail(kIndexNameError, errcode::kDescriptorNameIncorrect);
    }
    FileSet fs;
    fs.directory = directory;
    fs.alternate_directory = alternate;
    fs.index_name = index_name;
    fs.pair = pair;
    fs.generation = generation;
    fs.key_switch = fs.other_switch = alternate.empty() ? 'N' : 'Y';
    fs.letters = part.letters;
    fs.part_prefix = part.prefix;
    return fs;
}

std::string buildPath(const FileSet &fs, uint8_t sel) {
    std::string path = composePath(fs, sel | generationBits(fs.generation));
    if (path.size() > kMaxPathLength) {
        CNdxException e(kNameTooLong, errcode::kPathTooLong);
        setStatusFileName(e.status().errfname1, path);
        throw e;
    }
    return path;
}

bool pathExists(const std::string &path) {
    struct stat st;
    return fileSystem().stat(path, &st) == 0;
}

bool fileExists(FileSet &fs, uint8_t sel) {
    if (!fs.alternate_directory.empty()) {
        char &sw = fs.switchFor(sel);
        sw = 'Y';
        if (pathExists(buildPath(fs, sel))) return true;
        sw = 'N';
    }
    return pathExists(buildPath(fs, sel));
}

}  // namespace ndx
