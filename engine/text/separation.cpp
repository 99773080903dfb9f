/*
 * Each normalized character is classed by the marker in its last byte, looked up in a compile-time
 * table for each word rule, and the text is cut into word runs and other runs one step at a time.
 * nextRun picks the width-2 or width-3 instantiation. RunSeparator::next calls it repeatedly,
 * moves to each step's next offset and drops the empty runs.
 */
#include "text/separation.h"

#include "text/code_page.h"

namespace ndx {
namespace {

// Word-character markers by separating rule.
struct WordMarkers {
    bool is_word[2][256];
};

constexpr WordMarkers makeWordMarkers() {
    WordMarkers t{};
    for (const uint8_t m : {marker::kUpper, marker::kLower, marker::kCaseless}) {
        t.is_word[0][m] = true;
        t.is_word[1][m] = true;
    }
    t.is_word[1][marker::kDigit] = true;
    return t;
}

constexpr WordMarkers kWordMarkers = makeWordMarkers();

// The separation for one character width, so that the per-character tests
// compile to constant offsets.
template <std::size_t W>
class Separation {
public:
    // A trailing partial character is ignored: 7 bytes at width 2 give a size_ of 6.
    Separation(std::span<const uint8_t> text, WordRule rule)
        : data_(text.data()),
          size_(text.size() - text.size() % W),
          word_markers_(kWordMarkers.is_word[static_cast<int>(rule)]) {}

    RunStep step(std::size_t pos) const {
        if (pos + W <= size_ && isWord(pos)) {
            std::size_t end = pos;
            // limit caps the run at 128 characters. A longer word then stops at a word character,
            // so skipBlanks leaves next there and the following step opens a new word run.
            const std::size_t limit = pos + kMaxWordRunChars * W;
            while (end + W <= size_ && end < limit && isWord(end)) end += W;
            return {{pos, end, RunKind::kWord}, skipBlanks(end)};
        }
        const std::size_t begin = skipBlanks(pos);
        std::size_t next = begin;
        std::size_t end = begin;
        while (next + W <= size_ && !isWord(next)) {
            // end only moves past non-blank characters, so trailing blanks are left out while
            // blanks between symbols stay inside the run.
            if (!isBlank(next)) end = next + W;
            next += W;
        }
        return {{begin, end, RunKind::kOther}, next};
    }

private:
    bool isWord(std::size_t pos) const { return word_markers_[data_[pos + W - 1]]; }
    bool isBlank(std::size_t pos) const { return isNormalizedBlank(data_ + pos, W); }

    std::size_t skipBlanks(std::size_t pos) const {
        while (pos + W <= size_ && isBlank(pos)) pos += W;
        return pos;
    }

    const uint8_t *data_;
    std::size_t size_;
    const bool *word_markers_;
};

}  // namespace

bool isWordChar(const uint8_t *ch, std::size_t width, WordRule rule) {
    return kWordMarkers.is_word[static_cast<int>(rule)][ch[width - 1]];
}

RunStep nextRun(std::span<const uint8_t> text, std::size_t pos, std::size_t width, WordRule rule) {
    // Any width other than 3 is handled as width 2.
    return width == 3 ? Separation<3>(text, rule).step(pos) : Separation<2>(text, rule).step(pos);
}

bool RunSeparator::next(Run &run) {
    while (pos_ + width_ <= text_.size()) {
        const RunStep step = nextRun(text_, pos_, width_, rule_);
        pos_ = step.next;
        if (step.run.end > step.run.begin) {
            run = step.run;
            return true;
        }
    }
    return false;
}

}  // namespace ndx
