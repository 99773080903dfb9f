/*
 * Classifies a registration server reply by searching its text, in any case, first for
 * "LOCATION:", then for HREF links, then for the success marker. Because of that order, a
 * redirection outranks a success marker in the same reply. A redirection is accepted only when its
 * address carries the script path after the first slash. The host, the optional port and the path
 * prefix before the script path are then split into a Redirection. splitServerText splits a
 * configured server text into host, port (defaulting to "80") and a prefix that keeps its leading
 * slash.
 */
#include "network/http_reply.h"

#include "network/proxy_text.h"

namespace wzd {
namespace {

constexpr std::string_view kLocation = "LOCATION:";
constexpr std::string_view kHref = "HREF";
constexpr std::string_view kScheme = "HTTP://";

// The text after the first "http://" (any case), or all of it.
std::string_view afterScheme(std::string_view address) {
    const std::size_t at = findNoCase(address, kScheme);
    return at == std::string_view::npos ? address : address.substr(at + kScheme.size());
}

// Host, port and prefix of an address "host[:port]/prefix<script path>...";
// `scriptAt` is where the script path starts. A prefix of "/" is empty.
Redirection addressParts(std::string_view address, std::size_t slash, std::size_t scriptAt) {
    Redirection target;
    target.host = std::string(address.substr(0, slash));
    if (slash != std::string_view::npos) target.prefix = std::string(address.substr(slash, scriptAt - slash));
    if (target.prefix == "/") target.prefix.clear();
    if (const std::size_t colon = target.host.find(':'); colon != std::string::npos) {
        target.port = target.host.substr(colon + 1);
        if (target.port.empty()) target.port = "80";
        target.host.resize(colon);
    }
    return target;
}

ReplyVerdict fromLocation(std::string_view afterLocation, std::string_view scriptPath) {
    const std::string_view address = afterScheme(afterLocation);
    const std::size_t slash = address.find('/');
    if (slash == std::string_view::npos) return {ReplyKind::BadRedirect, {}};
    // The search starts at the first slash, so a script path that begins right at that slash gives
    // an empty prefix.
    const std::size_t scriptAt = findNoCase(address, scriptPath, slash);
    if (scriptAt == std::string_view::npos) return {ReplyKind::BadRedirect, {}};
    return {ReplyKind::Redirect, addressParts(address, slash, scriptAt)};
}

// The value between the two double quotes after `from`; empty when there
// are not two.
std::string_view quotedValue(std::string_view text, std::size_t from) {
    // The opening quote may lie well past `from`, even beyond the next HREF. A lone quote gives an
    // empty value, which never holds the script path.
    const std::size_t open = text.find('"', from);
    if (open == std::string_view::npos) return {};
    const std::size_t close = text.find('"', open + 1);
    if (close == std::string_view::npos) return {};
    return text.substr(open + 1, close - open - 1);
}

ReplyVerdict fromLinks(std::string_view reply, std::size_t firstHref, std::string_view scriptPath) {
    // Every HREF is tried in turn, and links whose quoted value lacks the script path are skipped,
    // so an earlier help link does not hide a later registration link.
    for (std::size_t href = firstHref; href != std::string_view::npos;
         href = findNoCase(reply, kHref, href + kHref.size())) {
        const std::string_view value = quotedValue(reply, href + kHref.size());
        if (findNoCase(value, scriptPath) == std::string_view::npos) continue;
        const std::string_view address = afterScheme(value);
        const std::size_t slash = address.find('/');
        const std::size_t scriptAt = findNoCase(address, scriptPath, slash == std::string_view::npos ? 0 : slash);
        // The first link that names the script path decides: if the path is not found from that
        // link's first slash, the reply is BadRedirect and later links are not tried.
        if (scriptAt == std::string_view::npos) break;
        return {ReplyKind::Redirect, addressParts(address, slash, scriptAt)};
    }
    return {ReplyKind::BadRedirect, {}};
}

}  // namespace

ReplyVerdict judgeReply(std::string_view reply, std::string_view scriptPath) {
    if (const std::size_t at = findNoCase(reply, kLocation); at != std::string_view::npos)
        return fromLocation(reply.substr(at + kLocation.size()), scriptPath);
    if (const std::size_t at = findNoCase(reply, kHref); at != std::string_view::npos)
        return fromLinks(reply, at, scriptPath);
    // This check is reached only when neither keyword appears anywhere. The marker matches in any
    // case, so "result1=Success" counts.
    if (findNoCase(reply, "RESULT1=SUCCESS") != std::string_view::npos) return {ReplyKind::Success, {}};
    return {ReplyKind::NotSuccessful, {}};
}

Redirection splitServerText(std::string_view serverText) {
    const std::size_t slash = serverText.find('/');
    Redirection server;
    // The prefix keeps its leading slash; with no slash, the whole text is host and port.
    if (slash != std::string_view::npos) server.prefix = std::string(serverText.substr(slash));
    HostPort hostPort = splitHostPort(serverText.substr(0, slash), "80");
    server.host = std::move(hostPort.host);
    server.port = std::move(hostPort.port);
    return server;
}

}  // namespace wzd
