// What the registration server's reply says: success, a redirection to
// another address that carries the same script path, or neither. The reply
// is any bytes from the network; judging only searches it.
#ifndef WZD_NETWORK_HTTP_REPLY_H
#define WZD_NETWORK_HTTP_REPLY_H

#include <optional>
#include <string>
#include <string_view>

namespace wzd {

// The registration script on the server; the query text follows it.
inline constexpr char kScriptPath[] = "/scripts/mwisapi.dll/Service.Gateway.DoGet?";

// The address a redirection names. `port` is empty when the address names
// none, so that the previous attempt's port stays.
struct Redirection {
    std::string host;
    std::string port;
    std::string prefix;  // the path before the script path; "/" becomes empty
};

enum class ReplyKind {
    Success,        // "RESULT1=SUCCESS" and no redirection
    Redirect,       // a "Location:" header or an HREF naming the script path
    BadRedirect,    // a "Location:" without the script path, or no HREF with it
    NotSuccessful,  // none of these
};

struct ReplyVerdict {
    ReplyKind kind = ReplyKind::NotSuccessful;
    Redirection target;  // for Redirect
};

// Judges in this order: "LOCATION:", "HREF", "RESULT1=SUCCESS" (any case).
// The script path is compared without regard to case.
ReplyVerdict judgeReply(std::string_view reply, std::string_view scriptPath);

// A server text "host[:port][/prefix]": the port is "80" without a ":".
Redirection splitServerText(std::string_view serverText);

}  // namespace wzd

#endif  // WZD_NETWORK_HTTP_REPLY_H
