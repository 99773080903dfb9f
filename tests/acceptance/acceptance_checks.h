/*
 * The checks every acceptance program makes: each failed check prints what
 * was expected and counts in `failures`, which the program returns at the
 * end. Each program is one translation unit, so the counter is its own.
 *
 * Below them, the steps of the programs that build a small index in a
 * scratch directory and search it: the directory, the create parameters,
 * one build (Init, new documents, Last, Term) and a query condition.
 */
#ifndef NDX_ACCEPTANCE_CHECKS_H
#define NDX_ACCEPTANCE_CHECKS_H

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "ndx4base.h"

static int failures = 0;

static inline void expect_int(const char *what, long got, long expected) {
    if (got != expected) {
        printf("%s: got %ld, expected %ld\n", what, got, expected);
        ++failures;
    }
}

static inline void expect_status(const char *what, const NDXStatus *st, int retcode, int errcode) {
    if (st->retcode != retcode || st->errcode != errcode) {
        printf("%s: got %d/%d, expected %d/%d (%s)\n", what, (int)st->retcode, (int)st->errcode, retcode, errcode,
               st->errfname1);
        ++failures;
    }
}

static inline void expect_ok(const char *what, const NDXStatus *st) {
    if (st->retcode != 0) {
        printf("%s: failed with %d/%d\n", what, (int)st->retcode, (int)st->errcode);
        ++failures;
    }
}

/* ---- a scratch index ---------------------------------------------------- */

/* Makes a new directory /tmp/<prefix>_XXXXXX into dir; 0 when it failed. */
static inline int make_scratch(char *dir, size_t size, const char *prefix) {
    snprintf(dir, size, "/tmp/%s_XXXXXX", prefix);
    return mkdtemp(dir) != NULL;
}

/* Removes the scratch directory, prints the outcome and returns the exit status. */
static inline int finish(const char *program, const char *dir) {
    char command[128];
    snprintf(command, sizeof command, "rm -rf %s", dir);
    if (system(command) != 0) printf("cannot remove %s\n", dir);
    if (failures != 0) printf("%s: %d checks failed\n", program, failures);
    else printf("%s: all checks hold\n", program);
    return failures == 0 ? 0 : 1;
}

/* Create parameters of a 2-gram index of code page 1 with the default blocks. */
static inline NDXCreateParm create_parameters(uint8_t index_purpose) {
    NDXCreateParm parm;
    memset(&parm, 0, sizeof parm);
    parm.index_type = 2;
    parm.codepage = 1;
    parm.index_purpose = index_purpose;
    parm.block_threshold = -1;
    parm.block_size = 0xFFFF;
    return parm;
}

/* Init of a new index NAME in dir (work files there too); NULL when it failed. */
static inline void *begin_index(const char *name, const char *dir, const NDXCreateParm *parm,
                                const NDXSysParm *sys) {
    NDXStatus st;
    void *h = NULL;
    int32_t currmax = 0;
    NDXcreateIndexInit(&h, name, dir, dir, 'N', 'B', parm, sys, &currmax, &st);
    expect_ok("init", &st);
    return st.retcode == 0 ? h : NULL;
}

/* Adds text as the new document docno; 1 when the engine took it. */
static inline int add_document(void *h, const char *text, int32_t docno) {
    NDXStatus st;
    NDXDocInfo info;
    int32_t start = 0;
    memset(&info, 0, sizeof info);
    info.usDocType = NDX_DOC_NEW;
    NDXcreateIndexOneDocExt(h, text, (int32_t)strlen(text), docno, &start, NULL, &info, &st);
    expect_ok("document", &st);
    return st.retcode == 0;
}

/* Last and Term 'G'; 1 when the index is built. */
static inline int end_index(void *h) {
    NDXStatus st;
    NDXcreateIndexLast(h, &st);
    expect_ok("last", &st);
    NDXcreateIndexTerm(h, 'G', &st);
    expect_ok("term", &st);
    return st.retcode == 0;
}

/* A search condition of a code page, of the given type, with query text q. */
static inline NDXSearchCond query_condition(uint8_t codepage, uint8_t cond_type, const char *q) {
    NDXSearchCond c;
    memset(&c, 0, sizeof c);
    c.codepage = codepage;
    c.cond_type = cond_type;
    c.query = q;
    return c;
}

#endif
