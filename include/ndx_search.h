/*
 * ndx_search.h - search conditions, searches, results and hit information.
 *
 * A search is described by one condition record, NDXSearchCond, in one of
 * six forms (cond_type):
 *   1 simple   blank-separated words in simple_query, joined by the one
 *              operator of simple_option, which also gives every word's
 *              options;
 *   2 query    a query string in query: words, "phrases", 'result files',
 *              option suffixes, the operators + * *n - # and prefix !, and
 *              parentheses;
 *   3 struct   struct_num words in struct_word, combined by the order
 *              expression struct_order ("1 * (2 + 3)");
 *   4 item     item_num item conditions in item, combined by item_order;
 *   5 mix      mix_num mixed elements (words and item conditions) in
 *              mix_elem, combined by mix_order;
 *   6 query with item conditions written in back quotes (`T3=abc`,
 *              `N2=[10,*)`).
 * All strings of a condition are in its code page (1-36); order
 * expressions are plain ASCII. Every reserved area must be zero.
 *
 * Records keep their field order; pointers are native. The records without
 * pointers have fixed sizes (checked below).
 *
 * This header compiles as C11 and as C++.
 */
#ifndef NDX_SEARCH_H
#define NDX_SEARCH_H

#include "ndx_frame.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Values of NDXSearchCond.cond_type. */
#define NDX_COND_SIMPLE 1
#define NDX_COND_QUERY 2
#define NDX_COND_STRUCT 3
#define NDX_COND_ITEM 4
#define NDX_COND_MIX 5
#define NDX_COND_QUERY_ITEM 6

/*
 * An operator: op is 'A' (AND), 'O' (OR), 'N' (AND NOT) or 'D' (AND within
 * one unit of separator op_dlmno, 0-32). 36 bytes.
 */
typedef struct NDXOperator {
    char op;
    uint8_t reserved1[1];
    int16_t op_dlmno;     /* separator number of a 'D' operator            */
    int32_t discon_count; /* result limit (NDXsimpleSearch passes it here) */
    uint8_t reserved2[28];
} NDXOperator;

NDX_STATIC_ASSERT(sizeof(NDXOperator) == 36, "NDXOperator is 36 bytes");

/* One unit range of a word: units start to end of one separator. */
typedef struct NDXRange {
    int32_t start;
    int32_t end;
} NDXRange;

/* Options of a simple condition (cond_type 1), applied to every word. */
typedef struct NDXSimpleOption {
    NDXOperator Operator; /* joins all words; an unknown op acts as OR     */
    char casesens;        /* 'C' case-sensitive, 'N' not                   */
    uint8_t reserved1[1];
    int16_t precision;       /* matching level 1-100; 100 exact, lower fuzzy */
    int32_t rangenum;        /* 0 none, -1 units of range_dlmno, n ranges    */
    const NDXRange *range;   /* rangenum unit ranges                         */
    int16_t range_dlmno;     /* separator number of the ranges, 0-32         */
    char start_option;       /* 'S' match from the start of a key, 0 anywhere */
    char stemming;           /* 1 match inflected forms                      */
    char mask[2];            /* any run of characters, any one character; 0 none */
    int16_t fld_number;      /* 0, or the field a word must occur in         */
    int32_t mask_priority;   /* 1: masked words match as patterns even when fuzzy */
    uint8_t reserved2[24];
} NDXSimpleOption;

/* Kinds of NDXStructWord.type. */
#define NDX_WORD_TEXT 'W'    /* word or phrase  */
#define NDX_WORD_BACKREF 'B' /* result file path */

/* One word of a struct condition, and the word half of a mixed element. */
typedef struct NDXStructWord {
    char type;         /* NDX_WORD_TEXT or NDX_WORD_BACKREF   */
    char start_option; /* as in NDXSimpleOption               */
    char casesens;     /* 'C' or 'N'                          */
    char stemming;     /* 1 stem                              */
    const char *wordp; /* the word, or the result file path; not NUL-terminated */
    int16_t word_len;  /* bytes at wordp                      */
    int16_t precision; /* 1-100                               */
    int32_t rangenum;  /* as in NDXSimpleOption               */
    const NDXRange *range;
    int16_t range_dlmno;
    int16_t fld_number;
    uint8_t reserved1[8];
    char mask[2];
    uint8_t reserved2[2];
    int16_t weight; /* 0-32767, ranking weight; 0 counts as 100 */
    uint8_t reserved3[2];
    int32_t hit_count; /* output: occurrences in the result (with frqfn) */
    int32_t mask_priority;
    uint8_t reserved4[12];
} NDXStructWord;

/* Kinds of NDXItemCond.item_type. */
#define NDX_ITEM_CHAR 'C'    /* character value      */
#define NDX_ITEM_NUMBER 'N'  /* numeric interval     */
#define NDX_ITEM_SET 'S'     /* set of numeric values */
#define NDX_ITEM_BACKREF 'B' /* result file path     */

/* One item (attribute) condition, and the item half of a mixed element. */
typedef struct NDXItemCond {
    int16_t item_number; /* 1-254 for character items, 1 and above for numeric */
    char item_type;      /* NDX_ITEM_*                                         */
    uint8_t reserved1[9];
    const char *char_ptr;  /* 'C': the value     */
    int16_t char_len;      /* 'C': bytes at char_ptr */
    char char_mask[2];     /* 'C': mask characters, as for words */
    int16_t char_precision; /* 'C': 1-100         */
    char char_casesens;    /* 'C': 'C' or 'N'    */
    uint8_t reserved2[17];
    double num_min_value; /* 'N': lower bound   */
    double num_max_value; /* 'N': upper bound   */
    char num_min_equal;   /* 'N': 'I' inclusive, 'X' exclusive */
    char num_max_equal;   /* 'N': 'I' or 'X'    */
    uint8_t reserved3[18];
    const char *backref_path; /* 'B': result file path */
    int16_t backref_len;      /* 'B': 1-224            */
    uint8_t reserved4[10];
    int32_t value_count;  /* 'S': at least 1      */
    const double *values; /* 'S': the values      */
} NDXItemCond;

/* Kinds of NDXMixElem.kind; any value other than NDX_MIX_WORD is an item. */
#define NDX_MIX_WORD 1
#define NDX_MIX_ITEM 2

/* One element of a mixed condition (cond_type 5). */
typedef struct NDXMixElem {
    char kind;
    uint8_t reserved1[3];
    union {
        NDXStructWord word;
        NDXItemCond item;
    } elem;
    uint8_t reserved2[24];
} NDXMixElem;

/* The document record a skipping callback receives. 32 bytes. */
typedef struct NDXSkipDoc {
    int32_t doc_number;  /* the matching document                         */
    int32_t doc_count;   /* always 1                                      */
    int32_t next_wanted; /* preset to doc_number + 1; raise it to skip    */
    char accept;         /* preset to 1; clear it to drop the document    */
    uint8_t reserved[19];
} NDXSkipDoc;

NDX_STATIC_ASSERT(sizeof(NDXSkipDoc) == 32, "NDXSkipDoc is 32 bytes");

/* A non-zero return ends the search (retcode 150, errcode the value). */
typedef int32_t (*NDXSkipFunc)(NDXSkipDoc *doc, void *user_data);

/* Bits of NDXSkipInfo.flags. */
#define NDX_SKIP_CALL 0x01 /* call the callback for every matching document */

/* Optional document filter of a search. */
typedef struct NDXSkipInfo {
    NDXSkipFunc callback;
    int32_t flags;
    void *user_data;
    uint8_t reserved[20];
} NDXSkipInfo;

/* Values of NDXResult.res_type. */
#define NDX_RESULT_FILE 1
#define NDX_RESULT_HANDLE 2
#define NDX_RESULT_FILE_HEADER 4
#define NDX_RESULT_COUNT (-1)

/*
 * One occurrence of a result: the unit of result files of type 1 and of
 * in-memory results. Position 1 with length 0 is a hit on the whole
 * document. 16 bytes.
 */
typedef struct NDXOcc {
    int32_t docno;     /* document number                              */
    int32_t position;  /* first unit of the hit in the document        */
    uint16_t length;   /* units                                        */
    uint8_t quality;   /* 100 for an exact hit                         */
    uint8_t unit_kind; /* 0 or 1: which unit position and length count */
    uint8_t reserved[4];
} NDXOcc;

NDX_STATIC_ASSERT(sizeof(NDXOcc) == 16, "NDXOcc is 16 bytes");

/* The result record of a search; an in-memory result also serves as scope. */
typedef struct NDXResult {
    char res_type;     /* NDX_RESULT_*                                    */
    char res_dataform; /* 1 or 2                                          */
    uint8_t reserved1[13];
    uint8_t res_flags;     /* output: bit 7 records in ascending document order */
    int32_t result_docnum; /* output: documents found                    */
    int32_t result_occnum; /* output: occurrences found                  */
    uint8_t reserved2[20];
    char res_fname[NDX_FNAME_SIZE]; /* result file path (types 1 and 4)  */
    uint8_t reserved3[8];
    void *res_handle;          /* output, type 2: the result handle       */
    int32_t res_handle_memory; /* type 2: bytes before spilling to a file */
    int32_t wordcnt_max;       /* entries of wordcnt; 0 none wanted       */
    int32_t wordcnt_num;       /* output: entries filled                  */
    int32_t *wordcnt;          /* output: documents containing each word  */
    uint8_t reserved4[52];
} NDXResult;

/* The search condition. */
typedef struct NDXSearchCond {
    const NDXResult *scope;   /* optional: only the documents of this in-memory result */
    int32_t discon_count;     /* >0 most occurrences, -n most documents, 0 no limit */
    int32_t mask_limit;       /* most occurrences of one masked segment; at least 1000 */
    const NDXSkipInfo *skip_info; /* optional document filter                       */
    uint8_t codepage;         /* 1-36                                             */
    uint8_t cond_type;        /* NDX_COND_*                                       */
    uint8_t reserved1[10];
    const char *simple_query; /* 1: blank-separated words                         */
    NDXSimpleOption simple_option; /* 1: options of every word                    */
    uint8_t reserved2[8];
    const char *query; /* 2, 6: query string */
    uint8_t reserved3[8];
    int32_t struct_num;              /* 3: number of words                          */
    const NDXStructWord *struct_word; /* 3: the words; with frqfn their hit_count is written */
    const char *struct_order;        /* 3: order expression over the words          */
    const char *frqfn;               /* 3: optional frequency file path             */
    uint8_t reserved4[8];
    int32_t item_num;         /* 4: number of item conditions */
    const NDXItemCond *item;  /* 4: the item conditions       */
    const char *item_order;   /* 4: order expression          */
    uint8_t reserved5[4];     /* not checked                  */
    int32_t mix_num;          /* 5: number of mixed elements  */
    const NDXMixElem *mix_elem; /* 5: the elements            */
    const char *mix_order;    /* 5: order expression          */
    uint8_t reserved6[48];
} NDXSearchCond;

/*
 * Ranking. A search given an NDXRankInfo scores every matching document,
 * orders the documents by the caller's priority (when a priority record is
 * given), then by score, then by ascending document number, and delivers
 * only the best rankcount of them, in that order.
 */

/* Bits of NDXRankInfo.weight_option. */
#define NDX_RANK_WEIGHTS 0x01   /* use the words' weights           */
#define NDX_RANK_TF 0x10        /* use term frequency               */
#define NDX_RANK_IDF 0x20       /* use inverse document frequency   */
#define NDX_RANK_PRIORITY_BITS 0xCE /* accepted only with a priority record */

/* One delivered document of a ranked search. 20 bytes. */
typedef struct NDXRankDoc {
    int32_t docno;
    int32_t reserved;   /* 0 */
    float score;
    int32_t occ_index;  /* index of the document's first record in the result */
    int32_t occ_count;  /* number of the document's records                   */
} NDXRankDoc;

NDX_STATIC_ASSERT(sizeof(NDXRankDoc) == 20, "NDXRankDoc is 20 bytes");

/* Returns the priority of a document; higher ranks first. */
typedef int32_t (*NDXRankPriorityFunc)(int32_t docno, void *user_data);

/* Bits of NDXRankPriority.flags. */
#define NDX_PRIORITY_COMPLEMENT 0x80 /* use ~priority: reverses the order */

typedef struct NDXRankPriority {
    NDXRankPriorityFunc callback;
    void *user_data;
    uint8_t flags;
    uint8_t reserved[23];
} NDXRankPriority;

typedef struct NDXRankInfo {
    int32_t rankcount;     /* best documents kept; 0 all; negative fails       */
    NDXRankDoc *rankdoc;   /* optional output of rankcount entries (rankcount > 0) */
    uint8_t weight_option; /* NDX_RANK_* bits                                   */
    char howto_operate;    /* default operator mode: 'S' or 'F'; 0 counts as 'S' */
    uint8_t reserved1[2];
    const NDXRankPriority *priority; /* optional */
    uint8_t reserved2[16];
} NDXRankInfo;

/* The buffer of converted conditions; owned by the library. */
typedef struct NDXCondHandle {
    void *buffer;
    int32_t size;
} NDXCondHandle;

/*
 * Rewrites a simple (1) or query (2) condition as a struct condition (3)
 * whose words, ranges and order expression live in the handle's buffer; a
 * struct condition is copied unchanged. *hdlpp is NULL on first use; every
 * later conversion with the same handle frees the previous buffer, so a
 * converted condition stays valid until then or until
 * NDXconvertSearchCond_Release. On failure *new_cond_ptr is all zero and
 * *hdlpp still receives the handle, which the caller releases.
 */
NDX_EXPORT void NDXconvertSearchCond(NDXCondHandle **hdlpp, NDXSearchCond cond, NDXSearchCond *new_cond_ptr,
                                     NDXStatus *gsp);

/*
 * The same for a query with item conditions (6), rewritten as a mixed
 * condition (5); a mixed condition is copied unchanged.
 */
NDX_EXPORT void NDXconvertSearchCond_Mix(NDXCondHandle **hdlpp, NDXSearchCond cond, NDXSearchCond *new_cond_ptr,
                                         NDXStatus *gsp);

/*
 * Runs one search condition against one index. The result goes to a file
 * (res_type 1 or 4), into an in-memory result handle (2) or is only
 * counted (-1). *search_handle_ptr, when given, keeps read buffers between
 * searches of any index until NDXsearchIndex_Release. rinfp (optional)
 * ranks the result; rsv_ptr1 and rsv_ptr2 must be NULL. A struct condition
 * (3) with frqfn writes the frequency file and each word's occurrences in
 * the result into its hit_count.
 *
 * A condition may hold at most 10000 operands, and its operators may nest
 * at most 256 deep once chains of one operator are flattened (a + b + c is
 * one level, a - b - c two); beyond either limit the search, and a
 * conversion, fails with retcode 129 and errcode 5450 (operands) or 5451
 * (nesting) before anything is read.
 */
NDX_EXPORT void NDXsearchIndex(void **search_handle_ptr, const char *idxname, const char *idxdir, const char *outdir,
                               NDXSearchCond cond, const NDXRankInfo *rinfp, const void *rsv_ptr1, const void *rsv_ptr2,
                               NDXResult *resp, NDXStatus *gsp);

/* Frees a search handle and sets *search_handle_ptr to NULL; NULL does nothing. */
NDX_EXPORT void NDXsearchIndex_Release(void **search_handle_ptr, NDXStatus *gsp);

/* Reading an in-memory result (res_type 2). Retcode 123 marks its end. */
NDX_EXPORT void NDXsearchIndex_OpenResult(void *result_handle, const void *rsv_ptr, NDXStatus *gsp);
/* Copies up to occnum records from occ_offset (-1: continue); returns the cursor, -1 on a parameter error. */
NDX_EXPORT int32_t NDXsearchIndex_GetResult(void *result_handle, int32_t occ_offset, int32_t occnum, NDXOcc *occ,
                                            const void *rsv_ptr1, const void *rsv_ptr2, NDXStatus *gsp);
/* The records of one document (-1: the one at the record cursor); returns the document cursor. */
NDX_EXPORT int32_t NDXsearchIndex_LookResult_Doc(void *result_handle, int32_t doc_offset, NDXOcc **occ,
                                                 int32_t *occnum, float *score, const void *rsv_ptr1,
                                                 NDXStatus *gsp);
NDX_EXPORT void NDXsearchIndex_CloseResult(void *result_handle, const void *rsv_ptr, NDXStatus *gsp);
/* Destroys the result; NULL does nothing. */
NDX_EXPORT void NDXsearchIndex_ReleaseResult(void *result_handle, NDXStatus *gsp);

/*
 * Older entry points: each builds a condition and writes a type-1 result
 * file outpath/outfn (an outpath of exactly "/" gives "/outfn"), then
 * returns the counts of the search.
 */
NDX_EXPORT void NDXsearch(int32_t wordnum, const NDXStructWord *orgword, const char *order, const char *idxname,
                          const char *idxpath, const char *outfn, const char *frqfn, const char *outpath,
                          uint8_t codepage, const NDXRankInfo *rinfp, int32_t discon_count, const void *rsvptr,
                          int32_t *ansdocnum, int32_t *ansoccnum, NDXStatus *gsp);
NDX_EXPORT void NDXsimpleSearch(const char *query, NDXSimpleOption options, const char *idxname, const char *idxpath,
                                const char *outfn, const char *outpath, uint8_t codepage, const NDXRankInfo *rinfp,
                                int32_t *ansdocnum, int32_t *ansoccnum, NDXStatus *gsp);
NDX_EXPORT void NDXsearchQuery(const char *query, const char *idxname, const char *idxpath, const char *outfn,
                               const char *outpath, uint8_t codepage, const NDXRankInfo *rinfp, int32_t discon_count,
                               int32_t *ansdocnum, int32_t *ansoccnum, NDXStatus *gsp);
NDX_EXPORT void NDXitemSearch(int32_t item_num, const NDXItemCond *item, const char *order, const void *rsvptr,
                              const char *idxname, const char *idxpath, const char *outfn, const char *outpath,
                              uint8_t codepage, int32_t discon_count, int32_t *ansdocnum, NDXStatus *gsp);
/* The words joined by Operator.op (A, O, N, D), each with case flag casesens ('C' or 'N'). */
NDX_EXPORT void NDXretrieve(int32_t wordnum, const NDXStructWord *wordinfo, NDXOperator Operator, char casesens,
                            const char *idxname, const char *idxpath, const char *outfn, const char *outpath,
                            uint8_t codepage, int32_t *ansdocnum, int32_t *ansoccnum, NDXStatus *gsp);

/* Frees a conversion handle and sets *hdlpp to NULL; NULL does nothing. */
NDX_EXPORT void NDXconvertSearchCond_Release(NDXCondHandle **hdlpp);

#ifdef __cplusplus
}
#endif

/*
 * Hit information: where the occurrence records of one document lie in the
 * document's own text. One entry per record, 8 bytes: start is the byte
 * offset of the hit's first unit, end the offset just past its last unit
 * (end == start for a record of length 0); -1, -1 when the hit is not in
 * the text. A hit that crosses the start of the text gets start 0, one that
 * crosses its end gets end == doclen.
 */
#ifdef __cplusplus
extern "C" {
#endif

typedef struct NDXHitInfo {
    int32_t start;
    int32_t end;
} NDXHitInfo;

NDX_STATIC_ASSERT(sizeof(NDXHitInfo) == 8, "NDXHitInfo is 8 bytes");

/*
 * Maps occnum occurrence records of one document (ascending by position,
 * then length) onto docmp, doclen bytes in code page codepage, counting
 * positions as index building did. startpos is the position that precedes
 * docmp's first character: 0 for a whole document, or the number of
 * positions of the pieces before it. The text is read once, a piece at a
 * time and only as far as the records need: the memory taken grows with
 * occnum, not with doclen (in code pages 3, 13 and 34, which join Hangul
 * across blanks, a line's stretch of one-character tokens between blanks
 * is read whole).
 */
NDX_EXPORT void NDXgetHitinfo(const char *docmp, int32_t doclen, int32_t occnum, const NDXOcc *occs,
                              int32_t startpos, NDXHitInfo *hitinfo, uint8_t codepage, NDXStatus *gsp);

#ifdef __cplusplus
}
#endif

#endif /* NDX_SEARCH_H */
