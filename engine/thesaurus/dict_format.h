// The four files of a dictionary file set. All integers are big-endian.
//
// Word fixed file (wdf): an 80-byte header, then one 20-byte record per
// word; word number n is at offset 80 + 20n.
//
// | offset | size | header field                                   |
// |--------|------|------------------------------------------------|
// | 0      | 4    | magic "CNET"                                   |
// | 4      | 4    | version: written 256; 0 and 256 are read       |
// | 8      | 4    | number of word records                         |
// | 12     | 4    | number of group records                        |
// | 16     | 4    | number of deleted word records                 |
// | 20     | 4    | number of deleted group records                |
// | 24     | 4    | largest number of groups of one word           |
// | 28     | 4    | largest number of relations of one word        |
// | 32     | 4    | largest number of members of one group         |
// | 36     | 4    | largest number of relation lines of one group  |
// | 40     | 1    | code page                                      |
// | 41     | 39   | zero                                           |
//
// | offset | size | word record field                              |
// |--------|------|------------------------------------------------|
// | 0      | 4    | offset of the word's data in the word variable file |
// | 4      | 4    | length of the normalized word in bytes         |
// | 8      | 4    | number of relations                            |
// | 12     | 4    | number of groups                               |
// | 16     | 1    | flags: bit 7 deleted                           |
// | 17     | 3    | zero                                           |
//
// Word variable file (wdv), at a word record's offset:
//   normalized word, zero-padded to a multiple of 4;
//   groups:    4-byte group number, one per group;
//   relations: 8 bytes each: target word (4), kind (1: target broader,
//              2: target narrower, 3: associative), code (1 synonym or
//              plain, 2 related, 128-255 user relation 1-128),
//              strength (1-100), zero (1).
//
// Group fixed file (grf): no header; group g at offset 20g.
//
// | offset | size | group record field                             |
// |--------|------|------------------------------------------------|
// | 0      | 4    | offset of the group's data in the group variable file |
// | 4      | 4    | length of the group's data in bytes            |
// | 8      | 4    | number of members                              |
// | 12     | 4    | number of relation lines                       |
// | 16     | 1    | group type kind (0 plain block, 3 typed)       |
// | 17     | 1    | group type code                                |
// | 18     | 1    | flags: bit 7 deleted                           |
// | 19     | 1    | zero                                           |
//
// Group variable file (grv), at a group record's offset: the members, then
// the relation-line targets, 8 bytes each: word number (4), strength (1),
// zero (1), kind (1; 255 for a member), code (1).
#ifndef NDX_THESAURUS_DICT_FORMAT_H
#define NDX_THESAURUS_DICT_FORMAT_H

#include <cstddef>
#include <cstdint>

namespace ndx::cnet::format {

inline constexpr char kMagic[4] = {'C', 'N', 'E', 'T'};
inline constexpr uint32_t kVersion = 256;
inline constexpr uint32_t kOldVersion = 0;

inline constexpr std::size_t kHeaderSize = 80;
inline constexpr std::size_t kWordRecordSize = 20;
inline constexpr std::size_t kGroupRecordSize = 20;
inline constexpr std::size_t kRelationSize = 8;
inline constexpr std::size_t kGroupNumberSize = 4;
inline constexpr std::size_t kEntrySize = 8;
inline constexpr uint8_t kDeletedFlag = 0x80;
inline constexpr uint8_t kMemberKind = 255;

// Relation kinds.
inline constexpr uint8_t kBroader = 1;
inline constexpr uint8_t kNarrower = 2;
inline constexpr uint8_t kAssociative = 3;
// Relation codes.
inline constexpr uint8_t kSynonym = 1;
inline constexpr uint8_t kRelated = 2;
inline constexpr uint8_t kFirstUserCode = 128;

struct Header {
    uint32_t version = kVersion;
    uint32_t words = 0;
    uint32_t groups = 0;
    uint32_t deleted_words = 0;
    uint32_t deleted_groups = 0;
    uint32_t max_groups_per_word = 0;
    uint32_t max_relations_per_word = 0;
    uint32_t max_members_per_group = 0;
    uint32_t max_lines_per_group = 0;
    uint8_t codepage = 0;
};

struct WordRecord {
    uint32_t offset = 0;
    uint32_t length = 0;
    uint32_t relations = 0;
    uint32_t groups = 0;
    uint8_t flags = 0;
    bool deleted() const { return (flags & kDeletedFlag) != 0; }
};

struct GroupRecord {
    uint32_t offset = 0;
    uint32_t length = 0;
    uint32_t members = 0;
    uint32_t lines = 0;
    uint8_t kind = 0;
    uint8_t code = 0;
    uint8_t flags = 0;
    bool deleted() const { return (flags & kDeletedFlag) != 0; }
};

struct Relation {
    uint32_t target = 0;
    uint8_t kind = 0;
    uint8_t code = 0;
    uint8_t strength = 0;
    friend bool operator==(const Relation &, const Relation &) = default;
};

struct GroupEntry {
    uint32_t word = 0;
    uint8_t strength = 0;
    uint8_t kind = 0;  // kMemberKind for a member
    uint8_t code = 0;
    bool isMember() const { return kind == kMemberKind; }
    friend bool operator==(const GroupEntry &, const GroupEntry &) = default;
};

// Encoders write exactly the record's size at p; decoders read it. The
// header decoder does not judge magic or version (see hasMagic).
void encodeHeader(const Header &h, uint8_t *p);
Header decodeHeader(const uint8_t *p);
bool hasMagic(const uint8_t *p);
bool acceptedVersion(uint32_t version);

void encodeWordRecord(const WordRecord &w, uint8_t *p);
WordRecord decodeWordRecord(const uint8_t *p);
void encodeGroupRecord(const GroupRecord &g, uint8_t *p);
GroupRecord decodeGroupRecord(const uint8_t *p);
void encodeRelation(const Relation &r, uint8_t *p);
Relation decodeRelation(const uint8_t *p);
void encodeEntry(const GroupEntry &e, uint8_t *p);
GroupEntry decodeEntry(const uint8_t *p);

inline std::size_t paddedLength(std::size_t length) { return (length + 3) / 4 * 4; }

// A relation kind and code that the language can produce.
bool validRelation(uint8_t kind, uint8_t code);
// A group type as readers accept it: kind below 4 or 255, code below 3 or
// at least 128.
bool validGroupType(uint8_t kind, uint8_t code);

}  // namespace ndx::cnet::format

#endif  // NDX_THESAURUS_DICT_FORMAT_H
