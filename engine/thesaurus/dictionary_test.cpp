// The dictionary files: the bytes a compile writes, read back by a decoder
// written here from the layout alone, and damaged files, which must give
// their corruption codes and never a read outside the data.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "thesaurus/cnet_status.h"
#include "thesaurus/definition_reader.h"
#include "thesaurus/dictionary.h"
#include "thesaurus/relation_builder.h"
#include "thesaurus/word_forms.h"

namespace ndx::cnet {
namespace {

constexpr int kLatin = 5;

// Words A, B, C: group 0 holds member A (50) and the line LOWER_THAN B;
// group 1 makes B and C synonyms.
const char kDefinition[] = ":WORDS\na :50\n.LOWER_THAN b\n:WORDS:SYNONYM\nb\nc\n";

DictBytes compiledBytes() {
    const std::string text = kDefinition;
    const auto blocks = readDefinition(kLatin, {reinterpret_cast<const uint8_t *>(text.data()), text.size()}, "def",
                                       Output{});
    return encodeDictionary(buildDictionary(kLatin, blocks, Output{}));
}

uint32_t be32(const std::vector<uint8_t> &b, std::size_t at) {
    return uint32_t{b.at(at)} << 24 | uint32_t{b.at(at + 1)} << 16 | uint32_t{b.at(at + 2)} << 8 | b.at(at + 3);
}

void put32(std::vector<uint8_t> &b, std::size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.at(at + i) = static_cast<uint8_t>(v >> (24 - 8 * i));
}

TEST(DictionaryFilesTest, HeaderAndRecordsFollowTheLayout) {
    const DictBytes files = compiledBytes();
    const std::vector<uint8_t> &wdf = files[0], &wdv = files[1], &grf = files[2], &grv = files[3];
    ASSERT_EQ(wdf.size(), 80u + 3 * 20);
    EXPECT_EQ(std::string(wdf.begin(), wdf.begin() + 4), "CNET");
    const uint32_t header[] = {256, 3, 2, 0, 0, 2, 2, 2, 1};
    for (std::size_t i = 0; i < std::size(header); ++i) EXPECT_EQ(be32(wdf, 4 + 4 * i), header[i]) << "field " << i;
    EXPECT_EQ(wdf[40], kLatin);
    EXPECT_TRUE(std::all_of(wdf.begin() + 41, wdf.begin() + 80, [](uint8_t b) { return b == 0; }));

    // Word records: offset, length, relations, groups, flags.
    const uint32_t words[3][4] = {{0, 2, 1, 1}, {16, 2, 2, 2}, {44, 2, 1, 1}};
    for (int n = 0; n < 3; ++n) {
        for (int f = 0; f < 4; ++f) EXPECT_EQ(be32(wdf, 80 + 20 * n + 4 * f), words[n][f]) << n << "/" << f;
        EXPECT_EQ(wdf[80 + 20 * n + 16], 0);
    }
    // Word B in wdv: its normalized text padded to 4, groups 0 and 1, then
    // relations B->A narrower 50 and B->C synonym 100.
    const std::vector<uint8_t> b = normalizedForm(kLatin, std::vector<uint8_t>{'b'});
    EXPECT_TRUE(std::equal(b.begin(), b.end(), wdv.begin() + 16));
    EXPECT_EQ(wdv[18], 0);
    EXPECT_EQ(wdv[19], 0);
    EXPECT_EQ(be32(wdv, 20), 0u);
    EXPECT_EQ(be32(wdv, 24), 1u);
    EXPECT_EQ(std::vector<uint8_t>(wdv.begin() + 28, wdv.begin() + 44),
              (std::vector<uint8_t>{0, 0, 0, 0, 2, 1, 50, 0, 0, 0, 0, 2, 3, 1, 100, 0}));
    ASSERT_EQ(wdv.size(), 60u);

    // Groups: offset, length, members, lines, kind, code, flags.
    ASSERT_EQ(grf.size(), 40u);
    EXPECT_EQ((std::vector<uint32_t>{be32(grf, 0), be32(grf, 4), be32(grf, 8), be32(grf, 12)}),
              (std::vector<uint32_t>{0, 16, 1, 1}));
    EXPECT_EQ((std::vector<uint8_t>{grf[16], grf[17], grf[18], grf[19]}), (std::vector<uint8_t>{0, 0, 0, 0}));
    EXPECT_EQ((std::vector<uint32_t>{be32(grf, 20), be32(grf, 24), be32(grf, 28), be32(grf, 32)}),
              (std::vector<uint32_t>{16, 16, 2, 0}));
    EXPECT_EQ((std::vector<uint8_t>{grf[36], grf[37]}), (std::vector<uint8_t>{3, 1}));
    // Group 0: member A 50 (kind 255), then the line to B, LOWER_THAN.
    EXPECT_EQ(grv, (std::vector<uint8_t>{0, 0, 0, 0, 50, 0, 255, 0, 0, 0, 0, 1, 100, 0, 2, 1,
                                         0, 0, 0, 1, 100, 0, 255, 0, 0, 0, 0, 2, 100, 0, 255, 0}));
}

struct Damage {
    const char *what;
    std::function<void(DictBytes &)> apply;
    int32_t retcode;
    int32_t errcode;
};

TEST(DictionaryFilesTest, DamagedFilesGiveCorruptionCodes) {
    const Damage damages[] = {
        {"header cut", [](DictBytes &f) { f[0].resize(79); }, kIntegrityLost, errcode::kDictionaryShort},
        {"magic", [](DictBytes &f) { f[0][0] = 'X'; }, kIntegrityLost, errcode::kHeaderMagic},
        {"version 512", [](DictBytes &f) { put32(f[0], 4, 512); }, kVersionError, errcode::kHeaderVersion},
        {"version 0", [](DictBytes &f) { put32(f[0], 4, 0); }, kOk, 0},
        {"code page", [](DictBytes &f) { f[0][40] = 37; }, kIntegrityLost, errcode::kDictionaryCodePage},
        {"word count", [](DictBytes &f) { put32(f[0], 8, 0xFFFFFFFF); }, kIntegrityLost, errcode::kDictionaryCount},
        {"group count", [](DictBytes &f) { put32(f[0], 12, 3); }, kIntegrityLost, errcode::kDictionaryCount},
        {"word records cut", [](DictBytes &f) { f[0].resize(120); }, kIntegrityLost, errcode::kDictionaryCount},
        {"word length 0", [](DictBytes &f) { put32(f[0], 84, 0); }, kIntegrityLost, errcode::kDictionaryWordLength},
        {"word length 129", [](DictBytes &f) { put32(f[0], 84, 129); }, kIntegrityLost,
         errcode::kDictionaryWordLength},
        {"word offset", [](DictBytes &f) { put32(f[0], 80 + 40, 0xFFFFFFF0); }, kIntegrityLost,
         errcode::kDictionaryOffset},
        {"relation count", [](DictBytes &f) { put32(f[0], 80 + 28, 0x20000000); }, kIntegrityLost,
         errcode::kDictionaryOffset},
        {"variable file cut", [](DictBytes &f) { f[1].resize(50); }, kIntegrityLost, errcode::kDictionaryOffset},
        {"group number", [](DictBytes &f) { put32(f[1], 24, 2); }, kIntegrityLost, errcode::kVerifyWordGroup},
        {"relation target", [](DictBytes &f) { put32(f[1], 28, 3); }, kIntegrityLost, errcode::kVerifyRelationTarget},
        {"group length", [](DictBytes &f) { put32(f[2], 4, 8); }, kIntegrityLost, errcode::kDictionaryOffset},
        {"group offset", [](DictBytes &f) { put32(f[2], 20, 20); }, kIntegrityLost, errcode::kDictionaryOffset},
        {"group entry word", [](DictBytes &f) { put32(f[3], 8, 7); }, kIntegrityLost, errcode::kVerifyEntryWord},
    };
    for (const Damage &d : damages) {
        SCOPED_TRACE(d.what);
        DictBytes files = compiledBytes();
        d.apply(files);
        int32_t retcode = kOk, code = 0;
        try {
            decodeDictionary({files[0], files[1], files[2], files[3]});
        } catch (const CnetError &e) {
            retcode = e.status().retcode;
            code = e.status().errcode;
        }
        EXPECT_EQ(retcode, d.retcode);
        EXPECT_EQ(code, d.errcode);
    }
}

TEST(DictionaryFilesTest, DecodingWhatWasEncodedGivesTheSameDictionary) {
    const DictBytes files = compiledBytes();
    const Dictionary dict = decodeDictionary({files[0], files[1], files[2], files[3]});
    const DictBytes again = encodeDictionary(dict);
    EXPECT_EQ(again, files);
}

}  // namespace
}  // namespace ndx::cnet
