// A query string in normalized form, as the query tokenizers read it: every
// character has the page's width, and special characters are recognised by
// their normalized form (query_chars.h).
#ifndef NDX_SEARCH_QUERY_QUERY_TEXT_H
#define NDX_SEARCH_QUERY_QUERY_TEXT_H

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "search/query/query_chars.h"

namespace ndx {

// Normalizes a NUL-terminated query for tokenizing: leading and trailing
// blanks dropped, control bytes as blanks. Fails with 101 and errcode.
std::vector<uint8_t> normalizeQuery(int codepage, const char *query, int32_t errcode);

// Turns normalized text back into code page bytes. Fails with 101 and errcode.
std::vector<uint8_t> codePageBytes(int codepage, std::span<const uint8_t> normalized, int32_t errcode);

// The delimiters that end a word, in the order in which options must come.
enum DelimiterRank : int {
    kNotDelimiter = -1,
    kRankPrecision = 0,  // %
    kRankField = 1,      // @
    kRankCase = 2,       // #
    kRankMask = 3,       // <
    kRankWeight = 4,     // $
    kRankStart = 5,      // /  (pages with the start option only)
    kRankBlank = 6,
    kRankOpen = 7,       // (
    kRankClose = 8,      // )
};

class QueryText {
public:
    // Reads (and, for phrases, rewrites) text, which must outlive this.
    QueryText(std::vector<uint8_t> &text, const QueryChars &chars) : text_(text), chars_(chars) {}

    std::size_t size() const { return text_.size(); }
    std::size_t width() const { return chars_.width(); }
    const QueryChars &chars() const { return chars_; }
    uint8_t *at(std::size_t pos) { return text_.data() + pos; }
    const uint8_t *at(std::size_t pos) const { return text_.data() + pos; }

    // The special character at pos, or 0 (also at or beyond the end).
    char ascii(std::size_t pos) const { return pos < size() ? chars_.asciiOf(at(pos)) : 0; }
    bool isBlank(std::size_t pos) const { return ascii(pos) == ' '; }
    DelimiterRank rank(std::size_t pos) const;
    std::size_t skipBlanks(std::size_t pos) const;
    // First position from pos on whose rank lies in [low, high], or size().
    std::size_t findRank(std::size_t pos, int low, int high) const;

    // The characters of [begin, end) as ASCII; a character that is not
    // special becomes 0x7F, which no rule accepts.
    std::string asciiText(std::size_t begin, std::size_t end) const;

    // The quotation mark that closes the phrase opened at open, two marks
    // in a row standing for one; npos when the text ends first.
    std::size_t phraseEnd(std::size_t open) const;
    // Collapses the doubled marks of the phrase [open, close] in place and
    // returns the content's length in bytes; the content starts after open.
    std::size_t collapsePhrase(std::size_t open, std::size_t close);

private:
    std::vector<uint8_t> &text_;
    const QueryChars &chars_;
};

// ASCII helpers for option values.
bool isDigit(char c);
bool allDigits(std::string_view s);
// The value of a digit string, saturated at limit.
uint64_t digitsValue(std::string_view digits, uint64_t limit);

}  // namespace ndx

#endif  // NDX_SEARCH_QUERY_QUERY_TEXT_H
