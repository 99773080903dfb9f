// Host names and dotted IPv4 addresses to addresses, with the log lines
// and the one retry of a temporary failure.
#ifndef WZD_NETWORK_RESOLVE_HOST_H
#define WZD_NETWORK_RESOLVE_HOST_H

#include <netinet/in.h>

#include <string>

#include "network/net_context.h"

namespace wzd {

// A host with a letter is looked up by name, any other is converted as a
// dotted address. 0 with `address` filled; -2 for a failure worth one retry;
// -1 when a dotted address does not convert; any other look-up failure
// raises "DNS resolution failed.".
int ResolveHost(const NetContext &net, const std::string &host, in_addr &address);

// ResolveHost, once more after -2; any result but 0 raises "DNS resolution
// failed.".
in_addr resolveOrRaise(const NetContext &net, const std::string &host);

}  // namespace wzd

#endif  // WZD_NETWORK_RESOLVE_HOST_H
