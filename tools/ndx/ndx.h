/*
 * ndx - the command-line tool over the engine's exported C interface.
 *
 * Shared declarations of its parts:
 *   main.c        subcommand dispatch, option helpers, messages, exit codes
 *   codepages.c   code page names, character lengths, conversion for display
 *   docmap.c      the document map kept beside the index directory
 *   files.c       walking the paths to index and reading documents
 *   map_journal.c committing a change of the map with the engine's change
 *   index_cmds.c  create, add, delete (with the progress line), and the
 *                 recovery of a change that a crash interrupted
 *   search_cmds.c search (snippets, JSON) and info
 */
#ifndef NDX_TOOL_H
#define NDX_TOOL_H

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include "ndx4base.h"

/* Exit codes. */
enum { EXIT_DONE = 0, EXIT_FAILED = 1, EXIT_USAGE = 2 };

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
/* Converts bytes of a code page to UTF-8 into out (NUL-terminated); bytes
 * that cannot be converted become '?'. Returns the length written. */
size_t codepage_to_utf8(int codepage, const char *text, size_t len, char *out, size_t size);
/* Converts UTF-8 text to a code page; returns a malloc'd NUL-terminated string or NULL. */
char *codepage_from_utf8(int codepage, const char *text);

/* ---- docmap.c --------------------------------------------------------- */

typedef struct DocEntry {
    int32_t docno;
    char live;  /* 1 indexed, 0 deleted */
    char *path; /* absolute path */
} DocEntry;

typedef struct DocMap {
    int codepage;
    int gram;
    int rule;
    int fold_case;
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
void docmap_add(DocMap *map, int32_t docno, const char *path);
DocEntry *docmap_find_docno(DocMap *map, int32_t docno);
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
 * entries in byte order) as absolute paths, leaving out the entries of the
 * index `own` (may be NULL); reports what cannot be walked and returns the
 * number of such problems. */
size_t collect_files(const char *cmd, const char *path, PathList *list, const OwnFiles *own);
/* Whether the directory at path holds only what an index keeps in its
 * directory: 1 with the first foreign entry's path in `found`, 0 when it
 * holds nothing else, -1 (errno set) when it cannot be read. */
int holds_foreign_entry(const char *path, char *found, size_t size);
void path_list_free(PathList *list);
/* Reads a whole file; NULL with errno set on failure. */
char *read_file(const char *path, size_t *length);
/* Replaces the file at path with what write_body writes (0 on success):
 * written to path.tmp, flushed to stable storage, renamed over path.
 * Returns 0, or -1 with errno set and nothing replaced. */
int replace_file(const char *path, int (*write_body)(FILE *f, const void *context), const void *context);
/* A path for display: relative to the current directory when inside it. */
const char *display_path(const char *path);

/* ---- index_cmds.c / search_cmds.c -------------------------------------- */

/* Resolves a change of the map that a crash left unfinished, when there is
 * one; the caller holds the map's lock. Returns an exit status. */
int recover_map(const char *cmd, const IndexRef *ref);
/* Takes the lock of a command that changes the index and finishes an
 * interrupted change; returns an exit status, *fd set on success. */
int lock_for_change(const char *cmd, const IndexRef *ref, int *fd);
/* For a command that only reads: finishes an interrupted change when no
 * other command holds the lock; returns an exit status. */
int settle_before_reading(const char *cmd, const IndexRef *ref);

int cmd_create(int argc, char **argv);
int cmd_add(int argc, char **argv);
int cmd_delete(int argc, char **argv);
int cmd_search(int argc, char **argv);
int cmd_info(int argc, char **argv);

/* ---- lifecycle_cmds.c ------------------------------------------------- */

int cmd_merge(int argc, char **argv);
int cmd_verify(int argc, char **argv);
int cmd_keys(int argc, char **argv);
/* The query with word~N written as word%N and, with level 1-99, that level
 * given to every word and phrase that has none (masked words and operators
 * keep theirs); malloc'd, NULL when memory runs out. */
char *fuzzy_query(const char *query, long level);

#endif /* NDX_TOOL_H */
