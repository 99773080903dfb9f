/*
 * Runs one registration submission: SendRegistration starts a worker thread that calls
 * PostRegistration while the user-interface thread shows the progress dialog, then joins it and
 * raises the stored error or returns. PostRegistration lets connection detection fill the shared
 * ConnectionSettings, resolves any proxy once, then makes one request per pass through attempt,
 * following redirections until a verdict ends the loop or the count reaches kMaxRequests. Each
 * attempt opens a fresh socket, connects directly or to the proxy, does the SOCKS 4 handshake when
 * needed, sends the GET and judges the reply. Cancel flows one way: the dialog's result sets
 * cancel_, the socket waits are given cancel_, and the worker then leaves without finishing the
 * dialog.
 */
#include "network/registration_sender.h"

#include <cstdlib>
#include <exception>
#include <system_error>
#include <thread>

#include "network/connection_detection.h"
#include "network/registration_server.h"
#include "network/resolve_host.h"
#include "network/socket_errors.h"
#include "network/tcp_socket.h"

namespace wzd {
namespace {

// SOCKS 4 fields: version 4 and command 1 (connect); a reply whose second byte is 90 grants the
// request.
constexpr unsigned char kSocksVersion = 4;
constexpr unsigned char kSocksConnect = 1;
constexpr unsigned char kSocksGranted = 90;
// Sent after the 8-byte request, its terminating 0 byte included.
constexpr char kSocksUserId[] = "SRTReg";
constexpr std::size_t kSocksReplyBytes = 8;
// The process exit code when the worker thread cannot be started.
constexpr int kThreadFailedExitCode = 100;

bool throughProxy(ConnectionType type) { return type == ConnectionType::Socks || type == ConnectionType::HttpProxy; }

std::string socksRequest(in_addr server, std::uint16_t port) {
    // Bytes 0-1 hold version and command, 2-3 the port high byte first (8080 = 0x1F90 gives 0x1F,
    // 0x90), and 4-7 the IPv4 address; the user id follows in separate sends.
    std::string request(8, '\0');
    request[0] = static_cast<char>(kSocksVersion);
    request[1] = static_cast<char>(kSocksConnect);
    request[2] = static_cast<char>(port >> 8);
    request[3] = static_cast<char>(port & 0xff);
    const auto *address = reinterpret_cast<const unsigned char *>(&server.s_addr);  // network order already
    for (int i = 0; i < 4; ++i) request[4 + i] = static_cast<char>(address[i]);
    return request;
}

}  // namespace

// net_ binds to the same Log as log_ and to this object's strings_ and cancel_, so every network
// wait sees the cancel flag that the dialog's result sets.
CRegistrationSender::CRegistrationSender(const Registry &registry, Log &log, const StringTable &strings,
                                         ConnectionSettings &connection, SubmissionSettings settings)
    : registry_(registry),
      log_(log),
      strings_(strings),
      connection_(connection),
      settings_(std::move(settings)),
      net_{log_, strings_, cancel_} {}

void CRegistrationSender::SendRegistration(const std::string &query, ProgressDialog &dialog) {
    // Clears an error left by an earlier call, since only the worker sets it.
    pending_.reset();
    std::thread worker;
    try {
        // The worker holds references to `query` and `dialog`; they stay valid because this call
        // joins the worker before returning.
        worker = std::thread([this, &query, &dialog] { SendOnWorker(query, dialog); });
    } catch (const std::system_error &) {
        log_.line("Creating second thread for connecting failed! ");
        // The failure is logged and the process exits with code 100; no dialog is shown.
        std::exit(kThreadFailedExitCode);
    }
    // Blocks until Cancel, Escape, the close box or the worker's finish() ends the dialog.
    const int result = dialog.run();
    // Cancel abandons the attempt: every wait of the sending thread sees it
    // within a tenth of a second, so the thread is gone before the
    // connection-error dialog opens.
    if (result == ProgressDialog::kCancelled) cancel_.request();
    // Joining makes the worker's write to pending_ visible here, and no socket work outlives this
    // call.
    worker.join();
    // After Cancel, any error the worker stored is dropped and the cancel message is raised
    // instead.
    if (result == ProgressDialog::kCancelled)
        throw CRegException(strings_, strings_.text(message::kCancelled), CRegException::kConnectionError);
    // Throws a copy of the stored error; with neither Cancel nor an error, the call returns as a
    // success.
    if (pending_) throw *pending_;
}

void CRegistrationSender::SendOnWorker(const std::string &query, ProgressDialog &dialog) {
    try {
        PostRegistration(query, settings_.timeoutSeconds, settings_.serverText, kScriptPath);
    } catch (const CRegException &error) {
        // Kept for the user-interface thread, since an exception leaving a thread's function ends
        // the process.
        pending_ = error;
    } catch (const SendCancelled &) {
        // The dialog already ended with Cancel, so neither the delay nor finish() is needed.
        return;
    } catch (const std::exception &error) {
        // Any other standard exception becomes a connection error carrying its what() text.
        pending_ = CRegException(strings_, error.what(), CRegException::kConnectionError);
    }
    // Success and errors both pass through the delay before the dialog ends.
    waitBeforeFinishing();
    dialog.finish();
}

void CRegistrationSender::waitBeforeFinishing() const {
    const auto until = std::chrono::steady_clock::now() + settings_.finishDelay;
    // Checks every 20 ms, so a Cancel stops the wait within about that long; the default 1000 ms
    // delay takes about 50 checks.
    while (!cancel_.requested() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

bool CRegistrationSender::PostRegistration(const std::string &query, int timeout, const std::string &serverText,
                                           const std::string &scriptPath) {
    // Regression runs log fixed OS texts instead of the real ones.
    log_.line("OS: " + (settings_.regressionTest ? std::string("Windows Regression OS") : settings_.osName));
    log_.line("Version: " + (settings_.regressionTest ? std::string("Windows Regression Version") : settings_.osVersion));
    // Detection writes the type and proxy fields of connection_, which the code below reads.
    ConnectionDetector(registry_, net_, connection_).DetectConnection(timeout);
    Redirection server = splitServerText(serverText);
    logPreparation(server, query, scriptPath);
    // The proxy is resolved once here and reused for every redirected request; a direct connection
    // leaves proxyAddress_ and proxyPort_ untouched.
    if (connection_.type == ConnectionType::Socks) {
        proxyAddress_ = resolveOrRaise(net_, connection_.socksHost);
        proxyPort_ = portNumber(connection_.socksPort);
    } else if (connection_.type == ConnectionType::HttpProxy) {
        proxyAddress_ = resolveOrRaise(net_, connection_.httpHost);
        proxyPort_ = portNumber(connection_.httpPort);
    }
    // requests counts the attempt just made, so the 7th Redirect raises kTooManyRedirections and
    // at most kMaxRequests requests go out.
    for (int requests = 1;; ++requests) {
        const ReplyVerdict verdict = attempt(server, query, scriptPath, timeout);
        switch (verdict.kind) {
        case ReplyKind::Success: return true;
        // raiseConnectionError never returns, so these cases do not fall through.
        case ReplyKind::NotSuccessful: raiseConnectionError(net_, message::kPostNotSuccessful);
        case ReplyKind::BadRedirect: raiseConnectionError(net_, message::kBadRedirection);
        case ReplyKind::Redirect: break;
        }
        if (requests == kMaxRequests) raiseConnectionError(net_, message::kTooManyRedirections);
        server.host = verdict.target.host;
        // A target without a port keeps the previous port; host and prefix are always replaced.
        if (!verdict.target.port.empty()) server.port = verdict.target.port;
        server.prefix = verdict.target.prefix;
    }
}

void CRegistrationSender::logPreparation(const Redirection &server, const std::string &query,
                                         const std::string &scriptPath) {
    log_.line(server.host + ":" + server.port + server.prefix);
    log_.line(scriptPath + query);
    log_.line(settings_.versionText);
}

ReplyVerdict CRegistrationSender::attempt(const Redirection &server, const std::string &query,
                                          const std::string &scriptPath, int timeout) {
    // Each request uses a new socket, closed once the reply is read.
    TcpSocket socket;
    if (!socket.valid()) RaiseSocketError(net_, socket.lastError(), message::kSocketCreation);
    // The server's address is resolved even when a proxy is used, because the SOCKS request
    // carries it.
    const in_addr serverAddress = resolveOrRaise(net_, server.host);
    const std::uint16_t serverPort = portNumber(server.port);
    const bool proxied = throughProxy(connection_.type);
    log_.line(server.host + ":" + server.port + server.prefix);
    // Through either proxy the TCP connection goes to the proxy; the SOCKS handshake or the
    // absolute URL then names the server.
    const int connected =
        socket.connect(proxied ? proxyAddress_ : serverAddress, proxied ? proxyPort_ : serverPort, cancel_);
    // Any nonzero result is logged as -1, while the real code goes to RaiseSocketError.
    log_.line("Connecting returned " + std::to_string(connected == 0 ? 0 : -1));
    if (connected != 0) RaiseSocketError(net_, connected, message::kConnectFailed);
    if (connection_.type == ConnectionType::Socks) socksConnect(socket, serverAddress, serverPort, timeout);

    const std::string request = requestText(server, query, scriptPath);
    log_.line(request);
    log_.line("Length: " + std::to_string(request.size()));
    log_.line("Sending the data request returned " + std::to_string(socket.sendAll(request)));
    const ReplyRead reply = readReply(socket, timeout, net_);
    socket.close();
    log_.line("Last value returned by recv: " + std::to_string(reply.lastReceive));
    log_.line("Last error value: " + std::to_string(reply.lastError));
    return judgeReply(reply.data, scriptPath);
}

std::string CRegistrationSender::requestText(const Redirection &server, const std::string &query,
                                             const std::string &scriptPath) const {
    std::string request = "GET ";
    if (connection_.type == ConnectionType::HttpProxy) request += "http://" + server.host;
    return request + server.prefix + scriptPath + query + " HTTP/1.0 \r\n\r\n";
}

void CRegistrationSender::socksConnect(TcpSocket &socket, in_addr server, std::uint16_t port, int timeout) {
    log_.line("Sending request to socks server returned " + std::to_string(socket.sendAll(socksRequest(server, port))));
    // Each byte of the user id goes in its own send, the terminating 0 last, seven sends in all.
    for (const char &c : std::string_view(kSocksUserId, sizeof kSocksUserId))  // the user id and its 0 byte
        log_.line("Sending char of userid returned " + std::to_string(socket.sendAll(std::string_view(&c, 1))));
    char reply[kSocksReplyBytes] = {};
    std::size_t received = 0;
    // Reads until all 8 reply bytes have arrived; a receive of 0 or less ends the loop early with
    // what came so far.
    while (received < kSocksReplyBytes) {
        const TcpSocket::Wait wait = socket.waitReadable(timeout, cancel_);
        if (wait == TcpSocket::Wait::TimedOut) {
            log_.line(strings_.text(message::kTimedOut));
            // The timeout text is both logged and raised.
            raiseConnectionError(net_, message::kTimedOut);
        }
        if (wait == TcpSocket::Wait::Failed) RaiseSocketError(net_, socket.lastError(), message::kSocksFailed);
        const long n = socket.receive(reply + received, kSocksReplyBytes - received);
        if (n <= 0) break;
        received += static_cast<std::size_t>(n);
    }
    log_.line("Receiving reply from socks returned " + std::to_string(received));
    // Only the second byte is checked: 90 grants, and any other value or fewer than 2 bytes counts
    // as a refusal.
    if (received < 2 || static_cast<unsigned char>(reply[1]) != kSocksGranted) {
        log_.line("The Socks server refused the request.");
        raiseConnectionError(net_, message::kSocksFailed);
    }
}

}  // namespace wzd
