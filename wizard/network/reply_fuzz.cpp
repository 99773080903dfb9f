// Feeds arbitrary bytes to the judging of registration replies as the
// reply and, split at the first byte 0, as a script path too; a redirection
// must name a host without "/" or ":" and a prefix that is empty or a path.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "network/http_reply.h"

namespace {

void check(const wzd::ReplyVerdict &verdict) {
    if (verdict.kind != wzd::ReplyKind::Redirect) return;
    const wzd::Redirection &target = verdict.target;
    if (target.host.find_first_of("/:") != std::string::npos) __builtin_trap();
    if (!target.prefix.empty() && (target.prefix[0] != '/' || target.prefix == "/")) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string_view input(reinterpret_cast<const char *>(data), size);
    check(wzd::judgeReply(input, wzd::kScriptPath));
    const std::size_t split = input.find('\0');
    if (split != std::string_view::npos && split > 0)
        check(wzd::judgeReply(input.substr(split + 1), input.substr(0, split)));
    (void)wzd::splitServerText(input);
    return 0;
}
