/*
 * thesaurus compile, lookup and dump, and the expansion of search queries
 * (ndx search --thesaurus NAME).
 *
 * A thesaurus is named like an index: NAME with --dir DIR, or DIR/NAME; its
 * files (NAME.wdf, NAME.wdv, NAME.grf, NAME.grv, the lock files and the item
 * index NAME/) lie in that directory. Words are taken as UTF-8 and converted
 * to the thesaurus's code page; what the engine returns is converted back.
 */
#define _GNU_SOURCE
#include <getopt.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "ndx.h"

enum { OPT_DIR = 256, OPT_HELP, OPT_CODEPAGE, OPT_DEPTH, OPT_LIMIT, OPT_OUTPUT };

enum { MAX_DICTIONARY_NAME = 8, MAX_LOOKUP_WORD = 64, DEFAULT_DEPTH = 2, DEFAULT_LIMIT = 50, EXPAND_PER_WORD = 16 };

static const char thesaurus_help[] =
    "Usage: ndx thesaurus compile NAME FILE [--codepage N|NAME] [--dir DIR]\n"
    "       ndx thesaurus lookup NAME WORD [--depth N] [--limit N] [--dir DIR]\n"
    "       ndx thesaurus dump NAME [--output FILE] [--dir DIR]\n"
    "A thesaurus relates words: synonyms, related words, broader and narrower\n"
    "terms. NAME has 1 to 8 characters.\n"
    "\n"
    "  compile   compile the definition FILE into thesaurus NAME, replacing it\n"
    "            when it exists (samples/thesaurus/nature.def shows the language)\n"
    "  lookup    show the words related to WORD, breadth first\n"
    "  dump      print the thesaurus as a definition file (UTF-8), or write it\n"
    "            in its own code page to FILE\n"
    "\n"
    "  --dir DIR           directory of the thesaurus (default: .)\n"
    "  --codepage N|NAME   code page of FILE (default: utf8)\n"
    "  --depth N           relation steps to follow (default: 2)\n"
    "  --limit N           show at most N words (default: 50)\n"
    "  --help              show this help\n"
    "Search with a thesaurus: ndx search INDEX QUERY --thesaurus NAME.\n";

typedef struct ThesaurusOptions {
    const char *dir;
    const char *output;
    int codepage;
    long depth;
    long limit;
} ThesaurusOptions;

static void cnet_failure(const char *what, const CnetStatus *st) {
    char message[CNET_MESSAGE_BUFFER_SIZE];
    ndxCNETgetMessage(2, st, message);
    fprintf(stderr, "ndx thesaurus: %s: %s (code %d/%d)", what, message, (int)st->retcode, (int)st->errcode);
    if (st->retcode == 567 && st->line > 0) fprintf(stderr, " [line %u]", (unsigned)st->line);
    fputc('\n', stderr);
}

static int parse_options(int argc, char **argv, ThesaurusOptions *o) {
    static const struct option options[] = {
        {"dir", required_argument, NULL, OPT_DIR},     {"codepage", required_argument, NULL, OPT_CODEPAGE},
        {"depth", required_argument, NULL, OPT_DEPTH}, {"limit", required_argument, NULL, OPT_LIMIT},
        {"output", required_argument, NULL, OPT_OUTPUT}, {"help", no_argument, NULL, OPT_HELP},
        {NULL, 0, NULL, 0},
    };
    memset(o, 0, sizeof *o);
    o->codepage = 34;
    o->depth = DEFAULT_DEPTH;
    o->limit = DEFAULT_LIMIT;
    optind = 1;
    opterr = 0;
    int c;
    while ((c = getopt_long(argc, argv, ":", options, NULL)) != -1) {
        switch (c) {
        case OPT_DIR: o->dir = optarg; break;
        case OPT_OUTPUT: o->output = optarg; break;
        case OPT_CODEPAGE:
            o->codepage = codepage_from_text(optarg);
            if (o->codepage == 0) return usage_error("thesaurus", "unknown code page '%s'", optarg);
            break;
        case OPT_DEPTH:
            if (parse_count(optarg, 64, &o->depth) != 0) return usage_error("thesaurus", "--depth takes 0 to 64");
            break;
        case OPT_LIMIT:
            if (parse_count(optarg, 100000, &o->limit) != 0 || o->limit == 0) {
                return usage_error("thesaurus", "--limit takes 1 to 100000");
            }
            break;
        case OPT_HELP: fputs(thesaurus_help, stdout); return EXIT_DONE;
        case ':': return usage_error("thesaurus", "option '%s' needs a value", argv[optind - 1]);
        default: return usage_error("thesaurus", "unknown option '%s'", argv[optind - 1]);
        }
    }
    return -1;
}

/* The dictionary's directory and name. */
static int dictionary_ref(IndexRef *ref, const char *name, const char *dir) {
    const int status = index_ref_init(ref, "thesaurus", name, dir, NULL);
    if (status != 0) return status;
    if (strlen(ref->name) > MAX_DICTIONARY_NAME) {
        return usage_error("thesaurus", "a thesaurus name has 1 to %d characters", MAX_DICTIONARY_NAME);
    }
    return 0;
}

/* The code page of a compiled dictionary; 0 after reporting a failure. */
static int dictionary_codepage(const IndexRef *ref) {
    CnetInfo info;
    CnetStatus st;
    ndxCNETgetInfo(ref->name, ref->dir, NULL, &info, 0, &st);
    if (st.retcode != 0) {
        cnet_failure(ref->name, &st);
        return 0;
    }
    return info.codepage;
}

static void print_converted(int codepage, const char *text, size_t len) {
    char *utf8 = malloc(len * 4 + 8);
    if (utf8 == NULL) abort();
    codepage_to_utf8(codepage, text, len, utf8, len * 4 + 8);
    fputs(utf8, stdout);
    free(utf8);
}

static int compile(const ThesaurusOptions *o, const char *name, const char *file) {
    IndexRef ref;
    int status = dictionary_ref(&ref, name, o->dir);
    if (status != 0) return status;
    CnetInput input;
    CnetCodepage cp;
    CnetOptions options;
    CnetStatus st;
    memset(&input, 0, sizeof input);
    memset(&cp, 0, sizeof cp);
    memset(&options, 0, sizeof options);
    input.kind = CNET_INPUT_FILE;
    input.file_name = file;
    cp.codepage = (uint8_t)o->codepage;
    options.flags = CNET_OPTION_REBUILD | CNET_OPTION_WARNINGS;
    ndxCNETregist(ref.name, ref.dir, &input, &cp, &options, 0, &st);
    if (st.retcode != 0) {
        cnet_failure(display_path(file), &st);
        return EXIT_FAILED;
    }
    CnetInfo info;
    ndxCNETgetInfo(ref.name, ref.dir, NULL, &info, 0, &st);
    printf("thesaurus %s: %d words in %d groups (%s)\n", ref.name, (int)info.words, (int)info.groups,
           codepage_name(o->codepage));
    return EXIT_DONE;
}

static const char *relation_name(const CnetRelationType *r) {
    static const char *const names[] = {"match",   "synonym", "related", "broader",
                                        "narrower", "user",    "user-broader", "user-narrower"};
    return r->type < 8 ? names[r->type] : "?";
}

static int lookup(const ThesaurusOptions *o, const char *name, const char *word_utf8) {
    IndexRef ref;
    int status = dictionary_ref(&ref, name, o->dir);
    if (status != 0) return status;
    const int codepage = dictionary_codepage(&ref);
    if (codepage == 0) return EXIT_FAILED;
    char *word = codepage_from_utf8(codepage, word_utf8);
    if (word == NULL) return failure("thesaurus", "the word cannot be written in code page %s", codepage_name(codepage));
    if (strlen(word) == 0 || strlen(word) > MAX_LOOKUP_WORD) {
        free(word);
        return usage_error("thesaurus", "a word has 1 to %d bytes", MAX_LOOKUP_WORD);
    }
    CnetBaseWord base;
    CnetReferRequest request;
    CnetStatus st;
    memset(&base, 0, sizeof base);
    memset(&request, 0, sizeof request);
    memcpy(base.word, word, strlen(word));
    base.length = (uint16_t)strlen(word);
    base.precision = 100;
    free(word);
    request.select = CNET_SELECT_SYNONYM | CNET_SELECT_RELATED | CNET_SELECT_BROADER | CNET_SELECT_NARROWER;
    request.user_select = CNET_SELECT_USER_ASSOCIATIVE | CNET_SELECT_USER_BROADER | CNET_SELECT_USER_NARROWER;
    request.max_results = (uint32_t)o->limit;
    request.max_depth = (int32_t)o->depth;
    CnetResultItem *items = calloc((size_t)o->limit, sizeof *items);
    if (items == NULL) abort();
    CnetResultList results = {items, 0};
    ndxCNETrefer(NULL, ref.name, ref.dir, &base, &request, 0, &results, &st);
    if (st.retcode != 0) {
        cnet_failure(word_utf8, &st);
        free(items);
        return EXIT_FAILED;
    }
    for (uint32_t i = 0; i < results.count; ++i) {
        const CnetResultItem *r = &items[i];
        printf("%*s%-13s ", 2 * (int)r->level, "", relation_name(&r->relation));
        print_converted(codepage, r->word, (size_t)r->length);
        if (r->level > 0) printf("  (strength %d", (int)r->strength);
        if (r->relation.type >= CNET_REL_USER_ASSOCIATIVE) printf(", relation %d", (int)r->relation.user_number);
        if (r->parent >= 0) {
            printf(", via ");
            print_converted(codepage, items[r->parent].word, (size_t)items[r->parent].length);
        }
        printf("%s\n", r->level > 0 ? ")" : "");
    }
    if (st.more) printf("(more words: raise --limit)\n");
    free(items);
    return EXIT_DONE;
}

static int dump_into(const IndexRef *ref, const char *path) {
    CnetInput output;
    CnetOptions options;
    CnetStatus st;
    memset(&output, 0, sizeof output);
    memset(&options, 0, sizeof options);
    output.kind = CNET_INPUT_FILE;
    output.file_name = path;
    options.flags = CNET_OPTION_REBUILD;
    ndxCNETdump(ref->name, ref->dir, NULL, &output, &options, 0, &st);
    if (st.retcode != 0) {
        cnet_failure(ref->name, &st);
        return EXIT_FAILED;
    }
    return EXIT_DONE;
}

static int dump(const ThesaurusOptions *o, const char *name) {
    IndexRef ref;
    int status = dictionary_ref(&ref, name, o->dir);
    if (status != 0) return status;
    if (o->output != NULL) return dump_into(&ref, o->output);
    const int codepage = dictionary_codepage(&ref);
    if (codepage == 0) return EXIT_FAILED;
    char path[] = "/tmp/ndx-thesaurus-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) return failure("thesaurus", "cannot make a temporary file");
    close(fd);
    status = dump_into(&ref, path);
    size_t len = 0;
    char *text = status == EXIT_DONE ? read_file(path, &len, NULL) : NULL;
    unlink(path);
    if (text == NULL) return status == EXIT_DONE ? failure("thesaurus", "cannot read the dump") : status;
    print_converted(codepage, text, len);
    free(text);
    return EXIT_DONE;
}

int cmd_thesaurus(int argc, char **argv) {
    ThesaurusOptions o;
    const int parsed = parse_options(argc, argv, &o);
    if (parsed >= 0) return parsed;
    const int args = argc - optind;
    const char *action = args > 0 ? argv[optind] : "";
    if (strcmp(action, "compile") == 0 && args == 3) return compile(&o, argv[optind + 1], argv[optind + 2]);
    if (strcmp(action, "lookup") == 0 && args == 3) return lookup(&o, argv[optind + 1], argv[optind + 2]);
    if (strcmp(action, "dump") == 0 && args == 2) return dump(&o, argv[optind + 1]);
    return usage_error("thesaurus", "give compile NAME FILE, lookup NAME WORD or dump NAME");
}

int thesaurus_expand(const char *name, NDXSearchCond *cond, CnetExpandHandle **handle) {
    IndexRef ref;
    const int status = dictionary_ref(&ref, name, NULL);
    if (status != 0) return status;
    CnetReferRequest request;
    CnetExpandOptions options;
    CnetStatus st;
    memset(&request, 0, sizeof request);
    memset(&options, 0, sizeof options);
    /* A word also matches its synonyms, related words and narrower terms. */
    request.select = CNET_SELECT_SYNONYM | CNET_SELECT_RELATED | CNET_SELECT_NARROWER;
    request.user_select = CNET_SELECT_USER_ASSOCIATIVE | CNET_SELECT_USER_NARROWER;
    request.max_results = EXPAND_PER_WORD;
    request.max_depth = 1;
    options.mode = CNET_EXPAND_OR;
    NDXSearchCond expanded;
    ndxCNETexpandSearchCond(handle, ref.name, ref.dir, cond, &request, &options, 0, &expanded, NULL, &st);
    if (st.retcode != 0) {
        cnet_failure(name, &st);
        ndxCNETexpandSearchCond_Release(*handle, &st);
        *handle = NULL;
        return EXIT_FAILED;
    }
    *cond = expanded;
    return EXIT_DONE;
}
