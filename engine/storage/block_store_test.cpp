// The block store: free-block lists, block files with their cache and
// transactions, the SB slot directory and slices.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <numeric>
#include <vector>

#include "frame/test_support.h"
#include "storage/block_file.h"
#include "storage/big_endian.h"
#include "storage/free_list.h"
#include "storage/sb_file.h"
#include "storage/slot_directory.h"
#include "storage/storage_test_support.h"

namespace ndx {
namespace {

using testing::Outcome;
using testing::outcomeOf;
using testing::ScratchDir;

constexpr uint32_t kBlock = 4096;

std::vector<uint8_t> filled(uint8_t value, std::size_t n = kBlock) { return std::vector<uint8_t>(n, value); }

// The header is 124 bytes and each number takes 4. The duplicate insert of 7 is kept once, so two
// numbers follow. Per the damaged cases below, bytes 4-7 hold the block size 4096, the 9 is the
// recorded count given to the constructor, and byte 15 is the number count, 2.
TEST(FreeList, LayoutIsByteExact) {
    FreeList list(kBlock, 9);
    list.insert(7);
    list.insert(2);
    list.insert(7);
    const std::vector<uint8_t> image = list.encode();
    ASSERT_EQ(image.size(), 124u + 8u);
    EXPECT_EQ(std::vector<uint8_t>(image.begin(), image.begin() + 16),
              (std::vector<uint8_t>{1, 0, 0, 0, 0, 0, 0x10, 0, 0, 0, 0, 9, 0, 0, 0, 2}));
    EXPECT_TRUE(std::all_of(image.begin() + 16, image.begin() + 124, [](uint8_t b) { return b == 0; }));
    EXPECT_EQ(be::load32(&image[124]), 2u);
    EXPECT_EQ(be::load32(&image[128]), 7u);
    EXPECT_EQ(FreeList::decode(image, kBlock).blocks(), (std::vector<uint32_t>{2, 7}));
}

TEST(FreeList, DamagedImagesAreRefused) {
    const std::vector<uint8_t> good = [] {
        FreeList l(kBlock, 9);
        l.insert(3);
        l.insert(5);
        return l.encode();
    }();
    struct Case {
        const char *name;
        std::size_t at;
        uint8_t value;
        Outcome expected;
    };
    // Each case breaks one field of the list {3, 5}. Byte 127 set to 6 makes the first number 6,
    // above 5. Byte 131 set to 200 puts a number past the count 9. Byte 15 set to 9 claims nine
    // numbers where two follow. Byte 6 set to 0x20 records another block size.
    for (const Case &c : {Case{"marker", 0, 2, {16, 4530}}, Case{"block size", 6, 0x20, {17, 3001}},
                          Case{"count beyond the image", 15, 9, {16, 4530}},
                          Case{"numbers not ascending", 127, 6, {16, 4530}},
                          Case{"number beyond the recorded count", 131, 200, {16, 4530}}}) {
        std::vector<uint8_t> image = good;
        image[c.at] = c.value;
        EXPECT_EQ(outcomeOf([&] { FreeList::decode(image, kBlock); }), c.expected) << c.name;
    }
    EXPECT_EQ(outcomeOf([&] { FreeList::decode(std::span(good).first(100), kBlock); }), (Outcome{16, 4530}));
}

class BlockFileTest : public ::testing::Test {
protected:
    std::string path() const { return dir_.file("ndx.PLF"); }
    std::string list() const { return dir_.file("ndx.PLC"); }
    // A file of n blocks, block i filled with i + 1, and its list.
    void makeFile(uint32_t n) {
        BlockFile::create(path(), kBlock, list());
        BlockFile f(path(), kBlock, BlockFile::Mode::kUpdate, list(), list());
        // allocate appends on the empty list, so block i is numbered i and holds i + 1.
        for (uint32_t i = 0; i < n; ++i) f.store(f.allocate(), filled(static_cast<uint8_t>(i + 1)));
        f.close();
    }
    uint8_t firstByte(BlockFile &f, uint32_t block) {
        std::vector<uint8_t> out(kBlock);
        f.copyOut(block, out);
        return out[0];
    }
    ScratchDir dir_;
};

TEST_F(BlockFileTest, AllocatingFromAnEmptyListAppendsAZeroBlock) {
    makeFile(2);
    BlockFile f(path(), kBlock, BlockFile::Mode::kUpdate, list(), list());
    EXPECT_EQ(f.blockCount(), 2u);
    // Reopening for reading counts 3 blocks from the file size, so the appended zero block reached
    // disk.
    EXPECT_EQ(f.allocate(), 2u);
    EXPECT_EQ(f.blockCount(), 3u);
    EXPECT_EQ(firstByte(f, 2), 0);
    EXPECT_EQ(firstByte(f, 1), 2);
    f.close();
    BlockFile again(path(), kBlock, BlockFile::Mode::kRead);
    EXPECT_EQ(again.blockCount(), 3u);
}

TEST_F(BlockFileTest, ReadingAtTheBlockCountFails) {
    makeFile(3);
    BlockFile f(path(), kBlock, BlockFile::Mode::kRead);
    // Block 3 is one past the last of three; the failed read leaves the file usable.
    EXPECT_EQ(outcomeOf([&] { f.read(3); }), (Outcome{17, 3093}));
    EXPECT_EQ(firstByte(f, 2), 3);
}

TEST_F(BlockFileTest, ListOfAnotherBlockSizeIsRefused) {
    makeFile(1);
    EXPECT_EQ(outcomeOf([&] { BlockFile f(path(), 2 * kBlock, BlockFile::Mode::kUpdate, list(), list()); }),
              (Outcome{17, 3001}));
}

TEST_F(BlockFileTest, ClosingWithAPinnedBlockFails) {
    makeFile(1);
    BlockFile f(path(), kBlock, BlockFile::Mode::kUpdate, list(), list());
    const BlockRef ref = f.read(0);
    // The failed close leaves the file open, so closing again after unpin succeeds.
    EXPECT_EQ(outcomeOf([&] { f.close(); }), (Outcome{17, 3083}));
    f.unpin(ref);
    EXPECT_EQ(outcomeOf([&] { f.close(); }), (Outcome{}));
}

TEST_F(BlockFileTest, TransactionsKeepThePreviousVersion) {
    makeFile(4);
    BlockFile f(path(), kBlock, BlockFile::Mode::kUpdate, list(), list());
    f.free(1);  // outside a transaction: free at once
    EXPECT_EQ(f.freeList().blocks(), (std::vector<uint32_t>{1}));
    f.begin();
    EXPECT_EQ(outcomeOf([&] { f.begin(); }), (Outcome{17, 3058}));
    f.free(3);
    // Block 1 was free when the transaction began; block 3 is not handed out.
    EXPECT_EQ(f.allocate(), 1u);
    // The usable copy is empty after block 1, so block 4 is appended.
    EXPECT_EQ(f.allocate(), 4u);
    // Writing block 0 of the previous version puts the data elsewhere.
    const uint32_t moved = f.store(0, filled(0x55));
    EXPECT_NE(moved, 0u);
    EXPECT_EQ(firstByte(f, moved), 0x55);
    // The old block still reads 1: begin flushed it, and the moved data went elsewhere.
    EXPECT_EQ(firstByte(f, 0), 1);
    // A block allocated in the transaction is written in place.
    EXPECT_EQ(f.store(4, filled(0x66)), 4u);
    f.commit();
    // Both freed blocks become free: 3, freed explicitly, and 0, freed by the move.
    EXPECT_TRUE(f.freeList().contains(3));
    EXPECT_TRUE(f.freeList().contains(0));
    EXPECT_FALSE(f.freeList().contains(4));
    f.close();
}

TEST_F(BlockFileTest, RollbackForgetsTheTransaction) {
    makeFile(3);
    BlockFile f(path(), kBlock, BlockFile::Mode::kUpdate, list(), list());
    f.begin();
    // The free is recorded only in the transaction, so the list stays empty and allocate appends
    // 3; block 2 keeps its content 3.
    f.free(2);
    f.rollback();
    EXPECT_TRUE(f.freeList().empty());
    f.begin();
    EXPECT_EQ(f.allocate(), 3u) << "block 2 is still in use after the rollback";
    f.commit();
    f.close();
    EXPECT_EQ(firstByte(*std::make_unique<BlockFile>(path(), kBlock, BlockFile::Mode::kRead), 2), 3);
}

TEST_F(BlockFileTest, CacheGrowsPastItsBatchesAndWritesBack) {
    makeFile(200);
    BlockFile f(path(), kBlock, BlockFile::Mode::kUpdate, list(), list());
    std::vector<BlockRef> pinned;
    // Seventy pinned reads force growth: 48 entries, plus 9 at the 41st read, 11 at the 50th
    // (crossing 64, so a flush) and 13 at the 61st, for 81 in all. Pinned data stays readable
    // throughout.
    for (uint32_t i = 0; i < 70; ++i) pinned.push_back(f.read(i));
    for (uint32_t i = 0; i < 70; ++i) EXPECT_EQ(pinned[i].data[0], static_cast<uint8_t>(i + 1));
    for (const BlockRef &r : pinned) f.unpin(r);
    // Two hundred stores through 81 entries make eviction write blocks back before close flushes
    // the rest.
    for (uint32_t i = 0; i < 200; ++i) f.store(i, filled(static_cast<uint8_t>(200 - i)));
    for (uint32_t i = 0; i < 200; ++i) ASSERT_EQ(firstByte(f, i), static_cast<uint8_t>(200 - i)) << i;
    f.close();
    BlockFile r(path(), kBlock, BlockFile::Mode::kRead);
    for (uint32_t i = 0; i < 200; ++i) ASSERT_EQ(firstByte(r, i), static_cast<uint8_t>(200 - i)) << i;
}

TEST_F(BlockFileTest, ListWrittenAtCloseRecordsTheBlockCount) {
    makeFile(5);
    // The new list records count 5 and the freed numbers ascending; the list read stays untouched.
    BlockFile f(path(), kBlock, BlockFile::Mode::kUpdate, list(), dir_.file("new.PLC"));
    f.free(3);
    f.free(1);
    f.close();
    const FreeList written = FreeList::decode(BlockIo::readWhole(dir_.file("new.PLC")), kBlock);
    EXPECT_EQ(written.blockCount(), 5u);
    EXPECT_EQ(written.blocks(), (std::vector<uint32_t>{1, 3}));
    EXPECT_TRUE(FreeList::decode(BlockIo::readWhole(list()), kBlock).empty()) << "the list read stays as it was";
}

TEST(SlotDirectory, ClassOfALength) {
    struct Case {
        uint32_t length;
        uint32_t slot_size;
    };
    // Each length maps to a class whose slot holds it: 8 stays at 8 and 9 moves to 16; 16385
    // exceeds the largest slot.
    for (const Case &c : {Case{1, 8}, Case{8, 8}, Case{9, 16}, Case{53, 64}, Case{2047, 2048}, Case{4376, 4681},
                          Case{16384, 16384}}) {
        EXPECT_EQ(kSlotSizes[SlotDirectory::classOf(c.length)], c.slot_size) << c.length;
    }
    EXPECT_EQ(outcomeOf([] { SlotDirectory::classOf(16385); }), (Outcome{17, 3103}));
}

TEST(SlotDirectory, BitmapsLiveInTheAreaForClassesOfMoreThan32Slots) {
    SlotDirectory small(32768);
    SlotDirectory large(65536);
    std::size_t small_area = 0;
    std::size_t large_area = 0;
    for (std::size_t c = 0; c < kSlotClasses; ++c) {
        small_area += small.hasAreaBitmap(c);
        large_area += large.hasAreaBitmap(c);
    }
    // Doubling the block size doubles each class's slots, so more classes exceed 32 slots.
    EXPECT_EQ(small_area, 18u);
    EXPECT_EQ(large_area, 21u);
}

TEST(SlotDirectory, SlotsAndBitsInBlockAndDescriptor) {
    SlotDirectory dir(32768);
    dir.growTo(2);
    // Class 0 (8 bytes, 4096 slots): area bitmap; the first slot is taken.
    const SlotAddress a = dir.giveBlock(0, 0);
    EXPECT_EQ(a.offset, 0u);
    SlotAddress b{};
    ASSERT_TRUE(dir.takeSlot(0, b));
    EXPECT_EQ(b.offset, 8u);
    // Class 30 (16384 bytes, 2 slots): inline bitmap, bit 31 is slot 0.
    const SlotAddress c = dir.giveBlock(1, 30);
    EXPECT_EQ(c.offset, 0u);
    std::vector<uint8_t> image = dir.encode();
    // The 512-byte area holds class 0's 4096-bit bitmap (32768 / 8 slots).
    ASSERT_EQ(image.size(), 128u + 32u + 512u);
    EXPECT_EQ(be::load32(&image[0]), 2u);
    EXPECT_EQ(be::load32(&image[4]), 32768u);
    EXPECT_EQ(be::load32(&image[8]), 2u);
    EXPECT_EQ(be::load32(&image[12]), 512u);
    const uint8_t *d0 = &image[128];
    // 4094 of class 0's 4096 slots are free after a and b were taken.
    EXPECT_EQ(be::load32(d0), 4094u);
    EXPECT_EQ(be::load32(d0 + 4), 0u) << "bitmap at area offset 0";
    EXPECT_EQ(be::load32(d0 + 8), 0xFFFFFFFFu);
    EXPECT_EQ(d0[14], 0);
    // In both bitmap kinds a set bit marks a free slot, with slot 0 at the highest bit.
    const uint8_t *d1 = d0 + 16;
    EXPECT_EQ(be::load32(d1), 1u);
    EXPECT_EQ(be::load32(d1 + 4), 0x40000000u) << "slot 0 taken, slot 1 free";
    EXPECT_EQ(d1[14], 30);
    EXPECT_EQ(image[128 + 32], 0x3F) << "slots 0 and 1 taken: the two high bits of byte 0 are clear";
    dir.freeSlot(a);
    EXPECT_TRUE(dir.slotFree(0, 0));
    // Freeing a free slot is refused, and so is offset 4, which is not a start of an 8-byte slot.
    EXPECT_EQ(outcomeOf([&] { dir.freeSlot(a); }), (Outcome{16, 4534}));
    EXPECT_EQ(outcomeOf([&] { dir.freeSlot({0, 4}); }), (Outcome{16, 4534}));
    const SlotDirectory back = SlotDirectory::decode(dir.encode(), 32768);
    EXPECT_EQ(back.freeSlots(0), 4095u);
    EXPECT_EQ(back.classOfBlock(1), 30u);
    // The directory cannot shrink below its two blocks.
    EXPECT_EQ(outcomeOf([&] { dir.growTo(1); }), (Outcome{17, 3114}));
}

TEST(SlotDirectory, ABlockExactlyHalfFreeIsPassedOver) {
    // Class 29 (10922 bytes) has 3 slots in a 32 KB block, class 30 two.
    SlotDirectory dir(32768);
    dir.growTo(3);
    dir.giveBlock(0, 30);
    dir.giveBlock(1, 30);  // block 1 is current
    SlotAddress s{};
    ASSERT_TRUE(dir.takeSlot(30, s));
    EXPECT_EQ(s.block, 1u);
    // Block 0: 1 of 2 free (exactly half), block 1 full: nothing qualifies.
    EXPECT_FALSE(dir.takeSlot(30, s));
    // Freeing both of block 1's slots, at 0 and 16384, leaves it all free.
    dir.freeSlot({1, 0});
    dir.freeSlot({1, 16384});
    dir.giveBlock(2, 30);
    ASSERT_TRUE(dir.takeSlot(30, s));
    EXPECT_EQ(s.block, 2u) << "the current block first";
    ASSERT_TRUE(dir.takeSlot(30, s));
    EXPECT_EQ(s.block, 1u) << "block 1, all free, is chosen over half-free block 0";
}

TEST(SlotDirectory, DamagedImagesAreRefused) {
    SlotDirectory dir(32768);
    dir.growTo(1);
    dir.giveBlock(0, 30);
    const std::vector<uint8_t> good = dir.encode();
    struct Case {
        const char *name;
        std::size_t at;
        uint8_t value;
        Outcome expected;
    };
    // Each case breaks one field: the marker, block size and descriptor count in the header, then
    // class, free count, bitmap and next block in the descriptor at 128.
    for (const Case &c : {Case{"marker", 3, 3, {16, 4532}}, Case{"block size", 5, 0x40, {17, 3001}},
                          Case{"descriptor count", 11, 2, {16, 4532}}, Case{"class", 128 + 14, 31, {16, 4532}},
                          Case{"free count", 128 + 3, 2, {16, 4532}}, Case{"bit beyond the slots", 128 + 7, 0x20, {16, 4532}},
                          Case{"next beyond the blocks", 128 + 11, 5, {16, 4532}}}) {
        std::vector<uint8_t> image = good;
        image[c.at] = c.value;
        EXPECT_EQ(outcomeOf([&] { SlotDirectory::decode(image, 32768); }), c.expected) << c.name;
    }
}

TEST(SbFile, FreedSlicesAreReusedOnlyAfterCommit) {
    ScratchDir dir;
    const std::string sb = dir.file("ndx.PSB");
    const std::string sc = dir.file("ndx.PSC");
    SbFile::create(sb, 32768, sc);
    SlotAddress first{};
    {
        SbFile f(sb, 32768, BlockFile::Mode::kUpdate, sc, sc);
        f.begin();
        first = f.allocate(100);
        f.write(first, filled(7, 100));
        f.commit();
        f.close();
    }
    SbFile f(sb, 32768, BlockFile::Mode::kUpdate, sc, sc);
    EXPECT_EQ(f.read(first, 100), filled(7, 100));
    f.begin();
    // first is freed inside the transaction, so its slot is not reused yet; third, taken and freed
    // in the same transaction, is reused at once.
    f.free(first);
    const SlotAddress second = f.allocate(100);
    EXPECT_FALSE(second.block == first.block && second.offset == first.offset);
    const SlotAddress third = f.allocate(100);
    f.free(third);  // taken in this transaction: free again at once
    EXPECT_EQ(f.allocate(100).offset, third.offset);
    f.commit();
    f.begin();
    EXPECT_EQ(f.allocate(100).offset, first.offset) << "free after the commit";
    f.rollback();
    // Offset 8 cannot start a slot of at least 100 bytes, so the write is refused.
    EXPECT_EQ(outcomeOf([&] { f.write({first.block, 8}, filled(1, 8)); }), (Outcome{16, 4521}));
    EXPECT_EQ(outcomeOf([&] { f.read({9, 0}, 8); }), (Outcome{16, 4533}));
    f.close();
}

}  // namespace
}  // namespace ndx
