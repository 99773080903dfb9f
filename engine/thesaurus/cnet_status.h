// The thesaurus status record as an exception object, and the one place
// where failures of any layer become a CnetStatus.
//
// Thesaurus code raises CnetError; the engine layers it calls raise
// CNdxException, which runCnet turns into the engine's retcode and errcode
// plus 10000 with the engine's file names. Memory exhaustion becomes 520,
// anything unexpected 501. No exception leaves runCnet.
#ifndef NDX_THESAURUS_CNET_STATUS_H
#define NDX_THESAURUS_CNET_STATUS_H

#include <cstdint>
#include <cstring>
#include <new>
#include <string_view>

#include "frame/status.h"
#include "ndx_thesaurus.h"
#include "thesaurus/cnet_errcodes.h"

namespace ndx::cnet {

class CnetError {
public:
    CnetError(int32_t retcode, int32_t errcode);
    const CnetStatus &status() const { return status_; }
    CnetStatus &status() { return status_; }

private:
    CnetStatus status_;
};

void setFileName(char (&field)[CNET_FNAME_SIZE], std::string_view path);

[[noreturn]] void fail(int32_t retcode, int32_t errcode);
[[noreturn]] void failFile(int32_t retcode, int32_t errcode, std::string_view path);
[[noreturn]] void failRename(int32_t errcode, std::string_view from, std::string_view to);
// An input error of the definition file: retcode 567, reason, file and line.
[[noreturn]] void failInput(int32_t reason, std::string_view file, uint32_t line);

// The engine's status as a thesaurus status.
CnetStatus fromEngine(const NDXStatus &engine);

// Clears *status, runs work and stores its failure there. True on success.
template <class Work>
bool runCnet(CnetStatus *status, Work &&work) {
    CnetStatus local{};
    CnetStatus &out = status != nullptr ? *status : local;
    std::memset(&out, 0, sizeof out);
    try {
        work();
    } catch (const CnetError &e) {
        out = e.status();
    } catch (const CNdxException &e) {
        out = fromEngine(e.status());
    } catch (const std::bad_alloc &) {
        out.retcode = kMemoryError;
        out.errcode = errcode::kOutOfMemory;
    } catch (...) {
        out.retcode = kUnexpected;
        out.errcode = errcode::kUnexpected;
    }
    return out.retcode == kOk;
}

}  // namespace ndx::cnet

#endif  // NDX_THESAURUS_CNET_STATUS_H
