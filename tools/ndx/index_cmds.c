/*
 * create, add and delete: one build (or deletion) through the engine per
 * command, then the document map rewritten once the engine has committed.
 *
 * A file that cannot be read is reported and skipped; the others are
 * indexed and the command ends with status 1. A failure of the engine
 * cancels the whole build, so the index and its map stay as they were; one
 * that the engine reports at its commit may come after its commit point,
 * so then the engine is asked whether the change is in place, and the map
 * follows (map_journal.c).
 */
#define _GNU_SOURCE
#include <errno.h>
#include <getopt.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "ndx.h"

/* ---- progress line ----------------------------------------------------- */

typedef struct Progress {
    int shown;     /* the terminal gets the line */
    double start;  /* seconds */
    double last;   /* last refresh */
    long documents;
    double bytes;
} Progress;

static double now_seconds(void) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (double)ts.tv_sec + (double)ts.tv_nsec / 1e9;
}

static void progress_start(Progress *p) {
    memset(p, 0, sizeof *p);
    p->shown = isatty(STDERR_FILENO) && isatty(STDOUT_FILENO);
    p->start = p->last = now_seconds();
}

static void progress_draw(const Progress *p, double t) {
    const double elapsed = t - p->start;
    const double mb = p->bytes / 1e6;
    fprintf(stderr, "\r%ld documents, %.1f MB, %.1f MB/s, %.1f s\033[K", p->documents, mb,
            elapsed > 0 ? mb / elapsed : 0.0, elapsed);
    fflush(stderr);
}

/* Counts one document; refreshes the line four times a second. */
static void progress_step(Progress *p, size_t bytes) {
    ++p->documents;
    p->bytes += (double)bytes;
    if (!p->shown) return;
    const double t = now_seconds();
    if (t - p->last < 0.25) return;
    p->last = t;
    progress_draw(p, t);
}

static void progress_end(const Progress *p) {
    if (!p->shown) return;
    progress_draw(p, now_seconds());
    fputc('\n', stderr);
}

/* ---- shared build steps ------------------------------------------------ */


static NDXSysParm system_parameters(long pool) {
    NDXSysParm sys;
    memset(&sys, 0, sizeof sys);
    sys.poolsize = (int32_t)pool;
    sys.displaylog = 'N'; /* the engine's own log would mix with ours */
    return sys;
}

/* Indexes the files from docno on, leaving out binary files; returns the
 * exit status. */
static int index_files(const char *cmd, void *handle, const IndexRef *ref, PathList *files, int32_t docno,
                       DocMap *map, BuildCounts *counts) {
    Progress progress;
    progress_start(&progress);
    for (size_t i = 0; i < files->count; ++i) {
        const char *path = files->paths[i];
        size_t length = 0;
        FileStamp stamp;
        char *text = strchr(path, '\n') == NULL ? read_file(path, &length, &stamp) : NULL;
        if (text == NULL) {
            failure(cmd, "cannot read %s: %s (skipped)", display_path(path),
                    strchr(path, '\n') != NULL ? "newline in the file name" : strerror(errno));
            ++counts->skipped;
            continue;
        }
        if (looks_binary(map->codepage, text, length)) {
            free(text);
            ++counts->binary;
            continue;
        }
        NDXStatus st;
        NDXDocInfo info;
        int32_t start = 0;
        memset(&info, 0, sizeof info);
        info.usDocType = NDX_DOC_NEW;
        NDXcreateIndexOneDocExt(handle, text, (int32_t)length, docno, &start, NULL, &info, &st);
        free(text);
        if (st.retcode != 0) {
            progress_end(&progress);
            engine_failure(cmd, display_path(path), &st);
            fprintf(stderr, "ndx %s: index %s/%s left unchanged\n", cmd, ref->dir, ref->name);
            return EXIT_FAILED;
        }
        docmap_add(map, docno++, path, &stamp);
        progress_step(&progress, length);
    }
    progress_end(&progress);
    return EXIT_DONE;
}

/* Ends a build: Last and Term, or Term 'C' after a failure. */
static int finish_build(const char *cmd, void *handle, const IndexRef *ref, int status) {
    NDXStatus st;
    char what[8300];
    index_path(ref, what, sizeof what);
    if (status != EXIT_DONE) {
        /* The failing call has released the handle already. */
        return status;
    }
    NDXcreateIndexLast(handle, &st);
    if (st.retcode != 0) {
        engine_failure(cmd, what, &st);
        return EXIT_FAILED;
    }
    NDXcreateIndexTerm(handle, 'G', &st);
    if (st.retcode != 0) {
        engine_failure(cmd, what, &st);
        return EXIT_FAILED;
    }
    return EXIT_DONE;
}

size_t collect_all(const char *cmd, const IndexRef *ref, char **paths, int count, DocMap *map, PathList *files) {
    const OwnFiles own = {ref->dir, ref->name, ref->work};
    size_t problems = 0;
    for (int i = 0; i < count; ++i) {
        const size_t found = files->count;
        problems += collect_files(cmd, paths[i], files, &own, &map->rules);
        char *real = realpath(paths[i], NULL);
        if (real != NULL && files->count > found && strchr(real, '\n') == NULL) docmap_add_root(map, real);
        free(real);
    }
    path_list_unique(files);
    return problems;
}

/* ---- what create may replace ----------------------------------------- */

/* Refuses, with a message, a path of the index that exists and is not the
 * engine's index directory; returns EXIT_DONE when create may go on. */
static int refuse_foreign_directory(const char *cmd, const char *path) {
    struct stat st;
    if (lstat(path, &st) != 0) {
        if (errno == ENOENT) return EXIT_DONE;
        return failure(cmd, "cannot read %s: %s; nothing was changed", display_path(path), strerror(errno));
    }
    if (!S_ISDIR(st.st_mode)) {
        return failure(cmd, "%s exists and is not an index; nothing was changed (choose another name)",
                       display_path(path));
    }
    char found[PATH_MAX];
    const int foreign = holds_foreign_entry(path, found, sizeof found);
    if (foreign < 0) {
        return failure(cmd, "cannot read %s: %s; nothing was changed", display_path(path), strerror(errno));
    }
    if (foreign > 0) {
        return failure(cmd, "%s is not an index (it holds %s); nothing was changed (choose another name)",
                       display_path(path), display_path(found));
    }
    return EXIT_DONE;
}

/* Refuses a file in the place of the document map that is not one. */
static int refuse_foreign_map(const char *cmd, const IndexRef *ref) {
    char path[8400];
    docmap_path(ref, path, sizeof path);
    DocMap map;
    if (docmap_open(&map, path) == 0) {
        docmap_free(&map);
        return EXIT_DONE;
    }
    if (errno == ENOENT) return EXIT_DONE;
    return failure(cmd, "%s exists and is not a document map; nothing was changed (choose another name)",
                   display_path(path));
}

/* create replaces an index of its name, never anything else: a directory
 * of that name must hold only index files, and a file in the place of its
 * map must be a document map. */
static int refuse_foreign_target(const char *cmd, const IndexRef *ref) {
    char path[8300];
    index_path(ref, path, sizeof path);
    const int status = refuse_foreign_directory(cmd, path);
    return status != EXIT_DONE ? status : refuse_foreign_map(cmd, ref);
}

void print_left_out(const BuildCounts *counts) {
    if (counts->already > 0) {
        printf(" (%zu already indexed: 'ndx update' indexes changed files again)", counts->already);
    }
    if (counts->binary > 0) printf(" (%zu binary file%s left out)", counts->binary, counts->binary == 1 ? "" : "s");
    if (counts->skipped > 0) printf(" (%zu skipped)", counts->skipped);
}

static void print_summary(const char *verb, const char *preposition, size_t added, const IndexRef *ref,
                          const BuildCounts *counts) {
    printf("%s %zu document%s %s %s/%s", verb, added, added == 1 ? "" : "s", preposition, display_path(ref->dir),
           ref->name);
    print_left_out(counts);
    putchar('\n');
}

/* ---- create ------------------------------------------------------------ */

static const char create_help[] =
    "Usage: ndx create NAME [OPTION]... PATH...\n"
    "Builds index NAME over the files given and the files below the directories\n"
    "given (walked recursively, in sorted order), one document per file, numbered\n"
    "from 0. Replaces an index of that name, but nothing else: a directory NAME\n"
    "that holds other files than an index's, or a file NAME.ndxmap that is not a\n"
    "document map, is left alone and the command fails. The map from document\n"
    "numbers to files is kept beside the index directory, in NAME.ndxmap. The\n"
    "index's own directory and files are never indexed.\n"
    "\n"
    "  --dir DIR           directory that holds the index (default: .)\n"
    "  --work DIR          directory for work files (default: the index's)\n"
    "  --codepage N|NAME   code page of the files, 1-36 or a name such as sjis,\n"
    "                      big5, uhc, gbk, gb2312, latin1, cp1252, cp1250-cp1258,\n"
    "                      cp874, cp850, utf8, eucjp, euctw (default: utf8)\n"
    "  --gram N            gram length for text outside words, 1-3 (default: 2)\n"
    "  --rule 0|1          words of letters (0) or of letters and digits (1)\n"
    "  --fold-case         fold words to one case in the index\n"
    "  --stopwords FILE    words to leave out of the index, one per line\n"
    "  --pool BYTES        memory for postings, 8192-134217728\n"
    "  --blocks            keep the postings in block files, which delete and\n"
    "                      merge change in place instead of rewriting them\n"
    "  --hidden            walk hidden files and directories too (names\n"
    "                      starting with .)\n"
    "  --no-ignore         take what .gitignore and .ndxignore files leave out\n"
    "  --exclude GLOB      leave out what GLOB matches (.gitignore form,\n"
    "                      relative to the walked directory; may be repeated)\n"
    "  --help              show this help\n"
    "\n"
    "A walk leaves out hidden entries, what the .gitignore and .ndxignore files\n"
    "of the walked directories name and what --exclude names; a file named on\n"
    "the command line is always taken. Binary files (a NUL byte, or more than\n"
    "one character in eight that the code page cannot convert) are left out and\n"
    "counted. The index keeps these rules for add and update.\n"
    "Files that cannot be read are reported and skipped (exit status 1); when\n"
    "none can be read, no index is made.\n";

enum { OPT_DIR = 256, OPT_WORK, OPT_CODEPAGE, OPT_GRAM, OPT_RULE, OPT_FOLD, OPT_STOP, OPT_POOL, OPT_HELP,
       OPT_HIDDEN, OPT_NO_IGNORE, OPT_EXCLUDE, OPT_BLOCKS };

/* Parses the options of create and add; returns -1 when done, else an exit status. */
static int parse_build_options(const char *cmd, int argc, char **argv, BuildOptions *o, int creating,
                               const char *help) {
    static const struct option all[] = {
        {"dir", required_argument, NULL, OPT_DIR},           {"work", required_argument, NULL, OPT_WORK},
        {"pool", required_argument, NULL, OPT_POOL},         {"help", no_argument, NULL, OPT_HELP},
        {"codepage", required_argument, NULL, OPT_CODEPAGE}, {"gram", required_argument, NULL, OPT_GRAM},
        {"rule", required_argument, NULL, OPT_RULE},         {"fold-case", no_argument, NULL, OPT_FOLD},
        {"stopwords", required_argument, NULL, OPT_STOP},    {"hidden", no_argument, NULL, OPT_HIDDEN},
        {"no-ignore", no_argument, NULL, OPT_NO_IGNORE},     {"exclude", required_argument, NULL, OPT_EXCLUDE},
        {"blocks", no_argument, NULL, OPT_BLOCKS},
        {NULL, 0, NULL, 0},
    };
    static const struct option adding[] = {
        {"dir", required_argument, NULL, OPT_DIR},   {"work", required_argument, NULL, OPT_WORK},
        {"pool", required_argument, NULL, OPT_POOL}, {"help", no_argument, NULL, OPT_HELP},
        {NULL, 0, NULL, 0},
    };
    memset(o, 0, sizeof *o);
    o->codepage = 34;
    o->gram = 2;
    optind = 1;
    opterr = 0;
    int c;
    while ((c = getopt_long(argc, argv, ":", creating ? all : adding, NULL)) != -1) {
        switch (c) {
        case OPT_DIR: o->dir = optarg; break;
        case OPT_WORK: o->work = optarg; break;
        case OPT_CODEPAGE:
            o->codepage = codepage_from_text(optarg);
            if (o->codepage == 0) return usage_error(cmd, "unknown code page '%s'", optarg);
            break;
        case OPT_GRAM:
            if (parse_count(optarg, 3, &o->gram) != 0 || o->gram < 1) return usage_error(cmd, "--gram takes 1, 2 or 3");
            break;
        case OPT_RULE:
            if (parse_count(optarg, 1, &o->rule) != 0) return usage_error(cmd, "--rule takes 0 or 1");
            break;
        case OPT_FOLD: o->fold_case = 1; break;
        case OPT_HIDDEN: o->hidden = 1; break;
        case OPT_BLOCKS: o->blocks = 1; break;
        case OPT_NO_IGNORE: o->no_ignore = 1; break;
        case OPT_EXCLUDE:
            if (optarg[0] == '\0' || strchr(optarg, '\n') != NULL) {
                return usage_error(cmd, "--exclude takes a glob on one line");
            }
            if (o->exclude_count < sizeof o->excludes / sizeof *o->excludes) o->excludes[o->exclude_count++] = optarg;
            else return usage_error(cmd, "at most %zu --exclude globs", sizeof o->excludes / sizeof *o->excludes);
            break;
        case OPT_STOP: o->stopwords = optarg; break;
        case OPT_POOL:
            if (parse_count(optarg, 134217728, &o->pool) != 0 || o->pool < 8192) {
                return usage_error(cmd, "--pool takes a number of bytes from 8192 to 134217728");
            }
            break;
        case OPT_HELP: fputs(help, stdout); return EXIT_DONE;
        case ':': return usage_error(cmd, "option '%s' needs a value", argv[optind - 1]);
        default: return usage_error(cmd, "unknown option '%s'", argv[optind - 1]);
        }
    }
    return -1;
}

/* Opens a build with the map's attributes (operation 'N' creates, 'A' adds
 * with the index's own stop words); reports a failure. Returns the exit
 * status, with *handle and *currmax set on success. */
int open_build(const char *cmd, const IndexRef *ref, const BuildOptions *o, char operation, const DocMap *map,
                      void **handle, int32_t *currmax) {
    NDXCreateParm parm;
    NDXStopWordList stop;
    memset(&parm, 0, sizeof parm);
    memset(&stop, 0, sizeof stop);
    parm.index_type = (uint8_t)map->gram;
    parm.codepage = (uint8_t)map->codepage;
    parm.index_purpose = 1;
    parm.disable = map->fold_case ? 1 : 0;
    parm.word_rule = (uint8_t)map->rule;
    /* A threshold of 1 MB puts the postings of a new index in block files
     * whatever their size; -1 keeps the engine's default. */
    parm.block_threshold = o->blocks ? 1 : -1;
    parm.block_size = 0xFFFF;
    if (operation == 'A') {
        /* A supplementary half must carry the index's block settings. */
        NDXCreateParm current;
        NDXStatus info_st;
        if (NDXgetIndexInfo(ref->name, ref->dir, &current, NULL, NULL, &info_st) >= 0 && info_st.retcode == 0) {
            parm.block_threshold = current.block_threshold;
            parm.block_size = current.block_size;
        }
        parm.stop_word_list_num = 0xFF; /* keep the index's stop words */
    } else if (o->stopwords != NULL) {
        stop.pszStopWordList = o->stopwords;
        parm.stop_word_list_num = 1;
        parm.paStopWordList = &stop;
    }
    const NDXSysParm sys = system_parameters(o->pool);
    NDXStatus st;
    char what[8300];
    index_path(ref, what, sizeof what);
    NDXcreateIndexInit(handle, ref->name, ref->dir, ref->work, operation, 'B', &parm, &sys, currmax, &st);
    if (st.retcode != 0) {
        engine_failure(cmd, o->stopwords != NULL && st.errfname1[0] != '\0' ? o->stopwords : what, &st);
        return EXIT_FAILED;
    }
    return EXIT_DONE;
}

static int resolve_intent(const char *cmd, const IndexRef *ref, int *committed_out);

/* An engine that reports a failure may have passed its commit point
 * before it failed (a directory flush or the removal of the old files
 * after the switch), and then the change is in place. So the intent is
 * resolved as after a crash, by asking the engine what happened; when even
 * that fails, the intent stays for the next command. */
static void settle_after_failure(const char *cmd, const IndexRef *ref) {
    int committed = 0;
    const char *outcome = resolve_intent(cmd, ref, &committed) != EXIT_DONE
                              ? "the next ndx command on it finishes or undoes the change"
                              : committed ? "the change is in place nonetheless" : "it is left unchanged";
    fprintf(stderr, "ndx %s: index %s/%s: %s\n", cmd, display_path(ref->dir), ref->name, outcome);
}

/* The intent line of a build (map_journal.c): "create INODE" with the inode
 * of the index directory that the build replaces, "add FIRST". */
static void build_intent(const IndexRef *ref, char operation, int32_t first, char *out, size_t size) {
    if (operation == 'A') {
        snprintf(out, size, "add %d\n", (int)first);
        return;
    }
    char path[8300];
    struct stat st;
    index_path(ref, path, sizeof path);
    snprintf(out, size, "create %llu\n", stat(path, &st) == 0 ? (unsigned long long)st.st_ino : 0ULL);
}

/* Ends a build whose documents are in: the new map and the intent are
 * written before the engine commits, and the new map replaces the map
 * after it. Returns the exit status. */
static int commit_build(const char *cmd, void *handle, const IndexRef *ref, char operation, int32_t first,
                        const DocMap *map) {
    char intent[64];
    build_intent(ref, operation, first, intent, sizeof intent);
    if (journal_begin(cmd, ref, map, intent) != EXIT_DONE) {
        NDXStatus st;
        NDXcreateIndexTerm(handle, 'C', &st);
        return EXIT_FAILED;
    }
    if (finish_build(cmd, handle, ref, EXIT_DONE) != EXIT_DONE) {
        settle_after_failure(cmd, ref);
        return EXIT_FAILED;
    }
    return journal_commit(cmd, ref);
}

/*
 * One build over the files: the build opened, the documents from first on,
 * then the build and the map committed together. Returns the exit status.
 */
int run_build(const char *cmd, const IndexRef *ref, const BuildOptions *o, char operation, DocMap *map,
                     PathList *files, BuildCounts *counts) {
    void *handle = NULL;
    int32_t currmax = 0;
    if (open_build(cmd, ref, o, operation, map, &handle, &currmax) != EXIT_DONE) return EXIT_FAILED;
    const size_t before = map->count;
    int32_t first = docmap_next_docno(map);
    if (operation == 'A' && currmax >= first) first = currmax + 1;
    int status = index_files(cmd, handle, ref, files, first, map, counts);
    if (status == EXIT_DONE) status = commit_build(cmd, handle, ref, operation, first, map);
    if (status == EXIT_DONE && strcmp(cmd, "update") != 0) {
        if (operation == 'A') print_summary("added", "to", map->count - before, ref, counts);
        else print_summary("indexed", "in", map->count, ref, counts);
    }
    return status;
}

/* ---- add --------------------------------------------------------------- */

static const char add_help[] =
    "Usage: ndx add NAME [OPTION]... PATH...\n"
    "Adds the files given, and the files below the directories given, to index\n"
    "NAME as new documents numbered after the highest number in use. Files that\n"
    "are in the index already are left as they are and counted in the summary.\n"
    "\n"
    "  --dir DIR      directory that holds the index (default: .)\n"
    "  --work DIR     directory for work files (default: the index's)\n"
    "  --pool BYTES   memory for postings, 8192-134217728\n"
    "  --help         show this help\n"
    "\n"
    "Files that cannot be read are reported and skipped (exit status 1).\n";

/* The paths of the map's live documents, sorted (path_order); NULL when
 * memory runs out. */
static const char **sorted_live_paths(const DocMap *map, size_t *count) {
    const char **paths = malloc((map->count > 0 ? map->count : 1) * sizeof *paths);
    if (paths == NULL) return NULL;
    *count = 0;
    for (size_t i = 0; i < map->count; ++i) {
        if (map->docs[i].live) paths[(*count)++] = map->docs[i].path;
    }
    qsort(paths, *count, sizeof *paths, path_order);
    return paths;
}

/* Whether the map holds a live document read from path: a binary search of
 * the sorted paths, or a scan of the map when they could not be sorted. */
static int indexed_already(DocMap *map, const char **sorted, size_t sorted_count, const char *path) {
    if (sorted == NULL) return docmap_find_path(map, path) != NULL;
    return bsearch(&path, sorted, sorted_count, sizeof *sorted, path_order) != NULL;
}

/* Drops the files that the map holds already; returns how many. Each file
 * is one binary search, so adding many files to a large map stays fast. */
static size_t drop_indexed(PathList *files, DocMap *map) {
    size_t sorted_count = 0;
    const char **sorted = sorted_live_paths(map, &sorted_count);
    size_t kept = 0;
    size_t dropped = 0;
    for (size_t i = 0; i < files->count; ++i) {
        if (indexed_already(map, sorted, sorted_count, files->paths[i])) {
            free(files->paths[i]);
            ++dropped;
        } else {
            files->paths[kept++] = files->paths[i];
        }
    }
    free(sorted);
    files->count = kept;
    return dropped;
}

/* The map of a new index: the options' attributes and walk rules. */
static void map_from_options(DocMap *map, const BuildOptions *o) {
    memset(map, 0, sizeof *map);
    map->codepage = o->codepage;
    map->gram = (int)o->gram;
    map->rule = (int)o->rule;
    map->fold_case = o->fold_case;
    map->rules.hidden = o->hidden;
    map->rules.ignore_files = !o->no_ignore;
    for (size_t i = 0; i < o->exclude_count; ++i) docmap_add_exclude(map, o->excludes[i]);
}

/* create walks with the options' rules before it takes the lock, so that
 * nothing is made when there is nothing to index; add walks with the
 * index's rules under the lock. */
static int build_command(int argc, char **argv, int creating) {
    const char *cmd = creating ? "create" : "add";
    BuildOptions o;
    const int parsed = parse_build_options(cmd, argc, argv, &o, creating, creating ? create_help : add_help);
    if (parsed >= 0) return parsed;
    if (argc - optind < 2) return usage_error(cmd, "give the index NAME and at least one PATH");
    IndexRef ref;
    int status = index_ref_init(&ref, cmd, argv[optind], o.dir, o.work);
    if (status != 0) return status;
    if (creating && refuse_foreign_target(cmd, &ref) != EXIT_DONE) return EXIT_FAILED;
    if (!creating && index_must_exist(cmd, &ref) != EXIT_DONE) return EXIT_FAILED;
    char **paths = argv + optind + 1;
    const int path_count = argc - optind - 1;
    DocMap map;
    memset(&map, 0, sizeof map);
    PathList files = {0};
    BuildCounts counts = {0};
    if (creating) {
        map_from_options(&map, &o);
        counts.skipped = collect_all(cmd, &ref, paths, path_count, &map, &files);
        if (files.count == 0 && counts.skipped > 0) {
            path_list_free(&files);
            docmap_free(&map);
            return failure(cmd, "nothing to index; no index was made");
        }
    }
    int lock = -1;
    status = lock_for_change(cmd, &ref, &lock);
    if (status == EXIT_DONE && !creating) {
        status = docmap_load_reported(cmd, &ref, &map, 1);
        if (status == EXIT_DONE) {
            counts.skipped = collect_all(cmd, &ref, paths, path_count, &map, &files);
            counts.already = drop_indexed(&files, &map);
        }
    }
    if (status == EXIT_DONE) status = run_build(cmd, &ref, &o, creating ? 'N' : 'A', &map, &files, &counts);
    if (lock >= 0) map_unlock(lock);
    docmap_free(&map);
    path_list_free(&files);
    return status == EXIT_DONE && counts.skipped > 0 ? EXIT_FAILED : status;
}

int cmd_create(int argc, char **argv) { return build_command(argc, argv, 1); }

int cmd_add(int argc, char **argv) { return build_command(argc, argv, 0); }

/* ---- delete ------------------------------------------------------------ */

static const char delete_help[] =
    "Usage: ndx delete NAME [OPTION]... DOCNO|PATH...\n"
    "Deletes documents from index NAME, each given by its number or by the path\n"
    "of the file it was read from.\n"
    "\n"
    "  --dir DIR    directory that holds the index (default: .)\n"
    "  --work DIR   directory for work files (default: the index's)\n"
    "  --help       show this help\n";

/* The map's entries in the two orders that arguments name documents by, so
 * that each argument is one binary search however many are given. */
typedef struct {
    DocEntry **by_docno; /* every entry */
    DocEntry **by_path;  /* the live entries */
    size_t count;
    size_t live;
} DocLookup;

static int entry_docno_order(const void *a, const void *b) {
    const int32_t x = (*(DocEntry *const *)a)->docno;
    const int32_t y = (*(DocEntry *const *)b)->docno;
    return (x > y) - (x < y);
}

static int entry_path_order(const void *a, const void *b) {
    return strcmp((*(DocEntry *const *)a)->path, (*(DocEntry *const *)b)->path);
}

static DocLookup doc_lookup_of(DocMap *map) {
    DocLookup lookup = {NULL, NULL, map->count, 0};
    const size_t slots = map->count > 0 ? map->count : 1;
    lookup.by_docno = malloc(slots * sizeof *lookup.by_docno);
    lookup.by_path = malloc(slots * sizeof *lookup.by_path);
    if (lookup.by_docno == NULL || lookup.by_path == NULL) abort();
    for (size_t i = 0; i < map->count; ++i) {
        lookup.by_docno[i] = &map->docs[i];
        if (map->docs[i].live) lookup.by_path[lookup.live++] = &map->docs[i];
    }
    qsort(lookup.by_docno, lookup.count, sizeof *lookup.by_docno, entry_docno_order);
    qsort(lookup.by_path, lookup.live, sizeof *lookup.by_path, entry_path_order);
    return lookup;
}

static void doc_lookup_free(DocLookup *lookup) {
    free(lookup->by_docno);
    free(lookup->by_path);
}

/* The live document that an argument names, or NULL (reported). */
static DocEntry *named_document(const char *cmd, const DocLookup *lookup, const char *arg) {
    long number = 0;
    DocEntry probe = {0};
    const DocEntry *key = &probe;
    DocEntry **found = NULL;
    if (parse_count(arg, INT32_MAX, &number) == 0) {
        probe.docno = (int32_t)number;
        found = bsearch(&key, lookup->by_docno, lookup->count, sizeof *lookup->by_docno, entry_docno_order);
        if (found != NULL && !(*found)->live) found = NULL;
    } else {
        char *real = realpath(arg, NULL);
        probe.path = real != NULL ? real : (char *)arg;
        found = bsearch(&key, lookup->by_path, lookup->live, sizeof *lookup->by_path, entry_path_order);
        free(real);
    }
    if (found == NULL) failure(cmd, "no document %s in the index", arg);
    return found != NULL ? *found : NULL;
}

/* The intent line of a deletion: "delete N N ...". */
static char *delete_intent(const int32_t *numbers, int count) {
    const size_t size = 16 + (size_t)count * 12;
    char *text = malloc(size);
    if (text == NULL) abort();
    size_t used = (size_t)snprintf(text, size, "delete");
    for (int i = 0; i < count; ++i) used += (size_t)snprintf(text + used, size - used, " %d", (int)numbers[i]);
    snprintf(text + used, size - used, "\n");
    return text;
}

/* Deletes documents in the engine. With the map as it is after the
 * deletion, that map is committed with it; without one, the deletion
 * finishes a change the journal holds already. Returns the exit status. */
int delete_in_engine(const char *cmd, const IndexRef *ref, const int32_t *numbers, int count,
                            const DocMap *new_map) {
    const NDXSysParm sys = system_parameters(0);
    NDXStatus st;
    void *handle = NULL;
    char what[8300];
    index_path(ref, what, sizeof what);
    NDXdeleteDoc(&handle, ref->name, ref->dir, ref->work, numbers, count, &sys, &st);
    if (st.retcode != 0) {
        engine_failure(cmd, what, &st);
        return EXIT_FAILED;
    }
    if (new_map != NULL) {
        char *intent = delete_intent(numbers, count);
        const int begun = journal_begin(cmd, ref, new_map, intent);
        free(intent);
        if (begun != EXIT_DONE) {
            NDXdeleteDocFinish(handle, 'C', &st);
            return EXIT_FAILED;
        }
    }
    NDXdeleteDocFinish(handle, 'G', &st);
    if (st.retcode != 0) {
        engine_failure(cmd, what, &st);
        if (new_map != NULL) settle_after_failure(cmd, ref);
        return EXIT_FAILED;
    }
    return journal_commit(cmd, ref);
}

/* delete, under the map's lock. */
static int delete_locked(const char *cmd, const IndexRef *ref, char **names, int wanted) {
    DocMap map;
    if (docmap_load_reported(cmd, ref, &map, 1) != EXIT_DONE) return EXIT_FAILED;
    int32_t *numbers = calloc((size_t)wanted, sizeof *numbers);
    DocEntry **entries = calloc((size_t)wanted, sizeof *entries);
    if (numbers == NULL || entries == NULL) abort();
    DocLookup lookup = doc_lookup_of(&map);
    int found = 0;
    size_t missing = 0;
    for (int i = 0; i < wanted; ++i) {
        DocEntry *e = named_document(cmd, &lookup, names[i]);
        if (e == NULL) {
            ++missing;
            continue;
        }
        entries[found] = e;
        numbers[found++] = e->docno;
    }
    doc_lookup_free(&lookup);
    int status = EXIT_DONE;
    if (found > 0) {
        for (int i = 0; i < found; ++i) entries[i]->live = 0;
        status = delete_in_engine(cmd, ref, numbers, found, &map);
        if (status == EXIT_DONE) {
            printf("deleted %d document%s from %s/%s\n", found, found == 1 ? "" : "s", display_path(ref->dir),
                   ref->name);
        }
    }
    free(numbers);
    free(entries);
    docmap_free(&map);
    return status == EXIT_DONE && missing > 0 ? EXIT_FAILED : status;
}

int cmd_delete(int argc, char **argv) {
    const char *cmd = "delete";
    static const struct option options[] = {
        {"dir", required_argument, NULL, OPT_DIR},
        {"work", required_argument, NULL, OPT_WORK},
        {"help", no_argument, NULL, OPT_HELP},
        {NULL, 0, NULL, 0},
    };
    const char *dir = NULL;
    const char *work = NULL;
    optind = 1;
    opterr = 0;
    int c;
    while ((c = getopt_long(argc, argv, ":", options, NULL)) != -1) {
        if (c == OPT_DIR) dir = optarg;
        else if (c == OPT_WORK) work = optarg;
        else if (c == OPT_HELP) return fputs(delete_help, stdout), EXIT_DONE;
        else if (c == ':') return usage_error(cmd, "option '%s' needs a value", argv[optind - 1]);
        else return usage_error(cmd, "unknown option '%s'", argv[optind - 1]);
    }
    if (argc - optind < 2) return usage_error(cmd, "give the index NAME and at least one DOCNO or PATH");
    IndexRef ref;
    int status = index_ref_init(&ref, cmd, argv[optind], dir, work);
    if (status != 0) return status;
    if (index_must_exist(cmd, &ref) != EXIT_DONE) return EXIT_FAILED;
    int lock = -1;
    if (lock_for_change(cmd, &ref, &lock) != EXIT_DONE) return EXIT_FAILED;
    status = delete_locked(cmd, &ref, argv + optind + 1, argc - optind - 1);
    map_unlock(lock);
    return status;
}

/* ---- recovery of an interrupted change ---------------------------------- */

/* Whether the build an "add FIRST" intent names was committed: the index's
 * largest document number is at least FIRST. A build opened and cancelled
 * tells that number. -1 when it cannot be told (reported). */
static int add_was_committed(const char *cmd, const IndexRef *ref, long first) {
    DocMap map;
    if (journal_load_new_map(ref, &map) != 0) return 1; /* the map was put in place already */
    BuildOptions o;
    memset(&o, 0, sizeof o);
    void *handle = NULL;
    int32_t currmax = -1;
    const int opened = open_build(cmd, ref, &o, 'A', &map, &handle, &currmax);
    docmap_free(&map);
    if (opened != EXIT_DONE) return -1;
    NDXStatus st;
    NDXcreateIndexTerm(handle, 'C', &st);
    return currmax >= first;
}

/* Whether the new index a "create INODE" intent names is in place. */
static int create_was_committed(const IndexRef *ref, unsigned long long inode) {
    char path[8300];
    struct stat st;
    index_path(ref, path, sizeof path);
    return stat(path, &st) == 0 && (unsigned long long)st.st_ino != inode;
}

/* Makes the deletion of a "delete N ..." intent again and commits the map. */
static int redo_deletion(const char *cmd, const IndexRef *ref, const Intent *intent) {
    if (!journal_has_new_map(ref) || intent->count == 0) return journal_commit(cmd, ref);
    return delete_in_engine(cmd, ref, intent->numbers, intent->count, NULL);
}

/* Resolves the intent left behind; *committed (may be NULL) tells whether
 * the change is in place afterwards. Returns an exit status. */
static int resolve_intent(const char *cmd, const IndexRef *ref, int *committed_out) {
    char *text = journal_read_intent(ref);
    if (text == NULL) {
        journal_abandon(ref); /* a new map written before its intent: never committed */
        if (committed_out != NULL) *committed_out = 0;
        return EXIT_DONE;
    }
    Intent intent;
    journal_parse_intent(text, &intent);
    free(text);
    int committed = 0;
    int status = EXIT_DONE;
    switch (intent.kind) {
    case INTENT_DELETE:
        status = redo_deletion(cmd, ref, &intent);
        committed = status == EXIT_DONE;
        break;
    case INTENT_ADD: committed = add_was_committed(cmd, ref, intent.first); break;
    case INTENT_CREATE: committed = create_was_committed(ref, intent.inode); break;
    case INTENT_UNKNOWN: break;
    }
    const IntentKind kind = intent.kind;
    journal_free_intent(&intent);
    if (committed_out != NULL) *committed_out = committed > 0;
    if (kind == INTENT_DELETE) return status;
    if (committed < 0) return EXIT_FAILED;
    if (committed) return journal_commit(cmd, ref);
    journal_abandon(ref);
    return EXIT_DONE;
}

int recover_map(const char *cmd, const IndexRef *ref) { return resolve_intent(cmd, ref, NULL); }

int lock_for_change(const char *cmd, const IndexRef *ref, int *fd) {
    if (map_lock(cmd, ref, 1, fd) != EXIT_DONE) return EXIT_FAILED;
    if (!journal_pending(ref) || recover_map(cmd, ref) == EXIT_DONE) return EXIT_DONE;
    map_unlock(*fd);
    *fd = -1;
    return EXIT_FAILED;
}

/* Whether the intent left behind keeps the numbers of the documents the
 * map names (add appends numbers, delete hides them; create numbers anew). */
static int intent_keeps_numbers(const IndexRef *ref) {
    char *text = journal_read_intent(ref);
    if (text == NULL) return 1;
    Intent intent;
    journal_parse_intent(text, &intent);
    free(text);
    const int keeps = intent.kind == INTENT_ADD || intent.kind == INTENT_DELETE;
    journal_free_intent(&intent);
    return keeps;
}

int settle_before_reading(const char *cmd, const IndexRef *ref) {
    if (!journal_pending(ref)) return EXIT_DONE;
    int fd = -1;
    const int locked = map_lock(cmd, ref, 0, &fd);
    if (locked < 0) return EXIT_DONE; /* its writer is still at work: the map is the last committed one */
    int status = locked;
    if (locked == EXIT_DONE) {
        status = journal_pending(ref) ? recover_map(cmd, ref) : EXIT_DONE;
        map_unlock(fd);
    }
    if (status == EXIT_DONE) return EXIT_DONE;
    /* Finishing the change may need to write (the lock file, the engine's
     * files). On a disk that is full or failing, a reader goes on with the
     * last committed map when its numbers still name the same files, as it
     * does while a writer is at work, rather than fail. */
    if (!intent_keeps_numbers(ref)) return EXIT_FAILED;
    fprintf(stderr, "ndx %s: reading %s/%s with its last committed document map\n", cmd, display_path(ref->dir),
            ref->name);
    return EXIT_DONE;
}
