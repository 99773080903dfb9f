/*
 * Maps ASCII characters to single-byte codes through each page's ascii_codes table, and packs the
 * seven-byte text descriptor from them.
 */
#include "text/page_ascii.h"

#include "text/code_page_tables.h"

namespace ndx {

uint8_t specialCharCode(int codepage, char ascii) {
    const auto c = static_cast<unsigned char>(ascii);
    if (c >= 0x80) return 0;
    const uint8_t *codes = tables::pageTables(codepage).ascii_codes;
    // A page with no table keeps the ASCII code itself.
    return codes != nullptr ? codes[c] : c;
}

TextDescriptor textDescriptor(int codepage) {
    const auto cp = static_cast<uint8_t>(codepage);
    return {cp,
            cp,
            specialCharCode(codepage, '?'),
            specialCharCode(codepage, '!'),
            specialCharCode(codepage, '.'),
            specialCharCode(codepage, ' '),
            specialCharCode(codepage, '\n')};
}

}  // namespace ndx
