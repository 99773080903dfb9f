/*
 * The files to index: paths walked recursively in byte order of their
 * names, and documents read whole.
 */
#define _GNU_SOURCE
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ndx.h"

static void add_path(PathList *list, const char *path) {
    if (list->count == list->capacity) {
        list->capacity = list->capacity != 0 ? list->capacity * 2 : 256;
        list->paths = realloc(list->paths, list->capacity * sizeof *list->paths);
        if (list->paths == NULL) abort();
    }
    list->paths[list->count] = strdup(path);
    if (list->paths[list->count++] == NULL) abort();
}

static int by_name(const struct dirent **a, const struct dirent **b) { return strcmp((*a)->d_name, (*b)->d_name); }

static int not_dot(const struct dirent *e) { return strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0; }

static size_t walk(const char *cmd, const char *path, PathList *list);

static size_t walk_directory(const char *cmd, const char *path, PathList *list) {
    struct dirent **entries = NULL;
    const int n = scandir(path, &entries, not_dot, by_name);
    if (n < 0) {
        failure(cmd, "cannot read directory %s: %s (skipped)", display_path(path), strerror(errno));
        return 1;
    }
    size_t problems = 0;
    for (int i = 0; i < n; ++i) {
        char child[PATH_MAX];
        if ((size_t)snprintf(child, sizeof child, "%s/%s", path, entries[i]->d_name) >= sizeof child) {
            problems += (size_t)failure(cmd, "path too long in %s (skipped)", display_path(path));
        } else {
            problems += walk(cmd, child, list);
        }
        free(entries[i]);
    }
    free(entries);
    return problems;
}

/* Directories found inside a walk are entered only when they are real
 * directories, so that a symbolic link cannot lead the walk in circles. */
static size_t walk(const char *cmd, const char *path, PathList *list) {
    struct stat st;
    if (lstat(path, &st) != 0) {
        failure(cmd, "cannot read %s: %s (skipped)", display_path(path), strerror(errno));
        return 1;
    }
    if (S_ISDIR(st.st_mode)) return walk_directory(cmd, path, list);
    if (S_ISLNK(st.st_mode) && stat(path, &st) != 0) {
        failure(cmd, "cannot read %s: %s (skipped)", display_path(path), strerror(errno));
        return 1;
    }
    if (S_ISREG(st.st_mode)) add_path(list, path);
    return 0;
}

size_t collect_files(const char *cmd, const char *path, PathList *list) {
    char *real = realpath(path, NULL);
    if (real == NULL) {
        failure(cmd, "cannot read %s: %s (skipped)", path, strerror(errno));
        return 1;
    }
    struct stat st;
    size_t problems = 0;
    if (stat(real, &st) == 0 && S_ISDIR(st.st_mode)) {
        problems = walk_directory(cmd, real, list);
    } else if (stat(real, &st) == 0 && S_ISREG(st.st_mode)) {
        add_path(list, real);
    } else {
        problems = (size_t)failure(cmd, "%s is not a file or directory (skipped)", path);
    }
    free(real);
    return problems;
}

void path_list_free(PathList *list) {
    for (size_t i = 0; i < list->count; ++i) free(list->paths[i]);
    free(list->paths);
    list->paths = NULL;
    list->count = list->capacity = 0;
}

char *read_file(const char *path, size_t *length) {
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return NULL;
    struct stat st;
    if (fstat(fd, &st) != 0 || st.st_size > INT32_MAX) {
        if (errno == 0 || st.st_size > INT32_MAX) errno = EFBIG;
        close(fd);
        return NULL;
    }
    size_t cap = (size_t)st.st_size + 1;
    size_t used = 0;
    char *data = malloc(cap);
    while (data != NULL) {
        if (used == cap) {
            char *grown = used < INT32_MAX ? realloc(data, cap * 2) : NULL;
            if (grown == NULL) {
                free(data);
                data = NULL;
                errno = EFBIG;
                break;
            }
            data = grown;
            cap *= 2;
        }
        const ssize_t n = read(fd, data + used, cap - used);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int saved = errno;
            free(data);
            data = NULL;
            errno = saved;
        } else if (n == 0) {
            break;
        } else {
            used += (size_t)n;
        }
    }
    close(fd);
    if (data != NULL) *length = used;
    return data;
}

const char *display_path(const char *path) {
    static char cwd[PATH_MAX];
    static int have_cwd = -1;
    if (have_cwd < 0) have_cwd = getcwd(cwd, sizeof cwd) != NULL;
    const size_t n = have_cwd ? strlen(cwd) : 0;
    if (n > 1 && strncmp(path, cwd, n) == 0 && path[n] == '/') return path + n + 1;
    return path;
}
