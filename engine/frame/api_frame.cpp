#include "frame/api_frame.h"

#include <cstring>

namespace ndx {

EntryFrame::EntryFrame(std::string_view function, NDXStatus *gsp, TraceSwitch trace_switch)
    : function_(function), gsp_(gsp) {
    if (trace_switch == TraceSwitch::kRefresh) trace::refreshSwitch();
    trace::title(function_ + " start");
}

void EntryFrame::tracesAtEnd(std::string_view name, const void *addr, std::size_t size) {
    at_end_.push_back({std::string(name), addr, size});
}

void EntryFrame::clearStatus() { std::memset(gsp_, 0, sizeof *gsp_); }

void EntryFrame::setStatus(int32_t retcode, int32_t errcode) {
    clearStatus();
    gsp_->retcode = retcode;
    gsp_->errcode = errcode;
}

void EntryFrame::traceEnd() {
    if (!trace::on()) return;
    trace::title(function_ + " end");
    trace::param("(gsp)->retcode", &gsp_->retcode, sizeof gsp_->retcode);
    trace::param("(gsp)->errcode", &gsp_->errcode, sizeof gsp_->errcode);
    trace::string("(gsp)->errfname1", gsp_->errfname1);
    trace::string("(gsp)->errfname2", gsp_->errfname2);
    trace::param("(gsp)->retrieve_status", &gsp_->retrieve_status, sizeof gsp_->retrieve_status);
    trace::param("(gsp)->processed_index", &gsp_->processed_index, sizeof gsp_->processed_index);
    trace::param("(gsp)->system_errno", &gsp_->system_errno, sizeof gsp_->system_errno);
    for (const TracedAtEnd &t : at_end_) trace::param(t.name, t.addr, t.size);
}

}  // namespace ndx
