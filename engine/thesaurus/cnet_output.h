// Progress and warning output of the thesaurus functions.
//
// The options record's flags choose the streams: flag 2 progress lines on
// standard output, flag 4 warnings on standard error; no options record
// means both. Tests point the streams elsewhere.
#ifndef NDX_THESAURUS_CNET_OUTPUT_H
#define NDX_THESAURUS_CNET_OUTPUT_H

#include <cstdint>
#include <cstdio>
#include <string_view>

#include "ndx_thesaurus.h"

namespace ndx::cnet {

struct Output {
    bool progress = false;
    bool warnings = false;
    std::FILE *out = stdout;
    std::FILE *err = stderr;

    static Output fromOptions(const CnetOptions *options);

    // A progress line prefixed with the local time ("%a %b %d %X %Y: ").
    void stamped(std::string_view text) const;
    // The same line on the warning stream (start and end of a compile).
    void stampedWarning(std::string_view text) const;
    // Progress text as it is (counters ending in "\r").
    void progressText(std::string_view text) const;
    void warning(std::string_view text) const;
};

// Checks an options record (NULL is fine): flags above 7 or reserved bytes
// not zero are 504 with errcode.
void checkOptions(const CnetOptions *options, int32_t errcode);

// printf into a std::string.
std::string formatText(const char *format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace ndx::cnet

#endif  // NDX_THESAURUS_CNET_OUTPUT_H
