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
 * part does not exist. Halves keeping their postings in block files are
 * verified too. No index file is changed.
 */
NDX_EXPORT void NDXverifyIndex(const char *idxname, const char *idxdir, const char *outfn, uint8_t displaylog,
                               NDXVerifyInfo *docip, NDXStatus *gsp);

/* Key information (kinfp) of NDXgetKeyInfo. */
typedef struct NDXKeyInfo {
    const char *pszWord;  /* the word, zero-terminated, in the index's code page */
    int32_t lNumKeyRec;   /* output: number of keys looked up                    */
    uint8_t ucCodepage;   /* code page of the word; must be the index's          */
} NDXKeyInfo;

/*
 * Estimates how many documents of each half of the text part contain a
 * word: the word is normalized and separated into runs; each window of a
 * run (X-gram length for word runs, found through the X-index; gram length
 * for other runs) sums the document counts of the keys beginning with it,
 * and each half's estimate is the smallest such sum (at most the half's
 * document count). number_of_documents receives the estimates of the main
 * and the supplementary half. 2/1650 for a NULL argument or word, 29/1651
 * for an index name that is empty or longer than 63 bytes, 108/1652 when
 * ucCodepage is not the index's.
 */
NDX_EXPORT void NDXgetKeyInfo(const char *idxname, const char *idxdir, NDXKeyInfo *kinfp,
                              int32_t *number_of_documents, NDXStatus *gsp);

/*
 * The key iterator walks the gram and word keys of the main half of one
 * part (1 text, 2 item) in key order; the position iterator walks the
 * postings of the key iterator's current key in documents not deleted.
 * Order of calls: NDXkeyIteratorInit; then NDXkeyIterator_HasMoreKeys,
 * NDXkeyIterator_GetNextKey and the getters; for the postings of the
 * current key NDXposIteratorInit, NDXposIterator_HasMorePoss, the two
 * getters and NDXposIterator_GetNextPos, then NDXposIteratorTerm; finally
 * NDXkeyIteratorTerm. A NULL handle is 2 with the call's own errcode
 * (1660-1668, 1680-1686).
 */
typedef struct NDXKeyIterator NDXKeyIterator;
typedef struct NDXPosIterator NDXPosIterator;

/* Returns 0 or the retcode; 29/1661 for an index name that is empty or of 64
 * bytes or more. */
NDX_EXPORT int32_t NDXkeyIteratorInit(const char *idxname, const char *idxdir, uint8_t part, NDXKeyIterator **iterp,
                                      NDXStatus *gsp);
NDX_EXPORT int32_t NDXkeyIteratorTerm(NDXKeyIterator *iter, NDXStatus *gsp);
NDX_EXPORT int NDXkeyIterator_HasMoreKeys(NDXKeyIterator *iter, NDXStatus *gsp);
NDX_EXPORT void NDXkeyIterator_GetNextKey(NDXKeyIterator *iter, NDXStatus *gsp);
/* Moves so that the next key is the first one not below the word's first
 * run (normalized for the index). */
NDX_EXPORT void NDXkeyIterator_SearchKeyString(NDXKeyIterator *iter, const char *word, int32_t wordlen,
                                               NDXStatus *gsp);
/* The current key in the index's code page, zero-terminated when room is
 * left; *lenp gets its length in bytes (101/5417 when size is too small). */
NDX_EXPORT void NDXkeyIterator_GetKeyString(NDXKeyIterator *iter, char *outp, int32_t size, int32_t *lenp,
                                            NDXStatus *gsp);
/* Item parts: the current key's bytes as stored (101/5417 when size is too
 * small); *lenp gets their number. */
NDX_EXPORT void NDXkeyIterator_GetItemString(NDXKeyIterator *iter, char *outp, int32_t size, int32_t *lenp,
                                             NDXStatus *gsp);
/* Item parts: what the current key says. A numeric item's key gives *type
 * 'N', its item number and *num_value, and an empty area (*lenp 0). Any
 * other key gives 'C': a key of a character item is a gram or word of the
 * item's text wrapped in its start and end marks, so *item_number is that
 * of the first mark in the key (0 when it holds none) and the area gets the
 * characters after the start mark (or from the key's beginning) up to the
 * end mark (or the key's end), in the index's code page (101/5417 when
 * size is too small). */
NDX_EXPORT void NDXkeyIterator_GetItem(NDXKeyIterator *iter, char *type, int32_t *item_number, double *num_value,
                                       char *outp, int32_t size, int32_t *lenp, NDXStatus *gsp);
NDX_EXPORT int32_t NDXkeyIterator_GetDocumentCount(NDXKeyIterator *iter, NDXStatus *gsp);
/* The postings of the current key in documents not deleted. */
NDX_EXPORT int32_t NDXkeyIterator_GetHitCount(NDXKeyIterator *iter, NDXStatus *gsp);

NDX_EXPORT void NDXposIteratorInit(NDXPosIterator **posp, NDXKeyIterator *iter, NDXStatus *gsp);
NDX_EXPORT void NDXposIteratorTerm(NDXPosIterator *pos, NDXStatus *gsp);
NDX_EXPORT int NDXposIterator_HasMorePoss(NDXPosIterator *pos, NDXStatus *gsp);
NDX_EXPORT void NDXposIterator_GetNextPos(NDXPosIterator *pos, NDXStatus *gsp);
/* -1 when no posting is ready. */
NDX_EXPORT int32_t NDXposIterator_GetDocumentNumber(NDXPosIterator *pos, NDXStatus *gsp);
NDX_EXPORT int32_t NDXposIterator_GetDocumentPosition(NDXPosIterator *pos, NDXStatus *gsp);

#ifdef __cplusplus
}
#endif

#endif /* NDX_STORAGE_H */
