// The code of an ASCII character in a page's own encoding, and the text
// descriptor that document normalization and index building work with.
//
// The query language and the thesaurus definition language name their
// special characters by ASCII character. In a page this means that
// character in the page's own encoding: the ASCII code in ASCII-based,
// double-byte and UTF-8 pages, the EBCDIC code in EBCDIC pages. The EBCDIC
// pages were chosen so that the usual codes hold (0x7C '@', 0x7B '#', 0x5B
// '$', 0x7F '"'), except: page 10 '$' 0xE0; page 28 '@' 0xAE, '$' 0xAD, '"'
// 0xFC, '#' 0xEC; page 33 '#' 0x63, '$' 0x67, '@' 0xEC; '!' is 0x4F in pages
// 15, 26-29 and 33 and 0x5A in the other EBCDIC pages.
#ifndef NDX_TEXT_PAGE_ASCII_H
#define NDX_TEXT_PAGE_ASCII_H

#include <cstdint>

namespace ndx {

// The single-byte code of an ASCII character in a page (checked number), or
// 0 when the page has no single-byte code for it.
uint8_t specialCharCode(int codepage, char ascii);

// The seven-byte text descriptor: the code page twice (source and target),
// then question mark, exclamation mark, full stop, blank and line feed in the
// page's encoding. The line feed delimits lines in document normalization;
// the blank is what it inserts between lines; the punctuation marks are the
// sentence ends that index building looks for.
struct TextDescriptor {
    uint8_t source_codepage;
    uint8_t target_codepage;
    uint8_t question_mark;
    uint8_t exclamation_mark;
    uint8_t full_stop;
    uint8_t blank;
    uint8_t line_feed;
};
static_assert(sizeof(TextDescriptor) == 7);

TextDescriptor textDescriptor(int codepage);

}  // namespace ndx

#endif  // NDX_TEXT_PAGE_ASCII_H
