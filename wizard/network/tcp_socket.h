// One IPv4 stream socket, closed when it goes out of scope. Connecting and
// waiting for data look at the customer's Cancel every tenth of a second,
// so that a cancelled attempt ends promptly.
#ifndef WZD_NETWORK_TCP_SOCKET_H
#define WZD_NETWORK_TCP_SOCKET_H

#include <netinet/in.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "network/net_context.h"

namespace wzd {

class TcpSocket {
public:
    TcpSocket();
    ~TcpSocket();
    TcpSocket(const TcpSocket &) = delete;
    TcpSocket &operator=(const TcpSocket &) = delete;

    bool valid() const { return fd_ >= 0; }
    // errno of the last call that failed (of the creation too).
    int lastError() const { return lastError_; }

    // 0, or the errno of the failure. Throws SendCancelled on Cancel.
    int connect(in_addr address, std::uint16_t port, const Cancellation &cancel);
    // Sends every byte; the count sent, or -1.
    long sendAll(std::string_view data);

    enum class Wait { Ready, TimedOut, Failed };
    // Waits at most `seconds` for data (or the peer's close). Throws
    // SendCancelled on Cancel.
    Wait waitReadable(int seconds, const Cancellation &cancel);
    // At most `size` bytes; 0 at the peer's close, -1 on failure.
    long receive(char *buffer, std::size_t size);

    void close();

private:
    int fd_ = -1;
    int lastError_ = 0;
};

// What a reply read brought: the data and the last read's result.
struct ReplyRead {
    std::string data;
    long lastReceive = 0;
    int lastError = 0;
};

// Longest reply kept; a server that sends more is not read further.
inline constexpr std::size_t kMaxReplyBytes = 1 << 20;

// Reads until the peer closes, waiting at most `timeoutSeconds` before each
// read and logging every chunk (at most 4096 bytes). A wait that times out
// raises "The request timed out."; a failed wait or read raises the receive
// failure.
ReplyRead readReply(TcpSocket &socket, int timeoutSeconds, const NetContext &net);

// A port text as a number: the plain conversion of its leading digits; 0
// when that is not a port number.
std::uint16_t portNumber(std::string_view text);

}  // namespace wzd

#endif  // WZD_NETWORK_TCP_SOCKET_H
