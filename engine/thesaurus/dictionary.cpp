#include "thesaurus/dictionary.h"

#include <string>

#include "storage/big_endian.h"
#include "text/code_page.h"
#include "thesaurus/cnet_status.h"
#include "thesaurus/os_files.h"

namespace ndx::cnet {

namespace {

using format::kEntrySize;
using format::kGroupNumberSize;
using format::kGroupRecordSize;
using format::kHeaderSize;
using format::kRelationSize;
using format::kWordRecordSize;

constexpr std::size_t kWordFixed = 0;
constexpr std::size_t kWordVariable = 1;
constexpr std::size_t kGroupFixed = 2;
constexpr std::size_t kGroupVariable = 3;
constexpr uint32_t kMaxWordLength = 128;

[[noreturn]] void corrupt(int32_t errcode, const std::string &name) { failFile(kIntegrityLost, errcode, name); }

std::vector<uint8_t> encodeWordVariable(const Dictionary &dict, std::vector<format::WordRecord> &records) {
    std::vector<uint8_t> out;
    for (const DictWord &w : dict.words) {
        format::WordRecord r;
        r.offset = static_cast<uint32_t>(out.size());
        r.length = static_cast<uint32_t>(w.text.size());
        r.relations = static_cast<uint32_t>(w.relations.size());
        r.groups = static_cast<uint32_t>(w.groups.size());
        r.flags = w.flags;
        records.push_back(r);
        out.insert(out.end(), w.text.begin(), w.text.end());
        out.resize(r.offset + format::paddedLength(w.text.size()), 0);
        for (uint32_t g : w.groups) {
            out.resize(out.size() + kGroupNumberSize);
            be::store32(out.data() + out.size() - kGroupNumberSize, g);
        }
        for (const format::Relation &rel : w.relations) {
            out.resize(out.size() + kRelationSize);
            format::encodeRelation(rel, out.data() + out.size() - kRelationSize);
        }
    }
    return out;
}

std::vector<uint8_t> encodeGroupVariable(const Dictionary &dict, std::vector<format::GroupRecord> &records) {
    std::vector<uint8_t> out;
    for (const DictGroup &g : dict.groups) {
        format::GroupRecord r;
        r.offset = static_cast<uint32_t>(out.size());
        r.length = static_cast<uint32_t>(g.entries.size() * kEntrySize);
        r.members = g.members;
        r.lines = static_cast<uint32_t>(g.entries.size()) - g.members;
        r.kind = g.kind;
        r.code = g.code;
        r.flags = g.flags;
        records.push_back(r);
        for (const format::GroupEntry &e : g.entries) {
            out.resize(out.size() + kEntrySize);
            format::encodeEntry(e, out.data() + out.size() - kEntrySize);
        }
    }
    return out;
}

// The byte range [offset, offset + length) lies inside a file of size bytes.
bool inside(uint64_t offset, uint64_t length, std::size_t size) { return offset <= size && length <= size - offset; }

DictWord decodeWord(const format::WordRecord &r, std::span<const uint8_t> variable, const format::Header &h,
                    const std::string &name) {
    if (r.length == 0 || r.length > kMaxWordLength) corrupt(errcode::kDictionaryWordLength, name);
    const uint64_t text = format::paddedLength(r.length);
    const uint64_t total = text + uint64_t{r.groups} * kGroupNumberSize + uint64_t{r.relations} * kRelationSize;
    if (!inside(r.offset, total, variable.size())) corrupt(errcode::kDictionaryOffset, name);
    const uint8_t *p = variable.data() + r.offset;
    DictWord w;
    w.flags = r.flags;
    w.text.assign(p, p + r.length);
    p += text;
    for (uint32_t i = 0; i < r.groups; ++i, p += kGroupNumberSize) {
        const uint32_t g = be::load32(p);
        if (g >= h.groups) corrupt(errcode::kVerifyWordGroup, name);
        w.groups.push_back(g);
    }
    for (uint32_t i = 0; i < r.relations; ++i, p += kRelationSize) {
        const format::Relation rel = format::decodeRelation(p);
        if (rel.target >= h.words) corrupt(errcode::kVerifyRelationTarget, name);
        w.relations.push_back(rel);
    }
    return w;
}

DictGroup decodeGroup(const format::GroupRecord &r, std::span<const uint8_t> variable, const format::Header &h,
                      const std::string &name) {
    const uint64_t entries = uint64_t{r.members} + r.lines;
    if (entries * kEntrySize > r.length || !inside(r.offset, r.length, variable.size())) {
        corrupt(errcode::kDictionaryOffset, name);
    }
    DictGroup g;
    g.kind = r.kind;
    g.code = r.code;
    g.flags = r.flags;
    g.members = r.members;
    const uint8_t *p = variable.data() + r.offset;
    for (uint64_t i = 0; i < entries; ++i, p += kEntrySize) {
        const format::GroupEntry e = format::decodeEntry(p);
        if (e.word >= h.words) corrupt(errcode::kVerifyEntryWord, name);
        g.entries.push_back(e);
    }
    return g;
}

}  // namespace

DictBytes encodeDictionary(const Dictionary &dict) {
    DictBytes out;
    std::vector<format::WordRecord> word_records;
    std::vector<format::GroupRecord> group_records;
    out[kWordVariable] = encodeWordVariable(dict, word_records);
    out[kGroupVariable] = encodeGroupVariable(dict, group_records);
    out[kWordFixed].resize(kHeaderSize + word_records.size() * kWordRecordSize);
    format::encodeHeader(dict.header, out[kWordFixed].data());
    for (std::size_t i = 0; i < word_records.size(); ++i) {
        format::encodeWordRecord(word_records[i], out[kWordFixed].data() + kHeaderSize + i * kWordRecordSize);
    }
    out[kGroupFixed].resize(group_records.size() * kGroupRecordSize);
    for (std::size_t i = 0; i < group_records.size(); ++i) {
        format::encodeGroupRecord(group_records[i], out[kGroupFixed].data() + i * kGroupRecordSize);
    }
    return out;
}

format::Header decodeHeaderOf(std::span<const uint8_t> word_fixed, const std::string &name) {
    if (word_fixed.size() < kHeaderSize) corrupt(errcode::kDictionaryShort, name);
    if (!format::hasMagic(word_fixed.data())) corrupt(errcode::kHeaderMagic, name);
    const format::Header h = format::decodeHeader(word_fixed.data());
    if (!format::acceptedVersion(h.version)) failFile(kVersionError, errcode::kHeaderVersion, name);
    if (!isValidCodePage(h.codepage)) corrupt(errcode::kDictionaryCodePage, name);
    return h;
}

Dictionary decodeDictionary(const DictSpans &files, const std::array<std::string, 4> &names) {
    Dictionary dict;
    dict.header = decodeHeaderOf(files[kWordFixed], names[kWordFixed]);
    const format::Header &h = dict.header;
    if (!inside(kHeaderSize, uint64_t{h.words} * kWordRecordSize, files[kWordFixed].size())) {
        corrupt(errcode::kDictionaryCount, names[kWordFixed]);
    }
    if (!inside(0, uint64_t{h.groups} * kGroupRecordSize, files[kGroupFixed].size())) {
        corrupt(errcode::kDictionaryCount, names[kGroupFixed]);
    }
    dict.words.reserve(h.words);
    for (uint32_t n = 0; n < h.words; ++n) {
        const uint8_t *p = files[kWordFixed].data() + kHeaderSize + std::size_t{n} * kWordRecordSize;
        dict.words.push_back(decodeWord(format::decodeWordRecord(p), files[kWordVariable], h, names[kWordVariable]));
    }
    dict.groups.reserve(h.groups);
    for (uint32_t g = 0; g < h.groups; ++g) {
        const uint8_t *p = files[kGroupFixed].data() + std::size_t{g} * kGroupRecordSize;
        dict.groups.push_back(
            decodeGroup(format::decodeGroupRecord(p), files[kGroupVariable], h, names[kGroupVariable]));
    }
    return dict;
}

Dictionary readDictionary(const DictionaryPlace &place) {
    DictBytes bytes;
    std::array<std::string, 4> names;
    for (std::size_t i = 0; i < kAllDictFiles.size(); ++i) {
        names[i] = place.readPath(kAllDictFiles[i]);
        bytes[i] = os::readWholeFile(names[i], errcode::kFileOpen, errcode::kFileRead);
    }
    return decodeDictionary({bytes[0], bytes[1], bytes[2], bytes[3]}, names);
}

format::Header readHeader(const DictionaryPlace &place) {
    const std::string name = place.readPath(DictFile::kWordFixed);
    const std::vector<uint8_t> bytes = os::readWholeFile(name, errcode::kFileOpen, errcode::kFileRead);
    return decodeHeaderOf(bytes, name);
}

void writeDictionarySet(const DictionaryPlace &place, DictSet set, const Dictionary &dict) {
    const DictBytes bytes = encodeDictionary(dict);
    for (std::size_t i = 0; i < kAllDictFiles.size(); ++i) {
        os::writeWholeFile(place.writePath(set, kAllDictFiles[i]), bytes[i], os::Create::kReplace);
    }
}

void removeDictionarySet(const DictionaryPlace &place, DictSet set) {
    for (DictFile file : kAllDictFiles) os::removeFile(place.writePath(set, file));
}

uint32_t liveWords(const format::Header &h) { return h.words >= h.deleted_words ? h.words - h.deleted_words : 0; }
uint32_t liveGroups(const format::Header &h) {
    return h.groups >= h.deleted_groups ? h.groups - h.deleted_groups : 0;
}

}  // namespace ndx::cnet
