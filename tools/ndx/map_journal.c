/*
 * How a change of the document map is committed together with the engine's
 * change, so that the map always names exactly the documents of the index,
 * whatever step a crash or a full disk stops.
 *
 * Files beside the index directory (DIR/NAME):
 *
 *   | file                | content                                        |
 *   |---------------------|------------------------------------------------|
 *   | NAME.ndxmap.lock    | empty; locked (flock) by the command that      |
 *   |                     | changes the index or repairs its map           |
 *   | NAME.ndxmap.new     | the whole map as it is after the change        |
 *   | NAME.ndxmap.intent  | one line naming the change (below)             |
 *
 * A change runs in this order:
 *   1. NAME.ndxmap.new is written and flushed (through its own temporary
 *      file and a rename);
 *   2. NAME.ndxmap.intent is written and flushed, then the directory;
 *   3. the engine commits;
 *   4. NAME.ndxmap.new is renamed to NAME.ndxmap, the directory flushed and
 *      the intent removed.
 * A failure before step 3 removes the intent and the new map. An intent
 * left by a crash is resolved by the next command that holds the lock, and
 * one whose engine call failed in step 3 by that command at once (the
 * engine may fail after its commit point), by asking the engine whether
 * step 3 happened:
 *
 *   | intent line        | the engine committed when                      |
 *   |--------------------|------------------------------------------------|
 *   | create INODE       | DIR/NAME exists with another inode than INODE  |
 *   |                    | (the new index was exchanged into place; 0 =   |
 *   |                    | there was no index)                            |
 *   | add FIRST          | the index's largest document number is at      |
 *   |                    | least FIRST                                    |
 *   | delete N N ...     | always, after the deletion is made again       |
 *   |                    | (deleting a number twice keeps it deleted)     |
 *
 * Committed: the new map (if still there) replaces the map. Not committed:
 * the new map is removed. A new map without an intent never reached step 2
 * and is removed.
 */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ndx.h"

typedef enum { FILE_LOCK, FILE_NEW_MAP, FILE_INTENT, FILE_MAP, FILE_NEW_MAP_TEMP, FILE_INTENT_TEMP } JournalFile;

static void journal_path(const IndexRef *ref, JournalFile which, char *out, size_t size) {
    static const char *const suffixes[] = {".ndxmap.lock", ".ndxmap.new", ".ndxmap.intent",
                                           ".ndxmap", ".ndxmap.new.tmp", ".ndxmap.intent.tmp"};
    char index[8300];
    index_path(ref, index, sizeof index);
    snprintf(out, size, "%s%s", index, suffixes[which]);
}

/* Flushes the directory that holds the index, so that renames in it last. */
static int sync_index_directory(const IndexRef *ref) {
    const int fd = open(ref->dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return -1;
    const int failed = fsync(fd);
    close(fd);
    return failed;
}

static int write_text(FILE *f, const void *text) { return fputs(text, f) < 0 ? -1 : 0; }

static int write_synced(const char *path, const char *text) { return replace_file(path, write_text, text); }

/* ---- the lock ---------------------------------------------------------- */

int map_lock(const char *cmd, const IndexRef *ref, int wait_free, int *fd) {
    char path[8400];
    journal_path(ref, FILE_LOCK, path, sizeof path);
    *fd = open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (*fd < 0) return failure(cmd, "cannot open %s: %s", display_path(path), strerror(errno));
    if (flock(*fd, LOCK_EX | LOCK_NB) == 0) return EXIT_DONE;
    const int saved = errno;
    close(*fd);
    *fd = -1;
    if (saved == EWOULDBLOCK && !wait_free) return -1;
    if (saved == EWOULDBLOCK) {
        return failure(cmd, "index %s/%s is in use by another ndx command; try again when it has finished",
                       display_path(ref->dir), ref->name);
    }
    return failure(cmd, "cannot lock %s: %s", display_path(path), strerror(saved));
}

void map_unlock(int fd) {
    if (fd >= 0) close(fd);
}

/* ---- a change ---------------------------------------------------------- */

int journal_begin(const char *cmd, const IndexRef *ref, const DocMap *map, const char *intent) {
    char new_map[8400];
    char intent_path[8400];
    journal_path(ref, FILE_NEW_MAP, new_map, sizeof new_map);
    journal_path(ref, FILE_INTENT, intent_path, sizeof intent_path);
    if (docmap_save(map, new_map) != 0) return failure(cmd, "cannot write %s: %s", new_map, strerror(errno));
    if (write_synced(intent_path, intent) != 0 || sync_index_directory(ref) != 0) {
        const int saved = errno;
        unlink(intent_path);
        unlink(new_map);
        return failure(cmd, "cannot write %s: %s", intent_path, strerror(saved));
    }
    return EXIT_DONE;
}

/* The intent goes first: a new map without an intent is never taken. */
void journal_abandon(const IndexRef *ref) {
    static const JournalFile files[] = {FILE_INTENT, FILE_INTENT_TEMP, FILE_NEW_MAP, FILE_NEW_MAP_TEMP};
    for (size_t i = 0; i < sizeof files / sizeof files[0]; ++i) {
        char path[8400];
        journal_path(ref, files[i], path, sizeof path);
        unlink(path);
    }
}

int journal_commit(const char *cmd, const IndexRef *ref) {
    char new_map[8400];
    char map[8400];
    char intent[8400];
    journal_path(ref, FILE_NEW_MAP, new_map, sizeof new_map);
    journal_path(ref, FILE_MAP, map, sizeof map);
    journal_path(ref, FILE_INTENT, intent, sizeof intent);
    if (rename(new_map, map) != 0 && errno != ENOENT) {
        return failure(cmd, "cannot write %s: %s (the next ndx command finishes it)", map, strerror(errno));
    }
    if (sync_index_directory(ref) != 0 || (unlink(intent) != 0 && errno != ENOENT)) {
        return failure(cmd, "cannot finish %s: %s (the next ndx command finishes it)", map, strerror(errno));
    }
    sync_index_directory(ref);
    return EXIT_DONE;
}

/* ---- recovery ---------------------------------------------------------- */

char *journal_read_intent(const IndexRef *ref) {
    char path[8400];
    journal_path(ref, FILE_INTENT, path, sizeof path);
    size_t length = 0;
    return read_file(path, &length, NULL);
}

int journal_has_new_map(const IndexRef *ref) {
    char path[8400];
    struct stat st;
    journal_path(ref, FILE_NEW_MAP, path, sizeof path);
    return stat(path, &st) == 0;
}

int journal_load_new_map(const IndexRef *ref, DocMap *map) {
    char path[8400];
    journal_path(ref, FILE_NEW_MAP, path, sizeof path);
    return docmap_load(map, path);
}

/* A decimal number without sign, at most max, after one blank; moves *p
 * past it. */
static int parse_field(const char **p, unsigned long long max, unsigned long long *value) {
    const char *at = *p;
    if (*at++ != ' ' || *at < '0' || *at > '9') return -1;
    unsigned long long v = 0;
    for (; *at >= '0' && *at <= '9'; ++at) {
        const unsigned digit = (unsigned)(*at - '0');
        if (v > (max - digit) / 10) return -1;
        v = v * 10 + digit;
    }
    *value = v;
    *p = at;
    return 0;
}

/* Whether text starts with the keyword; moves *p past it. */
static int starts_with_keyword(const char *text, const char *keyword, const char **p) {
    const size_t n = strlen(keyword);
    if (strncmp(text, keyword, n) != 0) return 0;
    *p = text + n;
    return 1;
}

static int parse_numbers(const char **p, Intent *intent) {
    unsigned long long n = 0;
    while (**p == ' ') {
        if (parse_field(p, INT32_MAX, &n) != 0) return -1;
        intent->numbers = realloc(intent->numbers, (size_t)(intent->count + 1) * sizeof *intent->numbers);
        if (intent->numbers == NULL) abort();
        intent->numbers[intent->count++] = (int32_t)n;
    }
    return 0;
}

void journal_parse_intent(const char *text, Intent *intent) {
    memset(intent, 0, sizeof *intent);
    const char *p = NULL;
    unsigned long long value = 0;
    int failed = 1;
    if (starts_with_keyword(text, "create", &p)) {
        intent->kind = INTENT_CREATE;
        failed = parse_field(&p, ULLONG_MAX, &intent->inode);
    } else if (starts_with_keyword(text, "add", &p)) {
        intent->kind = INTENT_ADD;
        failed = parse_field(&p, INT32_MAX, &value);
        intent->first = (int32_t)value;
    } else if (starts_with_keyword(text, "delete", &p)) {
        intent->kind = INTENT_DELETE;
        failed = parse_numbers(&p, intent);
    }
    if (failed || strcmp(p, "\n") != 0) {
        journal_free_intent(intent);
        intent->kind = INTENT_UNKNOWN;
    }
}

void journal_free_intent(Intent *intent) {
    free(intent->numbers);
    memset(intent, 0, sizeof *intent);
}

int journal_pending(const IndexRef *ref) {
    static const JournalFile files[] = {FILE_INTENT, FILE_INTENT_TEMP, FILE_NEW_MAP, FILE_NEW_MAP_TEMP};
    for (size_t i = 0; i < sizeof files / sizeof files[0]; ++i) {
        char path[8400];
        struct stat st;
        journal_path(ref, files[i], path, sizeof path);
        if (stat(path, &st) == 0) return 1;
    }
    return 0;
}
