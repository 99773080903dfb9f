/*
 * The document map: which file each document number of an index came from,
 * with the size and modification time the file had when it was read, the
 * attributes the index was created with, and what its walks leave out and
 * start from. It lives beside the index directory (DIR/NAME.ndxmap), never
 * inside it, and is a text file of lines, each ended by a newline (the last
 * one too):
 *
 *   ndxmap 2
 *   codepage <1-36>
 *   gram <1-3>
 *   rule <0|1>
 *   fold <0|1>
 *   hidden <0|1>            walks enter hidden entries
 *   ignore <0|1>            walks honour .gitignore and .ndxignore files
 *   exclude <glob>          any number: --exclude globs
 *   root <absolute path>    any number: the paths create and add were given
 *   doc <docno> <+ indexed | - deleted> <size> <mtime in ns> <absolute path
 *       to the end of the line>
 *
 * A map of version 1 has no walk lines (its walks took everything) and its
 * doc lines have no size and time: "doc <docno> <+|-> <path>".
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
static DocEntry *add_entry(DocMap *map, int32_t docno, const char *path, size_t length, const FileStamp *stamp) {
    if (map->count == map->capacity) {
        map->capacity = map->capacity != 0 ? map->capacity * 2 : 64;
        map->docs = realloc(map->docs, map->capacity * sizeof *map->docs);
        if (map->docs == NULL) abort();
    }
    DocEntry *e = &map->docs[map->count++];
    e->docno = docno;
    e->live = 1;
    e->stamp = *stamp;
    e->path = strndup(path, length);
    if (e->path == NULL) abort();
    return e;
}

void docmap_add(DocMap *map, int32_t docno, const char *path, const FileStamp *stamp) {
    add_entry(map, docno, path, strlen(path), stamp);
}

static char **add_text(char **list, size_t *count, const char *text, size_t length) {
    list = realloc(list, (*count + 1) * sizeof *list);
    if (list == NULL) abort();
    list[*count] = strndup(text, length);
    if (list[(*count)++] == NULL) abort();
    return list;
}

void docmap_add_root(DocMap *map, const char *root) {
    for (size_t i = 0; i < map->root_count; ++i) {
        if (path_is_below(root, map->roots[i])) return; /* walked with that root already */
    }
    map->roots = add_text(map->roots, &map->root_count, root, strlen(root));
}

void docmap_add_exclude(DocMap *map, const char *glob) {
    map->rules.excludes = add_text(map->rules.excludes, &map->rules.exclude_count, glob, strlen(glob));
}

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

/* A decimal number without sign from *p (at least one digit, at most max); moves *p past it. */
static int parse_wide_number(const char **p, const char *end, int64_t max, int64_t *value) {
    const char *at = *p;
    int64_t v = 0;
    while (at < end && *at >= '0' && *at <= '9') {
        if (v > (max - (*at - '0')) / 10) return -1;
        v = v * 10 + (*at++ - '0');
    }
    if (at == *p) return -1;
    *value = v;
    *p = at;
    return 0;
}

static int parse_number(const char **p, const char *end, int32_t *value) {
    int64_t v = 0;
    if (parse_wide_number(p, end, INT32_MAX, &v) != 0) return -1;
    *value = (int32_t)v;
    return 0;
}

/* Whether the line starts with word (a keyword and its blank); moves *p past it. */
static int starts_with(const Line *line, const char *word, const char **p) {
    const size_t n = strlen(word);
    if (line->length < n || memcmp(line->at, word, n) != 0) return 0;
    *p = line->at + n;
    return 1;
}

/* "<keyword> <number>" or "<keyword> <text>" of the attributes. */
static int parse_attribute(DocMap *map, const Line *line) {
    static const char *const keywords[] = {"codepage ", "gram ", "rule ", "fold ", "hidden ", "ignore "};
    int *const fields[] = {&map->codepage,    &map->gram, &map->rule, &map->fold_case, &map->rules.hidden,
                           &map->rules.ignore_files};
    const char *end = line->at + line->length;
    const char *text = NULL;
    /* A NUL byte cannot stand in a glob or a path: the line is damaged. */
    if (memchr(line->at, '\0', line->length) != NULL) return -1;
    if (map->version >= 2 && starts_with(line, "exclude ", &text) && text < end) {
        map->rules.excludes = add_text(map->rules.excludes, &map->rules.exclude_count, text, (size_t)(end - text));
        return 0;
    }
    if (map->version >= 2 && starts_with(line, "root /", &text)) {
        --text;
        map->roots = add_text(map->roots, &map->root_count, text, (size_t)(end - text));
        return 0;
    }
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

/* A document's line, "doc <docno> <+|-> [<size> <mtime>] <path>"; the path
 * is not copied. */
typedef struct DocLine {
    int32_t docno;
    char live;
    FileStamp stamp;
    const char *path;
    size_t path_length;
} DocLine;

/* " <size> <mtime>" of a version 2 line; " - -" when they are not known. */
static int parse_stamp(const char **p, const char *end, FileStamp *stamp) {
    int64_t size = 0;
    int64_t mtime = 0;
    if (end - *p < 2 || **p != ' ') return -1;
    ++*p;
    if (end - *p >= 3 && memcmp(*p, "- -", 3) == 0) {
        *p += 3;
        return 0;
    }
    if (parse_wide_number(p, end, INT64_MAX, &size) != 0 || *p == end || **p != ' ') return -1;
    ++*p;
    if (parse_wide_number(p, end, INT64_MAX, &mtime) != 0) return -1;
    stamp->size = size;
    stamp->mtime_ns = mtime;
    return 0;
}

static int parse_doc(const DocMap *map, const Line *line, DocLine *doc) {
    const char *end = line->at + line->length;
    const char *p = NULL;
    if (!starts_with(line, "doc ", &p) || parse_number(&p, end, &doc->docno) != 0) return -1;
    if (end - p < 2 || p[0] != ' ' || (p[1] != '+' && p[1] != '-')) return -1;
    doc->live = p[1] == '+';
    p += 2;
    doc->stamp.size = -1;
    doc->stamp.mtime_ns = 0;
    if (map->version >= 2 && parse_stamp(&p, end, &doc->stamp) != 0) return -1;
    if (end - p < 2 || p[0] != ' ') return -1;
    doc->path = p + 1;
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
    if (!next_line(map, &pos, &line) || line.length != 8 || memcmp(line.at, "ndxmap ", 7) != 0 ||
        (line.at[7] != '1' && line.at[7] != '2')) {
        return not_a_map(map);
    }
    map->version = line.at[7] - '0';
    /* A map of version 1 was made by walks that took every file. */
    map->rules.hidden = map->version == 1;
    map->rules.ignore_files = map->version != 1;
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
        if (parse_doc(map, &line, &doc) != 0) return not_a_map(map);
        add_entry(map, doc.docno, doc.path, doc.path_length, &doc.stamp)->live = doc.live;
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
        if (parse_doc(map, &line, doc) != 0) return -1;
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
        if (parse_doc(map, &line, doc) != 0) return -1;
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
    entry->stamp = doc.stamp;
    entry->path = strndup(doc.path, doc.path_length);
    if (entry->path == NULL) abort();
    return 1;
}

static int write_map(FILE *f, const void *context) {
    const DocMap *map = context;
    fprintf(f, "ndxmap 2\ncodepage %d\ngram %d\nrule %d\nfold %d\nhidden %d\nignore %d\n", map->codepage, map->gram,
            map->rule, map->fold_case, map->rules.hidden, map->rules.ignore_files);
    for (size_t i = 0; i < map->rules.exclude_count; ++i) fprintf(f, "exclude %s\n", map->rules.excludes[i]);
    for (size_t i = 0; i < map->root_count; ++i) fprintf(f, "root %s\n", map->roots[i]);
    for (size_t i = 0; i < map->count; ++i) {
        const DocEntry *e = &map->docs[i];
        fprintf(f, "doc %d %c ", (int)e->docno, e->live ? '+' : '-');
        if (e->stamp.size < 0) fputs("- -", f); /* read from a map of version 1 */
        else fprintf(f, "%lld %lld", e->stamp.size, e->stamp.mtime_ns);
        fprintf(f, " %s\n", e->path);
    }
    return ferror(f) ? -1 : 0;
}

int docmap_save(const DocMap *map, const char *path) { return replace_file(path, write_map, map); }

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

static void free_texts(char **list, size_t count) {
    for (size_t i = 0; i < count; ++i) free(list[i]);
    free(list);
}

void docmap_free(DocMap *map) {
    for (size_t i = 0; i < map->count; ++i) free(map->docs[i].path);
    free(map->docs);
    free_texts(map->rules.excludes, map->rules.exclude_count);
    free_texts(map->roots, map->root_count);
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
