/*
 * ndx_storage.h - index storage, information, verification, maintenance and iterators.
 *
 * This header compiles as C11 and as C++.
 */
#ifndef NDX_STORAGE_H
#define NDX_STORAGE_H

#include "ndx_build.h"
#include "ndx_frame.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Bits of the function byte of NDX_deleteIndex. */
#define NDX_DELETE_FULL 0x01u /* the text part                          */
#define NDX_DELETE_ITEM 0x02u /* the item part                          */
#define NDX_DELETE_SUPP 0x04u /* only the supplementary halves; alone:  */
                              /* both parts                             */

/*
 * Deletes the index idxname in directory idxdir: the parts that function
 * selects, or only their supplementary halves. A selected part that does
 * not exist is skipped; when none exists, retcode 20. On success
 * gsp->processed_index holds NDX_PROCESSED_FULL and/or NDX_PROCESSED_ITEM
 * for the parts deleted. Index names are 1 to 63 bytes and must not contain
 * '/' or be "." or ".." (retcode 29); directories are below 128 bytes
 * (retcode 35).
 */
NDX_EXPORT void NDX_deleteIndex(uint8_t function, const char *idxname, const char *idxdir, NDXStatus *gsp);

/*
 * Copies, renames or moves the index idxname in directory idxdir:
 *   'C' copies it into directory targetname under the same name;
 *   'R' renames it to targetname in the same directory;
 *   'M' moves it into directory targetname under the same name.
 * 'R' and 'M' rename the index directory; when the rename fails (another
 * file system), the index is copied and the source deleted. The target must
 * not exist yet (retcode 140). On success gsp->processed_index holds the
 * parts handled.
 */
NDX_EXPORT void NDX_moveIndex(char function, const char *idxname, const char *idxdir, const char *targetname,
                              NDXStatus *gsp);

/*
 * Reads the parameters an index part was built with from its key file
 * headers. hparmp (may be NULL) receives the gram length, code page,
 * purpose, disable bits, vvglength, word rule, X-gram length (a stored 0
 * reads as 3), block threshold, block size and stop-word flag; every other
 * byte is 0. docnum (may be NULL) receives the number of documents of the
 * main and of the supplementary half (0 when there is none). part NULL or
 * 1 selects the text part, 2 the item part (anything else 2/1625).
 * Returns the highest document number of either half, or -1 on failure:
 * 29/447 for an index name of 64 bytes or more, 20 when the part does not
 * exist, 23/449 for a key file without the version tag. On success
 * gsp->processed_index holds the part's bit.
 */
NDX_EXPORT int32_t NDXgetIndexInfo(const char *idxname, const char *idxdir, NDXCreateParm *hparmp, int32_t *docnum,
                                   const uint8_t *part, NDXStatus *gsp);

/* Bits of the displaylog byte of NDXverifyIndex. */
#define NDX_VERIFY_FULL 0x40u  /* the text part; without it the item part */
#define NDX_VERIFY_QUIET 0x08u /* no progress display on standard output  */

/* The live documents of each half that NDXverifyIndex found (docip). */
typedef struct NDXVerifyInfo {
    int32_t main_first;  /* first live document number, -1 when none */
    int32_t main_last;   /* last live document number, -1 when none  */
    int32_t main_count;  /* number of live documents                 */
    int32_t supp_first;  /* the same for the supplementary half      */
    int32_t supp_last;
    int32_t supp_count;
    int32_t reserved[8]; /* 0 */
} NDXVerifyInfo;

NDX_STATIC_ASSERT(sizeof(NDXVerifyInfo) == 56, "NDXVerifyInfo is 56 bytes");

/*
 * Reads every key and posting of every half and pair of one index part and
 * checks them against the key file headers and the document tables. outfn
 * (NULL or empty: none) receives every live document number (in the index
 * and not deleted) as a 32-bit integer in host byte order, ascending, those
 * of the main half first. docip (may be NULL) receives the range of each
 * half. Damage ends the call with retcode 16 and the code of the check
 * that found it (storage/index_verify.h lists them), a supplementary half
 * built with other basic settings with 18/433. 29/426 for an index name of
 * 64 bytes or more, 35/428 for an outfn longer than 223 bytes, 20 when the
 * part does not exist; halves keeping their postings in block files are
 * not verified (50/4502). No index file is changed.
 */
NDX_EXPORT void NDXverifyIndex(const char *idxname, const char *idxdir, const char *outfn, uint8_t displaylog,
                               NDXVerifyInfo *docip, NDXStatus *gsp);

#ifdef __cplusplus
}
#endif

#endif /* NDX_STORAGE_H */
