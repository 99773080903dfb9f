// The progress log of one part of a build: time-stamped lines that start
// with the part's name ("Full" or "Item"), the per-phase timing of the build
// and, at the end, its timing report. Nothing is printed unless the build's
// display setting is 'D'.
#ifndef NDX_INDEXING_BUILD_LOG_H
#define NDX_INDEXING_BUILD_LOG_H

#include <cstdint>
#include <string>
#include <string_view>

#include "frame/progress.h"

namespace ndx {

class BuildLog {
public:
    BuildLog() = default;
    BuildLog(std::string part_name, char display) : part_name_(std::move(part_name)), display_(display) {}

    // A new time-stamped line with the part's name, then text.
    void step(std::string_view text, int16_t phase);
    // text on the current line.
    void text(std::string_view text, int16_t phase);
    // The percentage of a merge, printed each time its whole value changes.
    void percent(int64_t done, int64_t total);
    void percentDone();
    // " End" and the timing report.
    void end();

    char display() const { return display_; }
    const std::string &partName() const { return part_name_; }
    const progress::TimingRecord &timing() const { return timing_; }

private:
    std::string part_name_;
    char display_ = 'N';
    progress::TimingRecord timing_;
    long last_percent_ = -1;
};

}  // namespace ndx

#endif  // NDX_INDEXING_BUILD_LOG_H
