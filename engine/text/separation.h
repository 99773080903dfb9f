// Separation of a normalized text into runs: word runs, which the index
// stores as whole words, and other runs, which it stores as overlapping
// character grams.
//
// A word character has the marker 1, 2 or 3 (letters) under separating rule
// 0, and 1, 2, 3 or 6 (letters and digits) under rule 1. A blank is the
// normalized blank. Each step returns one run and where the next step
// starts:
// - starting at a word character, a word run over the following word
//   characters, at most 128 of them; the next step starts after the blanks
//   that follow. A longer letter sequence gives consecutive word runs of 128
//   characters and a remainder;
// - otherwise, after skipping blanks, an other run up to the next word
//   character or the end, without its trailing blanks (blanks inside stay).
//   It may be empty; callers skip runs of length 0.
#ifndef NDX_TEXT_SEPARATION_H
#define NDX_TEXT_SEPARATION_H

#include <cstddef>
#include <cstdint>
#include <span>

namespace ndx {

enum class WordRule : uint8_t {
    kLettersOnly = 0,
    kLettersAndDigits = 1,
};

inline constexpr std::size_t kMaxWordRunChars = 128;

enum class RunKind : uint8_t {
    kWord,
    kOther,
};

// A run as byte offsets into the normalized text.
struct Run {
    std::size_t begin;
    std::size_t end;
    RunKind kind;

    std::size_t chars(std::size_t width) const { return (end - begin) / width; }
};

struct RunStep {
    Run run;
    std::size_t next;
};

bool isWordChar(const uint8_t *ch, std::size_t width, WordRule rule);

// One step of the separation from byte offset pos (pos < text.size()).
RunStep nextRun(std::span<const uint8_t> text, std::size_t pos, std::size_t width, WordRule rule);

// Walks the runs of a text, skipping empty ones.
class RunSeparator {
public:
    RunSeparator(std::span<const uint8_t> text, std::size_t width, WordRule rule)
        : text_(text), width_(width), rule_(rule) {}

    // The next non-empty run; false at the end of the text.
    bool next(Run &run);

private:
    std::span<const uint8_t> text_;
    std::size_t width_;
    WordRule rule_;
    std::size_t pos_ = 0;
};

}  // namespace ndx

#endif  // NDX_TEXT_SEPARATION_H
