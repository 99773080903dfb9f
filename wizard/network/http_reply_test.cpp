/*
 * Table-tests judgeReply against kScriptPath, using replies built from Location headers, HREF
 * links and success markers, and compares the verdict with all three target fields. It also checks
 * splitServerText on a full server text and on a bare one.
 */
#include "network/http_reply.h"

#include <gtest/gtest.h>


namespace wzd {
namespace {

struct ReplyCase {
    const char *name;
    std::string reply;
    ReplyKind kind;
    // These defaults stay empty, so every case that is not a redirection also checks that the
    // target is left blank.
    const char *host = "";
    const char *port = "";
    const char *prefix = "";
};

class ReplyJudging : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(ReplyJudging, GivesTheVerdictAndTheNewAddress) {
    const ReplyCase &c = GetParam();
    const ReplyVerdict verdict = judgeReply(c.reply, kScriptPath);
    EXPECT_EQ(verdict.kind, c.kind);
    EXPECT_EQ(verdict.target.host, c.host);
    EXPECT_EQ(verdict.target.port, c.port);
    EXPECT_EQ(verdict.target.prefix, c.prefix);
}

// A std::string copy lets the cases join it to string literals with +, which two character arrays
// cannot do.
const std::string kScript = kScriptPath;

// A Location header beats the success marker after it, and an HREF beats the marker beside it. A
// Location with no port leaves the port empty while "h:" gives "80", and the second link is taken
// when the first lacks the script path.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReplyJudging,
    ::testing::Values(
        ReplyCase{"success", "HTTP/1.0 200 OK\r\n\r\nresult1=Success&x=1", ReplyKind::Success},
        ReplyCase{"no_marker", "HTTP/1.0 200 OK\r\n\r\nresult1=failure", ReplyKind::NotSuccessful},
        ReplyCase{"empty", "", ReplyKind::NotSuccessful},
        ReplyCase{"location_without_port",
                  "HTTP/1.0 302 Found\r\nLocation: http://other.example/new/path" + kScript + "a=1\r\n\r\n",
                  ReplyKind::Redirect, "other.example", "", "/new/path"},
        ReplyCase{"location_with_port_and_no_prefix",
                  "HTTP/1.0 302 Found\r\nlocation: HTTP://10.0.0.2:8080" + kScript + "a=1\r\n\r\nRESULT1=SUCCESS",
                  ReplyKind::Redirect, "10.0.0.2", "8080", ""},
        ReplyCase{"location_with_empty_port_and_slash_prefix",
                  "HTTP/1.0 302 Found\r\nLocation: http://h:/" + kScript + "\r\n", ReplyKind::Redirect, "h", "80",
                  ""},
        ReplyCase{"location_script_path_in_other_case",
                  "Location: http://h/p/SCRIPTS/MWISAPI.DLL/Service.Gateway.DoGet?\r\n", ReplyKind::Redirect, "h", "",
                  "/p"},
        ReplyCase{"location_elsewhere", "HTTP/1.0 302 Found\r\nLocation: http://h/other/place\r\n",
                  ReplyKind::BadRedirect},
        ReplyCase{"location_no_slash", "Location: http://h", ReplyKind::BadRedirect},
        ReplyCase{"href_second_link",
                  "<a href=\"http://x/help.html\">help</a> <A HREF=\"http://new.example:81/pre" + kScript +
                      "q\">go</A>",
                  ReplyKind::Redirect, "new.example", "81", "/pre"},
        ReplyCase{"href_without_scheme", "<a href=\"new.example" + kScript + "\">", ReplyKind::Redirect,
                  "new.example", "", ""},
        ReplyCase{"href_none_matching", "<a href=\"http://x/help.html\">result1=success", ReplyKind::BadRedirect},
        ReplyCase{"href_unterminated", "<a href=\"http://x" + kScript, ReplyKind::BadRedirect}),
    [](const ::testing::TestParamInfo<ReplyCase> &param) { return std::string(param.param.name); });

TEST(ServerText, SplitsHostPortAndPrefix) {
    const Redirection full = splitServerText("reg.example:8080/software/prodreg/register");
    EXPECT_EQ(full.host, "reg.example");
    EXPECT_EQ(full.port, "8080");
    EXPECT_EQ(full.prefix, "/software/prodreg/register");
    // With no colon, splitServerText supplies "80", unlike a redirection, whose port stays empty.
    const Redirection bare = splitServerText("127.0.0.1");
    EXPECT_EQ(bare.host, "127.0.0.1");
    EXPECT_EQ(bare.port, "80");
    EXPECT_EQ(bare.prefix, "");
}

}  // namespace
}  // namespace wzd
