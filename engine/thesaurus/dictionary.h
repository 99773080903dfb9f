// A dictionary file set in memory, and its reading and writing.
//
// Readers load the four files whole (a dictionary is small next to the
// index it serves) and trust nothing in them: every count, offset and
// length is checked against the file it points into before use, and every
// word or group number against the record counts, so a damaged file gives
// retcode 541 (or 542 for the version), never a read outside the data.
// Deleted records are kept (flag bit 7) so that numbers stay stable; every
// reader skips them.
#ifndef NDX_THESAURUS_DICTIONARY_H
#define NDX_THESAURUS_DICTIONARY_H

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "thesaurus/dict_format.h"
#include "thesaurus/dict_paths.h"

namespace ndx::cnet {

struct DictWord {
    std::vector<uint8_t> text;  // normalized form
    uint8_t flags = 0;
    std::vector<uint32_t> groups;
    std::vector<format::Relation> relations;
    bool deleted() const { return (flags & format::kDeletedFlag) != 0; }
};

struct DictGroup {
    uint8_t kind = 0;
    uint8_t code = 0;
    uint8_t flags = 0;
    uint32_t members = 0;  // the first entries; the rest are relation lines
    std::vector<format::GroupEntry> entries;
    bool deleted() const { return (flags & format::kDeletedFlag) != 0; }
};

struct Dictionary {
    format::Header header;
    std::vector<DictWord> words;
    std::vector<DictGroup> groups;
};

// The bytes of the four files, in the order of kAllDictFiles.
using DictBytes = std::array<std::vector<uint8_t>, 4>;
using DictSpans = std::array<std::span<const uint8_t>, 4>;

// Encodes a dictionary; the header's counts are taken as they are.
DictBytes encodeDictionary(const Dictionary &dict);
// Decodes and checks the four files (failures raised as CnetError with the
// file's name when names are given).
Dictionary decodeDictionary(const DictSpans &files, const std::array<std::string, 4> &names = {});

// Only the header of a word fixed file (magic 541/313, version 542/314).
format::Header decodeHeaderOf(std::span<const uint8_t> word_fixed, const std::string &name = {});

// Reads the live set (readPath of each file).
Dictionary readDictionary(const DictionaryPlace &place);
format::Header readHeader(const DictionaryPlace &place);
// Writes a set into the first directory.
void writeDictionarySet(const DictionaryPlace &place, DictSet set, const Dictionary &dict);
// Removes the files of a set from the first directory.
void removeDictionarySet(const DictionaryPlace &place, DictSet set);

// Live word and group counts.
uint32_t liveWords(const format::Header &h);
uint32_t liveGroups(const format::Header &h);

}  // namespace ndx::cnet

#endif  // NDX_THESAURUS_DICTIONARY_H
