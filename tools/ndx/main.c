/*
 * ndx - create, extend, search and inspect full-text indexes from the
 * command line. Uses only the engine's exported interface (ndx4base.h).
 *
 * Exit status: 0 success, 1 a failure (the engine's message names the file
 * or index), 2 a usage error.
 */
#define _GNU_SOURCE
#include <errno.h>
#include <limits.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include "ndx.h"

static const char top_usage[] =
    "Usage: ndx COMMAND [OPTION]... ARGUMENT...\n"
    "Full-text indexes from the command line.\n"
    "\n"
    "Commands:\n"
    "  create NAME PATH...        build index NAME over files and directories\n"
    "  add NAME PATH...           add documents to index NAME\n"
    "  update NAME [PATH...]      index changed and new files again, delete gone ones\n"
    "  delete NAME DOCNO|PATH...  delete documents from index NAME\n"
    "  search NAME QUERY          search index NAME and show highlighted snippets\n"
    "  info NAME                  show the attributes and size of index NAME\n"
    "  thesaurus ACTION NAME ...  compile, look words up in or dump a thesaurus\n"
    "  merge NAME                 merge the added documents and deletions into the main half\n"
    "  verify NAME                check every key and posting of index NAME\n"
    "  keys NAME [PREFIX]         list the keys of index NAME with document and hit counts\n"
    "\n"
    "Run 'ndx COMMAND --help' for the options of a command, 'ndx --version'\n"
    "for the version.\n"
    "Exit status: 0 success, 1 failure, 2 usage error, 3 a search result cut\n"
    "short by the mask limit.\n";

int usage_error(const char *cmd, const char *fmt, ...) {
    va_list ap;
    fprintf(stderr, "ndx %s: ", cmd);
    va_start(ap, fmt);
    vfprintf(stderr, fmt, ap);
    va_end(ap);
    fprintf(stderr, "\nTry 'ndx %s --help'.\n", cmd);
    return EXIT_USAGE;
}

int failure(const char *cmd, const char *fmt, ...) {
    va_list ap;
    fprintf(stderr, "ndx %s: ", cmd);
    va_start(ap, fmt);
    vfprintf(stderr, fmt, ap);
    va_end(ap);
    fputc('\n', stderr);
    return EXIT_FAILED;
}

void engine_failure(const char *cmd, const char *what, const NDXStatus *st) {
    char message[NDX_MESSAGE_BUFFER_SIZE];
    NDXgetMessage(2, st, message);
    fprintf(stderr, "ndx %s: %s: %s (code %d/%d)", cmd, what, message, (int)st->retcode, (int)st->errcode);
    if (st->errfname1[0] != '\0') fprintf(stderr, " [%s]", st->errfname1);
    if (st->system_errno != 0) fprintf(stderr, " [%s]", strerror(st->system_errno));
    fputc('\n', stderr);
}

int parse_count(const char *text, long max, long *value) {
    char *end = NULL;
    if (text == NULL || *text < '0' || *text > '9') return -1;
    errno = 0;
    const long v = strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || v > max) return -1;
    *value = v;
    return 0;
}

static int copy_text(char *out, size_t size, const char *text) {
    const size_t n = strlen(text);
    if (n >= size) return -1;
    memcpy(out, text, n + 1);
    return 0;
}

/* Copies the index argument without the slashes that end it ("idx/en/"). */
static int strip_trailing_slashes(char *out, size_t size, const char *name) {
    if (copy_text(out, size, name) != 0) return -1;
    size_t n = strlen(out);
    while (n > 1 && out[n - 1] == '/') out[--n] = '\0';
    return 0;
}

int index_ref_init(IndexRef *ref, const char *cmd, const char *given, const char *dir, const char *work) {
    char whole[8192];
    if (strip_trailing_slashes(whole, sizeof whole, given) != 0) return usage_error(cmd, "index path too long");
    const char *name = whole;
    const char *slash = strrchr(whole, '/');
    char parent[4096];
    if (slash != NULL) {
        if (dir != NULL) return usage_error(cmd, "give the index as NAME with --dir, or as DIR/NAME, not both");
        if ((size_t)(slash - whole) >= sizeof parent) return usage_error(cmd, "index path too long");
        memcpy(parent, whole, (size_t)(slash - whole));
        parent[slash - whole] = '\0';
        if (parent[0] == '\0') strcpy(parent, "/");
        name = slash + 1;
    } else if (copy_text(parent, sizeof parent, dir != NULL ? dir : ".") != 0) {
        return usage_error(cmd, "directory too long");
    }
    if (name[0] == '\0' || strcmp(name, ".") == 0 || strcmp(name, "..") == 0) {
        return usage_error(cmd, "'%s' is not an index name", name);
    }
    if (strlen(name) > INDEX_NAME_MAX) {
        return usage_error(cmd, "the index name '%s' is %zu bytes long; the limit is %d", name, strlen(name),
                           INDEX_NAME_MAX);
    }
    copy_text(ref->name, sizeof ref->name, name);
    char *real = realpath(parent, NULL);
    if (real == NULL) return failure(cmd, "index directory %s: %s", parent, strerror(errno));
    const size_t dir_length = strlen(real);
    const int too_long = copy_text(ref->dir, sizeof ref->dir, real) != 0 ||
                         copy_text(ref->work, sizeof ref->work, work != NULL ? work : real) != 0;
    free(real);
    if (too_long || dir_length > INDEX_DIR_MAX) {
        return usage_error(cmd, "the index directory %s is %zu bytes long; the limit is %d (choose a shorter --dir)",
                           ref->dir, dir_length, INDEX_DIR_MAX);
    }
    return 0;
}

int index_must_exist(const char *cmd, const IndexRef *ref) {
    char path[8300];
    struct stat st;
    index_path(ref, path, sizeof path);
    if (stat(path, &st) == 0 && S_ISDIR(st.st_mode)) return EXIT_DONE;
    return failure(cmd, "no index %s (create one with 'ndx create %s PATH...')", display_path(path),
                   display_path(path));
}

void index_path(const IndexRef *ref, char *out, size_t size) {
    snprintf(out, size, "%s%s%s", ref->dir, strcmp(ref->dir, "/") == 0 ? "" : "/", ref->name);
}

int main(int argc, char **argv) {
    static const struct {
        const char *name;
        int (*run)(int, char **);
    } commands[] = {
        {"create", cmd_create}, {"add", cmd_add},   {"update", cmd_update},
        {"delete", cmd_delete}, {"search", cmd_search}, {"info", cmd_info},
        {"thesaurus", cmd_thesaurus}, {"merge", cmd_merge}, {"verify", cmd_verify}, {"keys", cmd_keys},
    };
    if (argc < 2) {
        fputs(top_usage, stderr);
        return EXIT_USAGE;
    }
    if (strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "-h") == 0) {
        fputs(top_usage, stdout);
        return EXIT_DONE;
    }
    if (strcmp(argv[1], "--version") == 0) {
        printf("ndx %s\n", NDX_VERSION);
        return EXIT_DONE;
    }
    for (size_t i = 0; i < sizeof commands / sizeof commands[0]; ++i) {
        if (strcmp(argv[1], commands[i].name) == 0) return commands[i].run(argc - 1, argv + 1);
    }
    fprintf(stderr, "ndx: unknown command '%s'\n\n%s", argv[1], top_usage);
    return EXIT_USAGE;
}
