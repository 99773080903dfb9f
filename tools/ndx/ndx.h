/*
 * ndx - the command-line tool over the engine's exported C interface.
 *
 * Shared declarations of its parts:
 *   main.c        subcommand dispatch, option helpers, messages, exit codes
 *   codepages.c   code page names, character lengths, conversion for display
 *   docmap.c      the document map kept beside the index directory
 *   files.c       walking the paths to index and reading documents
 *   ignore.c      .gitignore-style patterns that leave files out of a walk
 *   map_journal.c committing a change of the map with the engine's change
 *   index_cmds.c  create, add, delete (with the progress line), and the
 *                 recovery of a change that a crash interrupted
 *   update_cmd.c  update: changed, new and gone files
 *   search_cmds.c search (snippets, JSON) and info
 *   query.c       the typed query language (query.h), translated
 *   thesaurus_cmds.c  thesaurus compile, lookup, dump; query expansion
 */
#ifndef NDX_TOOL_H
#define NDX_TOOL_H

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include "ndx4base.h"

/* Exit codes. */
enum { EXIT_DONE = 0, EXIT_FAILED = 1, EXIT_USAGE = 2, EXIT_INCOMPLETE = 3 };

/* The engine's limits on an index name and on the directory that holds it. */
enum { INDEX_NAME_MAX = 63, INDEX_DIR_MAX = 127 };

/* ---- main.c ---------------------------------------------------------- */

/* Where an index lives: its parent directory and its name. */
typedef struct IndexRef {
    char dir[4096];
    char name[256];
    char work[4096];
} IndexRef;

/* Splits NAME (which may be DIR/NAME) against --dir; 0 on success, else a usage error was reported. */
int index_ref_init(IndexRef *ref, const char *cmd, const char *name, const char *dir, const char *work);
/* The path of the index directory. */
void index_path(const IndexRef *ref, char *out, size_t size);
/* Reports, the same way for every command, an index that does not exist;
 * returns an exit status. */
int index_must_exist(const char *cmd, const IndexRef *ref);

/* Reports a usage error of a subcommand and returns EXIT_USAGE. */
int usage_error(const char *cmd, const char *fmt, ...);
/* Reports a failure (no engine status) and returns EXIT_FAILED. */
int failure(const char *cmd, const char *fmt, ...);
/* Reports the engine's message for a failed call about `what` (a file or an index). */
void engine_failure(const char *cmd, const char *what, const NDXStatus *st);
/* Parses a non-negative decimal number (no sign, no junk) that fits in max. */
int parse_count(const char *text, long max, long *value);

/* ---- codepages.c ------------------------------------------------------ */

/* The code page of a number or name (case-insensitive); 0 when unknown. */
int codepage_from_text(const char *text);
/* The main name of a code page. */
const char *codepage_name(int codepage);
/* The length of the character at text[0] (at least 1, at most avail). */
size_t codepage_char_length(int codepage, const unsigned char *text, size_t avail);
/* Converts bytes of a code page to UTF-8 into out (NUL-terminated, at least
 * 3 bytes per input byte and one more); a character that cannot be converted
 * becomes U+FFFD. Returns the length written. */
size_t codepage_to_utf8(int codepage, const char *text, size_t len, char *out, size_t size);
/* Converts UTF-8 text to a code page; returns a malloc'd NUL-terminated string or NULL. */
char *codepage_from_utf8(int codepage, const char *text);

/* What a walk of a directory leaves out besides the index's own files. */
typedef struct WalkRules {
    int hidden;       /* 1: enter hidden entries (names starting with '.') */
    int ignore_files; /* 1: honour .gitignore and .ndxignore files */
    char **excludes;  /* --exclude globs, in the .gitignore form */
    size_t exclude_count;
} WalkRules;

/* ---- docmap.c --------------------------------------------------------- */

/* What a file was when it was read: a file whose stamp differs has changed. */
typedef struct FileStamp {
    long long size;     /* -1: not known (a map of version 1) */
    long long mtime_ns; /* modification time, nanoseconds since the epoch */
} FileStamp;

typedef struct DocEntry {
    int32_t docno;
    char live;  /* 1 indexed, 0 deleted */
    FileStamp stamp;
    char *path; /* absolute path */
} DocEntry;

typedef struct DocMap {
    int version; /* of the file read; a map is always written as version 2 */
    int codepage;
    int gram;
    int rule;
    int fold_case;
    WalkRules rules; /* what walks of the index's paths leave out */
    char **roots;    /* the paths create and add were given (absolute) */
    size_t root_count;
    DocEntry *docs; /* the entries, after docmap_load */
    size_t count;
    size_t capacity;
    const char *text; /* the map's file mapped, after docmap_open or docmap_load */
    size_t size;
    size_t docs_at;   /* offset of the first doc line */
} DocMap;

/* The map's file: DIR/NAME.ndxmap, beside the index directory. */
void docmap_path(const IndexRef *ref, char *out, size_t size);
/* Reads the map and its attributes, leaving its doc lines unparsed (for
 * docmap_lookup); 0 on success, else -1 with errno set (EINVAL: not a map). */
int docmap_open(DocMap *map, const char *path);
/* Reads the map with all its entries; 0 on success, else -1 as docmap_open. */
int docmap_load(DocMap *map, const char *path);
/* Reads the map of an index, with its entries or not; reports a failure
 * naming the index. Returns an exit status. */
int docmap_load_reported(const char *cmd, const IndexRef *ref, DocMap *map, int entries);
/* Reports that the map of an index cannot be read (errno says why); returns EXIT_FAILED. */
int docmap_failure(const char *cmd, const IndexRef *ref);
/* Finds a document in an opened map: 1 with *entry filled (its path malloc'd),
 * 0 when the map has no such number, -1 (errno EINVAL) when a line is bad. */
int docmap_lookup(const DocMap *map, int32_t docno, DocEntry *entry);
/* Writes the map through a temporary file and a rename; 0 on success. */
int docmap_save(const DocMap *map, const char *path);
void docmap_add(DocMap *map, int32_t docno, const char *path, const FileStamp *stamp);
/* Adds a path to walk again at update (once) and an --exclude glob. */
void docmap_add_root(DocMap *map, const char *root);
void docmap_add_exclude(DocMap *map, const char *glob);
DocEntry *docmap_find_path(DocMap *map, const char *path);
int32_t docmap_next_docno(const DocMap *map);
void docmap_free(DocMap *map);

/* ---- map_journal.c ---------------------------------------------------- */

/* Takes the lock of the index's map. Returns EXIT_DONE with *fd set; when
 * another command holds it, a reported failure (wait_free set) or -1
 * (not set, nothing reported); any other failure is reported. */
int map_lock(const char *cmd, const IndexRef *ref, int wait_free, int *fd);
void map_unlock(int fd);
/* Before the engine commits: writes the map as it will be after the change
 * and the intent line naming the change. Returns an exit status. */
int journal_begin(const char *cmd, const IndexRef *ref, const DocMap *map, const char *intent);
/* After the engine committed: the new map replaces the map. */
int journal_commit(const char *cmd, const IndexRef *ref);
/* After the engine failed (or when the change did not happen). */
void journal_abandon(const IndexRef *ref);
/* Whether an intent or a new map was left behind. */
int journal_pending(const IndexRef *ref);
/* The intent line left behind (malloc'd), or NULL with errno ENOENT. */
char *journal_read_intent(const IndexRef *ref);
int journal_has_new_map(const IndexRef *ref);
/* Reads the new map with its entries; 0 on success. */
int journal_load_new_map(const IndexRef *ref, DocMap *map);

/* The change an intent line names. */
typedef enum { INTENT_UNKNOWN, INTENT_CREATE, INTENT_ADD, INTENT_DELETE } IntentKind;
typedef struct Intent {
    IntentKind kind;
    unsigned long long inode; /* create: the index directory's inode before (0: none) */
    int32_t first;            /* add: the first document number added */
    int32_t *numbers;         /* delete: the documents (malloc'd) */
    int count;
} Intent;
/* Reads an intent line as journal_begin's callers write it ("create INODE",
 * "add FIRST", "delete N N ...", each ending in a newline). Anything else,
 * a document number outside 0..INT32_MAX included, is INTENT_UNKNOWN. */
void journal_parse_intent(const char *text, Intent *intent);
void journal_free_intent(Intent *intent);

/* ---- thesaurus_cmds.c ------------------------------------------------ */

int cmd_thesaurus(int argc, char **argv);
/* Expands *cond with thesaurus NAME (or DIR/NAME); *handle owns the new
 * condition until ndxCNETexpandSearchCond_Release (on failure *handle is
 * NULL). Returns an exit status. */
int thesaurus_expand(const char *name, NDXSearchCond *cond, CnetExpandHandle **handle);

/* ---- files.c ---------------------------------------------------------- */

typedef struct PathList {
    char **paths;
    size_t count;
    size_t capacity;
} PathList;

/* The entries of an index that a walk leaves out: in its directory `dir` or
 * its work directory `work`, the index directory `name`, its document map
 * and the work and scratch files of a build. */
typedef struct OwnFiles {
    const char *dir;
    const char *name;
    const char *work;
} OwnFiles;

/* Adds the regular files of path (a directory is walked recursively, its
 * entries in byte order, following the rules) as absolute paths, leaving
 * out the entries of the index `own` (may be NULL); reports what cannot be
 * walked and returns the number of such problems. */
size_t collect_files(const char *cmd, const char *path, PathList *list, const OwnFiles *own, const WalkRules *rules);
/* Whether the directory at path holds only what an index keeps in its
 * directory: 1 with the first foreign entry's path in `found`, 0 when it
 * holds nothing else, -1 (errno set) when it cannot be read. */
int holds_foreign_entry(const char *path, char *found, size_t size);
void path_list_free(PathList *list);
/* Drops the second and later copies of a path, keeping the order. */
void path_list_unique(PathList *list);
/* Reads a whole file, with its stamp before reading when stamp is not
 * NULL; NULL with errno set on failure. */
char *read_file(const char *path, size_t *length, FileStamp *stamp);
/* The stamp of a file now; 0 on success. */
int file_stamp(const char *path, FileStamp *stamp);
/* Whether a file's bytes are not text: a NUL byte, or more than one
 * character in eight that the code page cannot convert. */
int looks_binary(int codepage, const char *text, size_t length);
/* Whether an absolute path is root or lies below it. */
int path_is_below(const char *path, const char *root);
/* qsort/bsearch order of path strings held by pointer (char *const *). */
int path_order(const void *a, const void *b);
/* Replaces the file at path with what write_body writes (0 on success):
 * written to path.tmp, flushed to stable storage, renamed over path.
 * Returns 0, or -1 with errno set and nothing replaced. */
int replace_file(const char *path, int (*write_body)(FILE *f, const void *context), const void *context);
/* A path for display: relative to the current directory when inside it. */
const char *display_path(const char *path);

/* ---- ignore.c ---------------------------------------------------------- */

/* Patterns in the .gitignore form, relative to one directory. */
typedef struct IgnoreSet IgnoreSet;

IgnoreSet *ignore_set_new(const char *base);
void ignore_set_add(IgnoreSet *set, const char *pattern);
/* The patterns of an ignore file; NULL when it cannot be opened. */
IgnoreSet *ignore_set_read(const char *base, const char *file);
void ignore_set_free(IgnoreSet *set);
/* Whether the sets (outermost first; the last match decides) leave out
 * the absolute path. */
int ignore_sets_exclude(IgnoreSet *const *sets, size_t count, const char *path, int is_dir);

/* ---- index_cmds.c / update_cmd.c / search_cmds.c ------------------------ */

typedef struct BuildOptions {
    const char *dir;
    const char *work;
    int codepage;
    long gram;
    long rule;
    int fold_case;
    const char *stopwords;
    long pool;
    int blocks; /* create: keep the postings in block files */
    int hidden;
    int no_ignore;
    const char *excludes[64];
    size_t exclude_count;
} BuildOptions;

/* What a build left out. */
typedef struct BuildCounts {
    size_t skipped; /* could not be read */
    size_t binary;  /* not text */
    size_t already; /* add: in the index already */
} BuildCounts;

/* Collects the files of the paths with the map's walk rules and records
 * each path that gave files as a root of the map; returns the number of
 * problems reported. */
size_t collect_all(const char *cmd, const IndexRef *ref, char **paths, int count, DocMap *map, PathList *files);
/* One build over the files ('N' create, 'A' add) committed together with
 * the map; prints the summary. Returns the exit status. */
int run_build(const char *cmd, const IndexRef *ref, const BuildOptions *o, char operation, DocMap *map,
              PathList *files, BuildCounts *counts);
/* Deletes documents in the engine, committing new_map with the deletion;
 * returns the exit status. */
int delete_in_engine(const char *cmd, const IndexRef *ref, const int32_t *numbers, int count, const DocMap *new_map);
/* Prints " (N already indexed)", " (N binary files left out)", " (N skipped)". */
void print_left_out(const BuildCounts *counts);

/* Resolves a change of the map that a crash left unfinished, when there is
 * one; the caller holds the map's lock. Returns an exit status. */
int recover_map(const char *cmd, const IndexRef *ref);
/* Takes the lock of a command that changes the index and finishes an
 * interrupted change; returns an exit status, *fd set on success. */
int lock_for_change(const char *cmd, const IndexRef *ref, int *fd);
/* For a command that only reads: finishes an interrupted change when no
 * other command holds the lock. When that fails and the last committed map
 * still fits the index (the change was an add or a delete), says so and
 * leaves that map to be read; returns an exit status. */
int settle_before_reading(const char *cmd, const IndexRef *ref);

int cmd_create(int argc, char **argv);
int cmd_add(int argc, char **argv);
int cmd_delete(int argc, char **argv);
int cmd_search(int argc, char **argv);
int cmd_info(int argc, char **argv);
int cmd_update(int argc, char **argv);

/* ---- lifecycle_cmds.c ------------------------------------------------- */

int cmd_merge(int argc, char **argv);
int cmd_verify(int argc, char **argv);
int cmd_keys(int argc, char **argv);

#endif /* NDX_TOOL_H */
