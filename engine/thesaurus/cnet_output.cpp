#include "thesaurus/cnet_output.h"

#include <cstdarg>
#include <ctime>
#include <string>

#include "frame/status.h"
#include "thesaurus/cnet_status.h"

namespace ndx::cnet {

namespace {

std::string timePrefix() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[64];
    std::strftime(text, sizeof text, "%a %b %d %X %Y: ", &local);
    return text;
}

void put(std::FILE *stream, std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}

}  // namespace

Output Output::fromOptions(const CnetOptions *options) {
    Output o;
    const uint16_t flags = options != nullptr ? options->flags : CNET_OPTION_PROGRESS | CNET_OPTION_WARNINGS;
    o.progress = (flags & CNET_OPTION_PROGRESS) != 0;
    o.warnings = (flags & CNET_OPTION_WARNINGS) != 0;
    return o;
}

void Output::stamped(std::string_view text) const {
    if (progress) put(out, timePrefix() + std::string(text));
}

void Output::stampedWarning(std::string_view text) const {
    if (warnings) put(err, timePrefix() + std::string(text));
}

void Output::progressText(std::string_view text) const {
    if (progress) put(out, text);
}

void Output::warning(std::string_view text) const {
    if (warnings) put(err, text);
}

void checkOptions(const CnetOptions *options, int32_t errcode) {
    if (options == nullptr) return;
    constexpr uint16_t kAllFlags = CNET_OPTION_REBUILD | CNET_OPTION_PROGRESS | CNET_OPTION_WARNINGS;
    if ((options->flags & ~kAllFlags) != 0 || !reservedBytesZero(options, {{2, sizeof(CnetOptions) - 1}})) {
        fail(kReservedError, errcode);
    }
}

std::string formatText(const char *format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
    if (n > 0) std::vsnprintf(text.data(), text.size() + 1, format, args);
    va_end(args);
    return text;
}

}  // namespace ndx::cnet
