/*
 * Writes a part's progress through progress::line with its timing record and display setting, and
 * prints merge percentages in place on one console line, ending with the timing report.
 */
#include "indexing/build_log.h"

#include <cstdio>

namespace ndx {

void BuildLog::step(std::string_view text, int16_t phase) {
    progress::line(timing_, part_name_, phase, progress::kTimeStamped, display_);
    progress::line(timing_, text, phase, 0, display_);
}

void BuildLog::text(std::string_view text, int16_t phase) { progress::line(timing_, text, phase, 0, display_); }

void BuildLog::percent(int64_t done, int64_t total) {
    if (display_ != progress::kDisplayOn || total <= 0) return;
    const long value = static_cast<long>(done * 100 / total);
    // Repeats are skipped: done 37 of 200 prints 18 only once; percentDone resets the last value
    // so the next merge prints again.
    if (value == last_percent_) return;
    last_percent_ = value;
    std::printf("          %3ld%% \r", value);
    std::fflush(stdout);
}

void BuildLog::percentDone() {
    last_percent_ = -1;
    if (display_ != progress::kDisplayOn) return;
    std::printf("          100%s", "%");
    std::fflush(stdout);
}

void BuildLog::end() {
    step(" End", progress::kOther);
    progress::timingReport(timing_, display_);
}

}  // namespace ndx
