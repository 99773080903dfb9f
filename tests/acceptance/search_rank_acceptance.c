/*
 * A C caller that builds a full-text index of 300 documents and reads it
 * back ranked and through a result handle that outgrows its memory:
 * a ranked search keeps the five documents with the most occurrences and
 * fills the caller's rank entries; an in-memory result of 300 records with
 * a 4096-byte budget spills into a work file in the output directory,
 * reads back completely by document, and takes the work file with it when
 * released. Exits 0 when every check holds; prints each failed check.
 */
#define _POSIX_C_SOURCE 200809L
#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "ndx4base.h"

#include "acceptance_checks.h"

enum { kDocuments = 300 };

static char base[64];

/* Document d holds "owl" d % 5 + 1 times. */
static int build_index(void) {
    const NDXCreateParm parm = create_parameters(1);
    void *h = begin_index("ranked", base, &parm, NULL);
    if (h == NULL) return 0;
    int added = 1;
    for (int32_t d = 1; d <= kDocuments && added; ++d) {
        char text[64] = "";
        for (int i = 0; i <= d % 5; ++i) strcat(text, "owl ");
        added = add_document(h, text, d);
    }
    return end_index(h);
}

static NDXSearchCond owl(void) { return query_condition(1, NDX_COND_QUERY, "owl"); }

static void check_ranked(void) {
    NDXRankInfo rank;
    NDXRankDoc entries[5];
    NDXResult r;
    NDXStatus st;
    memset(&rank, 0, sizeof rank);
    memset(entries, 0, sizeof entries);
    memset(&r, 0, sizeof r);
    rank.rankcount = 5;
    rank.rankdoc = entries;
    rank.weight_option = NDX_RANK_TF | NDX_RANK_IDF;
    r.res_type = NDX_RESULT_HANDLE;
    r.res_dataform = 1;
    NDXsearchIndex(NULL, "ranked", base, NULL, owl(), &rank, NULL, NULL, &r, &st);
    expect_ok("ranked search", &st);
    expect_int("ranked documents", r.result_docnum, 5);
    expect_int("ranked records", r.result_occnum, 25);
    for (int i = 0; i < 5; ++i) {
        /* Five occurrences each and equal scores: by ascending number. */
        expect_int("rank entry document", entries[i].docno, 4 + 5 * i);
        expect_int("rank entry first record", entries[i].occ_index, 5 * i);
        expect_int("rank entry records", entries[i].occ_count, 5);
    }
    NDXsearchIndex_OpenResult(r.res_handle, NULL, &st);
    NDXOcc *occ = NULL;
    int32_t n = 0;
    float score = 0;
    NDXsearchIndex_LookResult_Doc(r.res_handle, 0, &occ, &n, &score, NULL, &st);
    expect_ok("ranked look", &st);
    expect_int("score of the first document", score == entries[0].score, 1);
    expect_int("score is positive", score > 0.35f, 1);
    NDXsearchIndex_ReleaseResult(r.res_handle, &st);
    expect_ok("ranked release", &st);
}

static int work_files(void) {
    int found = 0;
    DIR *dir = opendir(base);
    if (dir == NULL) return -1;
    for (struct dirent *e = readdir(dir); e != NULL; e = readdir(dir)) found += e->d_name[0] == '!';
    closedir(dir);
    return found;
}

static void check_spilled_handle(void) {
    NDXResult r;
    NDXStatus st;
    memset(&r, 0, sizeof r);
    r.res_type = NDX_RESULT_HANDLE;
    r.res_dataform = 2; /* one record per document */
    r.res_handle_memory = 4096;
    NDXsearchIndex(NULL, "ranked", base, base, owl(), NULL, NULL, NULL, &r, &st);
    expect_ok("spilled search", &st);
    expect_int("spilled documents", r.result_docnum, kDocuments);
    expect_int("work file made", work_files(), 1);
    NDXsearchIndex_OpenResult(r.res_handle, NULL, &st);
    expect_ok("spilled open", &st);
    long sum = 0;
    int32_t read = 0;
    for (;;) {
        NDXOcc *occ = NULL;
        int32_t n = 0;
        NDXsearchIndex_LookResult_Doc(r.res_handle, -1, &occ, &n, NULL, NULL, &st);
        if (st.retcode != 0 || occ == NULL) break;
        sum += occ[0].docno;
        ++read;
    }
    expect_int("read to the end", st.retcode, 123);
    expect_int("documents read", read, kDocuments);
    expect_int("sum of document numbers", sum, (long)kDocuments * (kDocuments + 1) / 2);
    NDXsearchIndex_CloseResult(r.res_handle, NULL, &st);
    NDXsearchIndex_ReleaseResult(r.res_handle, &st);
    expect_ok("spilled release", &st);
    expect_int("work file removed", work_files(), 0);
}

int main(void) {
    if (!make_scratch(base, sizeof base, "ndx_rank_accept")) return 1;
    if (build_index()) {
        check_ranked();
        check_spilled_handle();
    }
    return finish("search rank acceptance", base);
}
