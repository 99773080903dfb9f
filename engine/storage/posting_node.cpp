/*
 * Converts posting-tree nodes between block bytes and structs: readBranch and writeBranch handle
 * branch blocks, viewLeaf parses a leaf header and points into the caller's bytes, readLeaf copies
 * that view into an owned LeafNode, and writeLeaf builds a fresh leaf image. Each conversion
 * validates the header fields first and, on failure, prints them to standard output before raising
 * an error. buildPinpoints samples the chunk starts of a chunk stream so that a leaf can record
 * where decoding may begin.
 */
#include "storage/posting_node.h"

#include <cstdio>
#include <cstring>

#include "frame/status.h"
#include "storage/big_endian.h"
#include "storage/posting_codec.h"
#include "storage/storage_errcodes.h"

namespace ndx {
namespace {

// Byte offset of the first pinpoint in a leaf header; 32 pinpoints of 8 bytes end at 280, which is
// kLeafHeaderSize.
constexpr std::size_t kPinpointsAt = 24;

// capacity is the entry count the block can hold, so an nchilds the block cannot fit is rejected,
// as are zero and values above 256.
bool branchFieldsValid(uint8_t kind, uint8_t layer, uint32_t nchilds, std::size_t capacity) {
    return kind == kBranchKind && (layer == kChildrenAreBranches || layer == kChildrenAreLeaves) && nchilds >= 1 &&
           nchilds <= kMaxBranchChildren && nchilds <= capacity;
}

// Prints the offending header fields and flushes stdout so that they appear before the error is
// raised.
[[noreturn]] void branchError(const char *title, uint8_t kind, uint8_t layer, uint32_t nchilds, int32_t code) {
    std::printf("\n BTREE error!! CNdxBranch::%s:: ", title);
    std::printf("\n    nodekind=%d", kind);
    std::printf("\n    nodekind_childlayer=%d", layer);
    std::printf("\n    nchilds=%d", static_cast<int>(nchilds));
    std::fflush(stdout);
    fail(kUnexpectedError, code);
}

struct LeafFields {
    uint8_t kind;
    uint8_t pinpoints;
    uint8_t continued;
    uint8_t continues;
    uint32_t poslen;
};

// The flags must be 0 or 1 and poslen must fit the leaf's chunk capacity; viewLeaf checks
// separately that the bytes are actually present.
bool leafFieldsValid(const LeafFields &f, std::size_t capacity) {
    return f.kind == kLeafKind && f.pinpoints <= kMaxPinpoints && f.continued <= 1 && f.continues <= 1 &&
           f.poslen <= capacity;
}

void printLeafFields(const LeafFields &f) {
    std::printf("\n nodekind=%d", f.kind);
    std::printf("\n pos_block.numPinpoints=%d", f.pinpoints);
    std::printf("\n flg_continued=%d", f.continued);
    std::printf("\n flg_continue=%d", f.continues);
    std::printf("\n pos_block.poslen=%d", static_cast<int>(f.poslen));
}

void printLeafSource(const LeafSource &s) {
    const int block = static_cast<int>(s.block);
    const int offset = static_cast<int>(s.offset);
    const int length = static_cast<int>(s.length);
    switch (s.kind) {
        case LeafSource::kSRoot: std::printf("\n L::Read S_Root   blockID=%6d offset=%6d leng=%6d", block, offset, length); break;
        case LeafSource::kLeafEnd: std::printf("\n L::Read Leaf_end blockID=%6d offset=%6d leng=%6d", block, offset, length); break;
        case LeafSource::kBlock: std::printf("\n L::Read leaf     blockID=%6d", block); break;
    }
}

}  // namespace

BranchNode readBranch(std::span<const uint8_t> block) {
    const uint8_t kind = block[0];
    const uint8_t layer = block[1];
    const uint32_t nchilds = be::load32(&block[2]);
    // Capacity comes from the span length; for example, a 4096-byte block gives (4096 - 16) / 16 =
    // 255 entries, so nchilds 256 fails there.
    if (!branchFieldsValid(kind, layer, nchilds, (block.size() - kBranchHeaderSize) / kBranchEntrySize)) {
        branchError("InternalizeNode", kind, layer, nchilds, errcode::kBranchInternalize);
    }
    BranchNode node;
    node.childlayer = layer;
    node.entries.resize(nchilds);
    for (uint32_t i = 0; i < nchilds; ++i) {
        const uint8_t *p = &block[kBranchHeaderSize + kBranchEntrySize * i];
        node.entries[i] = {be::load32(p), static_cast<int32_t>(be::load32(p + 4)), be::load32(p + 8), be::load32(p + 12)};
    }
    return node;
}

void writeBranch(const BranchNode &node, std::span<uint8_t> block) {
    const auto nchilds = static_cast<uint32_t>(node.entries.size());
    if (!branchFieldsValid(kBranchKind, node.childlayer, nchilds, (block.size() - kBranchHeaderSize) / kBranchEntrySize)) {
        branchError("ExternalizeNode", kBranchKind, node.childlayer, nchilds, errcode::kBranchExternalize);
    }
    // Zeroing first leaves the header padding and the entries beyond nchilds at zero, as the
    // format requires.
    std::memset(block.data(), 0, block.size());
    block[0] = kBranchKind;
    block[1] = node.childlayer;
    be::store32(&block[2], nchilds);
    for (uint32_t i = 0; i < nchilds; ++i) {
        uint8_t *p = &block[kBranchHeaderSize + kBranchEntrySize * i];
        const BranchEntry &e = node.entries[i];
        be::store32(p, e.slice);
        be::store32(p + 4, static_cast<uint32_t>(e.first_docno));
        be::store32(p + 8, e.continue_position);
        be::store32(p + 12, e.block);
    }
}

LeafView viewLeaf(std::span<const uint8_t> bytes, std::size_t capacity, const LeafSource &source) {
    LeafFields f{};
    // When the bytes are shorter than a header, the fields stay zero, which makes fits false and
    // reports zeros.
    if (bytes.size() >= kLeafHeaderSize) f = {bytes[0], bytes[1], bytes[2], bytes[3], be::load32(&bytes[16])};
    // poslen is checked against the bytes after the header, independent of capacity, so the
    // subspan below stays in range.
    const bool fits = bytes.size() >= kLeafHeaderSize && f.poslen <= bytes.size() - kLeafHeaderSize;
    if (!fits || !leafFieldsValid(f, capacity)) {
        std::printf("\n ==================================BTREE error!! Leaf::InternalizeNode::");
        printLeafSource(source);
        printLeafFields(f);
        std::fflush(stdout);
        fail(kUnexpectedError, errcode::kLeafInternalize);
    }
    LeafView leaf;
    leaf.continued = f.continued != 0;
    leaf.continues = f.continues != 0;
    leaf.reserved = be::load32(&bytes[4]);
    leaf.first_docno = static_cast<int32_t>(be::load32(&bytes[8]));
    leaf.last_docno = static_cast<int32_t>(be::load32(&bytes[12]));
    leaf.postings = be::load32(&bytes[20]);
    leaf.pinpoint_count = f.pinpoints;
    // Only the first pinpoint_count entries are read; the rest of the array stays
    // zero-initialized.
    for (uint8_t i = 0; i < f.pinpoints; ++i) {
        const uint8_t *p = &bytes[kPinpointsAt + 8u * i];
        leaf.pinpoints[i] = {static_cast<int32_t>(be::load32(p)), be::load32(p + 4)};
    }
    leaf.chunks = bytes.subspan(kLeafHeaderSize, f.poslen);
    return leaf;
}

LeafNode readLeaf(std::span<const uint8_t> bytes, std::size_t capacity, const LeafSource &source) {
    const LeafView view = viewLeaf(bytes, capacity, source);
    LeafNode leaf;
    // Copies the shared header fields by assigning through the LeafHeader base.
    static_cast<LeafHeader &>(leaf) = view;
    leaf.pinpoints.assign(view.pinpoints.begin(), view.pinpoints.begin() + static_cast<std::ptrdiff_t>(view.pinpoint_count));
    leaf.chunks.assign(view.chunks.begin(), view.chunks.end());
    return leaf;
}

std::vector<uint8_t> writeLeaf(const LeafNode &leaf, std::size_t capacity) {
    // The pinpoint count is clamped to 255 only so that the stored byte cannot wrap in the
    // diagnostic; the full count is checked against 32 separately.
    const LeafFields f{kLeafKind, static_cast<uint8_t>(std::min<std::size_t>(leaf.pinpoints.size(), 255)),
                       static_cast<uint8_t>(leaf.continued), static_cast<uint8_t>(leaf.continues),
                       static_cast<uint32_t>(leaf.chunks.size())};
    if (leaf.pinpoints.size() > kMaxPinpoints || !leafFieldsValid(f, capacity)) {
        std::printf("\n BTREE error!! Leaf::ExternalizeNode::");
        printLeafFields(f);
        std::fflush(stdout);
        fail(kUnexpectedError, errcode::kLeafExternalize);
    }
    // The image is exactly 280 + poslen bytes and zero-filled, so unused pinpoint slots stay zero.
    std::vector<uint8_t> image(kLeafHeaderSize + leaf.chunks.size(), 0);
    image[0] = f.kind;
    image[1] = f.pinpoints;
    image[2] = f.continued;
    image[3] = f.continues;
    be::store32(&image[4], leaf.reserved);
    be::store32(&image[8], static_cast<uint32_t>(leaf.first_docno));
    be::store32(&image[12], static_cast<uint32_t>(leaf.last_docno));
    be::store32(&image[16], f.poslen);
    be::store32(&image[20], leaf.postings);
    for (std::size_t i = 0; i < leaf.pinpoints.size(); ++i) {
        be::store32(&image[kPinpointsAt + 8 * i], static_cast<uint32_t>(leaf.pinpoints[i].docno_before));
        be::store32(&image[kPinpointsAt + 8 * i + 4], leaf.pinpoints[i].offset);
    }
    std::copy(leaf.chunks.begin(), leaf.chunks.end(), image.begin() + kLeafHeaderSize);
    return image;
}

std::vector<Pinpoint> buildPinpoints(std::span<const uint8_t> chunks, int32_t start_docno) {
    std::vector<std::pair<std::size_t, int32_t>> starts;  // chunk offset, document before it
    posting::ChunkReader reader(chunks, start_docno);
    int32_t before = start_docno;
    // Records each chunk's offset together with the document of the preceding chunk, starting from
    // start_docno.
    while (reader.next()) {
        starts.emplace_back(reader.chunkOffset(), before);
        before = reader.docno();
    }
    // Worked numbers: 64 chunks give interval 2 and pick k = 1, 3, ..., 63, which is 32 pinpoints;
    // 40 chunks give interval 1, and k % 1 is never 1, so none are picked.
    const std::size_t interval = std::max<std::size_t>(starts.size() / kMaxPinpoints, 1);
    std::vector<Pinpoint> pinpoints;
    for (std::size_t k = 0; k < starts.size() && pinpoints.size() < kMaxPinpoints; ++k) {
        if (k % interval == 1) pinpoints.push_back({starts[k].second, static_cast<uint32_t>(starts[k].first)});
    }
    return pinpoints;
}

}  // namespace ndx
