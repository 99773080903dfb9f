#include "text/separation.h"

#include "text/code_page.h"

namespace ndx {
namespace {

bool isBlank(std::span<const uint8_t> text, std::size_t pos, std::size_t width) {
    return isNormalizedBlank(text.data() + pos, width);
}

std::size_t skipBlanks(std::span<const uint8_t> text, std::size_t pos, std::size_t width) {
    while (pos + width <= text.size() && isBlank(text, pos, width)) pos += width;
    return pos;
}

}  // namespace

bool isWordChar(const uint8_t *ch, std::size_t width, WordRule rule) {
    const uint8_t m = ch[width - 1];
    return m == marker::kUpper || m == marker::kLower || m == marker::kCaseless ||
           (rule == WordRule::kLettersAndDigits && m == marker::kDigit);
}

RunStep nextRun(std::span<const uint8_t> text, std::size_t pos, std::size_t width, WordRule rule) {
    const std::size_t size = text.size() - text.size() % width;
    if (pos + width <= size && isWordChar(text.data() + pos, width, rule)) {
        std::size_t end = pos;
        const std::size_t limit = pos + kMaxWordRunChars * width;
        while (end + width <= size && end < limit && isWordChar(text.data() + end, width, rule)) end += width;
        return {{pos, end, RunKind::kWord}, skipBlanks(text.first(size), end, width)};
    }
    const std::size_t begin = skipBlanks(text.first(size), pos, width);
    std::size_t next = begin;
    std::size_t end = begin;
    while (next + width <= size && !isWordChar(text.data() + next, width, rule)) {
        next += width;
        if (!isBlank(text, next - width, width)) end = next;
    }
    return {{begin, end, RunKind::kOther}, next};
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
