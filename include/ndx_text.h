/*
 * ndx_text.h - normalization of words in the 36 code pages.
 *
 * Every text reaches the engine as bytes of one code page (1-36) and is
 * compared in normalized form: two bytes per character (three for UTF-8,
 * code page 34) in which width variants, letter case and blanks fold
 * together. These functions expose the word normalization that index
 * building, search and the thesaurus use.
 *
 * This header compiles as C11 and as C++.
 */
#ifndef NDX_TEXT_H
#define NDX_TEXT_H

#include "ndx_frame.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Word normalization types. */
#define NDX_NORMALIZE_TYPE_JOIN_HANGUL 1 /* blanks between Hangul words are removed */
#define NDX_NORMALIZE_TYPE_KEEP_BLANKS 2 /* blanks between Hangul words stay       */

/*
 * Normalizes one word or phrase: leading and trailing blanks (the one-byte
 * blank, the ideographic blank and control bytes) are dropped, control bytes
 * inside become blanks, and the rest is written to outp as normalized
 * characters; *outlenp receives their length in bytes. When nothing is left
 * after trimming, outp[0] is set to 0 (if outsize > 0) and *outlenp to 0.
 * Type 1 joins Hangul words separated by blanks (code pages 3, 13, 34), type
 * 2 keeps the blanks. An area of (3 for code page 34, else 2) times wordlen
 * bytes always suffices.
 * Errors: retcode 2 for a type other than 1 or 2 (errcode 1633), a code page
 * outside 1-36, NULL pointers or negative sizes; retcode 101 (errcode 1124)
 * when the area is too small.
 */
NDX_EXPORT void NDXnormalizeWord(uint8_t codepage, const uint8_t *wordp, int32_t wordlen, uint8_t *outp,
                                 int32_t outsize, int32_t *outlenp, uint8_t type, NDXStatus *gsp);

/*
 * Turns a normalized word back into code page bytes in outp; *outlenp
 * receives their number. Letters come back in their base form (ASCII letters
 * upper case). Type 1 writes a blank back where Hangul joining removed one,
 * type 2 does not. In EBCDIC mixed code pages (10-14) a word that ends in
 * double-byte text is closed with a shift-in byte 0x0F: leave one byte of
 * the area for it.
 * Errors: as NDXnormalizeWord; retcode 101 (errcode 1632) when the area is
 * too small.
 */
NDX_EXPORT void NDXunnormalizeWord(uint8_t codepage, const uint8_t *normp, int32_t normlen, uint8_t *outp,
                                   int32_t outsize, int32_t *outlenp, uint8_t type, NDXStatus *gsp);

#ifdef __cplusplus
}
#endif

#endif /* NDX_TEXT_H */
