/*
 * The checks every acceptance program makes: each failed check prints what
 * was expected and counts in `failures`, which the program returns at the
 * end. Each program is one translation unit, so the counter is its own.
 */
#ifndef NDX_ACCEPTANCE_CHECKS_H
#define NDX_ACCEPTANCE_CHECKS_H

#include <stdio.h>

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

#endif
