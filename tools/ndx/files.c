/*
 * The files to index: paths walked recursively in byte order of their
 * names, and documents read whole. A walk never collects the index's own
 * entries, so an index kept inside the tree it indexes is not indexed into
 * itself.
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

/* Letters of the engine's key and posting files, which name the work files
 * of a build beside the index (NAME.KKK, NAME.K07, ...). */
static const char work_file_letters[] = "KPLQMRNS";

static int is_build_work_file(const char *suffix) {
    if (suffix[0] != '.' || suffix[1] == '\0' || strchr(work_file_letters, suffix[1]) == NULL) return 0;
    const char *rest = suffix + 2;
    if (strlen(rest) != 2) return 0;
    const int repeated = rest[0] == suffix[1] && rest[1] == suffix[1];
    const int level = rest[0] >= '0' && rest[0] <= '9' && rest[1] >= '0' && rest[1] <= '9';
    return repeated || level;
}

/* Whether the entry `name` of directory `parent` belongs to the index: the
 * index directory, its document map with its lock and journal files, the work
 * files of a build and the engine's scratch directories ("ndx!...") in the
 * index's or the work directory. */
static int is_own_entry(const OwnFiles *own, const char *parent, const char *name) {
    if (own == NULL || (strcmp(parent, own->dir) != 0 && strcmp(parent, own->work) != 0)) return 0;
    if (strncmp(name, "ndx!", 4) == 0) return 1;
    const size_t n = strlen(own->name);
    if (strncmp(name, own->name, n) != 0) return 0;
    const char *suffix = name + n;
    return suffix[0] == '\0' || strncmp(suffix, ".ndxmap", 7) == 0 || strcmp(suffix, ".ndxlock") == 0 ||
           is_build_work_file(suffix);
}

static size_t walk(const char *cmd, const char *path, PathList *list, const OwnFiles *own);

static size_t walk_directory(const char *cmd, const char *path, PathList *list, const OwnFiles *own) {
    struct dirent **entries = NULL;
    const int n = scandir(path, &entries, not_dot, by_name);
    if (n < 0) {
        failure(cmd, "cannot read directory %s: %s (skipped)", display_path(path), strerror(errno));
        return 1;
    }
    size_t problems = 0;
    for (int i = 0; i < n; ++i) {
        char child[PATH_MAX];
        if (is_own_entry(own, path, entries[i]->d_name)) {
            /* the index itself */
        } else if ((size_t)snprintf(child, sizeof child, "%s/%s", path, entries[i]->d_name) >= sizeof child) {
            problems += (size_t)failure(cmd, "path too long in %s (skipped)", display_path(path));
        } else {
            problems += walk(cmd, child, list, own);
        }
        free(entries[i]);
    }
    free(entries);
    return problems;
}

/* Directories found inside a walk are entered only when they are real
 * directories, so that a symbolic link cannot lead the walk in circles. */
static size_t walk(const char *cmd, const char *path, PathList *list, const OwnFiles *own) {
    struct stat st;
    if (lstat(path, &st) != 0) {
        failure(cmd, "cannot read %s: %s (skipped)", display_path(path), strerror(errno));
        return 1;
    }
    if (S_ISDIR(st.st_mode)) return walk_directory(cmd, path, list, own);
    if (S_ISLNK(st.st_mode) && stat(path, &st) != 0) {
        failure(cmd, "cannot read %s: %s (skipped)", display_path(path), strerror(errno));
        return 1;
    }
    if (S_ISREG(st.st_mode)) add_path(list, path);
    return 0;
}

/* Splits an absolute path into its parent directory and its last name. */
static void split_path(const char *path, char *parent, size_t size, const char **name) {
    const char *slash = strrchr(path, '/');
    const size_t n = slash == path ? 1 : (size_t)(slash - path);
    snprintf(parent, size, "%.*s", (int)n, path);
    *name = slash + 1;
}

size_t collect_files(const char *cmd, const char *path, PathList *list, const OwnFiles *own) {
    char *real = realpath(path, NULL);
    if (real == NULL) {
        failure(cmd, "cannot read %s: %s (skipped)", path, strerror(errno));
        return 1;
    }
    struct stat st;
    size_t problems = 0;
    char parent[PATH_MAX];
    const char *name = NULL;
    split_path(real, parent, sizeof parent, &name);
    if (is_own_entry(own, parent, name)) {
        problems = (size_t)failure(cmd, "%s belongs to the index (skipped)", path);
    } else if (stat(real, &st) == 0 && S_ISDIR(st.st_mode)) {
        problems = walk_directory(cmd, real, list, own);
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

/* ---- what an index directory holds -------------------------------------
 *
 * At its top an index directory holds the halves and deletion directories
 * of its parts ("Full...", "Item..."), block and stop-word files ("ndx.")
 * and the engine's own records ("ndx!"); below them, files named "ndx.",
 * the deletion lists ("Main.DEL", "Supp.DEL") and the numbered pieces of
 * segmented files. Anything else is not the engine's, and so is anything
 * that is neither a regular file nor a directory.
 */

static int is_piece_name(const char *name) {
    for (const char *c = name; *c != '\0'; ++c) {
        if (*c < '0' || *c > '9') return 0;
    }
    return name[0] != '\0';
}

static int is_index_entry_name(const char *name, int depth) {
    if (strncmp(name, "ndx.", 4) == 0 || strncmp(name, "ndx!", 4) == 0) return 1;
    if (depth == 0) return strncmp(name, "Full", 4) == 0 || strncmp(name, "Item", 4) == 0;
    return strncmp(name, "Main.DEL", 8) == 0 || strncmp(name, "Supp.DEL", 8) == 0 || is_piece_name(name);
}

static int foreign_below(const char *path, int depth, char *found, size_t size) {
    DIR *dir = opendir(path);
    if (dir == NULL) return -1;
    int result = 0;
    const struct dirent *e;
    while (result == 0 && (e = readdir(dir)) != NULL) {
        if (!not_dot(e)) continue;
        char child[PATH_MAX];
        struct stat st;
        if ((size_t)snprintf(child, sizeof child, "%s/%s", path, e->d_name) >= sizeof child) {
            errno = ENAMETOOLONG;
            result = -1;
        } else if (lstat(child, &st) != 0) {
            result = -1;
        } else if (!is_index_entry_name(e->d_name, depth) || !(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode))) {
            snprintf(found, size, "%s", child);
            result = 1;
        } else if (S_ISDIR(st.st_mode)) {
            result = foreign_below(child, depth + 1, found, size);
        }
    }
    const int saved = errno;
    closedir(dir);
    errno = saved;
    return result;
}

int holds_foreign_entry(const char *path, char *found, size_t size) { return foreign_below(path, 0, found, size); }

int replace_file(const char *path, int (*write_body)(FILE *f, const void *context), const void *context) {
    char temp[PATH_MAX + 8];
    snprintf(temp, sizeof temp, "%s.tmp", path);
    FILE *f = fopen(temp, "w");
    if (f == NULL) return -1;
    const int failed = write_body(f, context) != 0 || fflush(f) != 0 || fsync(fileno(f)) != 0;
    if (fclose(f) != 0 || failed || rename(temp, path) != 0) {
        const int saved = errno;
        unlink(temp);
        errno = saved;
        return -1;
    }
    return 0;
}
