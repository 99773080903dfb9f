/*
 * A C caller that builds a small full-text index and searches it, linked
 * with libndx4base.so only: queries with every Boolean operator and a
 * phrase, a result file with header, counts only, an in-memory result read
 * by position and by document, and a search handle reused between
 * searches. Exits 0 when every check holds; prints each failed check.
 */
#define _POSIX_C_SOURCE 200809L
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ndx4base.h"

#include "acceptance_checks.h"

static char base[64];

static const char *const documents[] = {
    "the quick brown fox", "a lazy dog sleeps", "the quick dog runs", "brown bread and butter", "fox and dog",
};

static int build_index(void) {
    const NDXCreateParm parm = create_parameters(1);
    void *h = begin_index("accept", base, &parm, NULL);
    if (h == NULL) return 0;
    for (int32_t d = 0; d < 5; ++d) add_document(h, documents[d], d + 1);
    return end_index(h);
}

static NDXSearchCond query(const char *q) { return query_condition(1, NDX_COND_QUERY, q); }

/* The number of documents a query finds, counted only. */
static long count(void **handle, const char *q) {
    NDXResult r;
    NDXStatus st;
    memset(&r, 0, sizeof r);
    r.res_type = NDX_RESULT_COUNT;
    NDXsearchIndex(handle, "accept", base, NULL, query(q), NULL, NULL, NULL, &r, &st);
    expect_ok(q, &st);
    expect_int("processed_index", st.processed_index, NDX_PROCESSED_FULL);
    return r.result_docnum;
}

static void check_queries(void) {
    static const struct {
        const char *query;
        long documents;
    } cases[] = {
        {"fox", 2},           {"quick * dog", 1},       {"fox + bread", 3},
        {"dog - quick", 2},   {"\"quick brown\"", 1},   {"\"brown quick\"", 0},
        {"!dog", 2},          {"(fox + lazy) * dog", 2}, {"missing", 0},
    };
    void *handle = NULL;
    NDXStatus st;
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        expect_int(cases[i].query, count(&handle, cases[i].query), cases[i].documents);
    }
    NDXsearchIndex_Release(&handle, &st);
    expect_int("handle released", handle != NULL, 0);
}

static void check_result_file(void) {
    NDXResult r;
    NDXStatus st;
    unsigned char header[128];
    memset(&r, 0, sizeof r);
    r.res_type = NDX_RESULT_FILE_HEADER;
    r.res_dataform = 1;
    snprintf(r.res_fname, sizeof r.res_fname, "%s/result.bin", base);
    NDXsearchIndex(NULL, "accept", base, NULL, query("dog"), NULL, NULL, NULL, &r, &st);
    expect_ok("result file", &st);
    expect_int("documents", r.result_docnum, 3);
    FILE *f = fopen(r.res_fname, "rb");
    if (f == NULL || fread(header, 1, sizeof header, f) != sizeof header) {
        printf("result file unreadable\n");
        ++failures;
    } else {
        int32_t fields[3];
        memcpy(fields, header, sizeof fields);
        expect_int("marker", fields[0], -1);
        expect_int("header documents", fields[1], 3);
        expect_int("header occurrences", fields[2], 3);
        expect_int("ascending", header[12], 0x80);
    }
    if (f != NULL) fclose(f);
    remove(r.res_fname);
}

static void check_result_handle(void) {
    NDXResult r;
    NDXStatus st;
    NDXOcc first;
    NDXOcc *occ = NULL;
    int32_t n = 0;
    memset(&r, 0, sizeof r);
    r.res_type = NDX_RESULT_HANDLE;
    r.res_dataform = 1;
    NDXsearchIndex(NULL, "accept", base, NULL, query("fox + brown"), NULL, NULL, NULL, &r, &st);
    expect_ok("handle search", &st);
    expect_int("handle documents", r.result_docnum, 3);
    NDXsearchIndex_OpenResult(r.res_handle, NULL, &st);
    expect_ok("open", &st);
    expect_int("get", NDXsearchIndex_GetResult(r.res_handle, 0, 1, &first, NULL, NULL, &st), 1);
    expect_int("first document", first.docno, 1);
    expect_int("first position", first.position, 9);
    expect_int("look", NDXsearchIndex_LookResult_Doc(r.res_handle, 0, &occ, &n, NULL, NULL, &st), 1);
    expect_int("records of document 1", n, 2);
    NDXsearchIndex_CloseResult(r.res_handle, NULL, &st);
    NDXsearchIndex_ReleaseResult(r.res_handle, &st);
}

int main(void) {
    if (!make_scratch(base, sizeof base, "ndx_search_accept")) return 1;
    if (build_index()) {
        check_queries();
        check_result_file();
        check_result_handle();
    }
    return finish("search query acceptance", base);
}
