// The call trace: a record of every exported call, its parameters and its
// outcome, written to standard error while the file "NDXtrc" exists in the
// current directory.
//
// The switch is read by the calls that open an operation and kept in one
// process-wide flag ('Y' on, 'N' off) until the next such call. Every writer
// below does nothing while the flag is 'N'.
//
// Line formats (INDENT is 17 blanks):
//   title      INDENT "=== " title " === " ctime-text (ends in a newline)
//   parameter  INDENT " " name " (" address as %08lx ")"
//              followed, for sizes 1, 2 and 4, by " = " and the value
//              (%6d for 8- and 16-bit, %10ld for 32-bit), then a newline
//   hex dump   after a parameter line with an address and a size, 79-column
//              lines of 16 bytes:
//     | columns | content                                              |
//     |---------|------------------------------------------------------|
//     | 0-13    | blanks                                               |
//     | 14-21   | offset of the line's first byte, 8 upper-case digits |
//     | 22      | ':'                                                  |
//     | 23-24   | blanks                                               |
//     | 25-60   | four groups of 4 bytes as upper-case hex pairs, each |
//     |         | group followed by a blank; blanks for missing bytes  |
//     | 61-76   | the bytes as characters, '.' below 0x20 or above 0x7F |
//     | 77      | blank                                                |
//     | 78      | newline                                              |
#ifndef NDX_FRAME_TRACE_H
#define NDX_FRAME_TRACE_H

#include <cstddef>
#include <string>
#include <string_view>

namespace ndx::trace {

// Name of the switch file, relative to the current directory.
inline constexpr const char *kSwitchFile = "NDXtrc";
// Document text is traced with at most this many bytes.
inline constexpr std::size_t kMaxTracedText = 800;

// 'Y' when the switch file exists, else 'N'.
char switchSetting();
// Re-reads the switch into the process-wide flag.
void refreshSwitch();
bool on();

void title(std::string_view text);
// A parameter line for the storage at addr with its value and hex dump.
void param(std::string_view name, const void *addr, std::size_t size);
// A NUL-terminated string, traced with its length without the NUL.
void string(std::string_view name, const char *text);
// Caller bytes of a given length, traced with at most kMaxTracedText bytes.
void bytes(std::string_view name, const void *data, std::size_t length);
// A pointer variable itself: its own address, its value dumped.
template <class T>
void pointer(std::string_view name, T *const &ptr) {
    param(name, &ptr, sizeof ptr);
}

// The text of a parameter line and of a hex dump, as written to the trace.
std::string paramLine(std::string_view name, const void *addr, std::size_t size);
std::string hexDump(const void *data, std::size_t size);

}  // namespace ndx::trace

#endif  // NDX_FRAME_TRACE_H
