// The special characters of the query language in a code page.
//
// Query text is tokenized in normalized form (two bytes a character, three
// in page 34). The language names its special characters by ASCII
// character; in a page that is the character's code in the page's own
// encoding (page_ascii.h), normalized as a one-character text. A query
// character is special when its normalized form equals that, so width
// variants of a special character (a full-width digit, the ideographic
// blank) count as the character itself.
#ifndef NDX_SEARCH_QUERY_QUERY_CHARS_H
#define NDX_SEARCH_QUERY_QUERY_CHARS_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ndx {

class QueryChars {
public:
    // The table of a checked page number, built once per page.
    static const QueryChars &of(int codepage);

    int codepage() const { return codepage_; }
    std::size_t width() const { return width_; }
    // The printable ASCII character (blank included) whose code in this
    // page normalizes to ch, or 0.
    char asciiOf(const uint8_t *ch) const;
    // The page's code of an ASCII character, or 0 when it has none.
    uint8_t code(char ascii) const;
    // True in the pages with the start option, where '/' is a delimiter.
    bool hasStartOption() const { return start_option_; }

private:
    explicit QueryChars(int codepage);

    struct Entry {
        uint32_t key;
        char ascii;
    };
    static uint32_t keyOf(const uint8_t *ch, std::size_t width);

    int codepage_;
    std::size_t width_;
    bool start_option_;
    std::vector<Entry> sorted_;
};

}  // namespace ndx

#endif  // NDX_SEARCH_QUERY_QUERY_CHARS_H
