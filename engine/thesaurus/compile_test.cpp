// Compiling through the C interface: the parameter checks, definition files
// in three code pages compiled and dumped back, replacing a dictionary,
// damaged and partial dictionaries, two directories, and the message texts.
#include <gtest/gtest.h>
#include <iconv.h>

#include <filesystem>
#include <functional>

#include "thesaurus/thesaurus_test_support.h"

namespace ndx::testing {
namespace {

const char kCars[] = ":WORDS:SYNONYM\ncar\nautomobile :80\n:WORDS\n.LOWER_THAN vehicle\ncar\nbicycle :60\n";

std::string toUtf8(const std::string &text, const char *charset) {
    iconv_t cd = iconv_open("UTF-8", charset);
    std::string out(text.size() * 4 + 4, '\0');
    char *in = const_cast<char *>(text.data());
    std::size_t in_left = text.size();
    char *o = out.data();
    std::size_t out_left = out.size();
    const std::size_t rc = iconv(cd, &in, &in_left, &o, &out_left);
    iconv_close(cd);
    if (rc == static_cast<std::size_t>(-1)) return "(not " + std::string(charset) + ")";
    out.resize(out.size() - out_left);
    return out;
}

struct RegistCall {
    const char *what;
    std::function<void(CnetInput &, CnetCodepage &, CnetOptions &, int32_t &, std::string &)> change;
    int32_t retcode;
    int32_t errcode;
};

TEST(CompileTest, ParameterChecksComeInTheirOrder) {
    ThesaurusDir dir;
    const std::string def = dir.file("d.def");
    writeFileBytes(def, kCars);
    const std::string long_name(256, 'f');
    const RegistCall calls[] = {
        {"name too long", [](auto &, auto &, auto &, auto &, std::string &n) { n = "ninechars"; }, 502, 100},
        {"name with a slash", [](auto &, auto &, auto &, auto &, std::string &n) { n = "a/b"; }, 502, 100},
        {"name ..", [](auto &, auto &, auto &, auto &, std::string &n) { n = ".."; }, 502, 100},
        {"kind 1", [](CnetInput &i, auto &, auto &, auto &, auto &) { i.kind = 1; }, 503, 103},
        {"kind 3", [](CnetInput &i, auto &, auto &, auto &, auto &) { i.kind = 3; }, 503, 105},
        {"empty file", [](CnetInput &i, auto &, auto &, auto &, auto &) { i.file_name = ""; }, 503, 104},
        {"format 1", [](CnetInput &i, auto &, auto &, auto &, auto &) { i.format = 1; }, 503, 106},
        {"file name of 256", [&](CnetInput &i, auto &, auto &, auto &, auto &) { i.file_name = long_name.c_str(); },
         503, 135},
        {"code page 0", [](auto &, CnetCodepage &c, auto &, auto &, auto &) { c.codepage = 0; }, 503, 107},
        {"code page 37", [](auto &, CnetCodepage &c, auto &, auto &, auto &) { c.codepage = 37; }, 503, 107},
        {"reserved argument", [](auto &, auto &, auto &, int32_t &r, auto &) { r = 1; }, 504, 102},
        {"input reserved", [](CnetInput &i, auto &, auto &, auto &, auto &) { i.reserved3[15] = 1; }, 504, 102},
        {"code page reserved", [](auto &, CnetCodepage &c, auto &, auto &, auto &) { c.reserved[0] = 1; }, 504, 102},
        {"options flag 8", [](auto &, auto &, CnetOptions &o, auto &, auto &) { o.flags = 8; }, 504, 102},
        {"options reserved", [](auto &, auto &, CnetOptions &o, auto &, auto &) { o.reserved[13] = 1; }, 504, 102},
        {"missing file", [](CnetInput &i, auto &, auto &, auto &, auto &) { i.file_name = "/nonexistent/x"; }, 510,
         450},
    };
    for (const RegistCall &c : calls) {
        SCOPED_TRACE(c.what);
        CnetInput input{};
        input.kind = CNET_INPUT_FILE;
        input.file_name = def.c_str();
        CnetCodepage cp{};
        cp.codepage = 8;
        CnetOptions options{};
        int32_t reserved = 0;
        std::string name = "th";
        c.change(input, cp, options, reserved, name);
        CnetStatus status;
        ndxCNETregist(name.c_str(), dir.path().c_str(), &input, &cp, &options, reserved, &status);
        EXPECT_EQ(status.retcode, c.retcode);
        EXPECT_EQ(status.errcode, c.errcode);
    }
    CnetStatus status;
    ndxCNETregist("th", dir.path().c_str(), nullptr, nullptr, nullptr, 0, &status);
    EXPECT_EQ(status.retcode, 503);
    EXPECT_EQ(status.errcode, 101);
    EXPECT_FALSE(std::filesystem::exists(dir.file("th.wdf")));
}

struct Sample {
    const char *definition;
    uint8_t codepage;
    const char *charset;
    const char *expected_dump;  // UTF-8
};

TEST(CompileTest, DefinitionsInThreeCodePagesDumpBack) {
    const Sample samples[] = {
        {"latin.def", 8, "CP1252",
         // Only ASCII letters come back upper case.
         ":WORDS:SYNONYM\n  CAFé\n  COFFEE\n  ESPRESSO  :60\n"
         ":WORDS\n  .LOWER_THAN  BEVERAGE\n  .HIGHER_THAN(3)  LATTE  :40\n  COFFEE\n  TEA  :80\n"},
        // Members come in word-number order: the byte order of their
        // normalized forms.
        {"sjis.def", 1, "CP932",
         ":WORDS:SYNONYM\n  クルマ  :90\n  自動車\n:WORDS\n  .LOWER_THAN  乗り物\n  自転車  :50\n  自動車\n"},
        {"utf8.def", 34, "UTF-8",
         ":WORDS:SYNONYM\n  クルマ  :90\n  自動車\n:WORDS\n  .LOWER_THAN  乗り物\n  自動車\n  自転車  :50\n"},
    };
    for (const Sample &s : samples) {
        SCOPED_TRACE(s.definition);
        ThesaurusDir dir;
        const CnetStatus status = dir.compileFile(thesaurusTestData(s.definition), s.codepage);
        ASSERT_EQ(status.retcode, 0) << status.errcode << " line " << status.line;
        const std::string dump = dir.dump();
        EXPECT_EQ(toUtf8(dump, s.charset), s.expected_dump);
        EXPECT_EQ(dir.verify().retcode, 0);
        // The dump compiles back to a dictionary with the same dump.
        ThesaurusDir again;
        writeFileBytes(again.file("back.def"), dump);
        ASSERT_EQ(again.compileFile(again.file("back.def"), s.codepage).retcode, 0);
        EXPECT_EQ(again.dump(), dump);
    }
}

TEST(CompileTest, ASelectedDumpHoldsTheGroupsOfTheMatchingWords) {
    ThesaurusDir dir;
    ASSERT_EQ(dir.compileText(std::string(kCars) + ":WORDS:SYNONYM\nsea\nocean\n").retcode, 0);
    CnetDumpRequest select{};
    std::memcpy(select.word, "bicycle", 7);
    select.length = 7;
    select.precision = 100;
    EXPECT_EQ(dir.dump("th", &select), ":WORDS\n  .LOWER_THAN  VEHICLE\n  BICYCLE  :60\n  CAR\n");
    std::memcpy(select.word, "*a*", 3);
    select.length = 3;
    select.mask[0] = '*';
    EXPECT_EQ(dir.dump("th", &select),
              ":WORDS:SYNONYM\n  AUTOMOBILE  :80\n  CAR\n:WORDS\n  .LOWER_THAN  VEHICLE\n  BICYCLE  :60\n  CAR\n"
              ":WORDS:SYNONYM\n  OCEAN\n  SEA\n");
    std::memcpy(select.word, "boat", 4);
    select.length = 4;
    select.mask[0] = 0;
    CnetStatus status;
    dir.dump("th", &select, &status);
    EXPECT_EQ(status.retcode, 552);
    EXPECT_EQ(status.errcode, 222);
    // An existing output file is kept unless replacing is asked for.
    writeFileBytes(dir.file("dump.out"), "keep");
    CnetInput output{};
    output.kind = CNET_INPUT_FILE;
    const std::string out = dir.file("dump.out");
    output.file_name = out.c_str();
    ndxCNETdump("th", dir.path().c_str(), nullptr, &output, nullptr, 0, &status);
    EXPECT_EQ(status.retcode, 540);
    EXPECT_EQ(readFileBytes(out), "keep");
}

TEST(CompileTest, AnExistingDictionaryIsReplacedOnlyWhenAsked) {
    ThesaurusDir dir;
    ASSERT_EQ(dir.compileText(kCars).retcode, 0);
    CnetStatus status = dir.compileText(":WORDS:SYNONYM\nsea\nocean\n", 8, "th", 0);
    EXPECT_EQ(status.retcode, 544);
    EXPECT_EQ(status.errcode, 109);
    CnetInfo info;
    EXPECT_EQ(ndxCNETgetInfo("th", dir.path().c_str(), nullptr, &info, 0, &status), 4);
    ASSERT_EQ(dir.compileText(":WORDS:SYNONYM\nsea\nocean\n").retcode, 0);
    EXPECT_EQ(ndxCNETgetInfo("th", dir.path().c_str(), nullptr, &info, 0, &status), 2);
    EXPECT_EQ(std::string(info.magic, 4), "CNET");
    EXPECT_EQ(info.version, 256);
    EXPECT_EQ(info.groups, 1);
    EXPECT_EQ(info.codepage, 8);
    for (const char *leftover : {"th.w1f", "th.g1v", "th.w2f"}) EXPECT_FALSE(std::filesystem::exists(dir.file(leftover)));
}

TEST(CompileTest, AnInputErrorLeavesTheLiveDictionaryAlone) {
    ThesaurusDir dir;
    ASSERT_EQ(dir.compileText(kCars).retcode, 0);
    const std::string before = readFileBytes(dir.file("th.wdv"));
    const CnetStatus status = dir.compileText(":WORDS\ncar\n.LOWER_THAN vehicle :0\n");
    EXPECT_EQ(status.retcode, 567);
    EXPECT_EQ(status.errcode, 10);
    EXPECT_EQ(status.line, 3u);
    EXPECT_EQ(readFileBytes(dir.file("th.wdv")), before);
    EXPECT_FALSE(std::filesystem::exists(dir.file("th.w1f")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("th.lk2")));
    EXPECT_EQ(dir.verify().retcode, 0);
    char message[CNET_MESSAGE_BUFFER_SIZE];
    ndxCNETgetMessage(8, &status, message);
    EXPECT_STREQ(message, "ndxC567E: Error: Input file error.  REASON: line 3: Strength is out of range.");
}

TEST(CompileTest, EveryReaderRefusesAPartialDictionary) {
    ThesaurusDir dir;
    ASSERT_EQ(dir.compileText(kCars).retcode, 0);
    std::filesystem::remove(dir.file("th.grv"));
    CnetStatus status;
    ndxCNETgetInfo("th", dir.path().c_str(), nullptr, nullptr, 0, &status);
    EXPECT_EQ(status.retcode, 541);
    EXPECT_EQ(status.errcode, 304);
    EXPECT_EQ(dir.verify().errcode, 304);
    dir.dump("th", nullptr, &status);
    EXPECT_EQ(status.errcode, 304);
    const CnetBaseWord word = baseWord("car");
    const CnetReferRequest request = everyRelation(4, 1);
    CnetResultItem items[4];
    CnetResultList results{items, 0};
    ndxCNETrefer(nullptr, "th", dir.path().c_str(), &word, &request, 0, &results, &status);
    EXPECT_EQ(status.errcode, 304);
    ndxCNETclear("th", dir.path().c_str(), &status);
    EXPECT_EQ(status.retcode, 0);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()) ||
                !std::filesystem::exists(dir.file("th.wdf")));
    ndxCNETgetInfo("th", dir.path().c_str(), nullptr, nullptr, 0, &status);
    EXPECT_EQ(status.retcode, 543);
}

TEST(CompileTest, ClearRemovesEveryFileOfTheDictionary) {
    ThesaurusDir dir;
    ASSERT_EQ(dir.compileText(kCars).retcode, 0);
    ASSERT_EQ(dir.compileText(kCars, 8, "other").retcode, 0);
    CnetStatus status;
    ndxCNETclear("th", dir.path().c_str(), &status);
    ASSERT_EQ(status.retcode, 0);
    std::vector<std::string> left;
    for (const auto &entry : std::filesystem::directory_iterator(dir.path())) {
        left.push_back(entry.path().filename().string());
    }
    std::sort(left.begin(), left.end());
    // An item index's lock file ("NAME.ndxlock") stays beside
    // it and goes when the deletion of the index takes it.
    EXPECT_EQ(left, (std::vector<std::string>{"other", "other.def", "other.grf", "other.grv", "other.lk1",
                                              "other.lk2", "other.lk3", "other.ndxlock", "other.wdf", "other.wdv",
                                              "th.def"}));
}

TEST(CompileTest, TwoDirectoriesReadEachFileFromTheSecondWhenItIsThere) {
    ThesaurusDir first, second;
    ASSERT_EQ(first.compileText(kCars).retcode, 0);
    ASSERT_EQ(second.compileText(":WORDS:SYNONYM\nsea\nocean\nmain\n").retcode, 0);
    std::filesystem::copy_file(second.file("th.wdf"), first.file("th.wdf.second"));
    for (const char *f : {"th.wdv", "th.grf", "th.grv", "th.wdf"}) std::filesystem::remove(second.file(f));
    std::filesystem::rename(first.file("th.wdf.second"), second.file("th.wdf"));
    const std::string both = first.path() + "\t" + second.path();
    CnetInfo info;
    CnetStatus status;
    // The header (3 words, 1 group) comes from the second directory.
    EXPECT_EQ(ndxCNETgetInfo("th", both.c_str(), nullptr, &info, 0, &status), 3);
    EXPECT_EQ(info.groups, 1);
    const std::string too_long = first.path() + "\t" + std::string(128, 'd');
    ndxCNETgetInfo("th", too_long.c_str(), nullptr, &info, 0, &status);
    EXPECT_EQ(status.retcode, 502);
}

// Damage written into a compiled dictionary's files, found by verify.
struct FileDamage {
    const char *what;
    const char *file;
    std::size_t offset;
    std::vector<uint8_t> bytes;
    int32_t retcode;
    int32_t errcode;
};

TEST(CompileTest, VerifyFindsDamage) {
    // Words: AUTOMOBILE 0, BICYCLE 1, CAR 2, VEHICLE 3 (two bytes per
    // normalized character). Group 0 the
    // synonyms (members AUTOMOBILE, CAR), group 1 the LOWER_THAN block
    // (members BICYCLE, CAR; line VEHICLE).
    const FileDamage damages[] = {
        {"magic", "th.wdf", 0, {'X'}, 541, 313},
        {"version", "th.wdf", 4, {0, 0, 2, 0}, 542, 314},
        {"deleted groups", "th.wdf", 20, {0, 0, 0, 1}, 541, 256},
        {"deleted words", "th.wdf", 16, {0, 0, 0, 1}, 541, 259},
        {"members above maximum", "th.wdf", 32, {0, 0, 0, 1}, 541, 260},
        {"lines above maximum", "th.wdf", 36, {0, 0, 0, 0}, 541, 261},
        {"groups above maximum", "th.wdf", 24, {0, 0, 0, 1}, 541, 266},
        {"group type", "th.grf", 16, {9}, 541, 262},
        {"member word deleted", "th.wdf", 80 + 16, {0x80}, 541, 259},
        {"entry strength", "th.grv", 4, {0}, 541, 264},
        {"entry relation", "th.grv", 16 + 16 + 6, {2, 9}, 541, 265},
        {"entry kinds", "th.grv", 6, {3, 1}, 541, 278},
        {"relations above maximum", "th.wdf", 80 + 40 + 8, {0, 0, 0, 9}, 541, 5601},
        // AUTOMOBILE: 20 bytes of text, one group, then its relation.
        {"relation kind", "th.wdv", 20 + 4 + 4, {7}, 541, 270},
        {"relation strength", "th.wdv", 20 + 4 + 6, {101}, 541, 271},
        {"group deleted", "th.grf", 18, {0x80}, 541, 256},
    };
    for (const FileDamage &d : damages) {
        SCOPED_TRACE(d.what);
        ThesaurusDir dir;
        ASSERT_EQ(dir.compileText(kCars).retcode, 0);
        ASSERT_EQ(dir.verify().retcode, 0);
        std::string bytes = readFileBytes(dir.file(d.file));
        ASSERT_LE(d.offset + d.bytes.size(), bytes.size());
        std::copy(d.bytes.begin(), d.bytes.end(), bytes.begin() + static_cast<std::ptrdiff_t>(d.offset));
        writeFileBytes(dir.file(d.file), bytes);
        const CnetStatus status = dir.verify();
        EXPECT_EQ(status.retcode, d.retcode);
        EXPECT_EQ(status.errcode, d.errcode);
    }
}

struct MessageCase {
    int32_t codepage;
    int32_t retcode;
    int32_t errcode;
    const char *file;
    const char *expected;
};

TEST(CompileTest, MessagesNameTheirCodesAndFiles) {
    const MessageCase cases[] = {
        {8, 0, 0, "", ""},
        {0, 531, 5620, "", "Codepage parameter cannot be interpreted."},
        {8, 531, 5620, "", "ndxC531E: Error: Locked.  Try again.  errcode = 5620"},
        {8, 510, 450, "/x/def", "ndxC510E: Error: /x/def Open error.  errcode = 450"},
        {8, 543, 208, "", "ndxC543E: Error: Dictionary does not exist."},
        {8, 567, 1, "def", "ndxC567E: Error: Input file error.  REASON: Empty definition."},
        {8, 599, 7, "", "Error has occurred. (retcode, errcode) = (599, 7)"},
        {8, 10020, 10000 + 1234, "", "Index does not exist."},
    };
    for (const MessageCase &c : cases) {
        CnetStatus status{};
        status.retcode = c.retcode;
        status.errcode = c.errcode;
        std::strcpy(status.fname1, c.file);
        char message[CNET_MESSAGE_BUFFER_SIZE];
        ndxCNETgetMessage(c.codepage, &status, message);
        EXPECT_EQ(std::string(message).find(c.expected), 0u) << message;
    }
}

}  // namespace
}  // namespace ndx::testing
