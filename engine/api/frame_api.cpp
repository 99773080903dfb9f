// Exported entry points of the frame family: messages.
#include <cstring>

#include "frame/messages.h"
#include "ndx_frame.h"

extern "C" NDX_EXPORT void NDXgetMessage(int32_t codepage, const NDXStatus *gsp, char *msgp) {
    const std::string text = ndx::messageText(codepage, *gsp);
    const std::size_t n = std::min<std::size_t>(text.size(), NDX_MESSAGE_BUFFER_SIZE - 1);
    std::memcpy(msgp, text.data(), n);
    msgp[n] = '\0';
}
