#include "thesaurus/dict_paths.h"

#include <cstring>

#include "storage/file_set.h"
#include "thesaurus/cnet_status.h"
#include "thesaurus/os_files.h"

namespace ndx::cnet {

namespace {

constexpr char kExtensions[3][4][4] = {
    {"wdf", "wdv", "grf", "grv"},
    {"w1f", "w1v", "g1f", "g1v"},
    {"w2f", "w2v", "g2f", "g2v"},
};

// "\" is the root: the empty string before the separator.
std::string directoryOf(std::string part) { return part == "\\" ? std::string() : part; }

bool validName(const char *name) {
    const std::size_t length = std::strlen(name);
    return length >= 1 && length <= kMaxNameLength && isSafeIndexName(name) && std::strchr(name, '\t') == nullptr;
}

}  // namespace

DictionaryPlace::DictionaryPlace(const char *name, const char *dir, int32_t errcode) {
    if (name == nullptr || dir == nullptr || !validName(name) || dir[0] == '\0') fail(kNameError, errcode);
    const std::string whole(dir);
    const std::size_t tab = whole.find('\t');
    if (tab == std::string::npos) {
        if (whole.size() > kMaxDirectoryLength) fail(kNameError, errcode);
        first_ = directoryOf(whole);
    } else {
        const std::string first = whole.substr(0, tab);
        const std::string second = whole.substr(tab + 1);
        if (first.empty() || second.empty() || second.find('\t') != std::string::npos ||
            first.size() > kMaxDirectoryLength || second.size() > kMaxDirectoryLength) {
            fail(kNameError, errcode);
        }
        first_ = directoryOf(first);
        second_ = directoryOf(second);
        two_ = true;
    }
    name_ = name;
}

std::string DictionaryPlace::join(const std::string &dir, const char *extension) const {
    return dir + "/" + name_ + "." + extension;
}

std::string DictionaryPlace::writePath(DictSet set, DictFile file) const {
    return join(first_, kExtensions[static_cast<int>(set)][static_cast<int>(file)]);
}

std::string DictionaryPlace::readPath(DictFile file) const {
    if (two_) {
        std::string second = join(second_, kExtensions[0][static_cast<int>(file)]);
        if (os::fileExists(second)) return second;
    }
    return writePath(DictSet::kLive, file);
}

std::string DictionaryPlace::lockPath(int number) const {
    const char *extensions[] = {"lk1", "lk2", "lk3"};
    return join(first_, extensions[number - 1]);
}

int DictionaryPlace::liveFilesPresent() const {
    int present = 0;
    for (DictFile file : kAllDictFiles) present += os::fileExists(readPath(file)) ? 1 : 0;
    return present;
}

bool DictionaryPlace::liveDictionaryExists() const {
    const int present = liveFilesPresent();
    if (present > 0 && present < 4) fail(kIntegrityLost, errcode::kPartialDictionary);
    return present == 4;
}

}  // namespace ndx::cnet
