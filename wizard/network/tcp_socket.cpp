/*
 * Wraps a blocking IPv4 TCP socket and reads replies in bounded waits. pollSliced polls in slices
 * of at most 100 ms and checks the cancellation before each slice, so a cancel is noticed soon.
 * connect turns non-blocking only for the connect and restores the flags afterwards, and sendAll,
 * waitReadable and receive retry on EINTR and keep the errno of any other failure in lastError_.
 * readReply puts these together, waiting before each receive and raising the timeout, receive or
 * cancel as a connection error.
 */
#include "network/tcp_socket.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <chrono>

#include "logic/options.h"
#include "network/socket_errors.h"

namespace wzd {
namespace {

// The longest single poll, so a cancel is seen within about 100 ms.
constexpr int kSliceMilliseconds = 100;
// The most one receive reads, and the size of readReply's stack buffer.
constexpr std::size_t kChunkBytes = 4096;

// Polls `fd` for `events` until ready, `milliseconds` have passed (never
// when negative) or Cancel; the poll result (0: timed out).
int pollSliced(int fd, short events, long long milliseconds, const Cancellation &cancel) {
    // Unused when milliseconds is negative; there is then no deadline.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        cancel.throwIfRequested();
        int slice = kSliceMilliseconds;
        // A 250 ms wait polls 100, 100 and then 50 ms, and returns 0 once no time is left.
        if (milliseconds >= 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  deadline - std::chrono::steady_clock::now())
                                  .count();
            if (left <= 0) return 0;
            if (left < slice) slice = static_cast<int>(left);
        }
        pollfd entry{fd, events, 0};
        const int ready = ::poll(&entry, 1, slice);
        // An interrupted poll starts a new slice; any other error returns its negative result with
        // errno still set for the caller.
        if (ready < 0 && errno == EINTR) continue;
        if (ready != 0) return ready;
    }
}

}  // namespace

// SOCK_CLOEXEC keeps the descriptor from passing into child processes; a failed socket call leaves
// fd_ negative and its errno in lastError_.
TcpSocket::TcpSocket() : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    if (fd_ < 0) lastError_ = errno;
}

TcpSocket::~TcpSocket() { close(); }

// Safe to call twice: fd_ becomes -1, so the destructor does not close it again.
void TcpSocket::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

int TcpSocket::connect(in_addr address, std::uint16_t port, const Cancellation &cancel) {
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(port);
    target.sin_addr = address;
    // The original flags are restored after the connect, so sends and receives block again.
    const int flags = ::fcntl(fd_, F_GETFL);
    ::fcntl(fd_, F_SETFL, flags | O_NONBLOCK);
    int error = 0;
    // A non-blocking connect that is not done at once fails with EINPROGRESS; any other errno is
    // the result.
    if (::connect(fd_, reinterpret_cast<const sockaddr *>(&target), sizeof target) != 0) {
        error = errno;
        if (error == EINPROGRESS) {
            // No deadline here: only a writable socket, a poll error or a cancel ends the wait.
            if (pollSliced(fd_, POLLOUT, -1, cancel) < 0) {
                error = errno;
            } else {
                socklen_t length = sizeof error;
                // SO_ERROR holds the result of the finished connect: 0 on success, otherwise its
                // errno value.
                if (::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
            }
        }
    }
    ::fcntl(fd_, F_SETFL, flags);
    // The returned value is 0 or an errno value, and it is also kept as lastError_.
    lastError_ = error;
    return error;
}

// Sends again after a partial send until all bytes are out. MSG_NOSIGNAL makes a closed peer an
// error return instead of SIGPIPE. Returns the byte count, or -1 with lastError_ set.
long TcpSocket::sendAll(std::string_view data) {
    std::size_t sent = 0;
    while (sent < data.size()) {
        const ssize_t n = ::send(fd_, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            lastError_ = errno;
            return -1;
        }
        sent += static_cast<std::size_t>(n);
    }
    return static_cast<long>(sent);
}

TcpSocket::Wait TcpSocket::waitReadable(int seconds, const Cancellation &cancel) {
    // Negative seconds count as 0, so the wait times out after a single poll that finds nothing.
    const int ready = pollSliced(fd_, POLLIN, static_cast<long long>(seconds < 0 ? 0 : seconds) * 1000, cancel);
    if (ready < 0) {
        lastError_ = errno;
        return Wait::Failed;
    }
    return ready == 0 ? Wait::TimedOut : Wait::Ready;
}

// Returns recv's count: 0 when the peer has closed, -1 with lastError_ set on failure.
long TcpSocket::receive(char *buffer, std::size_t size) {
    for (;;) {
        const ssize_t n = ::recv(fd_, buffer, size, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) lastError_ = errno;
        return static_cast<long>(n);
    }
}

// Reads until the peer closes or kMaxReplyBytes are held; each wait may last timeoutSeconds, so a
// slow reply can take longer in total. Every chunk is logged with its size.
ReplyRead readReply(TcpSocket &socket, int timeoutSeconds, const NetContext &net) {
    ReplyRead reply;
    char chunk[kChunkBytes];
    while (reply.data.size() < kMaxReplyBytes) {
        const TcpSocket::Wait wait = socket.waitReadable(timeoutSeconds, net.cancel);
        if (wait == TcpSocket::Wait::TimedOut) {
            net.log.line(net.strings.text(message::kTimedOut));
            raiseConnectionError(net, message::kTimedOut);
        }
        if (wait == TcpSocket::Wait::Failed) RaiseSocketError(net, socket.lastError(), message::kReceiveFailed);
        // Never more than the remaining room, so the data cannot grow past kMaxReplyBytes; with
        // 1000 bytes of room left, at most 1000 are read.
        const std::size_t room = std::min(kChunkBytes, kMaxReplyBytes - reply.data.size());
        reply.lastReceive = socket.receive(chunk, room);
        if (reply.lastReceive < 0) {
            // The error is taken before close, and close leaves lastError_ as it is.
            const int error = socket.lastError();
            socket.close();
            RaiseSocketError(net, error, message::kReceiveFailed);
        }
        // 0 means the peer closed the connection, which ends a complete reply.
        if (reply.lastReceive == 0) break;
        const std::string_view data(chunk, static_cast<std::size_t>(reply.lastReceive));
        net.log.line("Receiving data returned " + std::to_string(reply.lastReceive));
        net.log.line(data);
        reply.data += data;
    }
    // After a normal end this is the last error recorded on the socket, or its earlier value.
    reply.lastError = socket.lastError();
    return reply;
}

// Values outside 0..65535 give 0, so "70000" and "-1" both become 0.
std::uint16_t portNumber(std::string_view text) {
    const int value = toInteger(text);
    return value < 0 || value > 65535 ? 0 : static_cast<std::uint16_t>(value);
}

}  // namespace wzd
