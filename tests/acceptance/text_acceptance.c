/*
 * A C caller of NDXnormalizeWord and NDXunnormalizeWord, linked with
 * libndx4base.so only, checking the documented examples of word
 * normalization. Exits 0 when every check holds; prints each failed check.
 */
#include <stdio.h>
#include <string.h>

#include "ndx4base.h"

static int failures = 0;

static void fail_check(const char *what, const char *detail) {
    printf("%s: %s\n", what, detail);
    ++failures;
}

static void print_bytes(const char *label, const uint8_t *bytes, int32_t length) {
    int32_t i;
    printf("  %s:", label);
    for (i = 0; i < length; ++i) printf(" %02x", bytes[i]);
    printf("\n");
}

/* Runs one conversion and compares the bytes written with the expected ones. */
static void expect_bytes(const char *what, int unnormalize, uint8_t codepage, const char *in, int32_t inlen,
                         uint8_t type, const char *expected, int32_t explen) {
    uint8_t out[64];
    int32_t outlen = -1;
    NDXStatus st;
    memset(&st, 0x5A, sizeof st);
    if (unnormalize) {
        NDXunnormalizeWord(codepage, (const uint8_t *)in, inlen, out, (int32_t)sizeof out, &outlen, type, &st);
    } else {
        NDXnormalizeWord(codepage, (const uint8_t *)in, inlen, out, (int32_t)sizeof out, &outlen, type, &st);
    }
    if (st.retcode != 0 || st.errcode != 0) {
        printf("%s: retcode %d errcode %d\n", what, (int)st.retcode, (int)st.errcode);
        ++failures;
        return;
    }
    if (outlen != explen || memcmp(out, expected, (size_t)explen) != 0) {
        fail_check(what, "unexpected bytes");
        print_bytes("got", out, outlen);
        print_bytes("expected", (const uint8_t *)expected, explen);
    }
}

static void expect_status(const char *what, int unnormalize, uint8_t codepage, const char *in, int32_t inlen,
                          int32_t outsize, uint8_t type, int32_t retcode, int32_t errcode) {
    uint8_t out[64];
    int32_t outlen = 0;
    NDXStatus st;
    memset(&st, 0, sizeof st);
    if (unnormalize) {
        NDXunnormalizeWord(codepage, (const uint8_t *)in, inlen, out, outsize, &outlen, type, &st);
    } else {
        NDXnormalizeWord(codepage, (const uint8_t *)in, inlen, out, outsize, &outlen, type, &st);
    }
    if (st.retcode != retcode || st.errcode != errcode) {
        printf("%s: retcode %d errcode %d, expected %d %d\n", what, (int)st.retcode, (int)st.errcode, (int)retcode,
               (int)errcode);
        ++failures;
    }
}

#define NORMALIZE(what, cp, in, type, expected) \
    expect_bytes(what, 0, cp, in, (int32_t)(sizeof in - 1), type, expected, (int32_t)(sizeof expected - 1))
#define UNNORMALIZE(what, cp, in, type, expected) \
    expect_bytes(what, 1, cp, in, (int32_t)(sizeof in - 1), type, expected, (int32_t)(sizeof expected - 1))

int main(void) {
    uint8_t out[8];
    int32_t outlen = -1;
    NDXStatus st;

    /* ABC, abc and their full-width forms in Shift-JIS: same bases, case in the marker. */
    NORMALIZE("Shift-JIS ABC", 1, "ABC", 1, "A\x01" "B\x01" "C\x01");
    NORMALIZE("Shift-JIS abc", 1, "abc", 1, "A\x02" "B\x02" "C\x02");
    NORMALIZE("Shift-JIS full-width ABC", 1, "\x82\x60\x82\x61\x82\x62", 1, "A\x01" "B\x01" "C\x01");
    NORMALIZE("Shift-JIS full-width abc", 1, "\x82\x81\x82\x82\x82\x83", 1, "A\x02" "B\x02" "C\x02");
    UNNORMALIZE("unnormalized abc", 1, "A\x02" "B\x02" "C\x02", 1, "ABC");
    UNNORMALIZE("unnormalized ABC", 1, "A\x01" "B\x01" "C\x01", 1, "ABC");

    /* Half-width KA with the voiced sound mark is the full-width GA. */
    NORMALIZE("KA + voiced mark", 1, "\xb6\xde", 1, "\x83\x4b");

    /* Korean: two Hangul words joined with a shifted lead (type 1), kept apart (type 2). */
    NORMALIZE("Hangul type 1", 3, "\xb0\xa1 \xb3\xaa", 1, "\xb0\xa1\x53\xaa");
    NORMALIZE("Hangul type 1, several blanks", 3, "\xb0\xa1  \xa1\xa1\xb3\xaa", 1, "\xb0\xa1\x53\xaa");
    NORMALIZE("Hangul type 2", 3, "\xb0\xa1 \xb3\xaa", 2, "\xb0\xa1\x20\x05\xb3\xaa");
    UNNORMALIZE("Hangul blank given back", 3, "\xb0\xa1\x53\xaa", 1, "\xb0\xa1 \xb3\xaa");

    /* EBCDIC mixed full-width A, and the closing shift-in. */
    NORMALIZE("EBCDIC full-width A", 10, "\x0e\x42\xc1\x0f", 1, "\xc1\x01");
    UNNORMALIZE("EBCDIC full-width A back", 10, "\xc1\x01", 1, "\x0e\x42\xc1\x0f");

    /* A lone lead byte at the end; controls inside a word become blanks. */
    NORMALIZE("lone lead byte", 1, "A\x81", 1, "A\x01\xff\xff");
    NORMALIZE("tab inside a word", 7, "a\tb", 1, "A\x02\x20\x05" "B\x02");

    /* Blanks and ideographic blanks only: empty word, zero first byte, success. */
    memset(&st, 0x5A, sizeof st);
    memset(out, 0x5A, sizeof out);
    NDXnormalizeWord(1, (const uint8_t *)" \x81\x40 \x81\x40", 6, out, (int32_t)sizeof out, &outlen, 1, &st);
    if (st.retcode != 0 || outlen != 0 || out[0] != 0) fail_check("blank word", "not empty with a zero first byte");

    expect_status("type 3", 0, 7, "abc", 3, 8, 3, 2, 1633);
    expect_status("unnormalize type 0", 1, 7, "A\x01", 2, 8, 0, 2, 1633);
    expect_status("area too small", 0, 7, "abc", 3, 5, 1, 101, 1124);
    expect_status("unnormalize area too small", 1, 7, "A\x01" "B\x01", 4, 1, 1, 101, 1632);
    expect_status("no room for the shift-in", 1, 10, "\xc1\x01", 2, 3, 1, 101, 1632);
    expect_status("code page 0", 0, 0, "abc", 3, 8, 1, 2, 4100);
    expect_status("code page 37", 1, 37, "A\x01", 2, 8, 1, 2, 4101);

    if (failures == 0) printf("text acceptance: all checks passed\n");
    return failures == 0 ? 0 : 1;
}
