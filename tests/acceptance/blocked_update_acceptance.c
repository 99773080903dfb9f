/*
 * A C caller of an index kept in block files, linked with libndx4base.so
 * only: it builds an index whose postings the build puts in block files,
 * deletes documents, adds a supplementary half and merges it, and after
 * each step checks the searches, the verification and the block files
 * themselves: the SB, ND and LF files in the index directory, the main
 * half's companions (free-block lists and slot directory) describing
 * exactly the blocks the files hold, no sequential posting file in a
 * blocked half, and blocks of the previous version freed by an update.
 * Exits 0 when every check holds; prints each failed check.
 */
#define _POSIX_C_SOURCE 200809L
#include <dirent.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include "ndx4base.h"

#include "acceptance_checks.h"

static char dir[64];
static const int32_t kDocuments = 30;
static const uint32_t kLfBlock = 4096;

/* Document d: "red" often (its postings grow into a tree), "blue" in even
 * documents and a word of its own ("w" and letters of d). */
static void document_text(int32_t d, char *text, size_t size) {
    char own[16];
    snprintf(own, sizeof own, "w%c%c", 'a' + d % 26, 'a' + d / 26);
    size_t used = 0;
    for (int r = 0; r < 60 && used + 32 < size; ++r) {
        used += (size_t)snprintf(text + used, size - used, "red red red red %s %s ", d % 2 == 0 ? "blue" : "gray", own);
    }
}

static NDXCreateParm blocked_parameters(void) {
    NDXCreateParm parm = create_parameters(1);
    parm.block_threshold = 1; /* MB: every new index goes to block files */
    parm.block_size = 4;      /* KB of an LF block */
    return parm;
}

static NDXSysParm quiet_parameters(void) {
    NDXSysParm sys;
    memset(&sys, 0, sizeof sys);
    sys.poolsize = 8192;
    sys.displaylog = 'N';
    return sys;
}

static void build(char operation, int32_t first, int32_t last) {
    const NDXCreateParm parm = blocked_parameters();
    const NDXSysParm sys = quiet_parameters();
    NDXStatus st;
    void *h = NULL;
    int32_t currmax = 0;
    NDXcreateIndexInit(&h, "ix", dir, dir, operation, 'B', &parm, &sys, &currmax, &st);
    expect_ok("init", &st);
    if (st.retcode != 0) return;
    for (int32_t d = first; d <= last; ++d) {
        char text[4096];
        document_text(d, text, sizeof text);
        add_document(h, text, d);
    }
    end_index(h);
}

/* ---- the files ----------------------------------------------------------- */

/* A file of the index is a plain file or a directory of pieces 0000, 0001, ...;
 * its size, or -1 when it does not exist. */
static long long stream_size(const char *path) {
    struct stat st;
    if (stat(path, &st) != 0) return -1;
    if (!S_ISDIR(st.st_mode)) return (long long)st.st_size;
    long long total = 0;
    DIR *d = opendir(path);
    if (d == NULL) return -1;
    struct dirent *e;
    while ((e = readdir(d)) != NULL) {
        if (e->d_name[0] == '.') continue;
        char piece[512];
        snprintf(piece, sizeof piece, "%s/%s", path, e->d_name);
        if (stat(piece, &st) == 0) total += (long long)st.st_size;
    }
    closedir(d);
    return total;
}

/* Reads up to size bytes from the start of a file of the index; the count read. */
static size_t read_stream(const char *path, uint8_t *out, size_t size) {
    char piece[512];
    struct stat st;
    snprintf(piece, sizeof piece, "%s", path);
    if (stat(path, &st) == 0 && S_ISDIR(st.st_mode)) snprintf(piece, sizeof piece, "%s/0000", path);
    FILE *f = fopen(piece, "rb");
    if (f == NULL) return 0;
    const size_t n = fread(out, 1, size, f);
    fclose(f);
    return n;
}

static uint32_t big_endian(const uint8_t *p) {
    return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | (uint32_t)p[3];
}

static void index_file(char *out, size_t size, const char *name) { snprintf(out, size, "%s/ix/%s", dir, name); }

/* Checks the LF file against the main half's free-block list and returns
 * the number of free blocks the list holds (-1 when it cannot be read). */
static long check_leaf_files(const char *step) {
    char path[256];
    char what[128];
    index_file(path, sizeof path, "ndx.PLF");
    const long long lf_size = stream_size(path);
    snprintf(what, sizeof what, "%s: LF file holds whole blocks", step);
    expect_int(what, lf_size > 0 && lf_size % kLfBlock == 0, 1);

    static uint8_t list[1 << 20];
    index_file(path, sizeof path, "Fullmain/ndx.PLC");
    const size_t n = read_stream(path, list, sizeof list);
    snprintf(what, sizeof what, "%s: free-block list header", step);
    expect_int(what, n >= 124, 1);
    if (n < 124) return -1;
    snprintf(what, sizeof what, "%s: free-block list marked valid", step);
    expect_int(what, list[0] == 1 && list[1] == 0 && list[2] == 0 && list[3] == 0, 1);
    snprintf(what, sizeof what, "%s: free-block list block size", step);
    expect_int(what, big_endian(list + 4), kLfBlock);
    const uint32_t blocks = big_endian(list + 8);
    snprintf(what, sizeof what, "%s: free-block list counts the LF file's blocks", step);
    expect_int(what, (long)blocks, (long)(lf_size / kLfBlock));
    const uint32_t free_count = big_endian(list + 12);
    snprintf(what, sizeof what, "%s: free-block list length", step);
    expect_int(what, (long)n, 124 + 4 * (long)free_count);
    uint32_t previous = 0;
    for (uint32_t i = 0; i < free_count && 124 + 4 * (size_t)i + 4 <= n; ++i) {
        const uint32_t block = big_endian(list + 124 + 4 * i);
        snprintf(what, sizeof what, "%s: free block %u ascending and inside the file", step, (unsigned)block);
        expect_int(what, block < blocks && (i == 0 || block > previous), 1);
        previous = block;
    }
    return (long)free_count;
}

/* The block files and companions of a blocked main half, and no posting file. */
static void check_blocked_main(const char *step) {
    static const char *const kFiles[] = {"ndx.PSB", "ndx.PND", "ndx.PLF", "Fullmain/ndx.PSC",
                                         "Fullmain/ndx.PNC", "Fullmain/ndx.PLC", "Fullmain/ndx.KEY"};
    char path[256];
    char what[128];
    for (size_t i = 0; i < sizeof kFiles / sizeof *kFiles; ++i) {
        index_file(path, sizeof path, kFiles[i]);
        snprintf(what, sizeof what, "%s: %s exists", step, kFiles[i]);
        expect_int(what, stream_size(path) >= 0, 1);
    }
    index_file(path, sizeof path, "Fullmain/ndx.POS");
    snprintf(what, sizeof what, "%s: no posting file in the blocked main half", step);
    expect_int(what, stream_size(path) < 0, 1);
    index_file(path, sizeof path, "Fullmain.new");
    snprintf(what, sizeof what, "%s: no new half left", step);
    expect_int(what, stream_size(path) < 0, 1);
}

/* ---- searches and verification -------------------------------------------- */

static long count_of(const char *q) {
    NDXResult r;
    NDXStatus st;
    memset(&r, 0, sizeof r);
    r.res_type = NDX_RESULT_COUNT;
    NDXsearchIndex(NULL, "ix", dir, NULL, query_condition(1, NDX_COND_QUERY, q), NULL, NULL, NULL, &r, &st);
    expect_ok(q, &st);
    return st.retcode == 0 ? r.result_docnum : -1;
}

static void check_documents(const char *step, const int live[], int32_t last) {
    char what[128];
    long red = 0;
    long blue = 0;
    for (int32_t d = 0; d <= last; ++d) {
        red += live[d];
        blue += live[d] && d % 2 == 0;
    }
    snprintf(what, sizeof what, "%s: documents with red", step);
    expect_int(what, count_of("red"), red);
    snprintf(what, sizeof what, "%s: documents with blue", step);
    expect_int(what, count_of("blue"), blue);
    for (int32_t d = 0; d <= last; ++d) {
        char own[16];
        snprintf(own, sizeof own, "w%c%c", 'a' + d % 26, 'a' + d / 26);
        snprintf(what, sizeof what, "%s: document %d's own word", step, (int)d);
        expect_int(what, count_of(own), live[d]);
    }
    NDXVerifyInfo info;
    NDXStatus st;
    NDXverifyIndex("ix", dir, NULL, NDX_VERIFY_FULL | NDX_VERIFY_QUIET, &info, &st);
    snprintf(what, sizeof what, "%s: verification", step);
    expect_ok(what, &st);
    snprintf(what, sizeof what, "%s: verified live documents", step);
    expect_int(what, (long)info.main_count + info.supp_count, red);
}

static void delete_documents(const int32_t *docs, int32_t count) {
    NDXStatus st;
    void *h = NULL;
    NDXdeleteDoc(&h, "ix", dir, dir, docs, count, NULL, &st);
    expect_ok("delete", &st);
    if (st.retcode != 0) return;
    NDXdeleteDocFinish(h, 'G', &st);
    expect_ok("delete finish", &st);
}

int main(void) {
    if (!make_scratch(dir, sizeof dir, "ndxblocked")) return 1;
    int live[64] = {0};
    for (int32_t d = 0; d < kDocuments; ++d) live[d] = 1;

    build('N', 0, kDocuments - 1);
    check_blocked_main("build");
    const long free_after_build = check_leaf_files("build");
    check_documents("build", live, kDocuments - 1);

    const int32_t gone[] = {0, 7, 21, 29};
    delete_documents(gone, 4);
    for (size_t i = 0; i < sizeof gone / sizeof *gone; ++i) live[gone[i]] = 0;
    check_blocked_main("deletion");
    char path[256];
    index_file(path, sizeof path, "Fulldel/Main.DEL");
    expect_int("deletion: no deletion list for the blocked half", stream_size(path) < 0, 1);
    const long free_after_deletion = check_leaf_files("deletion");
    expect_int("deletion: the previous version's leaves are free", free_after_deletion > free_after_build, 1);
    check_documents("deletion", live, kDocuments - 1);

    build('A', kDocuments, kDocuments + 4);
    for (int32_t d = kDocuments; d <= kDocuments + 4; ++d) live[d] = 1;
    index_file(path, sizeof path, "Fullsupp/ndx.POS");
    expect_int("add: the supplementary half has a posting file", stream_size(path) > 0, 1);
    check_documents("add", live, kDocuments + 4);

    const int32_t more_gone[] = {3, kDocuments + 1};
    delete_documents(more_gone, 2);
    live[3] = live[kDocuments + 1] = 0;
    check_documents("deletion in both halves", live, kDocuments + 4);

    NDXStatus st;
    void *merge = NULL;
    NDXSysParm sys = quiet_parameters();
    NDX_mergeIndex(&merge, "ix", dir, dir, &sys, &st);
    expect_ok("merge", &st);
    if (st.retcode == 0) {
        NDX_mergeIndexFinish(merge, 'G', &st);
        expect_ok("merge finish", &st);
    }
    check_blocked_main("merge");
    check_leaf_files("merge");
    index_file(path, sizeof path, "Fullsupp");
    expect_int("merge: the supplementary half is gone", stream_size(path) < 0, 1);
    check_documents("merge", live, kDocuments + 4);
    return finish("blocked_update_acceptance", dir);
}
