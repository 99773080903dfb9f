/*
 * Feeds fuzzed bytes to the readers of the document map and of its
 * journal: as a map (NAME.ndxmap, and NAME.ndxmap.new, which is read the
 * same way) and as an intent line (NAME.ndxmap.intent).
 *
 * A map either is refused (EINVAL) or loads; a loaded map saved again
 * loads to the same attributes and entries, and every entry's number is
 * found by a look-up in the opened map. A look-up of any number in an
 * opened map answers without reading outside the map. A parsed intent of
 * a deletion names only numbers from 0 to INT32_MAX.
 */
#define _GNU_SOURCE
#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "ndx.h"

/* The harness reads files by path and never reports: the two helpers of
 * main.c that the readers' files refer to are not reached. */
int failure(const char *cmd, const char *fmt, ...) {
    (void)cmd;
    (void)fmt;
    abort();
}

void index_path(const IndexRef *ref, char *out, size_t size) {
    (void)ref;
    (void)out;
    (void)size;
    abort();
}

static void check(int ok) {
    if (!ok) __builtin_trap();
}

static char scratch[64];

static void remove_scratch(void) {
    DIR *dir = opendir(scratch);
    if (dir != NULL) {
        for (struct dirent *e; (e = readdir(dir)) != NULL;) {
            char path[512];
            snprintf(path, sizeof path, "%s/%s", scratch, e->d_name);
            if (e->d_name[0] != '.') unlink(path);
        }
        closedir(dir);
    }
    rmdir(scratch);
}

static const char *scratch_path(const char *name, char *out, size_t size) {
    if (scratch[0] == '\0') {
        strcpy(scratch, "/tmp/ndxfuzz.XXXXXX");
        check(mkdtemp(scratch) != NULL);
        atexit(remove_scratch);
    }
    snprintf(out, size, "%s/%s", scratch, name);
    return out;
}

static void write_bytes(const char *path, const uint8_t *data, size_t size) {
    FILE *f = fopen(path, "wb");
    check(f != NULL);
    check(fwrite(data, 1, size, f) == size);
    fclose(f);
}

static int same_texts(char **a, size_t a_count, char **b, size_t b_count) {
    if (a_count != b_count) return 0;
    for (size_t i = 0; i < a_count; ++i) {
        if (strcmp(a[i], b[i]) != 0) return 0;
    }
    return 1;
}

static void check_same_maps(const DocMap *a, const DocMap *b) {
    check(a->codepage == b->codepage && a->gram == b->gram && a->rule == b->rule && a->fold_case == b->fold_case);
    check(a->rules.hidden == b->rules.hidden && a->rules.ignore_files == b->rules.ignore_files);
    check(same_texts(a->rules.excludes, a->rules.exclude_count, b->rules.excludes, b->rules.exclude_count));
    check(same_texts(a->roots, a->root_count, b->roots, b->root_count));
    check(a->count == b->count);
    for (size_t i = 0; i < a->count; ++i) {
        const DocEntry *x = &a->docs[i];
        const DocEntry *y = &b->docs[i];
        check(x->docno == y->docno && x->live == y->live && strcmp(x->path, y->path) == 0);
        check(x->stamp.size == y->stamp.size && (x->stamp.size < 0 || x->stamp.mtime_ns == y->stamp.mtime_ns));
    }
}

/* Every entry of a loaded map is found by a look-up in the opened map. */
static void check_lookups(const DocMap *loaded, const char *path, int32_t probe) {
    DocMap opened;
    check(docmap_open(&opened, path) == 0);
    for (size_t i = 0; i < loaded->count; ++i) {
        DocEntry entry;
        check(docmap_lookup(&opened, loaded->docs[i].docno, &entry) == 1);
        check(entry.docno == loaded->docs[i].docno);
        free(entry.path);
    }
    DocEntry entry;
    if (docmap_lookup(&opened, probe, &entry) == 1) free(entry.path);
    docmap_free(&opened);
}

static void fuzz_map(const uint8_t *data, size_t size) {
    char path[128];
    char again[128];
    scratch_path("map", path, sizeof path);
    scratch_path("again", again, sizeof again);
    write_bytes(path, data, size);
    int32_t probe = 0;
    if (size >= sizeof probe) memcpy(&probe, data + size - sizeof probe, sizeof probe);

    DocMap opened;
    if (docmap_open(&opened, path) == 0) {
        DocEntry entry;
        if (docmap_lookup(&opened, probe, &entry) == 1) free(entry.path);
        docmap_free(&opened);
    }
    DocMap map;
    if (docmap_load(&map, path) != 0) return;
    check_lookups(&map, path, probe);
    check(docmap_save(&map, again) == 0);
    DocMap reread;
    check(docmap_load(&reread, again) == 0);
    check_same_maps(&map, &reread);
    docmap_free(&reread);
    docmap_free(&map);
}

static void fuzz_intent(const uint8_t *data, size_t size) {
    char *text = strndup((const char *)data, size);
    check(text != NULL);
    Intent intent;
    journal_parse_intent(text, &intent);
    free(text);
    check(intent.kind == INTENT_DELETE || intent.count == 0);
    for (int i = 0; i < intent.count; ++i) check(intent.numbers[i] >= 0);
    check(intent.first >= 0);
    journal_free_intent(&intent);
}

int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz_map(data, size);
    fuzz_intent(data, size);
    return 0;
}
