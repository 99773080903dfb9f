/*
 * Turns a host into an IPv4 address. A host with no letter is converted as a dotted address, and
 * any other host is looked up with getaddrinfo. lookupFailure maps a failed look-up to its log
 * line and decides whether it is worth a retry. ResolveHost returns -2 for those failures, and
 * resolveOrRaise makes one more attempt and raises the DNS message on anything but 0.
 */
#include "network/resolve_host.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <cctype>
#include <cerrno>
#include <memory>

namespace wzd {
namespace {

struct LookupFailure {
    const char *logLine;
    bool retry;
};

// Only EAI_AGAIN and an interrupted system call are retried; every other code, including unknown
// ones, is final.
LookupFailure lookupFailure(int result, int errorNumber) {
    switch (result) {
    case EAI_AGAIN: return {"DNS failed: Host not found, try again", true};
    case EAI_NONAME: return {"DNS failed: Authoritative host not found", false};
    case EAI_FAIL: return {"DNS failed: Non-recoverable error", false};
#ifdef EAI_NODATA
    case EAI_NODATA: return {"DNS failed: Valid name, no data", false};
#endif
    case EAI_SYSTEM:
        if (errorNumber == EINTR) return {"DNS failed: Call canceled", true};
        return {"DNS failed: Network subsystem has failed", false};
    default: return {"DNS failed: Unrecognized error code", false};
    }
}

bool hasLetter(const std::string &host) {
    for (unsigned char c : host)
        if (std::isalpha(c) || c >= 0x80) return true;
    return false;
}

}  // namespace

int ResolveHost(const NetContext &net, const std::string &host, in_addr &address) {
    if (!hasLetter(host)) {
        // inet_pton accepts only four dotted decimal parts, so a host such as "10.1" fails here
        // with -1.
        if (::inet_pton(AF_INET, host.c_str(), &address) == 1) return 0;
        net.log.line("DNS failed: Could not convert IP address");
        return -1;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    const int result = ::getaddrinfo(host.c_str(), nullptr, &hints, &found);
    if (result == 0) {
        // Frees the result list on return; only the first address in it is used.
        const std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> hold(found, &::freeaddrinfo);
        address = reinterpret_cast<const sockaddr_in *>(found->ai_addr)->sin_addr;
        return 0;
    }
    const LookupFailure failure = lookupFailure(result, errno);
    net.log.line("DNS failed resolving: " + host);
    net.log.line(failure.logLine);
    // -2 leaves the retry to the caller; the failure has already been logged.
    if (failure.retry) return -2;
    raiseConnectionError(net, message::kDnsFailed);
}

in_addr resolveOrRaise(const NetContext &net, const std::string &host) {
    in_addr address{};
    int result = ResolveHost(net, host, address);
    // One retry only: a second -2 raises like any other failure.
    if (result == -2) result = ResolveHost(net, host, address);
    if (result != 0) raiseConnectionError(net, message::kDnsFailed);
    return address;
}

}  // namespace wzd
