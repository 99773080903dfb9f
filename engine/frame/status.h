// The status record as an exception object, and the helpers that raise it.
//
// Below the exported layer a failure is reported by throwing CNdxException,
// which carries a complete status record. The entry frame (api_frame.h)
// catches it and copies the record to the caller, so no exception ever
// crosses the C boundary.
#ifndef NDX_FRAME_STATUS_H
#define NDX_FRAME_STATUS_H

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "ndx_frame.h"

namespace ndx {

// Return codes used across subsystems. The message text of each lives in the
// message catalogue.
enum Retcode : int32_t {
    kOk = 0,
    kHandleError = 1,
    kParameterError = 2,
    kOpenError = 3,
    kReadError = 4,
    kWriteError = 5,
    kSeekError = 6,
    kTellError = 7,
    kDeleteError = 8,
    kRenameError = 9,
    kCloseError = 10,
    kMemoryError = 11,
    kIntegrityLost = 16,
    kUnexpectedError = 17,
    kBasicInfoMismatch = 18,
    kUnexpectedEof = 19,
    kIndexMissing = 20,
    kIncorrectCall = 21,
    kVersionMismatch = 23,
    kIndexNameError = 29,
    kNameTooLong = 35,
    kNotSupported = 50,
    kCodepageError = 108,
    kReservedParamNotNull = 115,
    kReservedNotZero = 128,
    kDirCreateError = 140,
    kDirRemoveError = 141,
    kIndexInUse = 154,  // another build, deletion or maintenance holds the index
};

class CNdxException {
public:
    CNdxException(int32_t retcode, int32_t errcode);
    const NDXStatus &status() const { return status_; }
    NDXStatus &status() { return status_; }

private:
    NDXStatus status_;
};

// Copies a path into a status file-name field, cut to fit with its NUL.
void setStatusFileName(char (&field)[NDX_FNAME_SIZE], std::string_view path);

[[noreturn]] void fail(int32_t retcode, int32_t errcode);
// A failed file operation: the path as built and the errno observed.
[[noreturn]] void failFile(int32_t retcode, int32_t errcode, std::string_view path, int sys_errno);
[[noreturn]] void failRename(int32_t errcode, std::string_view from, std::string_view to, int sys_errno);

// A byte range [first, last] of a caller record that must be zero.
struct ReservedRange {
    std::size_t first;
    std::size_t last;
};

// True when every byte of every range is zero.
bool reservedBytesZero(const void *record, std::initializer_list<ReservedRange> ranges);

// Raises retcode 128 with errcode when a reserved byte is not zero.
void checkReservedZero(const void *record, std::initializer_list<ReservedRange> ranges, int32_t errcode);

}  // namespace ndx

#endif  // NDX_FRAME_STATUS_H
