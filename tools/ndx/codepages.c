/*
 * Code pages for people: names besides the numbers 1-36, the length of a
 * character (so that snippets are cut between characters), and conversion
 * to UTF-8 for display through iconv.
 *
 * Character length by family:
 * | family        | pages                 | multi-byte rule                          |
 * |---------------|-----------------------|------------------------------------------|
 * | single byte   | 5-8, 15-33            | one byte                                 |
 * | Shift-JIS     | 1                     | lead 0x81-0x9F, 0xE0-0xFC                |
 * | PC double     | 2, 3, 4, 9            | lead 0x81-0xFE                           |
 * | EBCDIC mixed  | 10-14                 | shown byte by byte                       |
 * | UTF-8         | 34                    | by the lead byte, 1 to 4                 |
 * | Japanese EUC  | 35                    | 0x8F + 2; 0x8E + 1; lead 0xA1-0xFE + 1   |
 * | Chinese EUC   | 36                    | 0x8E + 3; lead 0xA1-0xFE + 1             |
 */
#define _GNU_SOURCE
#include <errno.h>
#include <iconv.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include "ndx.h"

enum Family { SINGLE, SJIS, PC_DOUBLE, EBCDIC_MIXED, UTF8, EUC_JP, EUC_TW };

typedef struct PageInfo {
    const char *names;  /* blank-separated; the first is the main name */
    const char *iconv;  /* iconv's name of the encoding */
    enum Family family;
} PageInfo;

static const PageInfo pages[37] = {
    [1] = {"sjis shift_jis shift-jis cp932", "CP932", SJIS},
    [2] = {"big5 cp950", "BIG5", PC_DOUBLE},
    [3] = {"uhc cp949", "CP949", PC_DOUBLE},
    [4] = {"gb2312 euc-cn euccn", "EUC-CN", PC_DOUBLE},
    [5] = {"cp850raw", "IBM850", SINGLE},
    [6] = {"cp850 ibm850", "IBM850", SINGLE},
    [7] = {"latin1 iso8859-1 iso-8859-1", "ISO-8859-1", SINGLE},
    [8] = {"cp1252 windows-1252", "CP1252", SINGLE},
    [9] = {"gbk cp936", "GBK", PC_DOUBLE},
    [10] = {"cp930 ibm930", "IBM930", EBCDIC_MIXED},
    [11] = {"cp939 ibm939", "IBM939", EBCDIC_MIXED},
    [12] = {"cp937 ibm937", "IBM937", EBCDIC_MIXED},
    [13] = {"cp933 ibm933", "IBM933", EBCDIC_MIXED},
    [14] = {"cp1371 ibm1371", "IBM1371", EBCDIC_MIXED},
    [15] = {"cp500 ibm500", "IBM500", SINGLE},
    [16] = {"cp1250 windows-1250", "CP1250", SINGLE},
    [17] = {"cp1251 windows-1251", "CP1251", SINGLE},
    [18] = {"cp1253 windows-1253", "CP1253", SINGLE},
    [19] = {"cp1254 windows-1254", "CP1254", SINGLE},
    [20] = {"cp1255 windows-1255", "CP1255", SINGLE},
    [21] = {"cp1256 windows-1256", "CP1256", SINGLE},
    [22] = {"cp1257 windows-1257", "CP1257", SINGLE},
    [23] = {"cp1258 windows-1258", "CP1258", SINGLE},
    [24] = {"cp874", "CP874", SINGLE},
    [25] = {"cp037 ibm037", "IBM037", SINGLE},
    [26] = {"cp870 ibm870", "IBM870", SINGLE},
    [27] = {"cp1025 ibm1025", "IBM1025", SINGLE},
    [28] = {"cp1026 ibm1026", "IBM1026", SINGLE},
    [29] = {"cp875 ibm875", "IBM875", SINGLE},
    [30] = {"cp424 ibm424", "IBM424", SINGLE},
    [31] = {"cp1112 ibm1112", "IBM1112", SINGLE},
    [32] = {"cp1160 ibm1160", "IBM1160", SINGLE},
    [33] = {"cp278 ibm278", "IBM278", SINGLE},
    [34] = {"utf8 utf-8", "UTF-8", UTF8},
    [35] = {"eucjp euc-jp", "EUC-JP", EUC_JP},
    [36] = {"euctw euc-tw", "EUC-TW", EUC_TW},
};

static int has_name(const char *names, const char *text) {
    const size_t n = strlen(text);
    for (const char *p = names; *p != '\0';) {
        const size_t len = strcspn(p, " ");
        if (len == n && strncasecmp(p, text, n) == 0) return 1;
        p += len;
        while (*p == ' ') ++p;
    }
    return 0;
}

int codepage_from_text(const char *text) {
    long number = 0;
    if (parse_count(text, 36, &number) == 0) return number >= 1 ? (int)number : 0;
    for (int page = 1; page <= 36; ++page) {
        if (has_name(pages[page].names, text)) return page;
    }
    return 0;
}

const char *codepage_name(int codepage) {
    static char name[32];
    if (codepage < 1 || codepage > 36) return "unknown";
    const char *names = pages[codepage].names;
    const size_t len = strcspn(names, " ");
    snprintf(name, sizeof name, "%.*s", (int)len, names);
    return name;
}

static size_t utf8_length(unsigned char lead) {
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
    if (lead >= 0xC2) return 2;
    return 1;
}

size_t codepage_char_length(int codepage, const unsigned char *text, size_t avail) {
    const unsigned char b = text[0];
    size_t length = 1;
    switch (pages[codepage].family) {
    case SJIS: length = ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC)) ? 2 : 1; break;
    case PC_DOUBLE: length = b >= 0x81 && b <= 0xFE ? 2 : 1; break;
    case UTF8: length = utf8_length(b); break;
    case EUC_JP: length = b == 0x8F ? 3 : (b == 0x8E || (b >= 0xA1 && b <= 0xFE)) ? 2 : 1; break;
    case EUC_TW: length = b == 0x8E ? 4 : (b >= 0xA1 && b <= 0xFE) ? 2 : 1; break;
    case SINGLE:
    case EBCDIC_MIXED: length = 1; break;
    }
    return length < avail ? length : avail;
}

/* The bytes to step over at a character that cannot be converted: the
 * lead byte with the trail bytes that belong to it, so that a broken
 * character never swallows the text after it (a UTF-8 lead byte followed by
 * "ab" is one bad byte, then "ab"). */
static size_t broken_length(int codepage, const unsigned char *text, size_t avail) {
    const size_t length = codepage_char_length(codepage, text, avail);
    for (size_t i = 1; i < length; ++i) {
        const int trail = pages[codepage].family == UTF8 ? (text[i] & 0xC0) == 0x80 : text[i] >= 0x40;
        if (!trail) return i;
    }
    return length;
}

static const char replacement[] = "\xEF\xBF\xBD"; /* U+FFFD in UTF-8 */

/* Converts with iconv, replacing what cannot be converted by U+FFFD one
 * source character at a time. */
static size_t convert(iconv_t cd, int codepage, const char *text, size_t len, char *out, size_t size) {
    char *in = (char *)text;
    char *dst = out;
    size_t out_left = size - 1;
    while (len > 0 && out_left > 0) {
        if (iconv(cd, &in, &len, &dst, &out_left) != (size_t)-1 || errno == E2BIG) break;
        if (out_left < sizeof replacement - 1) break;
        const size_t skip = broken_length(codepage, (const unsigned char *)in, len);
        memcpy(dst, replacement, sizeof replacement - 1);
        dst += sizeof replacement - 1;
        out_left -= sizeof replacement - 1;
        in += skip;
        len -= skip;
        iconv(cd, NULL, NULL, NULL, NULL);
    }
    iconv(cd, NULL, NULL, &dst, &out_left);
    *dst = '\0';
    return (size_t)(dst - out);
}

size_t codepage_to_utf8(int codepage, const char *text, size_t len, char *out, size_t size) {
    iconv_t cd = iconv_open("UTF-8", pages[codepage].iconv);
    if (cd == (iconv_t)-1) {
        /* No converter: ASCII stays, everything else is shown as '?'. */
        size_t n = 0;
        for (size_t i = 0; i < len && n + 1 < size; ++i) out[n++] = (unsigned char)text[i] < 0x80 ? text[i] : '?';
        out[n] = '\0';
        return n;
    }
    const size_t n = convert(cd, codepage, text, len, out, size);
    iconv_close(cd);
    return n;
}

/* How much of a file looks_binary reads. */
enum { BINARY_SAMPLE = 65536 };

int looks_binary(int codepage, const char *text, size_t length) {
    if (memchr(text, '\0', length) != NULL) return 1;
    iconv_t cd = iconv_open("UTF-8", pages[codepage].iconv);
    if (cd == (iconv_t)-1) return 0;
    size_t left = length < BINARY_SAMPLE ? length : BINARY_SAMPLE;
    char *in = (char *)text;
    size_t characters = 0;
    size_t broken = 0;
    char buffer[4096];
    while (left > 0) {
        char *out = buffer;
        size_t room = sizeof buffer;
        const size_t done = iconv(cd, &in, &left, &out, &room);
        for (const char *c = buffer; c < out; ++c) characters += ((unsigned char)*c & 0xC0) != 0x80;
        if (done != (size_t)-1 || errno == E2BIG) continue;
        if (errno == EINVAL && left < 4 && length > BINARY_SAMPLE) break; /* cut at the sample's end */
        const size_t skip = broken_length(codepage, (const unsigned char *)in, left);
        in += skip;
        left -= skip;
        ++broken;
        ++characters;
        iconv(cd, NULL, NULL, NULL, NULL);
    }
    iconv_close(cd);
    return broken * 8 > characters;
}

char *codepage_from_utf8(int codepage, const char *text) {
    iconv_t cd = iconv_open(pages[codepage].iconv, "UTF-8");
    const size_t len = strlen(text);
    if (cd == (iconv_t)-1) return strdup(text);
    const size_t size = len * 4 + 8;
    char *out = malloc(size);
    char *in = (char *)text;
    char *dst = out;
    size_t in_left = len;
    size_t out_left = size - 1;
    const int ok = out != NULL && iconv(cd, &in, &in_left, &dst, &out_left) != (size_t)-1 &&
                   iconv(cd, NULL, NULL, &dst, &out_left) != (size_t)-1;
    iconv_close(cd);
    if (!ok) {
        free(out);
        return NULL;
    }
    *dst = '\0';
    return out;
}
