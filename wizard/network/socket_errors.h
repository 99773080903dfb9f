// A failed socket call as the customer sees it: the base message of the
// step that failed, or for the errors a customer can act on a text of its
// own; the log always gets the specific text.
#ifndef WZD_NETWORK_SOCKET_ERRORS_H
#define WZD_NETWORK_SOCKET_ERRORS_H

#include "network/net_context.h"

namespace wzd {

struct SocketErrorText {
    int messageId = 0;           // the specific text's string; 0 when the error has none
    bool customerSees = false;   // whether the customer sees it instead of the base message
};

// The specific text of an errno value.
SocketErrorText socketErrorText(int errorNumber);

// Logs the error and raises the connection error: base message `baseMessage`
// or the specific text; an error without a specific text shows the base
// message, a blank and the error number.
[[noreturn]] void RaiseSocketError(const NetContext &net, int errorNumber, int baseMessage);

}  // namespace wzd

#endif  // WZD_NETWORK_SOCKET_ERRORS_H
