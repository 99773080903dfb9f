/*
 * ndx_thesaurus.h - thesaurus compilation, dictionaries and query expansion.
 *
 * A thesaurus is compiled from a text definition of word groups and
 * relations (synonyms, related words, broader and narrower terms, and up to
 * 128 relations of the user's own) into a dictionary: four files per file
 * set, an engine item index over its words and three lock files, all named
 * after the dictionary (1 to 8 characters) in its directory. The directory
 * string is one directory, or two separated by one TAB: files are read from
 * the second when they exist there, written to the first.
 *
 * Conventions of the ndxCNET functions:
 *  - every function clears the caller's CnetStatus and reports its outcome
 *    there; retcode 0 is success, other codes are the 5xx categories whose
 *    text ndxCNETgetMessage returns; failures of the engine underneath come
 *    back as the engine's retcode and errcode plus 10000;
 *  - reserved fields must be zero, reserved pointers NULL (retcode 504);
 *  - many processes and threads may read a dictionary at once; one compile
 *    or clear at a time; readers refuse while a switch is under way.
 *
 * Records keep their field order; pointers are native. The records without
 * pointers have fixed sizes (checked below).
 *
 * This header compiles as C11 and as C++.
 */
#ifndef NDX_THESAURUS_H
#define NDX_THESAURUS_H

#include "ndx_frame.h"
#include "ndx_search.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Length of the file name fields of CnetStatus, NUL included. */
#define CNET_FNAME_SIZE 256

/* A message buffer of this size holds every text ndxCNETgetMessage produces. */
#define CNET_MESSAGE_BUFFER_SIZE NDX_MESSAGE_BUFFER_SIZE

/* The outcome of a thesaurus call. 544 bytes. */
typedef struct CnetStatus {
    int32_t retcode;  /* 0, a 5xx code, or engine retcode + 10000          */
    int32_t errcode;  /* failing site; input errors: reason 1-10          */
    uint32_t line;    /* line of the definition file of an input error    */
    char fname1[CNET_FNAME_SIZE]; /* file concerned                        */
    char fname2[CNET_FNAME_SIZE]; /* rename target, engine's second name   */
    int32_t more;     /* lookups: 1 when results were cut; listing: words left */
    uint8_t reserved[16];
} CnetStatus;

NDX_STATIC_ASSERT(sizeof(CnetStatus) == 544, "CnetStatus is 544 bytes");

/* Kinds of CnetInput.kind. */
#define CNET_INPUT_FILE 2

/* A definition file to read (compile) or to write (dump). */
typedef struct CnetInput {
    uint8_t kind;   /* CNET_INPUT_FILE                          */
    uint8_t format; /* 0: the text definition language          */
    uint8_t reserved1[14];
    int32_t unused1; /* not read                                */
    int32_t unused2; /* not read                                */
    uint8_t reserved2[4];
    uint8_t reserved_align[4]; /* padding before the pointer; not read */
    const char *file_name;     /* 1 to 255 characters        */
    uint8_t reserved3[16];
} CnetInput;

/* The code page of the definition file and of the dictionary. 16 bytes. */
typedef struct CnetCodepage {
    uint8_t codepage; /* 1-36 */
    uint8_t reserved[15];
} CnetCodepage;

NDX_STATIC_ASSERT(sizeof(CnetCodepage) == 16, "CnetCodepage is 16 bytes");

/* Bits of CnetOptions.flags; a NULL options pointer means all of them. */
#define CNET_OPTION_REBUILD 0x01u  /* replace an existing dictionary / output file */
#define CNET_OPTION_PROGRESS 0x02u /* progress messages on standard output        */
#define CNET_OPTION_WARNINGS 0x04u /* warnings on standard error                  */

typedef struct CnetOptions {
    uint16_t flags; /* CNET_OPTION_* bits, at most 7 */
    uint8_t reserved[14];
} CnetOptions;

NDX_STATIC_ASSERT(sizeof(CnetOptions) == 16, "CnetOptions is 16 bytes");

/* The summary of a dictionary. 88 bytes. */
typedef struct CnetInfo {
    char magic[4];    /* "CNET"               */
    int32_t version;  /* 256 (0 in old files) */
    int32_t groups;   /* live groups          */
    int32_t words;    /* live words           */
    uint8_t codepage;
    uint8_t reserved[71];
} CnetInfo;

NDX_STATIC_ASSERT(sizeof(CnetInfo) == 88, "CnetInfo is 88 bytes");

/* Bits of CnetReferRequest.select. */
#define CNET_SELECT_SYNONYM 0x80u
#define CNET_SELECT_RELATED 0x40u
#define CNET_SELECT_BROADER 0x20u
#define CNET_SELECT_NARROWER 0x10u
/* Bits of CnetReferRequest.user_select. */
#define CNET_SELECT_USER_ASSOCIATIVE 0x40u
#define CNET_SELECT_USER_BROADER 0x20u
#define CNET_SELECT_USER_NARROWER 0x10u

/* Relation types of results and of single user relations. */
#define CNET_REL_SYNONYM 1
#define CNET_REL_RELATED 2
#define CNET_REL_BROADER 3
#define CNET_REL_NARROWER 4
#define CNET_REL_USER_ASSOCIATIVE 5
#define CNET_REL_USER_BROADER 6
#define CNET_REL_USER_NARROWER 7

/* One user-defined relation to follow. 16 bytes. */
typedef struct CnetUserRelation {
    uint8_t type;   /* CNET_REL_USER_*         */
    uint8_t number; /* user relation 1-128     */
    uint8_t unused[14];
} CnetUserRelation;

NDX_STATIC_ASSERT(sizeof(CnetUserRelation) == 16, "CnetUserRelation is 16 bytes");

/* What a lookup follows and returns. */
typedef struct CnetReferRequest {
    uint8_t select;      /* CNET_SELECT_* standard relations      */
    uint8_t user_select; /* CNET_SELECT_USER_* all user relations */
    uint8_t reserved1[14];
    uint32_t user_count; /* entries of user_relations              */
    uint8_t reserved_align[4]; /* padding before the pointer; not read */
    const CnetUserRelation *user_relations;
    uint32_t max_results; /* results at most (expansion: per word, 1-64) */
    int32_t max_depth;    /* 1 = direct relations only               */
    uint8_t min_strength; /* weakest relation followed                */
    uint8_t reserved2[15];
} CnetReferRequest;

/* The word of a lookup. 80 bytes. */
typedef struct CnetBaseWord {
    char word[64];      /* in the dictionary's code page */
    uint16_t length;    /* 1-64                          */
    uint16_t precision; /* 100                           */
    char mask[2];       /* any run, any one character; 0 none */
    uint8_t reserved[10];
} CnetBaseWord;

NDX_STATIC_ASSERT(sizeof(CnetBaseWord) == 80, "CnetBaseWord is 80 bytes");

/* The relation through which a result was reached. 16 bytes. */
typedef struct CnetRelationType {
    uint8_t type;        /* CNET_REL_*; 0 for a word that matched the query */
    uint8_t user_number; /* 1-128 for types 5-7                            */
    uint8_t reserved[14];
} CnetRelationType;

NDX_STATIC_ASSERT(sizeof(CnetRelationType) == 16, "CnetRelationType is 16 bytes");

/* One word found. 192 bytes. */
typedef struct CnetResultItem {
    char word[128]; /* display form (word listing: normalized form) */
    int16_t length;
    uint8_t reserved1[2];
    int32_t level;    /* 0 matched the query, 1 direct relation, ... */
    uint8_t strength; /* of the relation it was reached through      */
    uint8_t reserved2[7];
    CnetRelationType relation;
    int32_t parent; /* index of the result it was reached from, -1 none */
    uint8_t reserved3[28];
} CnetResultItem;

NDX_STATIC_ASSERT(sizeof(CnetResultItem) == 192, "CnetResultItem is 192 bytes");

/* The caller's result array. */
typedef struct CnetResultList {
    CnetResultItem *items; /* room for the request's max_results */
    uint32_t count;        /* output: items filled              */
} CnetResultList;

/* The optional selection of a dump. 80 bytes. */
typedef struct CnetDumpRequest {
    char word[64];
    uint16_t length;    /* 1-64 */
    uint16_t precision; /* 100  */
    char mask[2];
    uint8_t reserved[10];
} CnetDumpRequest;

NDX_STATIC_ASSERT(sizeof(CnetDumpRequest) == 80, "CnetDumpRequest is 80 bytes");

/* Modes of CnetExpandOptions.mode. */
#define CNET_EXPAND_OR 1 /* OR the related words to the word */

typedef struct CnetExpandOptions {
    uint8_t mode; /* CNET_EXPAND_OR */
    uint8_t reserved[31];
} CnetExpandOptions;

NDX_STATIC_ASSERT(sizeof(CnetExpandOptions) == 32, "CnetExpandOptions is 32 bytes");

/* One result item per element of the expanded condition. */
typedef struct CnetExpandSummary {
    const CnetResultItem *items;
    int32_t count;
} CnetExpandSummary;

/* The expansion handle: owned by the library. */
typedef struct CnetExpandHandle CnetExpandHandle;

/*
 * Compiles the definition file input->file_name, read in code page
 * codepage->codepage, into the dictionary name in dir, replacing a live
 * dictionary only with CNET_OPTION_REBUILD. reserved must be 0.
 * Input errors are retcode 567 with the reason (1-10) in errcode and the
 * line in status->line.
 */
NDX_EXPORT void ndxCNETregist(const char *name, const char *dir, const CnetInput *input,
                              const CnetCodepage *codepage, const CnetOptions *options, int32_t reserved,
                              CnetStatus *status);

/* Deletes the dictionary, its item index, work sets and lock files. */
NDX_EXPORT void ndxCNETclear(const char *name, const char *dir, CnetStatus *status);

/* Fills *info (when not NULL); returns the number of live words, 0 on failure. */
NDX_EXPORT int32_t ndxCNETgetInfo(const char *name, const char *dir, const void *reserved_ptr, CnetInfo *info,
                                  int32_t reserved, CnetStatus *status);

/* Checks every record of the dictionary; damage is retcode 541. */
NDX_EXPORT void ndxCNETverify(const char *name, const char *dir, const CnetOptions *options,
                              const void *reserved_ptr, int32_t reserved, CnetStatus *status);

/*
 * Writes the dictionary, or the groups of the words select matches, as a
 * definition file to output->file_name (which must not exist unless
 * CNET_OPTION_REBUILD is set).
 */
NDX_EXPORT void ndxCNETdump(const char *name, const char *dir, const CnetDumpRequest *select,
                            const CnetInput *output, const CnetOptions *options, int32_t reserved,
                            CnetStatus *status);

/* The message for *status into msgp (CNET_MESSAGE_BUFFER_SIZE bytes). */
NDX_EXPORT void ndxCNETgetMessage(int32_t codepage, const CnetStatus *status, char *msgp);

/*
 * Looks base up and walks its relations breadth first into results; without
 * base lists the dictionary's top terms. *lookup is NULL on first use and
 * then keeps an engine search handle until ndxCNETrefer_Release.
 */
NDX_EXPORT void ndxCNETrefer(void **lookup, const char *name, const char *dir, const CnetBaseWord *base,
                             const CnetReferRequest *request, int32_t reserved, CnetResultList *results,
                             CnetStatus *status);
NDX_EXPORT void ndxCNETrefer_Release(void *lookup, CnetStatus *status);

/*
 * Rewrites cond into *out so that every word also matches the words the
 * thesaurus relates to it, weighted by the relation's strength. *handlep is
 * NULL on first use; the output lives in the handle until the next expansion
 * with it or ndxCNETexpandSearchCond_Release. summaryp, when given,
 * receives the result items of the new elements.
 */
NDX_EXPORT void ndxCNETexpandSearchCond(CnetExpandHandle **handlep, const char *name, const char *dir,
                                        const NDXSearchCond *cond, const CnetReferRequest *request,
                                        const CnetExpandOptions *options, int32_t reserved, NDXSearchCond *out,
                                        const CnetExpandSummary **summaryp, CnetStatus *status);
NDX_EXPORT void ndxCNETexpandSearchCond_Release(CnetExpandHandle *handle, CnetStatus *status);

#ifdef __cplusplus
}
#endif

#endif /* NDX_THESAURUS_H */
