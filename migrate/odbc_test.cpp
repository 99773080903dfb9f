#include "odbc.h"

#include <gtest/gtest.h>

#include <cstring>

namespace migrate {
namespace {

TEST(FetchedText, ReadsLengthNullAndTruncationFromTheIndicator) {
    struct Case {
        SQLLEN indicator;
        std::string text;
        bool null;
        bool truncated;
    };
    // The driver fills the 19-byte buffer with at most 18 bytes and a NUL.
    char buffer[19] = {};
    std::memcpy(buffer, "ABCDEFGHIJKLMNOPQR", 18);
    const Case cases[] = {
        {5, "ABCDE", false, false},
        {0, "", false, false},
        {18, "ABCDEFGHIJKLMNOPQR", false, false},
        {19, "ABCDEFGHIJKLMNOPQR", false, true},
        {250, "ABCDEFGHIJKLMNOPQR", false, true},
        {SQL_NO_TOTAL, "ABCDEFGHIJKLMNOPQR", false, true},
        {SQL_NULL_DATA, "", true, false},
    };
    for (const Case &c : cases) {
        const FetchedText got = fetchedText(buffer, sizeof buffer, c.indicator);
        EXPECT_EQ(got.text, c.text) << c.indicator;
        EXPECT_EQ(got.null, c.null) << c.indicator;
        EXPECT_EQ(got.truncated, c.truncated) << c.indicator;
    }
}

}  // namespace
}  // namespace migrate
