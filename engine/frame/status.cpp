#include "frame/status.h"

#include <algorithm>
#include <cstring>

namespace ndx {

CNdxException::CNdxException(int32_t retcode, int32_t errcode) : status_{} {
    status_.retcode = retcode;
    status_.errcode = errcode;
}

void setStatusFileName(char (&field)[NDX_FNAME_SIZE], std::string_view path) {
    const std::size_t n = std::min(path.size(), sizeof field - 1);
    std::memcpy(field, path.data(), n);
    std::memset(field + n, 0, sizeof field - n);
}

void fail(int32_t retcode, int32_t errcode) { throw CNdxException(retcode, errcode); }

void failFile(int32_t retcode, int32_t errcode, std::string_view path, int sys_errno) {
    CNdxException e(retcode, errcode);
    setStatusFileName(e.status().errfname1, path);
    e.status().system_errno = sys_errno;
    throw e;
}

void failRename(int32_t errcode, std::string_view from, std::string_view to, int sys_errno) {
    CNdxException e(kRenameError, errcode);
    setStatusFileName(e.status().errfname1, from);
    setStatusFileName(e.status().errfname2, to);
    e.status().system_errno = sys_errno;
    throw e;
}

bool reservedBytesZero(const void *record, std::initializer_list<ReservedRange> ranges) {
    const auto *bytes = static_cast<const unsigned char *>(record);
    for (const ReservedRange &r : ranges) {
        for (std::size_t i = r.first; i <= r.last; ++i) {
            if (bytes[i] != 0) return false;
        }
    }
    return true;
}

void checkReservedZero(const void *record, std::initializer_list<ReservedRange> ranges, int32_t errcode) {
    if (!reservedBytesZero(record, ranges)) fail(kReservedNotZero, errcode);
}

}  // namespace ndx
