/*
 * The document map: which file each document number of an index came from,
 * and the attributes the index was created with. It lives beside the index
 * directory (DIR/NAME.ndxmap), never inside it, and is a text file of
 * lines, each ended by a newline (the last one too):
 *
 *   ndxmap 1
 *   codepage <1-36>
 *   gram <1-3>
 *   rule <0|1>
 *   fold <0|1>
 *   doc <docno> <+ indexed | - deleted> <absolute path to the end of the line>
 *
 * The attribute lines come first, then one doc line per document in
 * ascending order of document numbers (create numbers from 0, add after the
 * highest number in use, delete only turns + into -). A search reads the map
 * into one buffer and finds the few lines it shows by a binary search on
 * those numbers, falling back to a scan when the order does not hold.
 *
 * It is replaced through a temporary file and a rename; map_journal.c
 * commits a change of the map together with the engine's change.
 */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ndx.h"

void docmap_path(const IndexRef *ref, char *out, size_t size) {
    char index[8192];
    index_path(ref, index, sizeof index);
    snprintf(out, size, "%s.ndxmap", index);
}

/* Appends an entry; the path is copied (length bytes, no NUL needed). */
static DocEntry *add_entry(DocMap *map, int32_t docno, const char *path, size_t length) {
    if (map->count == map->capacity) {
        map->capacity = map->capacity != 0 ? map->capacity * 2 : 64;
        map->docs = realloc(map->docs, map->capacity * sizeof *map->docs);
        if (map->docs == NULL) abort();
    }
    DocEntry *e = &map->docs[map->count++];
    e->docno = docno;
    e->live = 1;
    e->path = strndup(path, length);
    if (e->path == NULL) abort();
    return e;
}

void docmap_add(DocMap *map, int32_t docno, const char *path) { add_entry(map, docno, path, strlen(path)); }

/* ---- parsing in place --------------------------------------------------
 *
 * The map's file is mapped into memory and parsed where it lies: no line is
 * copied and nothing is allocated per line, and a search touches only the
 * pages of the lines it looks at. The map is only ever replaced by a rename,
 * never rewritten in place, so the mapped file keeps its size while mapped.
 * Every line, the last one too, ends with a newline: a map without one at
 * its end was cut short.
 */

/* Maps a whole regular file read-only; an empty file is not a map (EINVAL). */
static int map_file(const char *path, DocMap *map) {
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st;
    int failed = fstat(fd, &st) != 0;
    if (!failed && (!S_ISREG(st.st_mode) || st.st_size == 0)) {
        errno = EINVAL;
        failed = 1;
    }
    if (!failed) {
        void *text = mmap(NULL, (size_t)st.st_size, PROT_READ, MAP_PRIVATE, fd, 0);
        failed = text == MAP_FAILED;
        if (!failed) {
            map->text = text;
            map->size = (size_t)st.st_size;
        }
    }
    const int saved = errno;
    close(fd);
    errno = saved;
    return failed ? -1 : 0;
}

typedef struct Line {
    const char *at;
    size_t length; /* without the newline */
} Line;

/* The line that starts at *pos; moves *pos past it. 0 at the end of the text. */
static int next_line(const DocMap *map, size_t *pos, Line *line) {
    if (*pos >= map->size) return 0;
    const char *at = map->text + *pos;
    const char *newline = memchr(at, '\n', map->size - *pos);
    line->at = at;
    line->length = (size_t)(newline - at);
    *pos += line->length + 1;
    return 1;
}

/* A decimal number without sign from *p (at least one digit, at most INT32_MAX); moves *p past it. */
static int parse_number(const char **p, const char *end, int32_t *value) {
    const char *at = *p;
    int64_t v = 0;
    while (at < end && *at >= '0' && *at <= '9' && v <= INT32_MAX) v = v * 10 + (*at++ - '0');
    if (at == *p || v > INT32_MAX) return -1;
    *value = (int32_t)v;
    *p = at;
    return 0;
}

/* Whether the line starts with word (a keyword and its blank); moves *p past it. */
static int starts_with(const Line *line, const char *word, const char **p) {
    const size_t n = strlen(word);
    if (line->length < n || memcmp(line->at, word, n) != 0) return 0;
    *p = line->at + n;
    return 1;
}

/* "<keyword> <number>" of the attributes. */
static int parse_attribute(DocMap *map, const Line *line) {
    static const char *const keywords[] = {"codepage ", "gram ", "rule ", "fold "};
    int *const fields[] = {&map->codepage, &map->gram, &map->rule, &map->fold_case};
    const char *end = line->at + line->length;
    for (size_t i = 0; i < sizeof keywords / sizeof *keywords; ++i) {
        const char *p = NULL;
        int32_t value = 0;
        if (!starts_with(line, keywords[i], &p)) continue;
        if (parse_number(&p, end, &value) != 0 || p != end) return -1;
        *fields[i] = value;
        return 0;
    }
    return -1;
}

/* A document's line, "doc <docno> <+|-> <path>"; the path is not copied. */
typedef struct DocLine {
    int32_t docno;
    char live;
    const char *path;
    size_t path_length;
} DocLine;

static int parse_doc(const Line *line, DocLine *doc) {
    const char *end = line->at + line->length;
    const char *p = NULL;
    if (!starts_with(line, "doc ", &p) || parse_number(&p, end, &doc->docno) != 0) return -1;
    if (end - p < 4 || p[0] != ' ' || (p[1] != '+' && p[1] != '-') || p[2] != ' ') return -1;
    doc->live = p[1] == '+';
    doc->path = p + 3;
    doc->path_length = (size_t)(end - doc->path);
    return memchr(doc->path, '\0', doc->path_length) == NULL ? 0 : -1;
}

/* Fails with EINVAL, freeing what the map holds. */
static int not_a_map(DocMap *map) {
    docmap_free(map);
    errno = EINVAL;
    return -1;
}

int docmap_open(DocMap *map, const char *path) {
    memset(map, 0, sizeof *map);
    if (map_file(path, map) != 0) return -1;
    if (map->text[map->size - 1] != '\n') return not_a_map(map);
    size_t pos = 0;
    Line line;
    if (!next_line(map, &pos, &line) || line.length != 8 || memcmp(line.at, "ndxmap 1", 8) != 0) return not_a_map(map);
    map->docs_at = map->size;
    for (size_t at = pos; next_line(map, &pos, &line); at = pos) {
        const char *unused = NULL;
        if (starts_with(&line, "doc ", &unused)) {
            map->docs_at = at;
            break;
        }
        if (parse_attribute(map, &line) != 0) return not_a_map(map);
    }
    if (map->codepage < 1 || map->codepage > 36) return not_a_map(map);
    return 0;
}

int docmap_load(DocMap *map, const char *path) {
    if (docmap_open(map, path) != 0) return -1;
    size_t pos = map->docs_at;
    Line line;
    DocLine doc;
    while (next_line(map, &pos, &line)) {
        if (parse_doc(&line, &doc) != 0) return not_a_map(map);
        add_entry(map, doc.docno, doc.path, doc.path_length)->live = doc.live;
    }
    return 0;
}

/* The document line that starts at or after from (from itself when a line starts there). */
static size_t line_start_from(const DocMap *map, size_t lo, size_t from) {
    if (from == lo || map->text[from - 1] == '\n') return from;
    const char *newline = memchr(map->text + from, '\n', map->size - from);
    return (size_t)(newline - map->text) + 1;
}

/* Binary search of the document lines, which the map keeps in ascending order. */
static int find_sorted(const DocMap *map, int32_t docno, DocLine *doc) {
    size_t lo = map->docs_at;
    size_t hi = map->size;
    while (lo < hi) {
        const size_t mid = lo + (hi - lo) / 2;
        size_t pos = line_start_from(map, lo, mid);
        if (pos >= hi) {
            hi = mid; /* no line starts in [mid, hi) */
            continue;
        }
        const size_t start = pos;
        Line line;
        next_line(map, &pos, &line);
        if (parse_doc(&line, doc) != 0) return -1;
        if (doc->docno == docno) return 1;
        if (doc->docno < docno) lo = pos;
        else hi = start;
    }
    return 0;
}

/* Every document line in turn, for a map whose lines are out of order. */
static int find_scanning(const DocMap *map, int32_t docno, DocLine *doc) {
    size_t pos = map->docs_at;
    Line line;
    while (next_line(map, &pos, &line)) {
        if (parse_doc(&line, doc) != 0) return -1;
        if (doc->docno == docno) return 1;
    }
    return 0;
}

int docmap_lookup(const DocMap *map, int32_t docno, DocEntry *entry) {
    DocLine doc;
    int found = find_sorted(map, docno, &doc);
    if (found == 0) found = find_scanning(map, docno, &doc);
    if (found < 0) errno = EINVAL;
    if (found != 1) return found;
    entry->docno = doc.docno;
    entry->live = doc.live;
    entry->path = strndup(doc.path, doc.path_length);
    if (entry->path == NULL) abort();
    return 1;
}

static int write_map(FILE *f, const void *context) {
    const DocMap *map = context;
    fprintf(f, "ndxmap 1\ncodepage %d\ngram %d\nrule %d\nfold %d\n", map->codepage, map->gram, map->rule,
            map->fold_case);
    for (size_t i = 0; i < map->count; ++i) {
        fprintf(f, "doc %d %c %s\n", (int)map->docs[i].docno, map->docs[i].live ? '+' : '-', map->docs[i].path);
    }
    return ferror(f) ? -1 : 0;
}

int docmap_save(const DocMap *map, const char *path) { return replace_file(path, write_map, map); }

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
    if (map->text != NULL) munmap((void *)map->text, map->size);
    memset(map, 0, sizeof *map);
}

int docmap_failure(const char *cmd, const IndexRef *ref) {
    char path[8400];
    docmap_path(ref, path, sizeof path);
    return failure(cmd, "index %s/%s: cannot read its document map %s: %s", display_path(ref->dir), ref->name,
                   display_path(path), errno == EINVAL ? "not a document map" : strerror(errno));
}

int docmap_load_reported(const char *cmd, const IndexRef *ref, DocMap *map, int entries) {
    char path[8400];
    docmap_path(ref, path, sizeof path);
    if ((entries ? docmap_load(map, path) : docmap_open(map, path)) == 0) return EXIT_DONE;
    return docmap_failure(cmd, ref);
}
