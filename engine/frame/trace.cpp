#include "frame/trace.h"

#include <sys/stat.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "frame/file_system.h"

namespace ndx::trace {
namespace {

constexpr const char *kIndent = "                 ";  // 17 blanks
constexpr std::size_t kDumpWidth = 16;

// One byte, written 'Y' or 'N' by the calls that open an operation. Relaxed
// atomics keep concurrent callers free of data races without ordering them.
std::atomic<char> g_flag{'N'};

void emit(const std::string &text) {
    std::fputs(text.c_str(), stderr);
    std::fflush(stdout);
}

std::string localTimeText() {
    const std::time_t now = std::time(nullptr);
    char buf[64];
    std::tm tm_now{};
    localtime_r(&now, &tm_now);
    // The same 24 characters and newline that ctime produces.
    std::strftime(buf, sizeof buf, "%a %b %d %H:%M:%S %Y\n", &tm_now);
    return buf;
}

char printable(unsigned char c) { return (c < 0x20 || c > 0x7F) ? '.' : static_cast<char>(c); }

std::string dumpLine(const unsigned char *bytes, std::size_t offset, std::size_t count) {
    std::string line(79, ' ');
    char hex[24];
    std::snprintf(hex, sizeof hex, "%08lX", static_cast<unsigned long>(offset));
    line.replace(14, 8, hex);
    line[22] = ':';
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t col = 25 + (i / 4) * 9 + (i % 4) * 2;
        std::snprintf(hex, sizeof hex, "%02X", bytes[i]);
        line.replace(col, 2, hex);
        line[61 + i] = printable(bytes[i]);
    }
    line[78] = '\n';
    return line;
}

}  // namespace

char switchSetting() {
    struct stat st;
    return fileSystem().stat(kSwitchFile, &st) == 0 ? 'Y' : 'N';
}

void refreshSwitch() { g_flag.store(switchSetting(), std::memory_order_relaxed); }

bool on() { return g_flag.load(std::memory_order_relaxed) == 'Y'; }

void title(std::string_view text) {
    if (!on()) return;
    std::string line = kIndent;
    line += "=== ";
    line += text;
    line += " === ";
    line += localTimeText();
    emit(line);
}

std::string paramLine(std::string_view name, const void *addr, std::size_t size) {
    char head[64];
    std::snprintf(head, sizeof head, " (%08lx)", static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(addr)));
    std::string line = kIndent;
    line += ' ';
    line += name;
    line += head;
    if (addr != nullptr && (size == 1 || size == 2 || size == 4)) {
        char value[32];
        if (size == 1) {
            int8_t v;
            std::memcpy(&v, addr, 1);
            std::snprintf(value, sizeof value, " = %6d", v);
        } else if (size == 2) {
            int16_t v;
            std::memcpy(&v, addr, 2);
            std::snprintf(value, sizeof value, " = %6d", v);
        } else {
            int32_t v;
            std::memcpy(&v, addr, 4);
            std::snprintf(value, sizeof value, " = %10ld", static_cast<long>(v));
        }
        line += value;
    }
    line += '\n';
    return line;
}

std::string hexDump(const void *data, std::size_t size) {
    const auto *bytes = static_cast<const unsigned char *>(data);
    std::string out;
    for (std::size_t offset = 0; offset < size; offset += kDumpWidth) {
        const std::size_t count = size - offset < kDumpWidth ? size - offset : kDumpWidth;
        out += dumpLine(bytes + offset, offset, count);
    }
    return out;
}

void param(std::string_view name, const void *addr, std::size_t size) {
    if (!on() || name.empty()) return;
    std::string text = paramLine(name, addr, size);
    if (addr != nullptr && size > 0) text += hexDump(addr, size);
    emit(text);
}

void string(std::string_view name, const char *text) {
    param(name, text, text == nullptr ? 0 : std::strlen(text));
}

void bytes(std::string_view name, const void *data, std::size_t length) {
    param(name, data, length < kMaxTracedText ? length : kMaxTracedText);
}

}  // namespace ndx::trace
