// Feeds arbitrary status records, including file names without their NUL,
// to the message catalogue in both languages.
#include <cstdint>
#include <cstring>

#include "frame/messages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1 + sizeof(NDXStatus)) return 0;
    NDXStatus st;
    std::memcpy(&st, data + 1, sizeof st);
    st.retcode %= 160;  // reach the catalogue's rows as well as the fallback
    const std::string text = ndx::messageText(data[0], st);
    if (text.size() >= NDX_MESSAGE_BUFFER_SIZE) __builtin_trap();
    return 0;
}
