// Stored indexes depend on every byte of the code page tables: a page's
// tables must never change once written. This test pins a checksum of every
// generated table; a regenerated table source that differs in any byte
// fails here.
#include <gtest/gtest.h>

#include <cstdio>

#include "text/code_page_tables.h"

namespace {

namespace tables = ndx::tables;

// 64-bit FNV-1a.
class Checksum {
public:
    void add(const void *data, std::size_t size) {
        const auto *p = static_cast<const uint8_t *>(data);
        for (std::size_t i = 0; i < size; ++i) value_ = (value_ ^ p[i]) * 0x100000001B3ull;
        // Mixing in the length after the bytes keeps adjacent tables apart: moving a byte from one
        // table into the next changes the sum.
        value_ = (value_ ^ size) * 0x100000001B3ull;  // keeps the fields apart
    }
    template <class T>
    void addTable(const T *table, std::size_t count) {
        // The byte count is sizeof(T) times count, so a change of element type also changes the
        // sum. A null table still adds a zero length.
        if (table != nullptr) add(table, sizeof(T) * count);
        else add(nullptr, 0);
    }
    uint64_t value() const { return value_; }

private:
    // This is the 64-bit FNV offset basis, and the multiplier in add is the 64-bit FNV prime.
    uint64_t value_ = 0xCBF29CE484222325ull;
};

uint64_t pageChecksum(int codepage) {
    Checksum sum;
    // Code page 34 has its own table set, checked through a separate path.
    if (codepage == 34) {
        const tables::Utf8Tables &t = tables::utf8Tables();
        sum.addTable(t.ascii, 128);
        sum.addTable(t.two_byte, 32);
        sum.addTable(t.e1, 64);
        sum.addTable(t.kana, tables::kKanaCount);
        return sum.value();
    }
    const tables::PageTables &t = tables::pageTables(codepage);
    sum.addTable(t.bytes, 256);
    sum.addTable(t.restore, 256);
    sum.addTable(t.ascii_codes, 128);
    sum.addTable(t.trail_ok, 256);
    sum.addTable(t.fold_row_of_lead, 256);
    // The number of fold rows differs from page to page, so its length comes from fold_row_count.
    sum.addTable(t.fold_rows, t.fold_row_count);
    sum.addTable(t.kana, tables::kKanaCount);
    return sum.value();
}

// Index 0 is unused so that kPinned[cp] lines up with code pages 1 to 36.
constexpr uint64_t kPinned[37] = {
    0,
    0xA9589C2FD881F7C0ull, 0x72027D372A1A6DBAull, 0x7637ACABB7418F72ull,  // 1-3
    0x3EDC2A7CB5EEBDB0ull, 0xCA213F2955E4493Full, 0x0B693EB0E3ED68B6ull,  // 4-6
    0xE8D4C35F807804E6ull, 0xB3CED871A968A978ull, 0x5B8DFF21BCD445EFull,  // 7-9
    0x46E9920C8E875AB4ull, 0xE75DB426DA180283ull, 0x023E1A48B4B58137ull,  // 10-12
    0x5EABBC06C4A68822ull, 0x03358AD58A6D2CD5ull, 0x62D837C78DC51985ull,  // 13-15
    0xFEBA3D95DFEDAF14ull, 0x68ECCDF109A39FA5ull, 0x8B260DC8866F0217ull,  // 16-18
    0xCD2DB97A0B2ACA67ull, 0xDD56285D4C38C25Eull, 0x63AB2AB18C086FA5ull,  // 19-21
    0x36F5D3106B1C3A72ull, 0xEA79D85E2AB9361Eull, 0x46E0D30E5996A642ull,  // 22-24
    0x4990232307133D3Cull, 0xED8EE45C9B0EB6E2ull, 0x2DB0ECA1AA6BD3ACull,  // 25-27
    0x2E461BDFDBD50D6Bull, 0xEF84F66E55DA470Dull, 0xA57145E3861384F9ull,  // 28-30
    0xB6AF531179612383ull, 0xD55C4F26873281A0ull, 0x3A725529C6F7407Cull,  // 31-33
    0x84FD7F0F54FD50E0ull, 0xDDA2EF7A6790171Cull, 0x54EDD6A571D50C9Dull,  // 34-36
};

TEST(CodePageTables, NeverChange) {
    for (int cp = 1; cp <= 36; ++cp) {
        // EXPECT_EQ continues after a mismatch, so one run reports every changed page.
        EXPECT_EQ(pageChecksum(cp), kPinned[cp]) << "the tables of code page " << cp << " changed";
    }
}

}  // namespace
