// The entry and exit frame of the ndxCNET functions: like the engine's
// EntryFrame (frame/api_frame.h), but over the thesaurus status record.
//   1. the trace switch is re-read, "<function> start" and the parameters
//      are traced by the entry point;
//   2. run() clears the caller's status, runs checks and work and stores
//      any failure (runCnet in cnet_status.h);
//   3. "<function> end" with the status fields.
// A NULL status pointer is tolerated: the outcome then goes nowhere.
#ifndef NDX_THESAURUS_CNET_FRAME_H
#define NDX_THESAURUS_CNET_FRAME_H

#include <string>
#include <string_view>

#include "frame/trace.h"
#include "thesaurus/cnet_status.h"

namespace ndx::cnet {

class CnetFrame {
public:
    CnetFrame(std::string_view function, CnetStatus *status) : function_(function), status_(status) {
        trace::refreshSwitch();
        trace::title(function_ + " start");
    }

    template <class Work>
    bool run(Work &&work) {
        CnetStatus &out = status_ != nullptr ? *status_ : local_;
        const bool ok = runCnet(&out, [&] { work(out); });
        traceEnd(out);
        return ok;
    }

private:
    void traceEnd(const CnetStatus &s) const {
        if (!trace::on()) return;
        trace::title(function_ + " end");
        trace::param("(status)->retcode", &s.retcode, sizeof s.retcode);
        trace::param("(status)->errcode", &s.errcode, sizeof s.errcode);
        trace::param("(status)->line", &s.line, sizeof s.line);
        trace::param("(status)->more", &s.more, sizeof s.more);
    }

    std::string function_;
    CnetStatus *status_;
    CnetStatus local_{};
};

}  // namespace ndx::cnet

#endif  // NDX_THESAURUS_CNET_FRAME_H
