/*
 * The files to index: paths walked recursively in byte order of their
 * names, and documents read whole. A walk never collects the index's own
 * entries, so an index kept inside the tree it indexes is not indexed into
 * itself. Inside a walk it leaves out hidden entries (names starting with
 * '.'), unless told otherwise, and what the .gitignore and .ndxignore files
 * of the walked directories and the --exclude globs leave out (ignore.c);
 * a path named on the command line is always taken.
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

/* One walk: where it reports, what it collects, what it leaves out: the
 * --exclude globs, which nothing takes back, and the pattern sets of the
 * ignore files of the directories entered, outermost first. */
typedef struct Walk {
    const char *cmd;
    PathList *list;
    const OwnFiles *own;
    const WalkRules *rules;
    IgnoreSet *excludes;
    IgnoreSet **sets;
    size_t set_count;
    size_t problems;
} Walk;

static void push_set(Walk *w, IgnoreSet *set) {
    w->sets = realloc(w->sets, (w->set_count + 1) * sizeof *w->sets);
    if (w->sets == NULL) abort();
    w->sets[w->set_count++] = set;
}

/* Pushes the ignore files of a directory; returns how many sets it pushed. */
static size_t push_ignore_files(Walk *w, const char *dir) {
    static const char *const names[] = {".gitignore", ".ndxignore"};
    size_t pushed = 0;
    for (size_t i = 0; w->rules->ignore_files && i < sizeof names / sizeof *names; ++i) {
        char file[PATH_MAX];
        if ((size_t)snprintf(file, sizeof file, "%s/%s", dir, names[i]) >= sizeof file) continue;
        IgnoreSet *set = ignore_set_read(dir, file);
        if (set != NULL) {
            push_set(w, set);
            ++pushed;
        }
    }
    return pushed;
}

static void walk(Walk *w, const char *path);

static void walk_directory(Walk *w, const char *path) {
    struct dirent **entries = NULL;
    const int n = scandir(path, &entries, not_dot, by_name);
    if (n < 0) {
        failure(w->cmd, "cannot read directory %s: %s (skipped)", display_path(path), strerror(errno));
        ++w->problems;
        return;
    }
    const size_t pushed = push_ignore_files(w, path);
    for (int i = 0; i < n; ++i) {
        char child[PATH_MAX];
        const char *name = entries[i]->d_name;
        if (is_own_entry(w->own, path, name) || (name[0] == '.' && !w->rules->hidden)) {
            /* the index itself, or hidden */
        } else if ((size_t)snprintf(child, sizeof child, "%s/%s", path, name) >= sizeof child) {
            w->problems += (size_t)failure(w->cmd, "path too long in %s (skipped)", display_path(path));
        } else {
            walk(w, child);
        }
        free(entries[i]);
    }
    free(entries);
    for (size_t i = 0; i < pushed; ++i) ignore_set_free(w->sets[--w->set_count]);
}

/* Directories found inside a walk are entered only when they are real
 * directories, so that a symbolic link cannot lead the walk in circles. */
static void walk(Walk *w, const char *path) {
    struct stat st;
    if (lstat(path, &st) != 0 || (S_ISLNK(st.st_mode) && stat(path, &st) != 0)) {
        failure(w->cmd, "cannot read %s: %s (skipped)", display_path(path), strerror(errno));
        ++w->problems;
        return;
    }
    const int is_dir = S_ISDIR(st.st_mode);
    if (ignore_sets_exclude(&w->excludes, 1, path, is_dir) ||
        ignore_sets_exclude(w->sets, w->set_count, path, is_dir)) {
        return;
    }
    struct stat link;
    if (is_dir && lstat(path, &link) == 0 && S_ISDIR(link.st_mode)) walk_directory(w, path);
    else if (S_ISREG(st.st_mode)) add_path(w->list, path);
}

/* Walks a directory named on the command line, its --exclude globs rooted there. */
static size_t walk_root(const char *cmd, const char *root, PathList *list, const OwnFiles *own,
                        const WalkRules *rules) {
    Walk w = {cmd, list, own, rules, ignore_set_new(root), NULL, 0, 0};
    for (size_t i = 0; i < rules->exclude_count; ++i) ignore_set_add(w.excludes, rules->excludes[i]);
    walk_directory(&w, root);
    ignore_set_free(w.excludes);
    free(w.sets);
    return w.problems;
}

/* Splits an absolute path into its parent directory and its last name. */
static void split_path(const char *path, char *parent, size_t size, const char **name) {
    const char *slash = strrchr(path, '/');
    const size_t n = slash == path ? 1 : (size_t)(slash - path);
    snprintf(parent, size, "%.*s", (int)n, path);
    *name = slash + 1;
}

size_t collect_files(const char *cmd, const char *path, PathList *list, const OwnFiles *own, const WalkRules *rules) {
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
        problems = walk_root(cmd, real, list, own, rules);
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

static void stamp_of(const struct stat *st, FileStamp *stamp) {
    stamp->size = (long long)st->st_size;
    stamp->mtime_ns = (long long)st->st_mtim.tv_sec * 1000000000LL + st->st_mtim.tv_nsec;
}

int file_stamp(const char *path, FileStamp *stamp) {
    struct stat st;
    if (stat(path, &st) != 0) return -1;
    stamp_of(&st, stamp);
    return 0;
}

/* Slots of a path list by their paths, equal paths by their places. */
static int by_path_then_place(const void *a, const void *b) {
    char *const *x = *(char *const *const *)a;
    char *const *y = *(char *const *const *)b;
    const int order = strcmp(*x, *y);
    return order != 0 ? order : (x > y) - (x < y);
}

void path_list_unique(PathList *list) {
    if (list->count < 2) return;
    char ***order = malloc(list->count * sizeof *order);
    if (order == NULL) abort();
    for (size_t i = 0; i < list->count; ++i) order[i] = &list->paths[i];
    qsort(order, list->count, sizeof *order, by_path_then_place);
    char **kept_copy = order[0];
    for (size_t i = 1; i < list->count; ++i) {
        if (strcmp(*kept_copy, *order[i]) == 0) {
            free(*order[i]);
            *order[i] = NULL;
        } else {
            kept_copy = order[i];
        }
    }
    free(order);
    size_t kept = 0;
    for (size_t i = 0; i < list->count; ++i) {
        if (list->paths[i] != NULL) list->paths[kept++] = list->paths[i];
    }
    list->count = kept;
}

char *read_file(const char *path, size_t *length, FileStamp *stamp) {
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return NULL;
    struct stat st;
    if (fstat(fd, &st) != 0 || st.st_size > INT32_MAX) {
        if (errno == 0 || st.st_size > INT32_MAX) errno = EFBIG;
        close(fd);
        return NULL;
    }
    if (stamp != NULL) stamp_of(&st, stamp);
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

int path_order(const void *a, const void *b) { return strcmp(*(char *const *)a, *(char *const *)b); }

int path_is_below(const char *path, const char *root) {
    const size_t n = strlen(root);
    if (strcmp(root, "/") == 0) return 1;
    return strncmp(path, root, n) == 0 && (path[n] == '\0' || path[n] == '/');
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
