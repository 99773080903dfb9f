/*
 * update: brings an index in line with its files. The paths given, or the
 * paths the index was made and extended from, are walked again with the
 * index's rules; then
 *
 *   | file                                   | in the index               |
 *   |----------------------------------------|----------------------------|
 *   | documented, same size and time          | left as it is              |
 *   | documented, size or time differs        | deleted, then added anew   |
 *   | documented, gone or now left out        | deleted                    |
 *   | not documented                          | added                      |
 *
 * Only documents below the walked paths are looked at. The deletions are
 * one committed change and the additions another: a crash between them
 * leaves the changed files out of the index and its map alike, and the
 * next update adds them as new.
 */
#define _GNU_SOURCE
#include <errno.h>
#include <getopt.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "ndx.h"

enum { OPT_DIR = 256, OPT_WORK, OPT_POOL, OPT_HELP };

static const char update_help[] =
    "Usage: ndx update NAME [OPTION]... [PATH...]\n"
    "Brings index NAME in line with its files: walks the PATHs given (default:\n"
    "the paths the index was created and extended from) with the index's\n"
    "rules for hidden, ignored and excluded files, indexes again the files\n"
    "whose size or modification time changed, adds new files and deletes the\n"
    "documents of files that are gone or now left out. Only documents below\n"
    "the walked paths are touched.\n"
    "\n"
    "  --dir DIR      directory that holds the index (default: .)\n"
    "  --work DIR     directory for work files (default: the index's)\n"
    "  --pool BYTES   memory for postings, 8192-134217728\n"
    "  --help         show this help\n";

static int below_any(const char *path, char *const *roots, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        if (path_is_below(path, roots[i])) return 1;
    }
    return 0;
}

/* The absolute form of a path that may no longer exist. */
static char *absolute_path(const char *path) {
    char *real = realpath(path, NULL);
    if (real != NULL || path[0] == '/') return real != NULL ? real : strdup(path);
    char cwd[PATH_MAX];
    if (getcwd(cwd, sizeof cwd) == NULL) return NULL;
    char *joined = NULL;
    if (asprintf(&joined, "%s/%s", cwd, path) < 0) return NULL;
    return joined;
}

/* What the walk found, against the map. */
typedef struct Changes {
    int32_t *deleted; /* document numbers to delete */
    int deleted_count;
    size_t changed;   /* of the deleted, those indexed again */
    size_t unchanged;
} Changes;

/* Sorts out the map's live documents below the roots against the files
 * found: files that are unchanged leave the list, documents whose files
 * are gone or changed are marked deleted in the map. */
static void sort_out(DocMap *map, char *const *roots, size_t root_count, PathList *files, Changes *c) {
    char **sorted = malloc((files->count + 1) * sizeof *sorted);
    char *unchanged_mark = calloc(files->count + 1, 1);
    c->deleted = malloc((map->count + 1) * sizeof *c->deleted);
    if (sorted == NULL || unchanged_mark == NULL || c->deleted == NULL) abort();
    memcpy(sorted, files->paths, files->count * sizeof *sorted);
    qsort(sorted, files->count, sizeof *sorted, path_order);
    for (size_t i = 0; i < map->count; ++i) {
        DocEntry *e = &map->docs[i];
        if (!e->live || !below_any(e->path, roots, root_count)) continue;
        char **found = bsearch(&e->path, sorted, files->count, sizeof *sorted, path_order);
        FileStamp now;
        const int same = found != NULL && e->stamp.size >= 0 && file_stamp(e->path, &now) == 0 &&
                         now.size == e->stamp.size && now.mtime_ns == e->stamp.mtime_ns;
        if (same) {
            unchanged_mark[found - sorted] = 1;
            ++c->unchanged;
            continue;
        }
        if (found != NULL) ++c->changed;
        e->live = 0;
        c->deleted[c->deleted_count++] = e->docno;
    }
    /* Drop the unchanged files, keeping the walk's order; every path is
       looked up before any is freed. */
    char *drop = calloc(files->count + 1, 1);
    if (drop == NULL) abort();
    for (size_t i = 0; i < files->count; ++i) {
        char **slot = bsearch(&files->paths[i], sorted, files->count, sizeof *sorted, path_order);
        drop[i] = unchanged_mark[slot - sorted];
    }
    size_t kept = 0;
    for (size_t i = 0; i < files->count; ++i) {
        if (drop[i]) free(files->paths[i]);
        else files->paths[kept++] = files->paths[i];
    }
    files->count = kept;
    free(drop);
    free(sorted);
    free(unchanged_mark);
}

/* Walks the roots that exist (a root that is gone just has no files). */
static size_t walk_roots(const IndexRef *ref, char **roots, size_t count, DocMap *map, PathList *files) {
    size_t problems = 0;
    for (size_t i = 0; i < count; ++i) {
        if (access(roots[i], F_OK) != 0 && errno == ENOENT) continue;
        problems += collect_all("update", ref, &roots[i], 1, map, files);
    }
    return problems;
}

static int update_locked(const IndexRef *ref, const BuildOptions *o, char **paths, int path_count) {
    DocMap map;
    if (docmap_load_reported("update", ref, &map, 1) != EXIT_DONE) return EXIT_FAILED;
    PathList roots = {0};
    for (int i = 0; i < path_count; ++i) {
        char *absolute = absolute_path(paths[i]);
        if (absolute == NULL) abort();
        roots.paths = realloc(roots.paths, (roots.count + 1) * sizeof *roots.paths);
        if (roots.paths == NULL) abort();
        roots.paths[roots.count++] = absolute;
    }
    for (size_t i = 0; path_count == 0 && i < map.root_count; ++i) {
        roots.paths = realloc(roots.paths, (roots.count + 1) * sizeof *roots.paths);
        if (roots.paths == NULL || (roots.paths[roots.count++] = strdup(map.roots[i])) == NULL) abort();
    }
    int status = EXIT_DONE;
    if (roots.count == 0) {
        status = failure("update", "index %s/%s keeps no paths to walk (it was made by an older ndx): give the PATHs",
                         display_path(ref->dir), ref->name);
    }
    PathList files = {0};
    BuildCounts counts = {0};
    Changes changes = {0};
    if (status == EXIT_DONE) {
        counts.skipped = walk_roots(ref, roots.paths, roots.count, &map, &files);
        sort_out(&map, roots.paths, roots.count, &files, &changes);
        if (changes.deleted_count > 0) {
            status = delete_in_engine("update", ref, changes.deleted, changes.deleted_count, &map);
        }
    }
    const size_t before = map.count;
    if (status == EXIT_DONE && files.count > 0) {
        status = run_build("update", ref, o, 'A', &map, &files, &counts);
        if (status != EXIT_DONE && changes.deleted_count > 0) {
            fprintf(stderr, "ndx update: the deletion of %d changed and vanished files from %s/%s is committed; "
                            "update again indexes what is missing of the changed and new files\n",
                    changes.deleted_count, display_path(ref->dir), ref->name);
        }
    }
    if (status == EXIT_DONE) {
        const size_t added = map.count - before;
        printf("updated %s/%s: %zu changed, %zu new, %zu deleted, %zu unchanged", display_path(ref->dir), ref->name,
               changes.changed, added > changes.changed ? added - changes.changed : 0,
               (size_t)changes.deleted_count - changes.changed, changes.unchanged);
        print_left_out(&counts);
        putchar('\n');
    }
    free(changes.deleted);
    path_list_free(&files);
    path_list_free(&roots);
    docmap_free(&map);
    return status == EXIT_DONE && counts.skipped > 0 ? EXIT_FAILED : status;
}

int cmd_update(int argc, char **argv) {
    static const struct option options[] = {
        {"dir", required_argument, NULL, OPT_DIR},   {"work", required_argument, NULL, OPT_WORK},
        {"pool", required_argument, NULL, OPT_POOL}, {"help", no_argument, NULL, OPT_HELP},
        {NULL, 0, NULL, 0},
    };
    BuildOptions o;
    memset(&o, 0, sizeof o);
    optind = 1;
    opterr = 0;
    int c;
    while ((c = getopt_long(argc, argv, ":", options, NULL)) != -1) {
        if (c == OPT_DIR) o.dir = optarg;
        else if (c == OPT_WORK) o.work = optarg;
        else if (c == OPT_POOL && (parse_count(optarg, 134217728, &o.pool) != 0 || o.pool < 8192)) {
            return usage_error("update", "--pool takes a number of bytes from 8192 to 134217728");
        } else if (c == OPT_HELP) return fputs(update_help, stdout), EXIT_DONE;
        else if (c == ':') return usage_error("update", "option '%s' needs a value", argv[optind - 1]);
        else if (c != OPT_POOL) return usage_error("update", "unknown option '%s'", argv[optind - 1]);
    }
    if (argc - optind < 1) return usage_error("update", "give the index NAME");
    IndexRef ref;
    int status = index_ref_init(&ref, "update", argv[optind], o.dir, o.work);
    if (status != 0) return status;
    if (index_must_exist("update", &ref) != EXIT_DONE) return EXIT_FAILED;
    int lock = -1;
    if (lock_for_change("update", &ref, &lock) != EXIT_DONE) return EXIT_FAILED;
    status = update_locked(&ref, &o, argv + optind + 1, argc - optind - 1);
    map_unlock(lock);
    return status;
}
