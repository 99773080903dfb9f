/*
 * Tests CRegistrationSender end to end against servers on the loopback interface. Most tests start
 * LocalServer instances that answer from a scripted function, point the submission settings at
 * them, post a registration, and then compare the exact request each server received, the
 * connection error's text and lines of the log. SenderTest gives every test a scratch file
 * registry and a string log, and post turns a connection error into its text so that a case
 * compares one string. The ServerReplies cases pair a first server with a second one that always
 * succeeds, so that redirects can be followed across ports. The last tests cover sending on a
 * second thread with a progress dialog, cancelling, and choosing the server from the settings
 * store and the options.
 */
#include "network/registration_sender.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <sstream>

#include <gtest/gtest.h>

#include "network/connection_detection.h"
#include "network/registration_server.h"
#include "network/testing/local_server.h"
#include "platform/posix/file_registry.h"
#include "testing/scratch.h"

namespace wzd {
namespace {

using testing::LocalServer;
using testing::RequestLog;
using testing::ServerConnection;

// The query each post sends unless a test passes its own; requestLine expects it right after the
// script path.
constexpr char kQuery[] = "a=1&b=2";
// The path prefix that follows host and port in the server text; it opens the target of the first
// request line.
constexpr char kPrefix[] = "/software/prodreg/register";

// A 200 reply, where each header must end in its own CRLF; the added CRLF is the blank line before
// the body, so httpReply("", "x") gives "HTTP/1.0 200 OK\r\n\r\nx".
std::string httpReply(const std::string &headers, const std::string &body) {
    return "HTTP/1.0 200 OK\r\n" + headers + "\r\n" + body;
}

// The text a connection error carries: the message followed by a trailing blank, which is what
// post returns.
std::string connectionError(int messageId) { return englishStrings().text(messageId) + " "; }

// A registration server that records each request and answers the n-th
// (from 0) with reply(n); an empty reply keeps the connection silent.
class FakeRegistrationServer {
public:
    // reply_ is set before server_ starts, because server_ may call serve on its own thread as
    // soon as it exists.
    explicit FakeRegistrationServer(std::function<std::string(int)> reply)
        : reply_(std::move(reply)), server_([this](ServerConnection &c) { serve(c); }) {}

    std::string portText() const { return server_.portText(); }
    std::vector<std::string> requests() const { return requests_.all(); }

private:
    void serve(ServerConnection &connection) {
        // Reads only up to the blank line, because the sender's GET requests carry no body.
        requests_.add(connection.readUntil("\r\n\r\n"));
        // The count after the add, minus one, gives the request's index from 0: the first request
        // is answered with reply_(0).
        const std::string reply = reply_(static_cast<int>(requests_.all().size()) - 1);
        // An empty reply sends nothing and keeps the socket open, so the sender runs into its
        // timeout or a cancel.
        if (reply.empty())
            connection.holdOpen();
        else
            connection.write(reply);
    }

    std::function<std::string(int)> reply_;
    RequestLog requests_;
    // Declared last, so it is built after the fields serve uses and destroyed before them.
    LocalServer server_;
};

// Uses the upper-case marker; the "success" case below shows that the lower-case form is accepted
// as well.
std::string success(int) { return httpReply("", "RESULT1=SUCCESS"); }

class SenderTest : public ::testing::Test {
protected:
    // Gives every test the HTML class key with the default value "htmlfile", and an empty internet
    // settings key that useProxyServer can fill.
    void SetUp() override {
        registry.createKey(Hive::ClassesRoot, kHtmlClassKey, "");
        registry.setString(Hive::ClassesRoot, kHtmlClassKey, "", "htmlfile");
        registry.createKey(Hive::CurrentUser, kInternetSettingsKey, "");
    }

    // "host:port" makes the sender use an HTTP proxy, and "socks=host:port" a SOCKS server, as the
    // proxy and SOCKS tests show.
    void useProxyServer(const std::string &value) {
        registry.setNumber(Hive::CurrentUser, kInternetSettingsKey, "ProxyEnable", 1);
        registry.setString(Hive::CurrentUser, kInternetSettingsKey, "ProxyServer", value);
    }

    // finishDelay is 0 so that tests do not wait; submissionSettingsFor leaves it at 1000 ms, as
    // the settings test checks.
    SubmissionSettings settings(const std::string &serverText, int timeout = 5) const {
        SubmissionSettings s;
        s.timeoutSeconds = timeout;
        s.serverText = serverText;
        s.osName = "Linux";
        s.osVersion = "V6.1 (Build 0)";
        s.versionText = "WZD 2.11.000417 ";
        s.finishDelay = std::chrono::milliseconds(0);
        return s;
    }

    // The connection error's text, or empty on success.
    std::string post(const std::string &serverText, const std::string &query = kQuery, int timeout = 5) {
        // A new sender for each post, sharing the fixture's registry and log, so the log gathers
        // the lines of every post in a test.
        CRegistrationSender sender(registry, log, englishStrings(), connection, settings(serverText, timeout));
        try {
            EXPECT_TRUE(sender.PostRegistration(query, timeout, serverText, kScriptPath));
            return {};
        } catch (const CRegException &error) {
            EXPECT_EQ(error.id(), CRegException::kConnectionError);
            return error.text();
        }
    }

    static std::string serverText(const std::string &port) { return "127.0.0.1:" + port + kPrefix; }
    // The sender sends no headers: target, script path and query, a blank before "HTTP/1.0", then
    // the empty line that ends the request.
    static std::string requestLine(const std::string &target) {
        return "GET " + target + kScriptPath + kQuery + " HTTP/1.0 \r\n\r\n";
    }

    // Declared before registry, so the scratch directory exists before the registry uses it and
    // outlives it.
    wzd::testing::Scratch scratch;
    FileRegistry registry{scratch.path()};
    std::ostringstream logText;
    // Writes into logText, which is declared first and so outlives it.
    Log log{logText};
    ConnectionSettings connection;
};

// One reply sequence of the registration server and what it leads to; a
// second server answers success to whatever is redirected to it.
struct ReplyScript {
    const char *name;
    // The second argument is the second server's port, so a reply can redirect to it.
    std::function<std::string(int request, const std::string &secondPort)> reply;
    // In seconds; the silent case uses 1 so that the test runs past the timeout quickly.
    int timeout;
    int error;                   // the message, 0 for success
    std::size_t firstRequests;   // requests the first server saw
    const char *secondTarget;    // the path the second server was asked for, or nullptr
    const char *firstRedirected; // the path of the first server's second request, or nullptr
};

class ServerReplies : public SenderTest, public ::testing::WithParamInterface<ReplyScript> {};

// second is declared first, so it exists when first's replies read its port, and it is destroyed
// after first.
TEST_P(ServerReplies, LeadToSuccessOrTheirMessage) {
    const ReplyScript &c = GetParam();
    FakeRegistrationServer second(success);
    FakeRegistrationServer first([&](int n) { return c.reply(n, second.portText()); });

    EXPECT_EQ(post(serverText(first.portText()), kQuery, c.timeout), c.error ? connectionError(c.error) : "");
    const std::vector<std::string> requests = first.requests();
    // ASSERT stops the test before requests[0] or requests[1] is read from a shorter list.
    ASSERT_EQ(requests.size(), c.firstRequests);
    EXPECT_EQ(requests[0], requestLine(kPrefix));
    if (c.firstRedirected != nullptr) {
        EXPECT_EQ(requests[1], requestLine(c.firstRedirected));
    }
    if (c.secondTarget != nullptr) {
        ASSERT_EQ(second.requests().size(), 1u);
        EXPECT_EQ(second.requests()[0], requestLine(c.secondTarget));
    } else {
        EXPECT_TRUE(second.requests().empty());
    }
}

// A std::string, so that the string literals in the reply lambdas can be joined to it with +.
const std::string kScript = kScriptPath;

INSTANTIATE_TEST_SUITE_P(
    Cases, ServerReplies,
    ::testing::Values(
        ReplyScript{"success", [](int, const std::string &) { return httpReply("", "result1=success"); }, 5, 0, 1,
                    nullptr, nullptr},
        ReplyScript{"no_marker", [](int, const std::string &) { return httpReply("", "result1=failed"); }, 5, 580, 1,
                    nullptr, nullptr},
        ReplyScript{"location_without_port_keeps_the_port",
                    [](int n, const std::string &) {
                        // The Location names no port, so the sender asks the first server again (2
                        // requests), and the "x" after the script path is not sent: the second
                        // request line ends in script path and query.
                        return n == 0 ? "HTTP/1.0 302 Found\r\nLocation: http://localhost/moved" + kScript + "x\r\n\r\n"
                                      : httpReply("", "RESULT1=SUCCESS");
                    },
                    5, 0, 2, nullptr, "/moved"},
        ReplyScript{"location_with_port",
                    [](int, const std::string &port) {
                        // The Location names the second server's port, so the only request after
                        // the first goes to the second server, for "/p2".
                        return "HTTP/1.0 302 Found\r\nLocation: http://127.0.0.1:" + port + "/p2" + kScript + "\r\n\r\n";
                    },
                    5, 0, 1, "/p2", nullptr},
        ReplyScript{"href_in_the_body",
                    [](int, const std::string &port) {
                        // The first href lacks the script path and is passed over; the sender
                        // follows the one that contains it, to the second server.
                        return httpReply("", "<a href=\"/help\">help</a><a href=\"http://127.0.0.1:" + port + "/h" +
                                                 kScript + "\">register</a>");
                    },
                    5, 0, 1, "/h", nullptr},
        ReplyScript{"seven_redirects",
                    [](int, const std::string &) {
                        // Every reply redirects back to the same server, so the first server sees
                        // seven requests before the sender gives up with message 581.
                        return "HTTP/1.0 302 Found\r\nLocation: http://127.0.0.1/again" + kScript + "\r\n\r\n";
                    },
                    5, 581, 7, nullptr, "/again"},
        ReplyScript{"redirect_without_the_script",
                    [](int, const std::string &) { return std::string("HTTP/1.0 302 Found\r\nLocation: http://x/y\r\n\r\n"); },
                    5, 593, 1, nullptr, nullptr},
        ReplyScript{"silent_past_the_timeout", [](int, const std::string &) { return std::string(); }, 1, 617, 1,
                    nullptr, nullptr}),
    [](const ::testing::TestParamInfo<ReplyScript> &param) { return std::string(param.param.name); });

TEST_F(SenderTest, ARefusedConnectionSaysSo) {
    std::string closedPort;
    {
        // Destroyed at the end of this block, so nothing listens on its port when the sender
        // connects.
        LocalServer gone([](ServerConnection &) {});
        closedPort = gone.portText();
    }
    EXPECT_EQ(post(serverText(closedPort)), connectionError(615));
    EXPECT_NE(logText.str().find("Connecting returned -1"), std::string::npos);
}

TEST_F(SenderTest, AnUnresolvableHostIsADnsFailure) {
    // ".invalid" is a reserved name that never resolves; the server text has no port.
    EXPECT_EQ(post("no-such-host.invalid/software"), connectionError(573));
    EXPECT_NE(logText.str().find("DNS failed resolving: no-such-host.invalid"), std::string::npos);
}

TEST_F(SenderTest, ARequestLongerThanItsOldBufferIsSentWhole) {
    FakeRegistrationServer server(success);
    // A query of 5002 bytes; the server must receive it whole in one request line.
    const std::string query = "q=" + std::string(5000, 'x');
    EXPECT_EQ(post(serverText(server.portText()), query), "");
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0], "GET " + std::string(kPrefix) + kScriptPath + query + " HTTP/1.0 \r\n\r\n");
}

TEST_F(SenderTest, AnHttpProxyGetsTheAbsoluteAddressWithoutThePort) {
    FakeRegistrationServer proxy(success);
    useProxyServer("127.0.0.1:" + proxy.portText());
    // The server itself is never contacted; its port only must not appear.
    EXPECT_EQ(post(std::string("localhost:9") + kPrefix), "");
    ASSERT_EQ(proxy.requests().size(), 1u);
    EXPECT_EQ(proxy.requests()[0], requestLine(std::string("http://localhost") + kPrefix));
    EXPECT_NE(logText.str().find("Connection type: Proxy"), std::string::npos);
}

// A SOCKS 4 server that answers with `code` and, when it grants, serves the
// registration itself.
class SocksServer {
public:
    // Reads an 8-byte header and then a name up to its 0 byte, records them, and answers 8 bytes
    // with `code` as the second byte; only code 90 goes on to serve the request.
    explicit SocksServer(char code)
        : server_([this, code](ServerConnection &c) {
              std::string handshake = c.readBytes(8);
              handshake += c.readUntil(std::string(1, '\0'));
              handshakes_.add(handshake);
              c.write(std::string("\0", 1) + code + std::string(6, '\0'));
              if (code == 90) {
                  requests_.add(c.readUntil("\r\n\r\n"));
                  c.write(httpReply("", "RESULT1=SUCCESS"));
              }
          }) {}

    std::string portText() const { return server_.portText(); }
    std::vector<std::string> handshakes() const { return handshakes_.all(); }
    std::vector<std::string> requests() const { return requests_.all(); }

private:
    RequestLog handshakes_;
    RequestLog requests_;
    LocalServer server_;
};

TEST_F(SenderTest, ASocksServerThatGrantsCarriesTheRequest) {
    SocksServer socks(90);
    useProxyServer("socks=127.0.0.1:" + socks.portText());
    EXPECT_EQ(post(std::string("127.0.0.1:515") + kPrefix), "");
    // 15 bytes including the final 0 byte; the length is given because the text contains 0 bytes
    // that would otherwise end it.
    const std::string expected("\x04\x01\x02\x03\x7f\x00\x00\x01SRTReg\x00", 15);
    ASSERT_EQ(socks.handshakes().size(), 1u);
    EXPECT_EQ(socks.handshakes()[0], expected);
    ASSERT_EQ(socks.requests().size(), 1u);
    EXPECT_EQ(socks.requests()[0], requestLine(kPrefix));
}

TEST_F(SenderTest, ASocksRefusalIsTheSocksMessage) {
    SocksServer socks(91);
    useProxyServer("socks=127.0.0.1:" + socks.portText());
    // Code 91 is a refusal: message 578, and no HTTP request reaches the server.
    EXPECT_EQ(post(std::string("127.0.0.1:515") + kPrefix), connectionError(578));
    EXPECT_TRUE(socks.requests().empty());
    EXPECT_NE(logText.str().find("The Socks server refused the request."), std::string::npos);
}

TEST_F(SenderTest, ASocksServerThatNeverAnswersTimesOut) {
    // Holds the connection open without answering the handshake, so with a 1-second timeout the
    // sender stops with message 617.
    LocalServer socks([](ServerConnection &c) { c.holdOpen(); });
    useProxyServer("socks=127.0.0.1:" + socks.portText());
    EXPECT_EQ(post(std::string("127.0.0.1:515") + kPrefix, kQuery, 1), connectionError(617));
}

// The progress dialog: shown until the sending thread finishes it, or
// cancelled once `cancelWhen` holds.
class TestProgressDialog final : public ProgressDialog {
public:
    explicit TestProgressDialog(std::function<bool()> cancelWhen = {}) : cancelWhen_(std::move(cancelWhen)) {}

    // Wakes every 20 ms even without a notify, so cancelWhen_ is checked again as the server's
    // state changes; finishing wins when both hold.
    int run() override {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            if (finished_) return kFinished;
            if (cancelWhen_ && cancelWhen_()) return kCancelled;
            changed_.wait_for(lock, std::chrono::milliseconds(20));
        }
    }
    // Called by the sending thread; notify_all ends the current wait in run at once.
    void finish() override {
        std::lock_guard<std::mutex> hold(mutex_);
        finished_ = true;
        changed_.notify_all();
    }
    bool finished() const {
        std::lock_guard<std::mutex> hold(mutex_);
        return finished_;
    }

private:
    std::function<bool()> cancelWhen_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool finished_ = false;
};

// A success returns normally and the dialog is finished; a reply without the marker is raised on
// the calling thread as message 580, and the dialog is still finished.
TEST_F(SenderTest, SendingOnTheSecondThreadReturnsOnSuccessAndRaisesTheFailure) {
    FakeRegistrationServer good(success);
    TestProgressDialog finishing;
    CRegistrationSender(registry, log, englishStrings(), connection, settings(serverText(good.portText())))
        .SendRegistration(kQuery, finishing);
    EXPECT_TRUE(finishing.finished());

    FakeRegistrationServer bad([](int) { return httpReply("", "no"); });
    TestProgressDialog failing;
    CRegistrationSender sender(registry, log, englishStrings(), connection, settings(serverText(bad.portText())));
    try {
        sender.SendRegistration(kQuery, failing);
        ADD_FAILURE() << "no exception";
    } catch (const CRegException &error) {
        EXPECT_EQ(error.text(), connectionError(580));
    }
    EXPECT_TRUE(failing.finished());
}

TEST_F(SenderTest, CancelAbandonsTheAttemptBeforeItsTimeout) {
    FakeRegistrationServer silent([](int) { return std::string(); });
    // Cancels as soon as the silent server has recorded a request.
    TestProgressDialog cancelling([&] { return !silent.requests().empty(); });
    // A 60-second timeout, so the test only finishes quickly if cancelling stops the wait.
    CRegistrationSender sender(registry, log, englishStrings(), connection, settings(serverText(silent.portText()), 60));
    try {
        sender.SendRegistration(kQuery, cancelling);
        ADD_FAILURE() << "no exception";
    } catch (const CRegException &error) {
        EXPECT_EQ(error.id(), CRegException::kConnectionError);
        EXPECT_EQ(error.text(), "Your registration has been canceled.  ");
    }
    // No "timed out" line is logged, so the attempt ended through the cancel and not through the
    // timeout.
    EXPECT_EQ(logText.str().find("The request timed out."), std::string::npos);
    EXPECT_FALSE(cancelling.finished());
}

// Without stored values the built-in defaults and string 129 are used; connect values are compared
// ignoring case, and any value other than Direct or DirectIP picks the server text.
TEST(RegistrationServerSettings, TheConnectOptionPicksTheConfiguredServer) {
    wzd::testing::Scratch scratch;
    FileRegistry registry(scratch.path());
    const RegistrationServer defaults = readRegistrationServer(registry, englishStrings());
    EXPECT_EQ(serverTextFor(defaults, "direct"), "registration.invalid");
    EXPECT_EQ(serverTextFor(defaults, "DIRECTIP"), "192.0.2.1");
    EXPECT_EQ(serverTextFor(defaults, "yes"), englishStrings().text(129));

    // Each LocalMachine value under kServerKey replaces its default.
    registry.createKey(Hive::LocalMachine, kServerKey, "");
    registry.setString(Hive::LocalMachine, kServerKey, "HostName", "localhost");
    registry.setString(Hive::LocalMachine, kServerKey, "Address", "127.0.0.1");
    registry.setString(Hive::LocalMachine, kServerKey, "ServerText", "127.0.0.1:8080/reg");
    const RegistrationServer configured = readRegistrationServer(registry, englishStrings());
    EXPECT_EQ(serverTextFor(configured, "Direct"), "localhost");
    EXPECT_EQ(serverTextFor(configured, "DirectIP"), "127.0.0.1");
    EXPECT_EQ(serverTextFor(configured, "Yes"), "127.0.0.1:8080/reg");

    WizardOptions options;
    options.connect = "directip";
    options.timeout = "7";
    options.regressionTest = "yes";
    // timeout "7" becomes 7, regressionTest "yes" turns the regression test on, and finishDelay
    // keeps its 1000 ms default.
    const SubmissionSettings settings = submissionSettingsFor(options, configured, "Linux", "V6.1", "WZD 2 ");
    EXPECT_EQ(settings.serverText, "127.0.0.1");
    EXPECT_EQ(settings.timeoutSeconds, 7);
    EXPECT_TRUE(settings.regressionTest);
    EXPECT_EQ(settings.finishDelay, std::chrono::milliseconds(1000));
}

TEST_F(SenderTest, TheRegressionTestLogsFixedSystemNames) {
    FakeRegistrationServer server(success);
    SubmissionSettings s = settings(serverText(server.portText()));
    s.regressionTest = true;
    CRegistrationSender(registry, log, englishStrings(), connection, s).PostRegistration(kQuery, 5, s.serverText, kScriptPath);
    // rfind with position 0 only matches at the start, so the fixed names must open the log in
    // place of osName and osVersion.
    EXPECT_EQ(logText.str().rfind("OS: Windows Regression OS\nVersion: Windows Regression Version\n", 0), 0u);
}

}  // namespace
}  // namespace wzd
