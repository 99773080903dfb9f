// The entry and exit frame shared by every exported NDX function.
//
// An entry point builds an EntryFrame, traces its parameters, and hands its
// checks and work to run():
//   1. the calls that open an operation re-read the trace switch;
//   2. "<function> start" and one trace line per parameter;
//   3. the caller's status record is cleared;
//   4. parameter checks, in the order of the function's contract, then
//   5. the work; a CNdxException thrown by either ends up in the caller's
//      status record, memory exhaustion as retcode 11, anything else as 17;
//   6. the status completed from what the work noted (retrieve status,
//      processed part), whether it succeeded or not;
//   7. "<function> end", the status fields, any handle handed out and any
//      record the call filled in.
#ifndef NDX_FRAME_API_FRAME_H
#define NDX_FRAME_API_FRAME_H

#include <cstddef>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "frame/errcodes.h"
#include "frame/status.h"
#include "frame/trace.h"
#include "ndx_frame.h"

namespace ndx {

enum class TraceSwitch {
    kRefresh,  // a call that opens an operation or does a one-shot job
    kKeep,     // a call that continues an operation: the flag as last set
};

class EntryFrame {
public:
    EntryFrame(std::string_view function, NDXStatus *gsp, TraceSwitch trace_switch);
    EntryFrame(const EntryFrame &) = delete;
    EntryFrame &operator=(const EntryFrame &) = delete;

    // Names storage (a handle variable, a record the call fills in) to
    // trace after the status at the end, in the order named.
    void tracesAtEnd(std::string_view name, const void *addr, std::size_t size);

    // Steps 3 to 7; complete(status) is step 6. Returns true when the call
    // succeeded.
    template <class Work, class Complete>
    bool run(Work &&work, Complete &&complete) {
        clearStatus();
        try {
            work();
        } catch (const CNdxException &e) {
            *gsp_ = e.status();
        } catch (const std::bad_alloc &) {
            setStatus(kMemoryError, errcode::kFrameOutOfMemory);
        } catch (...) {
            setStatus(kUnexpectedError, errcode::kFrameUnexpected);
        }
        complete(*gsp_);
        traceEnd();
        return gsp_->retcode == kOk;
    }

    template <class Work>
    bool run(Work &&work) {
        return run(std::forward<Work>(work), [](NDXStatus &) {});
    }

private:
    struct TracedAtEnd {
        std::string name;
        const void *addr;
        std::size_t size;
    };

    void clearStatus();
    void setStatus(int32_t retcode, int32_t errcode);
    void traceEnd();

    std::string function_;
    NDXStatus *gsp_;
    std::vector<TracedAtEnd> at_end_;
};

}  // namespace ndx

#endif  // NDX_FRAME_API_FRAME_H
