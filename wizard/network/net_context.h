// What the network code of one submission shares: the log, the strings its
// messages come from, and the customer's Cancel, which every wait checks.
#ifndef WZD_NETWORK_NET_CONTEXT_H
#define WZD_NETWORK_NET_CONTEXT_H

#include <atomic>

#include "logic/log.h"
#include "logic/string_table.h"

namespace wzd {

// Thrown on the sending thread once Cancel was pressed; the attempt is
// abandoned and nothing of it is reported.
struct SendCancelled {};

class Cancellation {
public:
    void request() { requested_ = true; }
    bool requested() const { return requested_; }
    void throwIfRequested() const {
        if (requested_) throw SendCancelled{};
    }

private:
    std::atomic<bool> requested_{false};
};

struct NetContext {
    Log &log;
    const StringTable &strings;
    const Cancellation &cancel;
};

// Raises the connection error (id 127) whose text is string `messageId`.
[[noreturn]] void raiseConnectionError(const NetContext &net, int messageId);
// Raises the connection error with `text` as it is.
[[noreturn]] void raiseConnectionErrorText(const NetContext &net, const std::string &text);

// Message ids of the connection failures.
namespace message {
inline constexpr int kNoBrowser = 565;
inline constexpr int kNoNetscapeSettings = 567;
inline constexpr int kNoConnectionMethod = 571;
inline constexpr int kStartupFailed = 572;
inline constexpr int kDnsFailed = 573;
inline constexpr int kSocketCreation = 574;
inline constexpr int kConnectFailed = 576;
inline constexpr int kSocksFailed = 578;
inline constexpr int kReceiveFailed = 579;
inline constexpr int kPostNotSuccessful = 580;
inline constexpr int kTooManyRedirections = 581;
inline constexpr int kBadRedirection = 593;
inline constexpr int kTimedOut = 617;
inline constexpr int kCancelled = 933;
}  // namespace message

}  // namespace wzd

#endif  // WZD_NETWORK_NET_CONTEXT_H
