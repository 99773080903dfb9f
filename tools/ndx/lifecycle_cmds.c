/*
 * ndx merge, verify and keys: the life cycle of an index after its build,
 * and the matching level of fuzzy searches.
 *
 *   merge   folds the supplementary half and the deletions into the main
 *           half (NDX_mergeIndex, committed with NDX_mergeIndexFinish)
 *   verify  reads every key and posting (NDXverifyIndex); exit 1 on damage
 *   keys    the vocabulary, or the keys from a prefix on, with document and
 *           hit counts (the key iterator)
 */
#include <ctype.h>
#include <getopt.h>
#include <stdlib.h>
#include <string.h>

#include "ndx.h"

enum { OPT_DIR = 256, OPT_WORK, OPT_HELP };

static const char merge_help[] =
    "Usage: ndx merge NAME [--dir DIR] [--work DIR]\n"
    "Merge the supplementary half of index NAME (the documents added since it\n"
    "was created) and its deletions into its main half. Searches give the same\n"
    "results before and after; the index is smaller and faster to search.\n"
    "\n"
    "  --dir DIR     directory that holds the index (default: .)\n"
    "  --work DIR    directory for work files (default: the index's directory)\n"
    "  --help        show this help\n";

static const char verify_help[] =
    "Usage: ndx verify NAME [--dir DIR]\n"
    "Read every key and posting of index NAME and check them against the\n"
    "index's headers and document tables. Prints the live documents of each\n"
    "half; exit status 1 with the engine's message when the index is damaged.\n"
    "\n"
    "  --dir DIR     directory that holds the index (default: .)\n"
    "  --help        show this help\n";

static const char keys_help[] =
    "Usage: ndx keys NAME [PREFIX] [--dir DIR]\n"
    "Print the keys of index NAME in key order (words, and the character grams\n"
    "of text without word boundaries), one a line: the key, the number of\n"
    "documents that hold it and its number of hits in documents not deleted.\n"
    "With PREFIX (UTF-8, any case), only the keys that begin with it.\n"
    "\n"
    "  --dir DIR     directory that holds the index (default: .)\n"
    "  --help        show this help\n";

/* Parses the options of the three commands; -1 to go on, else an exit status. */
static int parse_options(const char *cmd, const char *help, int argc, char **argv, const char **dir, const char **work) {
    static const struct option options[] = {
        {"dir", required_argument, NULL, OPT_DIR},
        {"work", required_argument, NULL, OPT_WORK},
        {"help", no_argument, NULL, OPT_HELP},
        {NULL, 0, NULL, 0},
    };
    optind = 1;
    opterr = 0;
    int c;
    while ((c = getopt_long(argc, argv, ":", options, NULL)) != -1) {
        if (c == OPT_DIR) *dir = optarg;
        else if (c == OPT_WORK && work != NULL) *work = optarg;
        else if (c == OPT_HELP) return fputs(help, stdout), EXIT_DONE;
        else if (c == ':') return usage_error(cmd, "option '%s' needs a value", argv[optind - 1]);
        else return usage_error(cmd, "unknown option '%s'", argv[optind - 1]);
    }
    return -1;
}

int cmd_merge(int argc, char **argv) {
    const char *cmd = "merge";
    const char *dir = NULL;
    const char *work = NULL;
    const int parsed = parse_options(cmd, merge_help, argc, argv, &dir, &work);
    if (parsed >= 0) return parsed;
    if (argc - optind != 1) return usage_error(cmd, "give the index NAME");
    IndexRef ref;
    int status = index_ref_init(&ref, cmd, argv[optind], dir, work);
    if (status != 0) return status;
    int lock = -1;
    if (lock_for_change(cmd, &ref, &lock) != EXIT_DONE) return EXIT_FAILED;
    char what[8300];
    index_path(&ref, what, sizeof what);
    NDXSysParm sys;
    memset(&sys, 0, sizeof sys);
    sys.displaylog = 'N';
    sys.nocancel = 'N';
    NDXStatus st;
    void *handle = NULL;
    NDX_mergeIndex(&handle, ref.name, ref.dir, ref.work, &sys, &st);
    if (st.retcode == 0) NDX_mergeIndexFinish(handle, 'G', &st);
    if (st.retcode != 0) {
        engine_failure(cmd, what, &st);
        status = EXIT_FAILED;
    } else {
        printf("merged %s\n", display_path(what));
    }
    map_unlock(lock);
    return status;
}

static void print_half(const char *half, int32_t first, int32_t last, int32_t count) {
    if (count == 0) {
        printf("  %s half: no live documents\n", half);
        return;
    }
    printf("  %s half: %d live document%s (%d to %d)\n", half, (int)count, count == 1 ? "" : "s", (int)first,
           (int)last);
}

int cmd_verify(int argc, char **argv) {
    const char *cmd = "verify";
    const char *dir = NULL;
    const int parsed = parse_options(cmd, verify_help, argc, argv, &dir, NULL);
    if (parsed >= 0) return parsed;
    if (argc - optind != 1) return usage_error(cmd, "give the index NAME");
    IndexRef ref;
    const int status = index_ref_init(&ref, cmd, argv[optind], dir, NULL);
    if (status != 0) return status;
    if (settle_before_reading(cmd, &ref) != EXIT_DONE) return EXIT_FAILED;
    char what[8300];
    index_path(&ref, what, sizeof what);
    NDXVerifyInfo info;
    NDXStatus st;
    NDXverifyIndex(ref.name, ref.dir, NULL, NDX_VERIFY_FULL | NDX_VERIFY_QUIET, &info, &st);
    if (st.retcode != 0) {
        fprintf(stderr, "ndx verify: %s is damaged or cannot be read\n", display_path(what));
        engine_failure(cmd, what, &st);
        return EXIT_FAILED;
    }
    printf("%s: verified\n", display_path(what));
    print_half("main", info.main_first, info.main_last, info.main_count);
    if (info.supp_first >= 0 || info.supp_count > 0) {
        print_half("supplementary", info.supp_first, info.supp_last, info.supp_count);
    }
    return EXIT_DONE;
}

/* Whether a key (UTF-8) begins with a prefix (UTF-8), ASCII letters in any case. */
static int begins_with(const char *key, const char *prefix) {
    for (; *prefix != '\0'; ++key, ++prefix) {
        if (tolower((unsigned char)*key) != tolower((unsigned char)*prefix)) return 0;
    }
    return 1;
}

/* Prints the keys of an open iterator from where it stands, while they begin with prefix. */
static int print_keys(const char *cmd, const char *what, NDXKeyIterator *it, int codepage, const char *prefix) {
    NDXStatus st;
    char key[4096];
    char text[16384];
    while (NDXkeyIterator_HasMoreKeys(it, &st)) {
        int32_t length = 0;
        NDXkeyIterator_GetNextKey(it, &st);
        if (st.retcode == 0) NDXkeyIterator_GetKeyString(it, key, (int32_t)sizeof key, &length, &st);
        const int32_t documents = st.retcode == 0 ? NDXkeyIterator_GetDocumentCount(it, &st) : 0;
        const int32_t hits = st.retcode == 0 ? NDXkeyIterator_GetHitCount(it, &st) : 0;
        if (st.retcode != 0) {
            engine_failure(cmd, what, &st);
            return EXIT_FAILED;
        }
        codepage_to_utf8(codepage, key, (size_t)length, text, sizeof text);
        if (!begins_with(text, prefix)) break;
        /* A merge keeps the keys of deleted documents, without documents. */
        if (documents > 0) printf("%s\t%d\t%d\n", text, (int)documents, (int)hits);
    }
    return EXIT_DONE;
}

int cmd_keys(int argc, char **argv) {
    const char *cmd = "keys";
    const char *dir = NULL;
    const int parsed = parse_options(cmd, keys_help, argc, argv, &dir, NULL);
    if (parsed >= 0) return parsed;
    if (argc - optind != 1 && argc - optind != 2) return usage_error(cmd, "give the index NAME and at most one PREFIX");
    IndexRef ref;
    int status = index_ref_init(&ref, cmd, argv[optind], dir, NULL);
    if (status != 0) return status;
    const char *prefix = argc - optind == 2 ? argv[optind + 1] : "";
    if (settle_before_reading(cmd, &ref) != EXIT_DONE) return EXIT_FAILED;
    DocMap map;
    if (docmap_load_reported(cmd, &ref, &map, 0) != EXIT_DONE) return EXIT_FAILED;
    const int codepage = map.codepage;
    docmap_free(&map);
    char what[8300];
    index_path(&ref, what, sizeof what);
    NDXStatus st;
    NDXKeyIterator *it = NULL;
    if (NDXkeyIteratorInit(ref.name, ref.dir, 1, &it, &st) != 0) {
        engine_failure(cmd, what, &st);
        return EXIT_FAILED;
    }
    char *start = codepage_from_utf8(codepage, prefix);
    if (start == NULL) {
        status = failure(cmd, "the prefix cannot be written in code page %d (%s)", codepage, codepage_name(codepage));
    } else {
        if (prefix[0] != '\0') NDXkeyIterator_SearchKeyString(it, start, (int32_t)strlen(start), &st);
        status = prefix[0] != '\0' && st.retcode != 0 ? (engine_failure(cmd, what, &st), EXIT_FAILED)
                                                        : print_keys(cmd, what, it, codepage, prefix);
    }
    free(start);
    NDXkeyIteratorTerm(it, &st);
    return status;
}

