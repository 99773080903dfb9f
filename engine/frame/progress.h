// The progress log of builds, merges and verification: time-stamped lines,
// notes and a timing report on standard output, written only when the
// operation's display setting is 'D'.
//
// Each build keeps a TimingRecord. Every progress line charges the seconds
// since the previous line to the phase that was current, then makes the
// line's phase current:
//   phase 1  other work, including the caller's own time between calls
//   phase 2  first sort
//   phase 3  second sort
//   phase 4  writing
//   phase 5  merging
#ifndef NDX_FRAME_PROGRESS_H
#define NDX_FRAME_PROGRESS_H

#include <cstdint>
#include <ctime>
#include <string_view>

namespace ndx::progress {

enum Phase : int16_t { kOther = 1, kFirstSort = 2, kSecondSort = 3, kWriting = 4, kMerging = 5 };

inline constexpr char kDisplayOn = 'D';
inline constexpr char kTimeStamped = 'T';

struct TimingRecord {
    int32_t start_time = 0;
    int32_t phase_seconds[5] = {};  // accumulators of phases 1 to 5
    int32_t previous_time = 0;
    int16_t current_phase = 0;
};

// A progress line: phase accounting, then (mode 'T') a line break and the
// local time, then the text.
void line(TimingRecord &timing, std::string_view text, int16_t phase, char mode, char display);
// The same with the current time given, so the accounting can be checked.
void lineAt(TimingRecord &timing, std::string_view text, int16_t phase, char mode, char display, std::time_t now);

// A line break, the local time and the text.
void note(std::string_view text, char display);

// The per-phase totals of a build, printed when its context is released.
void timingReport(const TimingRecord &timing, char display);

}  // namespace ndx::progress

#endif  // NDX_FRAME_PROGRESS_H
