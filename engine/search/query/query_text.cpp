/*
 * Converts query text between code page bytes and the normalized form, in which every character
 * takes the page's fixed width, and gives the tokenizers a view of that form. QueryText works on
 * byte offsets that advance by width(), and ascii() reads 0 at or past the end, so every scan
 * stops there by itself. Phrases take two steps: phraseEnd finds the closing mark, then
 * collapsePhrase rewrites the content in place.
 */
#include "search/query/query_text.h"

#include <algorithm>
#include <cstring>

#include "frame/status.h"
#include "text/code_page.h"
#include "text/normalize.h"
#include "text/text_errcodes.h"

namespace ndx {

std::vector<uint8_t> normalizeQuery(int codepage, const char *query, int32_t errcode) {
    const auto *bytes = reinterpret_cast<const uint8_t *>(query);
    const std::span<const uint8_t> source(bytes, std::strlen(query));
    // Each source byte may grow to charWidth(codepage) bytes; the vector is cut afterwards to the
    // length actually written.
    std::vector<uint8_t> out(source.size() * charWidth(codepage));
    OutputArea area{out.data(), out.size()};
    if (normalizeText(codepage, source, normalize_flag::kWordType1, area) != RoutineResult::kOk) {
        fail(kNormalizationError, errcode);
    }
    out.resize(area.length);
    return out;
}

std::vector<uint8_t> codePageBytes(int codepage, std::span<const uint8_t> normalized, int32_t errcode) {
    // A normalized character never takes more than three times its bytes:
    // a Hangul syllable written back with its blank inside shifted text,
    // plus the shift bytes around it.
    std::vector<uint8_t> out(normalized.size() * 3 + 2);
    OutputArea area{out.data(), out.size()};
    if (unnormalizeText(codepage, normalized, normalize_flag::kWordType1, area) != RoutineResult::kOk) {
        fail(kNormalizationError, errcode);
    }
    out.resize(area.length);
    return out;
}

DelimiterRank QueryText::rank(std::size_t pos) const {
    switch (ascii(pos)) {
    case '%': return kRankPrecision;
    case '@': return kRankField;
    case '#': return kRankCase;
    case '<': return kRankMask;
    case '$': return kRankWeight;
    // Without the start option a slash is an ordinary word character.
    case '/': return chars_.hasStartOption() ? kRankStart : kNotDelimiter;
    case ' ': return kRankBlank;
    case '(': return kRankOpen;
    case ')': return kRankClose;
    default: return kNotDelimiter;
    }
}

std::size_t QueryText::skipBlanks(std::size_t pos) const {
    while (pos < size() && isBlank(pos)) pos += width();
    return pos;
}

std::size_t QueryText::findRank(std::size_t pos, int low, int high) const {
    for (; pos < size(); pos += width()) {
        const int r = rank(pos);
        if (r >= low && r <= high) return pos;
    }
    return size();
}

std::string QueryText::asciiText(std::size_t begin, std::size_t end) const {
    std::string s;
    for (std::size_t pos = begin; pos < end; pos += width()) {
        const char c = ascii(pos);
        s += c != 0 ? c : '\x7F';
    }
    return s;
}

std::size_t QueryText::phraseEnd(std::size_t open) const {
    for (std::size_t pos = open + width(); pos < size(); pos += width()) {
        if (ascii(pos) != '"') continue;
        // A mark followed by another mark is a doubled one, and both are stepped over. A mark in
        // the last position sees 0 after it and closes. Example, width 1: in "a""b" the marks at 2
        // and 3 pair up and the one at 5 closes.
        if (ascii(pos + width()) != '"') return pos;
        pos += width();
    }
    return std::string::npos;
}

std::size_t QueryText::collapsePhrase(std::size_t open, std::size_t close) {
    const std::size_t begin = open + width();
    std::size_t out = begin;
    for (std::size_t pos = begin; pos < close; pos += width()) {
        // out trails pos, so bytes only move backward over text already read. With close from
        // phraseEnd, every mark before close is the first of a pair and its twin is skipped. The
        // example above becomes a"b, length 3.
        if (out != pos) std::memmove(at(out), at(pos), width());
        out += width();
        if (ascii(pos) == '"') pos += width();  // the second mark of a pair
    }
    return out - begin;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// An empty string counts as all digits.
bool allDigits(std::string_view s) { return std::all_of(s.begin(), s.end(), isDigit); }

uint64_t digitsValue(std::string_view digits, uint64_t limit) {
    uint64_t value = 0;
    for (const char c : digits) {
        value = value * 10 + static_cast<uint64_t>(c - '0');
        // Stopping once value exceeds limit keeps value * 10 + 9 inside uint64 for limits up to
        // 10^18. An empty string gives 0.
        if (value > limit) return limit;
    }
    return value;
}

}  // namespace ndx
