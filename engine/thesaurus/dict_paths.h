// Where the files of a dictionary lie.
//
// A dictionary is named by 1 to 8 characters (no path separator, not "."
// or "..") and a directory string: one directory, or two separated by one
// TAB (first part below 128 characters, second part below 128). A
// directory "\" stands for the empty string, so that files lie at the root.
// Every file is named directory "/" name "." extension.
//
// | set | word fixed | word variable | group fixed | group variable |
// |-----|------------|---------------|-------------|----------------|
// | 0   | wdf        | wdv           | grf         | grv            |  live
// | 1   | w1f        | w1v           | g1f         | g1v            |  being built
// | 2   | w2f        | w2v           | g2f         | g2v            |  work set
//
// With two directories a file of set 0 is read from the second directory
// when it exists there, else from the first; new files, work files and lock
// files (.lk1, .lk2, .lk3) always go to the first. The engine item index
// over the dictionary's words is the index of the same name in the first
// directory.
#ifndef NDX_THESAURUS_DICT_PATHS_H
#define NDX_THESAURUS_DICT_PATHS_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace ndx::cnet {

inline constexpr std::size_t kMaxNameLength = 8;
inline constexpr std::size_t kMaxDirectoryLength = 127;

enum class DictFile { kWordFixed = 0, kWordVariable = 1, kGroupFixed = 2, kGroupVariable = 3 };
inline constexpr std::array<DictFile, 4> kAllDictFiles{DictFile::kWordFixed, DictFile::kWordVariable,
                                                       DictFile::kGroupFixed, DictFile::kGroupVariable};
enum class DictSet { kLive = 0, kNew = 1, kWork = 2 };

class DictionaryPlace {
public:
    // 502 with errcode when name or directory break the rules above.
    DictionaryPlace(const char *name, const char *dir, int32_t errcode);

    const std::string &name() const { return name_; }
    const std::string &firstDirectory() const { return first_; }
    bool hasTwoDirectories() const { return two_; }

    // The path a file of a set is written to.
    std::string writePath(DictSet set, DictFile file) const;
    // The path a live file is read from (second directory first).
    std::string readPath(DictFile file) const;
    // A lock file: number 1, 2 or 3.
    std::string lockPath(int number) const;

    // How many of the four live files exist.
    int liveFilesPresent() const;
    // The check of every reader: 541 / 304 when one to three live files
    // exist; false when none does.
    bool liveDictionaryExists() const;

private:
    std::string join(const std::string &dir, const char *extension) const;

    std::string name_;
    std::string first_;
    std::string second_;
    bool two_ = false;
};

}  // namespace ndx::cnet

#endif  // NDX_THESAURUS_DICT_PATHS_H
