#include "thesaurus/dict_format.h"

#include <cstring>
#include <iterator>

#include "storage/big_endian.h"

namespace ndx::cnet::format {

namespace {

// Header field offsets.
constexpr std::size_t kVersionAt = 4;
constexpr std::size_t kCountsAt = 8;  // nine 4-byte counts from here
constexpr std::size_t kCodePageAt = 40;

}  // namespace

void encodeHeader(const Header &h, uint8_t *p) {
    std::memset(p, 0, kHeaderSize);
    std::memcpy(p, kMagic, sizeof kMagic);
    be::store32(p + kVersionAt, h.version);
    const uint32_t counts[] = {h.words,
                               h.groups,
                               h.deleted_words,
                               h.deleted_groups,
                               h.max_groups_per_word,
                               h.max_relations_per_word,
                               h.max_members_per_group,
                               h.max_lines_per_group};
    for (std::size_t i = 0; i < std::size(counts); ++i) be::store32(p + kCountsAt + 4 * i, counts[i]);
    p[kCodePageAt] = h.codepage;
}

Header decodeHeader(const uint8_t *p) {
    Header h;
    h.version = be::load32(p + kVersionAt);
    uint32_t *counts[] = {&h.words,
                          &h.groups,
                          &h.deleted_words,
                          &h.deleted_groups,
                          &h.max_groups_per_word,
                          &h.max_relations_per_word,
                          &h.max_members_per_group,
                          &h.max_lines_per_group};
    for (std::size_t i = 0; i < std::size(counts); ++i) *counts[i] = be::load32(p + kCountsAt + 4 * i);
    h.codepage = p[kCodePageAt];
    return h;
}

bool hasMagic(const uint8_t *p) { return std::memcmp(p, kMagic, sizeof kMagic) == 0; }

bool acceptedVersion(uint32_t version) { return version == kVersion || version == kOldVersion; }

void encodeWordRecord(const WordRecord &w, uint8_t *p) {
    std::memset(p, 0, kWordRecordSize);
    be::store32(p, w.offset);
    be::store32(p + 4, w.length);
    be::store32(p + 8, w.relations);
    be::store32(p + 12, w.groups);
    p[16] = w.flags;
}

WordRecord decodeWordRecord(const uint8_t *p) {
    return {be::load32(p), be::load32(p + 4), be::load32(p + 8), be::load32(p + 12), p[16]};
}

void encodeGroupRecord(const GroupRecord &g, uint8_t *p) {
    std::memset(p, 0, kGroupRecordSize);
    be::store32(p, g.offset);
    be::store32(p + 4, g.length);
    be::store32(p + 8, g.members);
    be::store32(p + 12, g.lines);
    p[16] = g.kind;
    p[17] = g.code;
    p[18] = g.flags;
}

GroupRecord decodeGroupRecord(const uint8_t *p) {
    return {be::load32(p), be::load32(p + 4), be::load32(p + 8), be::load32(p + 12), p[16], p[17], p[18]};
}

void encodeRelation(const Relation &r, uint8_t *p) {
    be::store32(p, r.target);
    p[4] = r.kind;
    p[5] = r.code;
    p[6] = r.strength;
    p[7] = 0;
}

Relation decodeRelation(const uint8_t *p) { return {be::load32(p), p[4], p[5], p[6]}; }

void encodeEntry(const GroupEntry &e, uint8_t *p) {
    be::store32(p, e.word);
    p[4] = e.strength;
    p[5] = 0;
    p[6] = e.kind;
    p[7] = e.code;
}

GroupEntry decodeEntry(const uint8_t *p) { return {be::load32(p), p[4], p[6], p[7]}; }

bool validRelation(uint8_t kind, uint8_t code) {
    const bool kind_ok = kind == kBroader || kind == kNarrower || kind == kAssociative;
    const bool code_ok = code >= kFirstUserCode || code == kSynonym || (code == kRelated && kind == kAssociative);
    return kind_ok && code_ok;
}

bool validGroupType(uint8_t kind, uint8_t code) {
    return (kind <= kAssociative || kind == kMemberKind) && (code <= kRelated || code >= kFirstUserCode);
}

}  // namespace ndx::cnet::format
