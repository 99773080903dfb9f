/*
 * Patterns that leave files out of a walk: the lines of .gitignore and
 * .ndxignore files met in the walked directories, and --exclude globs.
 *
 * A pattern is only ever matched against names, never given to a shell or
 * used to build a path. Each line is one pattern, in the .gitignore form:
 *
 *   | line          | meaning                                               |
 *   |---------------|-------------------------------------------------------|
 *   | (blank), #... | nothing                                               |
 *   | name.log      | no '/' inside: matches the last name at any depth      |
 *   | /build, a/b   | a '/' at the start or inside: matches the path relative|
 *   |               | to the directory of the file that holds the pattern    |
 *   | logs/         | a trailing '/': matches directories only              |
 *   | !keep.log     | takes back an earlier match                           |
 *   | *, ?, [a-z]   | any run of characters but '/', one character, a class |
 *   | **            | as a whole part between slashes, or at either end:    |
 *   |               | any number of directories                             |
 *   | \#, \!        | a leading # or ! taken literally                      |
 *
 * The last pattern that matches decides; a directory left out is not
 * entered, so nothing below it comes back.
 */
#define _GNU_SOURCE
#include <fnmatch.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "ndx.h"

typedef struct Pattern {
    char *glob;    /* without '!', a leading '/' and a trailing '/' */
    int negated;
    int dir_only;
    int anchored;  /* matched against the relative path, not the last name */
} Pattern;

struct IgnoreSet {
    char *base;    /* the directory the patterns are relative to */
    Pattern *patterns;
    size_t count;
};

static void add_pattern(IgnoreSet *set, const char *line, size_t n) {
    while (n > 0 && (line[n - 1] == ' ' || line[n - 1] == '\t' || line[n - 1] == '\r')) --n;
    if (n == 0 || line[0] == '#') return;
    Pattern p = {0};
    if (line[0] == '!') {
        p.negated = 1;
        ++line;
        --n;
    } else if (line[0] == '\\' && n > 1 && (line[1] == '#' || line[1] == '!')) {
        ++line;
        --n;
    }
    if (n > 0 && line[n - 1] == '/') {
        p.dir_only = 1;
        --n;
    }
    p.anchored = memchr(line, '/', n) != NULL;
    if (n > 0 && line[0] == '/') {
        ++line;
        --n;
    }
    if (n == 0) return;
    p.glob = strndup(line, n);
    if (p.glob == NULL) abort();
    set->patterns = realloc(set->patterns, (set->count + 1) * sizeof *set->patterns);
    if (set->patterns == NULL) abort();
    set->patterns[set->count++] = p;
}

IgnoreSet *ignore_set_new(const char *base) {
    IgnoreSet *set = calloc(1, sizeof *set);
    if (set == NULL) abort();
    set->base = strdup(base);
    if (set->base == NULL) abort();
    return set;
}

void ignore_set_add(IgnoreSet *set, const char *pattern) { add_pattern(set, pattern, strlen(pattern)); }

IgnoreSet *ignore_set_read(const char *base, const char *file) {
    FILE *f = fopen(file, "r");
    if (f == NULL) return NULL;
    IgnoreSet *set = ignore_set_new(base);
    char *line = NULL;
    size_t capacity = 0;
    ssize_t n;
    while ((n = getline(&line, &capacity, f)) >= 0) {
        if (n > 0 && line[n - 1] == '\n') --n;
        add_pattern(set, line, (size_t)n);
    }
    free(line);
    fclose(f);
    return set;
}

void ignore_set_free(IgnoreSet *set) {
    if (set == NULL) return;
    for (size_t i = 0; i < set->count; ++i) free(set->patterns[i].glob);
    free(set->patterns);
    free(set->base);
    free(set);
}

/* Matches glob parts against path parts ('/'-separated, both), '**' being
 * any number of whole parts. */
static int match_parts(const char *glob, const char *path) {
    for (;;) {
        const size_t glob_n = strcspn(glob, "/");
        if (glob_n == 2 && strncmp(glob, "**", 2) == 0) {
            if (glob[2] == '\0') return 1;
            for (const char *p = path;; ++p) {
                if ((p == path || p[-1] == '/') && match_parts(glob + 3, p)) return 1;
                if (*p == '\0') return 0;
            }
        }
        const size_t path_n = strcspn(path, "/");
        char glob_part[NAME_MAX + 1];
        char path_part[NAME_MAX + 1];
        if (glob_n > NAME_MAX || path_n > NAME_MAX) return 0;
        snprintf(glob_part, sizeof glob_part, "%.*s", (int)glob_n, glob);
        snprintf(path_part, sizeof path_part, "%.*s", (int)path_n, path);
        if (fnmatch(glob_part, path_part, 0) != 0) return 0;
        if (glob[glob_n] == '\0' || path[path_n] == '\0') return glob[glob_n] == '\0' && path[path_n] == '\0';
        glob += glob_n + 1;
        path += path_n + 1;
    }
}

/* -1 left out, 1 taken back by a '!' pattern, 0 no pattern matches. */
static int set_decides(const IgnoreSet *set, const char *path, int is_dir) {
    const size_t base_n = strlen(set->base);
    if (strncmp(path, set->base, base_n) != 0 || path[base_n] != '/') return 0;
    const char *relative = path + base_n + 1;
    const char *slash = strrchr(relative, '/');
    const char *name = slash != NULL ? slash + 1 : relative;
    int decision = 0;
    for (size_t i = 0; i < set->count; ++i) {
        const Pattern *p = &set->patterns[i];
        if (p->dir_only && !is_dir) continue;
        const int matched = p->anchored ? match_parts(p->glob, relative) : fnmatch(p->glob, name, 0) == 0;
        if (matched) decision = p->negated ? 1 : -1;
    }
    return decision;
}

int ignore_sets_exclude(IgnoreSet *const *sets, size_t count, const char *path, int is_dir) {
    int decision = 0;
    for (size_t i = 0; i < count; ++i) {
        const int d = set_decides(sets[i], path, is_dir);
        if (d != 0) decision = d;
    }
    return decision < 0;
}
