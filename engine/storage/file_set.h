// The file set descriptor and the paths of an index.
//
// An index N in parent directory D lives in D/N. It has a text part (prefix
// "Full", file letters "KPLQ") and an item part ("Item", "MRNS"); each part
// has a main and a supplementary half, each half a primary pair and an
// X-index pair of a key file and a posting file. A descriptor names one pair
// of one half of one part in one generation; every path comes from a
// descriptor and a selector byte.
//
// Selector bits: 0-2 the file (0 key, 1 postings, 2 SB, 3 ND, 4 LF block
// file, 7 stop words), 3 the deletion list, 4 the free-block list of a block
// file, 5 the directory instead of the file, 6 ".new", 7 ".old" (both: ".new").
// Generations 2/3 add bit 6 and 4/5 bit 7. Letters: k = the pair's key
// letter, p = its posting letter, c = k for file 0 and p otherwise;
// P = part prefix; H = "main" for even, "supp" for odd generations;
// V = "", ".new" or ".old"; B = the base directory.
//
// | selector               | path                                      |
// |------------------------|-------------------------------------------|
// | 7                      | B/N/ndx.STP                               |
// | 8                      | B/N/PdelV/Main.DEL or B/N/PdelV/Supp.DEL  |
// | 8 + 0x20               | B/N/PdelV                                 |
// | any, generation 6      | B/N.ccc                                   |
// | any, generation 7 + L  | B/N.cLL (LL = L in two digits, at most 99)|
// | 2, 3, 4                | B/N/ndx.pSB, B/N/ndx.pND, B/N/ndx.pLF     |
// | 2, 3, 4 + 0x20         | B/N                                       |
// | 0                      | B/N/PHV/ndx.kEY                           |
// | 1                      | B/N/PHV/ndx.pOS                           |
// | 2, 3, 4 + 0x10         | B/N/PHV/ndx.pSC, ndx.pNC, ndx.pLC         |
// | other + 0x20           | B/N/PHV (the half directory)              |
//
// B is the alternate directory when it is not empty and the descriptor's
// switch for the selector says 'Y' (one switch for the selectors whose file
// bits are 0, one for the rest), else the directory; a base of "/" is
// written as empty so that paths start with a single '/'. Paths are at most
// 223 bytes.
#ifndef NDX_STORAGE_FILE_SET_H
#define NDX_STORAGE_FILE_SET_H

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "ndx_frame.h"

namespace ndx {

inline constexpr std::size_t kMaxIndexNameLength = 63;
inline constexpr std::size_t kMaxDescriptorNameLength = 95;
inline constexpr std::size_t kMaxDirectoryLength = 127;
inline constexpr std::size_t kMaxPathLength = 223;

// One part of an index: its file letters (primary key, primary postings,
// X-index key, X-index postings), its path prefix and its processed bit.
struct IndexPart {
    std::string_view letters;
    std::string_view prefix;
    uint8_t processed_bit;
};
inline constexpr IndexPart kTextPart{"KPLQ", "Full", NDX_PROCESSED_FULL};
inline constexpr IndexPart kItemPart{"MRNS", "Item", NDX_PROCESSED_ITEM};
inline constexpr std::array<IndexPart, 2> kParts{kTextPart, kItemPart};

enum Generation : int32_t {
    kMainHalf = 0,
    kSuppHalf = 1,
    kNewMainHalf = 2,
    kNewSuppHalf = 3,
    kOldMainHalf = 4,
    kOldSuppHalf = 5,
    kWorkPair = 6,
    kFirstLevelPair = 7,
};

enum PairIndex : uint8_t { kPrimaryPair = 0, kXIndexPair = 1 };

namespace selector {
inline constexpr uint8_t kKeyFile = 0;
inline constexpr uint8_t kPostingFile = 1;
inline constexpr uint8_t kSbFile = 2;
inline constexpr uint8_t kNdFile = 3;
inline constexpr uint8_t kLfFile = 4;
inline constexpr uint8_t kStopWords = 7;
inline constexpr uint8_t kFileMask = 0x07;
inline constexpr uint8_t kDeletionList = 0x08;
inline constexpr uint8_t kFreeList = 0x10;
inline constexpr uint8_t kDirectory = 0x20;
inline constexpr uint8_t kNewVariant = 0x40;
inline constexpr uint8_t kOldVariant = 0x80;
inline constexpr uint8_t kHalfDirectory = kKeyFile | kDirectory;
inline constexpr uint8_t kDeletionDirectory = kDeletionList | kDirectory;
inline constexpr uint8_t kIndexDirectory = kSbFile | kDirectory;
}  // namespace selector

// Storage flag bits of a descriptor (and of key file header offset 102).
inline constexpr uint8_t kStoredInBlocks = 0x01;
inline constexpr uint8_t kFlagsFromHeader = 0x80;

struct FileSet {
    std::string directory;
    std::string alternate_directory;
    std::string index_name;
    uint8_t pair = kPrimaryPair;
    int32_t generation = kMainHalf;
    char key_switch = 'N';    // alternate directory first for selectors with file bits 0
    char other_switch = 'N';  // the same for every other selector
    std::string letters;      // "KPLQ" or "MRNS"
    int64_t header_position = 0;
    std::string part_prefix;  // "Full" or "Item"
    uint8_t storage_flags = 0;
    std::array<uint16_t, 3> block_kb{};  // SB, ND, LF block sizes in KB

    // The alternate-directory switch that governs a selector.
    char &switchFor(uint8_t sel) { return (sel & selector::kFileMask) == 0 ? key_switch : other_switch; }
    char switchFor(uint8_t sel) const { return (sel & selector::kFileMask) == 0 ? key_switch : other_switch; }
    char keyLetter() const { return letters[2u * pair]; }
    char postingLetter() const { return letters[2u * pair + 1u]; }
};

// True for a name that stays inside its directory: not empty, no '/', not
// "." or "..".
bool isSafeIndexName(std::string_view name);

// Fills a descriptor. directory_string is the directory, optionally followed
// by a tab and the alternate directory. Fails with 35/238 or 35/239 when
// either directory is 128 bytes or longer, with 29 when the name is longer
// than 95 bytes or not a safe name.
FileSet makeFileSet(std::string_view index_name, std::string_view directory_string, int32_t generation,
                    uint8_t pair, const IndexPart &part);

// The path of a file or directory of the descriptor; 35 when it would be
// longer than 223 bytes.
std::string buildPath(const FileSet &fs, uint8_t sel);

// Whether the file or directory exists. With an alternate directory it is
// tried first, and the selector's switch records which directory answered,
// so that the next open of that file looks in the right place.
bool fileExists(FileSet &fs, uint8_t sel);

// True when something (file or directory) exists at path.
bool pathExists(const std::string &path);

}  // namespace ndx

#endif  // NDX_STORAGE_FILE_SET_H
