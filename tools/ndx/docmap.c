/*
 * The document map: which file each document number of an index came from,
 * and the attributes the index was created with. It lives beside the index
 * directory (DIR/NAME.ndxmap), never inside it, and is a text file:
 *
 *   ndxmap 1
 *   codepage <1-36>
 *   gram <1-3>
 *   rule <0|1>
 *   fold <0|1>
 *   doc <docno> <+ indexed | - deleted> <absolute path to the end of the line>
 *
 * It is replaced through a temporary file and a rename, after the engine
 * has committed the change it records.
 */
#define _GNU_SOURCE
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "ndx.h"

void docmap_path(const IndexRef *ref, char *out, size_t size) {
    char index[8192];
    index_path(ref, index, sizeof index);
    snprintf(out, size, "%s.ndxmap", index);
}

void docmap_add(DocMap *map, int32_t docno, const char *path) {
    if (map->count == map->capacity) {
        map->capacity = map->capacity != 0 ? map->capacity * 2 : 64;
        map->docs = realloc(map->docs, map->capacity * sizeof *map->docs);
        if (map->docs == NULL) abort();
    }
    DocEntry *e = &map->docs[map->count++];
    e->docno = docno;
    e->live = 1;
    e->path = strdup(path);
    if (e->path == NULL) abort();
}

static int parse_header(DocMap *map, const char *line) {
    int value = 0;
    if (sscanf(line, "codepage %d", &value) == 1) map->codepage = value;
    else if (sscanf(line, "gram %d", &value) == 1) map->gram = value;
    else if (sscanf(line, "rule %d", &value) == 1) map->rule = value;
    else if (sscanf(line, "fold %d", &value) == 1) map->fold_case = value;
    else return -1;
    return 0;
}

static int parse_doc(DocMap *map, const char *line) {
    int consumed = 0;
    int docno = 0;
    char state = 0;
    if (sscanf(line, "doc %d %c %n", &docno, &state, &consumed) != 2 || consumed == 0) return -1;
    if (docno < 0 || (state != '+' && state != '-') || line[consumed] == '\0') return -1;
    docmap_add(map, docno, line + consumed);
    map->docs[map->count - 1].live = state == '+';
    return 0;
}

int docmap_load(DocMap *map, const char *path) {
    memset(map, 0, sizeof *map);
    FILE *f = fopen(path, "r");
    if (f == NULL) return -1;
    char *line = NULL;
    size_t cap = 0;
    ssize_t n;
    int bad = 0;
    int first = 1;
    while (!bad && (n = getline(&line, &cap, f)) > 0) {
        if (line[n - 1] == '\n') line[n - 1] = '\0';
        if (first) bad = strcmp(line, "ndxmap 1") != 0;
        else bad = strncmp(line, "doc ", 4) == 0 ? parse_doc(map, line) : parse_header(map, line);
        first = 0;
    }
    free(line);
    const int read_error = ferror(f);
    fclose(f);
    if (bad || first || read_error || map->codepage < 1 || map->codepage > 36) {
        docmap_free(map);
        errno = read_error ? EIO : EINVAL;
        return -1;
    }
    return 0;
}

int docmap_save(const DocMap *map, const char *path) {
    char temp[8300];
    snprintf(temp, sizeof temp, "%s.tmp", path);
    FILE *f = fopen(temp, "w");
    if (f == NULL) return -1;
    fprintf(f, "ndxmap 1\ncodepage %d\ngram %d\nrule %d\nfold %d\n", map->codepage, map->gram, map->rule,
            map->fold_case);
    for (size_t i = 0; i < map->count; ++i) {
        fprintf(f, "doc %d %c %s\n", (int)map->docs[i].docno, map->docs[i].live ? '+' : '-', map->docs[i].path);
    }
    const int failed = fflush(f) != 0 || fsync(fileno(f)) != 0;
    if (fclose(f) != 0 || failed || rename(temp, path) != 0) {
        const int saved = errno;
        unlink(temp);
        errno = saved;
        return -1;
    }
    return 0;
}

DocEntry *docmap_find_docno(DocMap *map, int32_t docno) {
    for (size_t i = 0; i < map->count; ++i) {
        if (map->docs[i].docno == docno) return &map->docs[i];
    }
    return NULL;
}

DocEntry *docmap_find_path(DocMap *map, const char *path) {
    for (size_t i = 0; i < map->count; ++i) {
        if (map->docs[i].live && strcmp(map->docs[i].path, path) == 0) return &map->docs[i];
    }
    return NULL;
}

int32_t docmap_next_docno(const DocMap *map) {
    int32_t next = 0;
    for (size_t i = 0; i < map->count; ++i) {
        if (map->docs[i].docno >= next) next = map->docs[i].docno + 1;
    }
    return next;
}

void docmap_free(DocMap *map) {
    for (size_t i = 0; i < map->count; ++i) free(map->docs[i].path);
    free(map->docs);
    memset(map, 0, sizeof *map);
}

int docmap_load_reported(const char *cmd, const IndexRef *ref, DocMap *map) {
    char path[8400];
    docmap_path(ref, path, sizeof path);
    if (docmap_load(map, path) == 0) return EXIT_DONE;
    return failure(cmd, "index %s/%s: cannot read its document map %s: %s", display_path(ref->dir), ref->name,
                   display_path(path), errno == EINVAL ? "not a document map" : strerror(errno));
}
