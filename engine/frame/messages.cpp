#include "frame/messages.h"

#include <cstdio>
#include <cstring>
#include <string_view>
#include <variant>
#include <vector>

namespace ndx {
namespace {

struct MessageEntry {
    int32_t retcode;
    char group;
    const char *english;
    const char *japanese;
};

#include "frame/message_catalogue.inc"

constexpr const char *kBadCodepageText = "Codepage parameter cannot be interpreted.";
constexpr const char *kVersionTag = "V4_0";
constexpr long kMaxDocumentNumber = 2147483646L;
constexpr long kMaxDocumentLength = 1073741823L;
constexpr int kJapaneseCodepage = 1;
constexpr int kLastCodepage = 36;

using Arg = std::variant<long, std::string>;

const MessageEntry &entryFor(int32_t retcode) {
    for (const MessageEntry &e : kCatalogue) {
        if (e.retcode == retcode) return e;
    }
    return kFallbackEntry;
}

// A file name field of the status, read no further than the field itself.
std::string fileName(const char (&field)[NDX_FNAME_SIZE]) { return std::string(field, strnlen(field, sizeof field)); }

std::vector<Arg> argumentsOf(char group, const NDXStatus &s) {
    switch (group) {
        case 'E': return {long{s.errcode}};
        case 'F': return {fileName(s.errfname1), long{s.errcode}, long{s.system_errno}};
        case 'R': return {fileName(s.errfname1), fileName(s.errfname2), long{s.errcode}, long{s.system_errno}};
        case 'D': return {long{s.errcode}, kMaxDocumentNumber};
        case 'L': return {long{s.errcode}, kMaxDocumentLength};
        case 'V': return {std::string(kVersionTag)};
        case 'U': return {fileName(s.errfname1), long{s.errvalue}, long{s.errcode}};
        case 'X': return {long{s.errvalue}, long{s.errcode}};
        case 'O': return {long{s.retcode}, long{s.errcode}};
        default: return {};
    }
}

// Formats a catalogue text whose conversions are %d, %ld, %s and %%, taking
// the arguments in order. Surplus arguments are ignored, as printf does.
std::string format(std::string_view text, const std::vector<Arg> &args) {
    std::string out;
    std::size_t next_arg = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        std::size_t j = i + 1;
        while (j < text.size() && text[j] == 'l') ++j;
        if (j >= text.size()) break;
        const char conversion = text[j];
        i = j;
        if (conversion == '%') {
            out += '%';
            continue;
        }
        if (next_arg >= args.size()) continue;
        const Arg &arg = args[next_arg++];
        if (conversion == 's' && std::holds_alternative<std::string>(arg)) {
            out += std::get<std::string>(arg);
        } else if (conversion == 'd' && std::holds_alternative<long>(arg)) {
            out += std::to_string(std::get<long>(arg));
        }
    }
    return out;
}

}  // namespace

std::string messageText(int32_t codepage, const NDXStatus &status) {
    const int page = codepage & 0xFF;
    if (page == 0 || page > kLastCodepage) return kBadCodepageText;
    if (status.retcode == kOk) {
        if (status.retrieve_status == NDX_RETRIEVE_CUT_SHORT) {
            return page == kJapaneseCodepage ? kCutShortEntry.japanese : kCutShortEntry.english;
        }
        return {};
    }
    const MessageEntry &entry = entryFor(status.retcode);
    const char *text = page == kJapaneseCodepage ? entry.japanese : entry.english;
    return format(text, argumentsOf(entry.group, status));
}

}  // namespace ndx
