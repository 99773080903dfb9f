/*
 * ndx_build.h - index building: build handles, document and item intake,
 * merging and deletion.
 *
 * This header compiles as C11 and as C++.
 */
#ifndef NDX_BUILD_H
#define NDX_BUILD_H

#include "ndx_frame.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Create parameters (hcparmp); NULL means all defaults. */
typedef struct NDXStopWordList {
    const char *pszStopWordList; /* name of a stop-word text file */
} NDXStopWordList;

typedef struct NDXCreateParm {
    uint8_t index_type;         /* gram length 1-3; other values mean 2        */
    uint8_t codepage;           /* code page of the documents, 1-36            */
    uint8_t index_purpose;      /* 1 text part, 2 item part, 3 both            */
    uint8_t disable;            /* bit 0 fold case, bit 1 no sentence ends     */
    int32_t vvglength;          /* accepted and ignored                        */
    uint8_t word_rule;          /* separating rule of word runs, 0 or 1        */
    uint8_t xgram_length;       /* gram length of the X-index 1-3; else 3      */
    int16_t block_threshold;    /* MB from which postings go to block files    */
    uint16_t block_size;        /* KB of the LF block file's blocks: 4, 8, 16  */
    uint8_t ignored;
    uint8_t stop_word_list_num; /* lists to read; 0xFF keeps the index's own   */
    const NDXStopWordList *paStopWordList;
    uint8_t reserved[20];
} NDXCreateParm;

/* System parameters (sysp); NULL keeps the "NDXSYS" file and the defaults. */
typedef struct NDXSysParm {
    int32_t poolsize;      /* bytes of the postings pool, 8192 to 0x8000000 */
    int32_t poolsizedelta; /* growth step of the pool, 8192 to 0x200000     */
    int32_t filemax;       /* accepted and ignored                          */
    char displaylog;       /* 'D' progress log on standard output, 'N' off  */
    char nocancel;         /* 'Y' a merge cannot be cancelled, 'N' it can   */
    uint8_t ignored;
    uint8_t reserved[33];
} NDXSysParm;

NDX_STATIC_ASSERT(sizeof(NDXSysParm) == 48, "NDXSysParm is 48 bytes");

/* One field occurrence of a document. */
typedef struct NDXFieldBoundary {
    int16_t fld_number; /* field number, not 0 */
    uint8_t reserved1[2];
    const char *fld_start_ptr; /* first byte of the field in the text */
    const char *fld_end_ptr;   /* end of the field, not before its start */
    uint8_t reserved2[20];
} NDXFieldBoundary;

/* Delimiters and fields of a document (beip); may be NULL. */
typedef struct NDXBoundaryInfo {
    int32_t delimiter_count;        /* entries of the two delimiter arrays    */
    const int16_t *delimiter_NO;    /* delimiter numbers 1-32 (39: word start) */
    const char *const *boundary_ptr; /* where each delimiter stands, ascending */
    uint8_t mark_flag;              /* 1: the caller marks Hangul word starts */
    uint8_t reserved1[3];
    int32_t fld_count; /* entries of fld_boundary */
    const NDXFieldBoundary *fld_boundary;
    uint8_t reserved2[20];
} NDXBoundaryInfo;

/* Kinds of document for NDXDocInfo.usDocType. */
#define NDX_DOC_NEW 1         /* its number must not be in use          */
#define NDX_DOC_REPLACEMENT 2 /* hides an older version of the document */

typedef struct NDXDocInfo {
    uint16_t usDocType;
    uint8_t reserved[30];
} NDXDocInfo;

NDX_STATIC_ASSERT(sizeof(NDXDocInfo) == 32, "NDXDocInfo is 32 bytes");

/* One typed attribute value of a document. */
typedef struct NDXItem {
    int16_t item_number; /* character items 1-254, numeric items 1 and above */
    char item_type;      /* 'C' character item, 'N' numeric item             */
    uint8_t reserved1[17];
    const char *char_ptr; /* character data in the index's code page */
    int16_t char_len;     /* its length in bytes                     */
    uint8_t reserved2[22];
    double num_value; /* value of a numeric item */
    uint8_t reserved3[16];
} NDXItem;

/* Build handle: create or extend an index, then Last and Term. */
NDX_EXPORT void NDXcreateIndexInit(void **cwpp, const char *idxname, const char *outdir, const char *wrkdir,
                                   char operation, char batchonline, const NDXCreateParm *hcparmp,
                                   const NDXSysParm *sysp, int32_t *currmaxdoc, NDXStatus *gsp);
NDX_EXPORT void NDXcreateIndexLast(void *pvoidcwh, NDXStatus *gsp);
/* go_or_cancel 'C' cancels the build, any other character commits it. */
NDX_EXPORT void NDXcreateIndexTerm(void *pvoidcwh, char go_or_cancel, NDXStatus *gsp);

/* Document intake (text part). */
NDX_EXPORT void NDXcreateIndexOneDoc(void *voidcwp, const char *docmp, int32_t doclen, int32_t docno,
                                     int32_t *startpos, const NDXBoundaryInfo *beip, NDXStatus *gsp);
NDX_EXPORT void NDXcreateIndexOneDocExt(void *voidcwp, const char *docmp, int32_t doclen, int32_t docno,
                                        int32_t *startpos, const NDXBoundaryInfo *beip,
                                        const NDXDocInfo *pNDXDocInfo, NDXStatus *gsp);

/* Item intake (item part). */
NDX_EXPORT void NDXcreateItemIndexOneDoc(void *voidcwp, int32_t docno, int32_t item_num, const NDXItem *item,
                                         NDXStatus *gsp);
NDX_EXPORT void NDXcreateItemIndexOneDocExt(void *voidcwp, int32_t docno, int32_t item_num, const NDXItem *item,
                                            const NDXDocInfo *pNDXDocInfo, NDXStatus *gsp);

/* Deletion: NDXdeleteDoc writes new deletion lists, NDXdeleteDocFinish
 * switches them in (go_or_cancel 'C' discards them). A main half whose
 * postings are in block files gets no list: NDXdeleteDoc takes the
 * documents out of its postings into a new version of the half, which
 * NDXdeleteDocFinish switches in with the lists. NDXdeleteDocs adds
 * numbers to the lists of an open build or deletion handle. */
NDX_EXPORT void NDXdeleteDoc(void **cwp, const char *idxname, const char *idxdir, const char *wrkdir,
                             const int32_t *docNO, int32_t numdoc, const NDXSysParm *sysp, NDXStatus *gsp);
NDX_EXPORT void NDXdeleteDocFinish(void *pvoidcwh, char go_or_cancel, NDXStatus *gsp);
NDX_EXPORT void NDXdeleteDocs(void *pvoidcwh, int32_t numdoc, const int32_t *docNO, int32_t reserved, NDXStatus *gsp);

/*
 * Merge of index halves. NDX_mergeIndex merges, for the text part and then
 * the item part (each only when its main half exists), the main half and
 * the supplementary half without the documents of their deletion lists
 * into a new main half, and returns a merge handle in *voidmwpp (NULL on
 * failure, when nothing is left behind). gsp->processed_index holds the
 * parts merged. NDX_mergeIndexFinish commits (any go_or_cancel but 'C'):
 * the new main half replaces both halves and the deletion lists go; or
 * cancels ('C'): the new files are removed (with the no-cancel setting 'Y'
 * of "NDXSYS" or sysp the call then reports 2/2023). The handle is released
 * in every case. Between the two calls searches keep working on the old
 * halves. NULL names 2/2321, a NULL handle 1/1627; index name 29/25,
 * directory 35/26, work directory 35/27. A main half whose postings are in
 * block files is merged in place: the supplementary half's postings go into
 * its block files (50/4831 when the supplementary half shares them).
 */
NDX_EXPORT void NDX_mergeIndex(void **voidmwpp, const char *idxname, const char *idxdir, const char *wrkdir,
                               const NDXSysParm *sysp, NDXStatus *gsp);
NDX_EXPORT void NDX_mergeIndexFinish(void *voidmwp, char go_or_cancel, NDXStatus *gsp);

/*
 * Entry points kept for interface compatibility only. They do no work and
 * report retcode 50 (function not supported); their other parameters are
 * ignored. The two PluralDoc functions also return -1.
 */
NDX_EXPORT int32_t NDXcreateIndexPluralDoc(void *pvoidcwh, int32_t doc_count, const void *docs,
                                           const void *reserved, NDXStatus *gsp);
NDX_EXPORT int32_t NDXcreateItemIndexPluralDoc(void *pvoidcwh, int32_t doc_count, const void *docs,
                                               const void *reserved, NDXStatus *gsp);
NDX_EXPORT void NDXcreateIndexLastMerge(void *pvoidcwh, void *parm2, void *parm3, NDXStatus *gsp);
NDX_EXPORT void NDXcreateIndexTermMerge(void *pvoidcwh, void *parm2, void *parm3, NDXStatus *gsp);

#ifdef __cplusplus
}
#endif

#endif /* NDX_BUILD_H */
