/*
 * Writes the progress log to standard output and keeps per-phase timing. lineAt charges the
 * seconds since the previous line to the phase that was current, makes the new phase current and
 * prints the text. line calls lineAt with the current time. note prints a time-stamped text with
 * no accounting, and timingReport prints the totals. Each function returns at once unless display
 * is kDisplayOn, so with the display off neither the output nor the TimingRecord changes.
 */
#include "frame/progress.h"

#include <cstdio>
#include <string>

namespace ndx::progress {
namespace {

// The local time as ctime prints it, without its newline.
std::string localTimeText(std::time_t when) {
    // Zero-initialised, so strftime reads defined fields even if localtime_r fails.
    std::tm tm_when{};
    localtime_r(&when, &tm_when);
    char buf[64];
    std::strftime(buf, sizeof buf, "%a %b %d %H:%M:%S %Y", &tm_when);
    return buf;
}

void printText(std::string_view text) {
    // Writes by size because a string_view need not be null-terminated and may be empty.
    std::fwrite(text.data(), 1, text.size(), stdout);
}

}  // namespace

void lineAt(TimingRecord &timing, std::string_view text, int16_t phase, char mode, char display, std::time_t now) {
    if (display != kDisplayOn) return;
    const auto now32 = static_cast<int32_t>(now);
    // Only phases 1 to 5 have an accumulator, so the first call, which finds current_phase 0,
    // charges nothing. Example: previous_time 1004, current phase 2 and now 1010 add 6 to
    // phase_seconds[1].
    if (timing.current_phase >= kOther && timing.current_phase <= kMerging) {
        timing.phase_seconds[timing.current_phase - 1] += now32 - timing.previous_time;
    }
    timing.current_phase = phase;
    timing.previous_time = now32;
    // Mode kTimeStamped starts a new output line; any other mode appends the text to the current
    // line.
    if (mode == kTimeStamped) std::printf("\n%s ", localTimeText(now).c_str());
    printText(text);
    std::fflush(stdout);
    // Only the first displayed line sets start_time, so the report's Total runs from it to the
    // latest line.
    if (timing.start_time == 0) timing.start_time = now32;
}

void line(TimingRecord &timing, std::string_view text, int16_t phase, char mode, char display) {
    lineAt(timing, text, phase, mode, display, std::time(nullptr));
}

void note(std::string_view text, char display) {
    if (display != kDisplayOn) return;
    std::printf("\n%s ", localTimeText(std::time(nullptr)).c_str());
    printText(text);
    std::fflush(stdout);
}

void timingReport(const TimingRecord &timing, char display) {
    if (display != kDisplayOn) return;
    // Phase numbers start at 1, so phase p is kept at index p - 1.
    const auto seconds = [&](int phase) { return static_cast<long>(timing.phase_seconds[phase - 1]); };
    std::printf("\n-----------------------------------------------------------------------\n");
    std::printf("Sort1                         %5ld (sec)\n", seconds(kFirstSort));
    std::printf("Sort2                         %5ld (sec)\n", seconds(kSecondSort));
    std::printf("Write                         %5ld (sec)\n", seconds(kWriting));
    std::printf("Other(including caller's time)%5ld (sec)\n", seconds(kOther));
    // The Merge line appears only when merge time was charged.
    if (seconds(kMerging) != 0) std::printf("Merge                         %5ld (sec)\n", seconds(kMerging));
    std::printf("Total                         %5ld (sec)\n",
                static_cast<long>(timing.previous_time - timing.start_time));
    std::fflush(stdout);
}

}  // namespace ndx::progress
