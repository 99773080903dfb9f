// The definition language: every input error with its reason and line, the
// word entry rules, the warnings that drop blocks and words, and the
// relations a compile derives from blocks.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "thesaurus/cnet_status.h"
#include "thesaurus/definition_reader.h"
#include "thesaurus/definition_syntax.h"
#include "thesaurus/relation_builder.h"
#include "thesaurus/word_forms.h"

namespace ndx::cnet {
namespace {

constexpr int kLatin = 5;

// Output whose warnings land in a temporary file.
class CapturedOutput {
public:
    CapturedOutput() : file_(std::tmpfile()) {
        output_.warnings = true;
        output_.err = file_;
    }
    ~CapturedOutput() { std::fclose(file_); }
    const Output &output() const { return output_; }
    std::string text() const {
        std::fflush(file_);
        std::rewind(file_);
        std::string s;
        for (int c; (c = std::fgetc(file_)) != EOF;) s += static_cast<char>(c);
        return s;
    }

private:
    std::FILE *file_;
    Output output_;
};

std::span<const uint8_t> bytes(const std::string &s) { return {reinterpret_cast<const uint8_t *>(s.data()), s.size()}; }

std::vector<DefinedBlock> read(const std::string &text, const Output &output = Output{}, int codepage = kLatin) {
    return readDefinition(codepage, bytes(text), "def", output);
}

struct ErrorCase {
    std::string text;
    int32_t reason;
    uint32_t line;
};

TEST(DefinitionTest, EachInputErrorHasItsReasonAndLine) {
    const ErrorCase cases[] = {
        {"* only a comment\n# and another\n\n", kEmptyDefinition, 0},
        {"", kEmptyDefinition, 0},
        {"car\n:WORDS:SYNONYM\na\nb\n", kBlockHeadSyntax, 1},
        {":WORDS extra\na\nb\n", kBlockHeadSyntax, 1},
        {":WORDSX\na\n", kBlockHeadSyntax, 1},
        {":WORDS:SYNONYMS\na\nb\n", kRelationSyntax, 1},
        {":WORDS:FRIENDS\na\nb\n", kRelationSyntax, 1},
        {":WORDS:SYNONYM(3)\na\nb\n", kRelationSyntax, 1},
        {":WORDS\na\n.BROADER b\n", kRelationSyntax, 3},
        {":WORDS\na\n.SYNONYM_OFb\n", kUserNumberStart, 3},
        {":WORDS\na\n.SYNONYM_OF(3 b\n", kUserNumberEnd, 3},
        {":WORDS\na\n.SYNONYM_OF(3)x b\n", kUserNumberEnd, 3},
        {":WORDS:RELATED(\na\nb\n", kUserNumberEnd, 1},
        {":WORDS:RELATED(0)\na\nb\n", kUserNumberRange, 1},
        {":WORDS:RELATED(129)\na\nb\n", kUserNumberRange, 1},
        {":WORDS\na\n.LOWER_THAN(0) b\n", kUserNumberRange, 3},
        {":WORDS\na\n.LOWER_THAN\n", kEmptyWord, 3},
        {":WORDS\na\n.LOWER_THAN  :50\n", kEmptyWord, 3},
        {":WORDS\n:WORDS:SYNONYM\nx\n" + std::string(65, 'w') + "\n", kWordTooLong, 4},
        {":WORDS\na\n.LOWER_THAN b :\n", kStrengthSyntax, 3},
        {":WORDS\na :5x\n.LOWER_THAN b\n", kStrengthSyntax, 2},
        {":WORDS\na :101\n.LOWER_THAN b\n", kStrengthRange, 2},
        {":WORDS\na :0\n.LOWER_THAN b\n", kStrengthRange, 2},
        {"\r\n\r\n:WORDS\r\na\r\n.LOWER_THAN b :200\r\n", kStrengthRange, 5},
    };
    for (const ErrorCase &c : cases) {
        SCOPED_TRACE(c.text);
        try {
            read(c.text);
            ADD_FAILURE() << "no error";
        } catch (const CnetError &e) {
            EXPECT_EQ(e.status().retcode, kInputError);
            EXPECT_EQ(e.status().errcode, c.reason);
            EXPECT_EQ(e.status().line, c.line);
            EXPECT_STREQ(e.status().fname1, "def");
        }
    }
}

TEST(DefinitionTest, WordEntriesTakeTheLastSeparatorAfterABlank) {
    const auto blocks = read(":WORDS:SYNONYM\ncar\nbus : 100\nratio:1\nx: y :30\n  \t spaced word\t :7  \n");
    ASSERT_EQ(blocks.size(), 1u);
    std::vector<std::pair<std::string, int>> got;
    for (const DefinedEntry &e : blocks[0].entries) {
        got.emplace_back(displayForm(kLatin, e.normalized), e.strength);
    }
    const std::vector<std::pair<std::string, int>> expected = {
        {"BUS", 100}, {"CAR", 100}, {"RATIO:1", 100}, {"SPACED WORD", 7}, {"X: Y", 30}};
    EXPECT_EQ(got, expected);
}

TEST(DefinitionTest, RelationKeywordsAndUserNumbersGiveKindAndCode) {
    const auto blocks = read(
        ":WORDS:RELATED(5)\nm\nn\n:WORDS\nm\n.SYNONYM_OF a\n.RELATED_TO b\n.LOWER_THAN c\n.HIGHER_THAN d\n"
        ".RELATED_TO(128) e\n.HIGHER_THAN(1) f\n");
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].kind, 3);
    EXPECT_EQ(blocks[0].code, 132);
    std::vector<std::tuple<std::string, int, int>> got;
    for (const DefinedEntry &e : blocks[1].entries) got.emplace_back(displayForm(kLatin, e.normalized), e.kind, e.code);
    const std::vector<std::tuple<std::string, int, int>> expected = {{"A", 3, 1}, {"B", 3, 2},   {"C", 2, 1},
                                                                     {"D", 1, 1}, {"E", 3, 255}, {"F", 1, 128},
                                                                     {"M", 255, 0}};
    EXPECT_EQ(got, expected);
}

TEST(DefinitionTest, LongLinesAreCutWithAWarningExceptComments) {
    CapturedOutput out;
    const std::string long_word(300, 'a');
    try {
        read(":WORDS:SYNONYM\nb\n*" + long_word + "\n" + long_word + "\n", out.output());
        ADD_FAILURE() << "a cut line of 255 bytes is still too long a word";
    } catch (const CnetError &e) {
        EXPECT_EQ(e.status().errcode, kWordTooLong);
        EXPECT_EQ(e.status().line, 4u);
    }
    EXPECT_EQ(out.text(), "ndxC701W: Warning: line 4: Too long line.  Truncated.\n");
}

TEST(DefinitionTest, BlocksThatDefineNothingAreDroppedWithWarnings) {
    CapturedOutput out;
    const auto blocks = read(
        ":WORDS:SYNONYM\n.LOWER_THAN x\n"   // 1: no member
        ":WORDS\na\n"                       // 3: one member, no relation line
        ":WORDS:SYNONYM\nb\n"               // 5: one member under a type
        ":WORDS\nc\nd\n"                    // 7: members, no type, no relation line
        ":WORDS:SYNONYM\ne\ne :50\nf\n",    // 10: e repeats e
        out.output());
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].members, 2u);
    EXPECT_EQ(out.text(),
              "ndxC702W: Warning: line 1: No member is defined.  Group definition block is ignored.\n"
              "ndxC703W: Warning: line 3: No relation is defined.  Group definition block is ignored.\n"
              "ndxC703W: Warning: line 5: No relation is defined.  Group definition block is ignored.\n"
              "ndxC703W: Warning: line 7: No relation is defined.  Group definition block is ignored.\n"
              "ndxC705W: Warning: line 12: Equivalent to the word in line 11.  Discarded.\n");
}

TEST(DefinitionTest, EbcdicPagesUseTheirOwnKeywordsAndLineEnds) {
    const int ebcdic = 25;
    // ":WORDS:SYNONYM" NL "CAR" NL "BUS" NL, in EBCDIC.
    const std::string text = pageText(ebcdic, ":WORDS:SYNONYM\nCAR\nBUS :50\n");
    const auto blocks = read(text, Output{}, ebcdic);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].code, 1);
    ASSERT_EQ(blocks[0].entries.size(), 2u);
    EXPECT_EQ(blocks[0].entries[0].strength, 50);
}

// The relations of a compiled set of blocks as "WORD -> TARGET kind/code strength".
std::vector<std::string> relations(const std::string &text, const Output &output = Output{}) {
    const Dictionary dict = buildDictionary(kLatin, read(text), output);
    std::vector<std::string> out;
    for (const DictWord &w : dict.words) {
        for (const format::Relation &r : w.relations) {
            out.push_back(displayForm(kLatin, w.text) + " -> " + displayForm(kLatin, dict.words[r.target].text) + " " +
                          std::to_string(r.kind) + "/" + std::to_string(r.code) + " " + std::to_string(r.strength));
        }
    }
    return out;
}

TEST(DefinitionTest, RelationsAreDerivedFromMembersTypesAndLines) {
    EXPECT_EQ(relations(":WORDS:SYNONYM\na\nb\n"), (std::vector<std::string>{"A -> B 3/1 100", "B -> A 3/1 100"}));
    EXPECT_EQ(relations(":WORDS\na :50\n.LOWER_THAN b\n"),
              (std::vector<std::string>{"A -> B 1/1 50", "B -> A 2/1 50"}));
    EXPECT_EQ(relations(":WORDS:RELATED(2)\na :50\nb :50\n.RELATED_TO(7) c :20\n"),
              (std::vector<std::string>{"A -> B 3/129 25", "A -> C 3/134 10", "B -> A 3/129 25", "B -> C 3/134 10",
                                        "C -> A 3/134 10", "C -> B 3/134 10"}));
}

TEST(DefinitionTest, RepeatedBlocksAndContradictionsAreReported) {
    CapturedOutput out;
    const auto rels = relations(":WORDS\na\n.LOWER_THAN b\n* again\n:WORDS\n.LOWER_THAN b\na\n:WORDS\na\n.HIGHER_THAN b\n",
                                out.output());
    EXPECT_EQ(rels, (std::vector<std::string>{"A -> B 1/1 100", "A -> B 2/1 100", "B -> A 1/1 100",
                                              "B -> A 2/1 100"}));
    EXPECT_EQ(out.text(),
              "ndxC704W: Warning: line 5: Equivalent to the block in line 1.  Discarded.\n"
              "ndxC706W: Warning: Inconsistent definition of `A' is found.\n"
              "ndxC706W: Warning: Inconsistent definition of `B' is found.\n");
}

TEST(DefinitionTest, CombinedStrengthRoundsDown) {
    EXPECT_EQ(combinedStrength(100, 100), 100);
    EXPECT_EQ(combinedStrength(50, 100), 50);
    EXPECT_EQ(combinedStrength(1, 100), 1);
    EXPECT_EQ(combinedStrength(50, 50), 25);
}

}  // namespace
}  // namespace ndx::cnet
