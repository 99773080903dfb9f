// Separation of normalized text into word runs and other runs.
#include "text/separation.h"

#include <gtest/gtest.h>

#include <string>

#include "text/text_test_util.h"

namespace {

using ndx::RunKind;
using ndx::WordRule;
using ndx::testing::ascii;
using ndx::testing::Bytes;
using ndx::testing::hex;

Bytes normalizedWord(int page, const Bytes &text) {
    Bytes out;
    ndx::testing::normalizeInto(page, text, ndx::normalize_flag::kWordType1, out);
    return out;
}

// The runs as "W:<chars>" / "O:<chars>" items, the characters given as the
// source bytes the run covers when every character is one byte.
std::string describe(const Bytes &normalized, std::size_t width, WordRule rule) {
    std::string out;
    ndx::RunSeparator separator(normalized, width, rule);
    ndx::Run run{};
    while (separator.next(run)) {
        if (!out.empty()) out += ' ';
        out += run.kind == RunKind::kWord ? "W" : "O";
        // Each run prints as its character offset and length, both divided by width: bytes 6 to 12
        // at width 2 print as 3+3.
        out += std::to_string(run.begin / width) + "+" + std::to_string(run.chars(width));
    }
    return out;
}

TEST(Separation, RulesDecideAboutDigits) {
    const Bytes text = normalizedWord(7, ascii("abc123"));
    // Under letters only, the three digits form an other run at character 3. When digits count as
    // word characters, all six characters form one word.
    EXPECT_EQ(describe(text, 2, WordRule::kLettersOnly), "W0+3 O3+3");
    EXPECT_EQ(describe(text, 2, WordRule::kLettersAndDigits), "W0+6");
}

TEST(Separation, RunsTable) {
    struct Case {
        const char *what;
        int page;
        Bytes source;
        WordRule rule;
        const char *expected;
    };
    const std::vector<Case> cases = {
        {"blanks between words are skipped", 7, ascii("ab  cd"), WordRule::kLettersOnly, "W0+2 W4+2"},
        {"blanks inside an other run stay, trailing ones go", 7, ascii("ab 1 2 cd"), WordRule::kLettersOnly,
         "W0+2 O3+3 W7+2"},
        {"symbols after a word", 7, ascii("ab.,cd"), WordRule::kLettersOnly, "W0+2 O2+2 W4+2"},
        {"ideographs form other runs", 1, hex("93 fa 96 7b 41 42"), WordRule::kLettersOnly, "O0+2 W2+2"},
        {"UTF-8 width 3", 34, hex("61 62 20 e6 97 a5 c3 a9"), WordRule::kLettersOnly, "W0+2 O3+1 W4+1"},
        {"caseless letters are word characters", 34, hex("d7 90 d7 91"), WordRule::kLettersOnly, "W0+2"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes text = normalizedWord(c.page, c.source);
        // The width comes from the page, so page 34 is described in three-byte characters.
        EXPECT_EQ(describe(text, ndx::charWidth(c.page), c.rule), c.expected);
    }
}

TEST(Separation, LongWordsAreCutAt128Characters) {
    const Bytes text = normalizedWord(7, Bytes(300, 'x'));
    // 300 letters at 128 per run give runs of 128, 128 and 44 characters, starting at character
    // offsets 0, 128 and 256.
    EXPECT_EQ(describe(text, 2, WordRule::kLettersOnly), "W0+128 W128+128 W256+44");
}

TEST(Separation, LeadingBlanksGiveAnEmptyOtherRun) {
    // A blank followed by a word: the first step yields an empty other run
    // that callers skip, and the next step starts at the word.
    const Bytes text = hex("20 05 41 02");
    // The input is taken as already normalized width-2 text and goes straight to nextRun.
    const ndx::RunStep step = ndx::nextRun(text, 0, 2, WordRule::kLettersOnly);
    EXPECT_EQ(step.run.kind, RunKind::kOther);
    EXPECT_EQ(step.run.begin, step.run.end);
    // skipBlanks moved begin and end to 2, and the loop stopped there at the word character, so
    // the run is empty and next is 2.
    EXPECT_EQ(step.next, 2u);
    const ndx::RunStep word = ndx::nextRun(text, step.next, 2, WordRule::kLettersOnly);
    EXPECT_EQ(word.run.kind, RunKind::kWord);
    // The one-character word ends at byte 4, the end of the text, so there are no blanks to skip
    // and next stays 4.
    EXPECT_EQ(word.next, 4u);
}

TEST(Separation, LineEndMarkerIsNoWordCharacter) {
    // The second character is neither a word character nor blank, so it forms a one-character
    // other run. The third character is left out as a trailing blank.
    EXPECT_EQ(describe(hex("41 02 2e 09 20 05 42 01"), 2, WordRule::kLettersOnly), "W0+1 O1+1 W3+1");
}

}  // namespace
