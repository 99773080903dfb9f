/*
 * A C caller of NDXgetHitinfo, linked with libndx4base.so only: builds a
 * small Shift-JIS index of English and Japanese text, searches it, and maps
 * the occurrences back onto the documents' bytes; then the record order
 * check and a document mapped in two pieces. Exits 0 when every check
 * holds; prints each failed check.
 */
#define _POSIX_C_SOURCE 200809L
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <unistd.h>

#include "ndx4base.h"

#include "acceptance_checks.h"

static char base[64];

/* Shift-JIS: "nihongo" is three ideographs, six bytes. */
#define NIHONGO "\x93\xfa\x96\x7b\x8c\xea"
static const char *const documents[] = {
    "The quick brown fox\njumps over the lazy dog.",
    "  " NIHONGO "\x82\xcc\x95\xb6\x8f\xcd\n" NIHONGO " text",
    "no match here",
    "Fox and FOX and fox",
};
#define DOCUMENTS 4

static int build_index(void) {
    NDXCreateParm parm = create_parameters(1);
    NDXSysParm quiet;
    parm.disable = 1;
    memset(&quiet, 0, sizeof quiet);
    quiet.displaylog = 'N';
    void *h = begin_index("hits", base, &parm, &quiet);
    if (h == NULL) return 0;
    for (int32_t d = 0; d < DOCUMENTS; ++d) add_document(h, documents[d], d);
    return end_index(h);
}

/*
 * Searches q and maps the occurrences of every document; each mapped piece
 * of text, compared case-insensitively, must equal want. Returns the number
 * of occurrences mapped.
 */
static int map_query(const char *q, const char *want) {
    const NDXSearchCond c = query_condition(1, NDX_COND_QUERY, q);
    NDXResult r;
    NDXStatus st;
    int mapped = 0;
    memset(&r, 0, sizeof r);
    r.res_type = NDX_RESULT_HANDLE;
    r.res_dataform = 1;
    NDXsearchIndex(NULL, "hits", base, NULL, c, NULL, NULL, NULL, &r, &st);
    expect_ok(q, &st);
    if (st.retcode != 0) return 0;
    NDXsearchIndex_OpenResult(r.res_handle, NULL, &st);
    for (int32_t i = 0; i < r.result_docnum; ++i) {
        NDXOcc *occ = NULL;
        int32_t n = 0;
        NDXHitInfo info[16];
        NDXsearchIndex_LookResult_Doc(r.res_handle, i, &occ, &n, NULL, NULL, &st);
        if (st.retcode != 0 || n <= 0 || n > 16) {
            printf("%s: document %d not readable (%d records)\n", q, (int)i, (int)n);
            ++failures;
            continue;
        }
        const char *text = documents[occ[0].docno];
        NDXgetHitinfo(text, (int32_t)strlen(text), n, occ, 0, info, 1, &st);
        expect_ok("hit information", &st);
        for (int32_t k = 0; k < n && st.retcode == 0; ++k) {
            const size_t len = (size_t)(info[k].end - info[k].start);
            if (info[k].start < 0 || len != strlen(want) || strncasecmp(text + info[k].start, want, len) != 0) {
                printf("%s: document %d record %d maps to [%d, %d)\n", q, (int)occ[0].docno, (int)k,
                       (int)info[k].start, (int)info[k].end);
                ++failures;
            }
            ++mapped;
        }
    }
    NDXsearchIndex_CloseResult(r.res_handle, NULL, &st);
    NDXsearchIndex_ReleaseResult(r.res_handle, &st);
    return mapped;
}

static NDXOcc record(int32_t position, uint16_t length) {
    NDXOcc o;
    memset(&o, 0, sizeof o);
    o.docno = 7;
    o.position = position;
    o.length = length;
    o.quality = 100;
    return o;
}

static void check_calls(void) {
    const char *text = "alpha beta\ngamma delta";
    NDXOcc occs[2];
    NDXHitInfo info[2];
    NDXStatus st;

    occs[0] = record(10, 5); /* gamma */
    occs[1] = record(6, 4);  /* beta, out of order */
    NDXgetHitinfo(text, (int32_t)strlen(text), 2, occs, 0, info, 8, &st);
    expect_int("order retcode", st.retcode, 110);
    expect_int("order errcode", st.errcode, 1122);

    /* The whole document, then its second line alone after the first
     * line's nine positions: the same hit relative to each text. */
    occs[0] = record(6, 9); /* beta gamma */
    occs[1] = record(10, 5);
    NDXgetHitinfo(text, (int32_t)strlen(text), 2, occs, 0, info, 8, &st);
    expect_ok("whole", &st);
    expect_int("whole crossing start", info[0].start, 6);
    expect_int("whole crossing end", info[0].end, 16);
    expect_int("whole gamma start", info[1].start, 11);
    NDXgetHitinfo(text + 11, (int32_t)strlen(text + 11), 2, occs, 9, info, 8, &st);
    expect_ok("second piece", &st);
    expect_int("piece crossing start", info[0].start, 0);
    expect_int("piece crossing end", info[0].end, 5);
    expect_int("piece gamma", info[1].start, 0);
    expect_int("piece gamma end", info[1].end, 5);

    occs[0] = record(1, 0); /* the whole document */
    NDXgetHitinfo("   \n  word", 10, 1, occs, 0, info, 8, &st);
    expect_ok("document record", &st);
    expect_int("document record start", info[0].start, 6);
    expect_int("document record end", info[0].end, 6);
}

int main(void) {
    if (!make_scratch(base, sizeof base, "ndx_hitinfo_accept")) return 1;
    if (build_index()) {
        expect_int("fox occurrences", map_query("fox", "fox"), 4);
        expect_int("lazy occurrences", map_query("lazy", "lazy"), 1);
        expect_int("nihongo occurrences", map_query(NIHONGO, NIHONGO), 2);
    }
    check_calls();
    return finish("hitinfo acceptance", base);
}
