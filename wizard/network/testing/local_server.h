// Test helper: a TCP server on 127.0.0.1 at a free port that serves one
// connection after another on its own thread with a function the test
// gives. Reads wait in slices so that the server stops promptly, also while
// a connection is held open without an answer.
#ifndef WZD_NETWORK_TESTING_LOCAL_SERVER_H
#define WZD_NETWORK_TESTING_LOCAL_SERVER_H

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace wzd::testing {

class ServerConnection {
public:
    ServerConnection(int fd, const std::atomic<bool> &stopping) : fd_(fd), stopping_(stopping) {}

    // Bytes up to and including `end`; what came when the peer closed first.
    std::string readUntil(const std::string &end) {
        std::string data;
        char c;
        while (data.size() < end.size() || data.compare(data.size() - end.size(), end.size(), end) != 0) {
            if (!readByte(c)) break;
            data += c;
        }
        return data;
    }
    std::string readBytes(std::size_t count) {
        std::string data;
        char c;
        while (data.size() < count && readByte(c)) data += c;
        return data;
    }
    void write(const std::string &data) { (void)::send(fd_, data.data(), data.size(), MSG_NOSIGNAL); }
    // Keeps the connection open and silent until the server stops.
    void holdOpen() {
        while (!stopping_) ::poll(nullptr, 0, 50);
    }

private:
    bool readByte(char &c) {
        for (;;) {
            if (stopping_) return false;
            pollfd entry{fd_, POLLIN, 0};
            const int ready = ::poll(&entry, 1, 50);
            if (ready < 0) return false;
            if (ready > 0) return ::recv(fd_, &c, 1, 0) == 1;
        }
    }

    int fd_;
    const std::atomic<bool> &stopping_;
};

class LocalServer {
public:
    using Serve = std::function<void(ServerConnection &)>;

    explicit LocalServer(Serve serve) : serve_(std::move(serve)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
            ::listen(listener_, 8) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr *>(&address), &length) != 0)
            throw std::runtime_error("local server cannot listen");
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { acceptLoop(); });
    }
    ~LocalServer() {
        stopping_ = true;
        thread_.join();
        ::close(listener_);
    }
    LocalServer(const LocalServer &) = delete;
    LocalServer &operator=(const LocalServer &) = delete;

    int port() const { return port_; }
    std::string portText() const { return std::to_string(port_); }
    int connections() const { return connections_; }

private:
    void acceptLoop() {
        while (!stopping_) {
            pollfd entry{listener_, POLLIN, 0};
            if (::poll(&entry, 1, 50) <= 0) continue;
            const int fd = ::accept(listener_, nullptr, nullptr);
            if (fd < 0) continue;
            ++connections_;
            ServerConnection connection(fd, stopping_);
            serve_(connection);
            ::close(fd);
        }
    }

    Serve serve_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> connections_{0};
    std::thread thread_;
};

// The requests a server saw, kept across its thread and the test's.
class RequestLog {
public:
    void add(std::string request) {
        std::lock_guard<std::mutex> hold(mutex_);
        requests_.push_back(std::move(request));
    }
    std::vector<std::string> all() const {
        std::lock_guard<std::mutex> hold(mutex_);
        return requests_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
};

}  // namespace wzd::testing

#endif  // WZD_NETWORK_TESTING_LOCAL_SERVER_H
