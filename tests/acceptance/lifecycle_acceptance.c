/*
 * A C caller of the life cycle of an index, linked with libndx4base.so
 * only: it builds a main half, adds a supplementary half, deletes
 * documents, runs fuzzy queries, verifies the index, walks its keys and
 * the postings of one key, merges the halves and checks that searches,
 * verification and keys agree before and after. Exits 0 when every check
 * holds; prints each failed check.
 */
#define _POSIX_C_SOURCE 200809L
#include <stdio.h>
#include <string.h>

#include "ndx4base.h"

#include "acceptance_checks.h"

static char dir[64];

static int build_half(char operation, const char *const *texts, int32_t first, int count) {
    NDXCreateParm parm = create_parameters(1);
    NDXStatus st;
    void *h = NULL;
    int32_t currmax = 0;
    NDXcreateIndexInit(&h, "ix", dir, dir, operation, 'B', &parm, NULL, &currmax, &st);
    expect_ok("init", &st);
    if (st.retcode != 0) return 0;
    for (int i = 0; i < count; ++i) add_document(h, texts[i], first + i);
    return end_index(h);
}

/* The documents a query finds (bit d for document d) and, through min_quality,
 * the lowest match quality of their records. */
static unsigned long found(const char *q, int *min_quality) {
    NDXResult r;
    NDXStatus st;
    memset(&r, 0, sizeof r);
    r.res_type = NDX_RESULT_HANDLE;
    r.res_dataform = 1;
    NDXsearchIndex(NULL, "ix", dir, NULL, query_condition(1, NDX_COND_QUERY, q), NULL, NULL, NULL, &r, &st);
    expect_ok(q, &st);
    unsigned long docs = 0;
    *min_quality = 100;
    if (st.retcode != 0) return 0;
    NDXsearchIndex_OpenResult(r.res_handle, NULL, &st);
    NDXOcc occ[64];
    const int32_t n = r.result_occnum < 64 ? r.result_occnum : 64;
    NDXsearchIndex_GetResult(r.res_handle, 0, n, occ, NULL, NULL, &st);
    for (int32_t i = 0; i < n; ++i) {
        docs |= 1ul << occ[i].docno;
        if (occ[i].quality < *min_quality) *min_quality = occ[i].quality;
    }
    NDXsearchIndex_CloseResult(r.res_handle, NULL, &st);
    NDXsearchIndex_ReleaseResult(r.res_handle, &st);
    return docs;
}

/* The document and hit counts of a word key, walking the whole vocabulary. */
static void key_counts(const char *word, int32_t *documents, int32_t *hits, int *keys) {
    NDXStatus st;
    NDXKeyIterator *it = NULL;
    *documents = *hits = -1;
    *keys = 0;
    expect_int("key iterator", NDXkeyIteratorInit("ix", dir, 1, &it, &st), 0);
    if (it == NULL) return;
    while (NDXkeyIterator_HasMoreKeys(it, &st)) {
        char text[128];
        int32_t length = 0;
        NDXkeyIterator_GetNextKey(it, &st);
        NDXkeyIterator_GetKeyString(it, text, sizeof text, &length, &st);
        ++*keys;
        if (strcmp(text, word) != 0) continue;
        *documents = NDXkeyIterator_GetDocumentCount(it, &st);
        *hits = NDXkeyIterator_GetHitCount(it, &st);
    }
    NDXkeyIteratorTerm(it, &st);
}

/* The (document, position) postings of a key, as document * 1000 + position. */
static int postings(const char *word, long *out, int max) {
    NDXStatus st;
    NDXKeyIterator *it = NULL;
    NDXPosIterator *pos = NULL;
    int n = 0;
    NDXkeyIteratorInit("ix", dir, 1, &it, &st);
    if (it == NULL) return 0;
    NDXkeyIterator_SearchKeyString(it, word, (int32_t)strlen(word), &st);
    NDXkeyIterator_GetNextKey(it, &st);
    NDXposIteratorInit(&pos, it, &st);
    expect_ok("position iterator", &st);
    while (pos != NULL && NDXposIterator_HasMorePoss(pos, &st) && n < max) {
        out[n++] = NDXposIterator_GetDocumentNumber(pos, &st) * 1000L + NDXposIterator_GetDocumentPosition(pos, &st);
        NDXposIterator_GetNextPos(pos, &st);
    }
    NDXposIteratorTerm(pos, &st);
    NDXkeyIteratorTerm(it, &st);
    return n;
}

static void verify(const char *when, int32_t main_count, int32_t supp_count) {
    NDXStatus st;
    NDXVerifyInfo info;
    NDXverifyIndex("ix", dir, NULL, NDX_VERIFY_FULL | NDX_VERIFY_QUIET, &info, &st);
    expect_ok(when, &st);
    expect_int("live documents of the main half", info.main_count, main_count);
    expect_int("live documents of the supplementary half", info.supp_count, supp_count);
}

/* The checks that must hold before and after the merge. */
static void search_checks(void) {
    int quality = 0;
    expect_int("exact retrieval", (long)found("retrieval", &quality), 1l << 1);
    expect_int("exact quality", quality, 100);
    expect_int("fuzzy retrieval", (long)found("retrieval%60", &quality), (1l << 1) | (1l << 6));
    expect_int("fuzzy quality below 100 for the misspelling", quality < 100 && quality >= 60, 1);
    expect_int("fuzzy phrase", (long)found("\"serch engine\"%60", &quality), (1l << 0) | (1l << 6));
    expect_int("deleted documents stay out", (long)found("cats", &quality), 1l << 5);
}

int main(void) {
    static const char *const main_texts[] = {"a search engine for text", "the retrieval engine works",
                                             "cats and dogs", "an index of words"};
    static const char *const supp_texts[] = {"more cats here", "a retreival search engine"};
    if (!make_scratch(dir, sizeof dir, "ndx_lifecycle")) return 1;
    if (!build_half('N', main_texts, 0, 4) || !build_half('A', supp_texts, 5, 2)) return finish("lifecycle", dir);

    NDXStatus st;
    void *del = NULL;
    const int32_t deleted[] = {2, 3};
    NDXdeleteDoc(&del, "ix", dir, dir, deleted, 2, NULL, &st);
    expect_ok("delete", &st);
    NDXdeleteDocFinish(del, 'G', &st);

    NDXCreateParm parm;
    int32_t docnum[2] = {0, 0};
    expect_int("highest document", NDXgetIndexInfo("ix", dir, &parm, docnum, NULL, &st), 6);
    expect_int("main half documents", docnum[0], 4);
    expect_int("supplementary half documents", docnum[1], 2);
    expect_int("gram length", parm.index_type, 2);

    search_checks();
    verify("verify before the merge", 2, 2);
    int32_t documents = 0, hits = 0;
    int keys_before = 0, keys_after = 0;
    key_counts("ENGINE", &documents, &hits, &keys_before);
    expect_int("ENGINE documents of the main half", documents, 2);
    expect_int("ENGINE hits of the main half", hits, 2);
    long before[16];
    const int n_before = postings("engine", before, 16);
    expect_int("postings of ENGINE in the main half", n_before, 2);

    void *merge = NULL;
    NDX_mergeIndex(&merge, "ix", dir, dir, NULL, &st);
    expect_ok("merge", &st);
    expect_int("merged parts", st.processed_index, NDX_PROCESSED_FULL);
    NDX_mergeIndexFinish(merge, 'G', &st);
    expect_ok("merge commit", &st);

    search_checks();
    verify("verify after the merge", 4, 0);
    key_counts("ENGINE", &documents, &hits, &keys_after);
    expect_int("ENGINE documents after the merge", documents, 3);
    expect_int("ENGINE hits after the merge", hits, 3);
    /* The merge adds MORE, HERE and RETREIVAL and keeps the keys of deleted documents. */
    expect_int("keys after the merge", keys_after, keys_before + 3);
    long after[16];
    const int n_after = postings("engine", after, 16);
    expect_int("postings of ENGINE after the merge", n_after, 3);
    expect_int("first posting kept", n_after > 0 && n_before > 0 && after[0] == before[0], 1);
    expect_int("posting of document 6", n_after == 3 ? after[2] : 0, 6 * 1000L + 17);
    return finish("lifecycle", dir);
}
