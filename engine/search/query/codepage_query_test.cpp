// Queries written in other code pages parse like their ASCII counterparts:
// special characters are recognised in normalized form, in each page's own
// encoding, and double-byte text is never split at a byte that looks like
// a special character.
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <utility>

#include "search/search_test_util.h"

namespace ndx::testing {
namespace {

// The ASCII character a page byte stands for, or '?'.
char asciiOfByte(int codepage, char byte) {
    for (char c = 0x20; c < 0x7F; ++c) {
        if (byte != 0 && QueryChars::of(codepage).code(c) == static_cast<uint8_t>(byte)) return c;
    }
    return '?';
}

// The listing and every term's options, with mask bytes read back as ASCII.
std::string describe(const NDXSearchCond &cond) {
    ParsedCondition pc;
    try {
        pc = parsed(cond);
    } catch (const CNdxException &e) {
        return "error " + std::to_string(e.status().retcode) + "/" + std::to_string(e.status().errcode);
    }
    std::string out = listing(pc);
    for (const PostfixEntry &e : pc.postfix) {
        if (e.type != kTokTerm) continue;
        const TermInfo &t = e.term;
        out += " |" + std::string(1, t.kind ? t.kind : '0') + " p" + std::to_string(t.precision) + " c" + t.casesens +
               " r" + std::to_string(t.rangenum) + "/" + std::to_string(t.range_dlmno) + " f" +
               std::to_string(t.fld_number) + " w" + std::to_string(t.weight) + " m" + asciiOfByte(pc.codepage, t.mask[0]) +
               asciiOfByte(pc.codepage, t.mask[1]) + " s" + std::to_string(t.stemming) +
               " n" + std::to_string(t.item_number);
        for (int32_t i = 0; i < t.rangenum; ++i) {
            out += " " + std::to_string(t.range[i].start) + "-" + std::to_string(t.range[i].end);
        }
    }
    return out;
}

bool writable(int codepage, const std::string &ascii) {
    for (const char c : ascii) {
        if (QueryChars::of(codepage).code(c) == 0) return false;
    }
    return true;
}

const char *const kQueries[] = {
    "A * (B + C) - !D",
    "\"SAY \"\"HI\"\"\" + X",
    "A@2_1-3,5 *3 B%50#C<XY>$7",
    "A%STEM@F9 +S B%_70",
    "!S A +F B #S C",
    "*33 * *32 B",
    "A#C%50",
    "A B",
    "(A",
    "A@33",
    "A$5%50",
    "\"A",
};

const char *const kItemQueries[] = {
    "`T1=ABC#C<XY>` * `N2=[1,*)` + !`N3=7`",
    "`T1=\"A \"\"B\"\"\"` - A",
    "`N1=[1,2]]`",
    "`X1=A`",
};

TEST(CodePageQueries, EveryPageParsesTheASCIIQueriesAlike) {
    int compared = 0;
    for (int cp = 1; cp <= 36; ++cp) {
        using Set = std::pair<std::span<const char *const>, uint8_t>;
        for (const auto &[queries, kind] : {Set{kQueries, NDX_COND_QUERY}, Set{kItemQueries, NDX_COND_QUERY_ITEM}}) {
            for (const char *q : queries) {
                if (!writable(cp, q)) continue;
                const std::string in_page = inPage(cp, q);
                EXPECT_EQ(describe(queryCond(in_page.c_str(), kind, cp)),
                          describe(queryCond(q, kind)))
                    << q << " in page " << cp;
                ++compared;
            }
        }
    }
    // Every page can write these upper-case queries.
    EXPECT_EQ(compared, 36 * 16);
}

TEST(CodePageQueries, ShiftJisDoubleByteWords) {
    // 日本 (ideographic blank) * (ideographic blank) 語
    const ParsedCondition pc = parsed(queryCond("\x93\xfa\x96\x7b\x81\x40*\x81\x40\x8c\xea", NDX_COND_QUERY, 1));
    EXPECT_EQ(listing(pc), "?? ? * (2)");
    EXPECT_EQ(pc.postfix[0].term.word_len, 4);
    // A trail byte 0x40 is not '@': the word ァ keeps its bytes; the real
    // '@' after it starts the option.
    const ParsedCondition trail = parsed(queryCond("\x83\x40\x83\x40@2", NDX_COND_QUERY, 1));
    EXPECT_EQ(listing(trail), "?? + (1)");
    EXPECT_EQ(firstTerm(trail).range_dlmno, 2);
    EXPECT_EQ(firstTerm(trail).rangenum, -1);
    // Full-width digits are digits.
    EXPECT_EQ(firstTerm(parsed(queryCond("A%\x82\x54\x82\x4f", NDX_COND_QUERY, 1))).precision, 50);
}

TEST(CodePageQueries, Utf8MultiByteWords) {
    // 日本 (ideographic blank) * (ideographic blank) 語, and 東京 with a range
    const ParsedCondition pc = parsed(queryCond(
        "\xe6\x97\xa5\xe6\x9c\xac\xe3\x80\x80*\xe3\x80\x80\xe8\xaa\x9e + \xe6\x9d\xb1\xe4\xba\xac@1_2", NDX_COND_QUERY,
        34));
    EXPECT_EQ(listing(pc), "?? ? * (2) ?? + (2)");
    EXPECT_EQ(pc.postfix[0].term.word_len, 6);
    EXPECT_EQ(pc.postfix[3].term.rangenum, 1);
}

TEST(CodePageQueries, PerPageSpecialCharacterBytes) {
    // Page 33 writes '#' as 0x63 and '@' as 0xEC; page 28 '@' as 0xAE and
    // '"' as 0xFC; page 10 '$' as 0xE0.
    EXPECT_EQ(describe(queryCond("\xC1\x63\xC3", NDX_COND_QUERY, 33)), describe(queryCond("A#C")));
    EXPECT_EQ(describe(queryCond("\xC1\xEC\xF2", NDX_COND_QUERY, 33)), describe(queryCond("A@2")));
    EXPECT_EQ(describe(queryCond("\xC1\xAE\xF2", NDX_COND_QUERY, 28)), describe(queryCond("A@2")));
    EXPECT_EQ(describe(queryCond("\xFC\xC1\x40\xC2\xFC", NDX_COND_QUERY, 28)), describe(queryCond("\"A B\"")));
    EXPECT_EQ(describe(queryCond("\xC1\xE0\xF5", NDX_COND_QUERY, 10)), describe(queryCond("A$5")));
    // The NOT character is 0x4F in page 15 and 0x5A in page 25.
    EXPECT_EQ(describe(queryCond("\x4F\xC1", NDX_COND_QUERY, 15)), describe(queryCond("!A")));
    EXPECT_EQ(describe(queryCond("\x5A\xC1", NDX_COND_QUERY, 25)), describe(queryCond("!A")));
}

}  // namespace
}  // namespace ndx::testing
