/*
 * Turns failed socket calls into connection errors. socketErrorText maps an errno value to a
 * message id and whether the customer sees that text. RaiseSocketError logs the specific text and
 * raises either it or the step's base message, and an errno value without a text is shown as the
 * base message with its number. raiseConnectionError and raiseConnectionErrorText throw
 * CRegException with kConnectionError, from a message id or from a finished text.
 */
#include "network/socket_errors.h"

#include <cerrno>
#include <string>

#include "logic/reg_exception.h"

namespace wzd {

void raiseConnectionError(const NetContext &net, int messageId) {
    throw CRegException(net.strings, net.strings.text(messageId), CRegException::kConnectionError);
}

void raiseConnectionErrorText(const NetContext &net, const std::string &text) {
    throw CRegException(net.strings, text, CRegException::kConnectionError);
}

// Only errors the customer can act on, such as a refused connection, a timeout or an unreachable
// network, are shown as their own text; EMFILE and ENFILE share one text, as do ENOTSOCK and
// EBADF, and ENOBUFS and ENOMEM.
SocketErrorText socketErrorText(int errorNumber) {
    switch (errorNumber) {
    case EINTR: return {625, false};
    case EACCES: return {633, false};
    case EFAULT: return {618, false};
    case EINVAL: return {629, false};
    case EMFILE:
    case ENFILE: return {611, true};
    case EWOULDBLOCK: return {632, false};
    case EINPROGRESS: return {610, true};
    case EALREADY: return {626, false};
    case ENOTSOCK:
    case EBADF: return {631, false};
    case EPROTOTYPE: return {622, false};
    case EPROTONOSUPPORT: return {621, false};
    case ESOCKTNOSUPPORT: return {623, false};
    case EAFNOSUPPORT: return {620, false};
    case EADDRINUSE: return {624, false};
    case EADDRNOTAVAIL: return {614, true};
    case ENETDOWN: return {612, true};
    case ENETUNREACH: return {616, true};
    case ENOBUFS:
    case ENOMEM: return {613, true};
    case EISCONN: return {630, false};
    case ETIMEDOUT: return {617, true};
    case ECONNREFUSED: return {615, true};
    default: return {0, false};
    }
}

void RaiseSocketError(const NetContext &net, int errorNumber, int baseMessage) {
    const SocketErrorText specific = socketErrorText(errorNumber);
    const std::string base = net.strings.text(baseMessage);
    // An unknown error: the customer and the log both get the base message, a blank and the
    // number, so errno 32 adds " 32".
    if (specific.messageId == 0) {
        const std::string text = base + " " + std::to_string(errorNumber);
        net.log.line(text);
        raiseConnectionErrorText(net, text);
    }
    const std::string text = net.strings.text(specific.messageId);
    net.log.line(text);
    // The log always gets the specific text; the customer sees it only when customerSees is set,
    // and otherwise the base message.
    raiseConnectionErrorText(net, specific.customerSees ? text : base);
}

}  // namespace wzd
