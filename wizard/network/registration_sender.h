// Sends the registration to the registration server as the query of one
// HTTP/1.0 GET, directly, through a SOCKS 4 server or through an HTTP proxy
// as the connection detection finds, and follows the server's redirections
// (at most 7 requests in all). The request runs on a second thread while
// the progress dialog is shown; its Cancel abandons the attempt.
#ifndef WZD_NETWORK_REGISTRATION_SENDER_H
#define WZD_NETWORK_REGISTRATION_SENDER_H

#include <netinet/in.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "logic/reg_exception.h"
#include "network/connection_settings.h"
#include "network/http_reply.h"
#include "network/net_context.h"
#include "platform/registry.h"

namespace wzd {

class TcpSocket;

// The modal progress dialog ("Making connection...please wait" with a
// Cancel button) as the sender drives it.
class ProgressDialog {
public:
    static constexpr int kCancelled = 1160;  // Cancel, Escape or the close box
    static constexpr int kFinished = 1161;

    virtual ~ProgressDialog() = default;
    // Shows the dialog modally on the user-interface thread and returns the
    // result it ended with.
    virtual int run() = 0;
    // Called on the sending thread: ends the dialog with kFinished, at once
    // when it is showing, else as soon as it is shown.
    virtual void finish() = 0;
};

// What one submission needs besides the query text.
struct SubmissionSettings {
    int timeoutSeconds = 45;  // the `timeout` option
    std::string serverText;   // host[:port][/prefix], see registration_server.h
    bool regressionTest = false;
    std::string osName;
    std::string osVersion;
    std::string versionText;
    // How long the sending thread waits before it ends the progress dialog,
    // so that the customer sees the dialog at all.
    std::chrono::milliseconds finishDelay{1000};
};

inline constexpr int kMaxRequests = 7;

// Made by the Submit handler for one submission: once cancelled, it stays
// cancelled.
class CRegistrationSender {
public:
    CRegistrationSender(const Registry &registry, Log &log, const StringTable &strings,
                        ConnectionSettings &connection, SubmissionSettings settings);

    // On the user-interface thread: sends `query` while `dialog` is shown.
    // Returns when the server confirmed the registration, else raises the
    // connection error (id 127); Cancel raises "Your registration has been
    // canceled. ".
    void SendRegistration(const std::string &query, ProgressDialog &dialog);

    // The request sequence on the calling thread; true on success, raises
    // otherwise (SendCancelled after Cancel).
    bool PostRegistration(const std::string &query, int timeout, const std::string &serverText,
                          const std::string &scriptPath);

private:
    void SendOnWorker(const std::string &query, ProgressDialog &dialog);
    void waitBeforeFinishing() const;
    void logPreparation(const Redirection &server, const std::string &query, const std::string &scriptPath);
    // One request; the reply's verdict.
    ReplyVerdict attempt(const Redirection &server, const std::string &query, const std::string &scriptPath,
                         int timeout);
    void socksConnect(TcpSocket &socket, in_addr server, std::uint16_t port, int timeout);
    std::string requestText(const Redirection &server, const std::string &query, const std::string &scriptPath) const;

    const Registry &registry_;
    Log &log_;
    const StringTable &strings_;
    ConnectionSettings &connection_;
    SubmissionSettings settings_;
    Cancellation cancel_;
    NetContext net_;
    in_addr proxyAddress_{};
    std::uint16_t proxyPort_ = 0;
    std::optional<CRegException> pending_;
};

}  // namespace wzd

#endif  // WZD_NETWORK_REGISTRATION_SENDER_H
