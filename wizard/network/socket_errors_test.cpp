/*
 * Checks RaiseSocketError with the kConnectFailed base message: the exception's id and text, and
 * the exact log output for errors that show their own text, one that shows only the base message,
 * and one without a specific text.
 */
#include "network/socket_errors.h"

#include <cerrno>
#include <sstream>

#include <gtest/gtest.h>

#include "logic/reg_exception.h"

namespace wzd {
namespace {

struct SocketErrorCase {
    const char *name;
    int errorNumber;
    std::string customerText;  // before the connection error's trailing blank
    std::string logLine;
};

class SocketErrors : public ::testing::TestWithParam<SocketErrorCase> {};

TEST_P(SocketErrors, ShowTheBaseMessageOrTheirOwnText) {
    const SocketErrorCase &c = GetParam();
    std::ostringstream logText;
    Log log(logText);
    Cancellation cancel;
    // Built from a local log, the English strings and a cancellation that is never requested.
    const NetContext net{log, englishStrings(), cancel};
    try {
        RaiseSocketError(net, c.errorNumber, message::kConnectFailed);
        ADD_FAILURE() << "no exception";
    } catch (const CRegException &error) {
        EXPECT_EQ(error.id(), CRegException::kConnectionError);
        // The exception text ends in a blank after the customer's text.
        EXPECT_EQ(error.text(), c.customerText + " ");
    }
    // Exactly one line is logged for each raise.
    EXPECT_EQ(logText.str(), c.logLine + "\n");
}

// The English text of kConnectFailed that these cases expect.
const std::string kBase = "Connecting to the server failed with error code: ";

// EINTR shows the base message but logs its own text; EPIPE has no text, so both sides get the
// base message and the number.
INSTANTIATE_TEST_SUITE_P(
    Cases, SocketErrors,
    ::testing::Values(
        SocketErrorCase{"refused_is_its_own", ECONNREFUSED, "The connection was refused.", "The connection was refused."},
        SocketErrorCase{"unreachable_is_its_own", ENETUNREACH, "The network is currently unreachable.",
                        "The network is currently unreachable."},
        SocketErrorCase{"timeout_is_its_own", ETIMEDOUT, "The request timed out.", "The request timed out."},
        SocketErrorCase{"interrupted_shows_the_base", EINTR, kBase, "The socket call was canceled."},
        SocketErrorCase{"unknown_shows_the_base_and_the_number", EPIPE, kBase + " " + std::to_string(EPIPE),
                        kBase + " " + std::to_string(EPIPE)}),
    [](const ::testing::TestParamInfo<SocketErrorCase> &param) { return std::string(param.param.name); });

}  // namespace
}  // namespace wzd
