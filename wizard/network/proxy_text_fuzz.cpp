// Feeds arbitrary bytes as a configuration script, as prefs.js lines and
// as a proxy-server value; the script's items must come from its text and
// its result must be one of the types a script can give.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "network/proxy_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string_view input(reinterpret_cast<const char *>(data), size);
    wzd::ConnectionSettings settings;

    const std::vector<std::string> items = wzd::scriptReturnItems(input);
    for (const std::string &item : items)
        if (input.find(item) == std::string_view::npos) __builtin_trap();
    const wzd::ConnectionType type = wzd::evaluateScriptItems(items, settings);
    if (type == wzd::ConnectionType::Autoconfig) __builtin_trap();

    std::string_view lines = input;
    while (!lines.empty()) {
        const std::size_t end = lines.find('\n');
        wzd::readPrefsLine(lines.substr(0, end), settings);
        if (end == std::string_view::npos) break;
        lines.remove_prefix(end + 1);
    }
    wzd::readProxyServer(input, settings);
    (void)wzd::scriptLocation(input);
    return 0;
}
