/*
 * search and info.
 *
 * search runs one query into an in-memory result, then for each document
 * (up to --limit) reads the file the map names, maps the occurrences onto
 * its bytes with NDXgetHitinfo and prints a one-line snippet around the
 * first hit with every hit in it highlighted: in colour on a terminal, in
 * brackets otherwise. --json prints one JSON object per document instead.
 */
#define _GNU_SOURCE
#include <dirent.h>
#include <errno.h>
#include <getopt.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ndx.h"
#include "query.h"

enum { OPT_DIR = 256, OPT_HELP, OPT_RANK, OPT_LIMIT, OPT_JSON, OPT_MASK_LIMIT, OPT_RAW, OPT_THESAURUS, OPT_FUZZY };

/* Occurrences a masked word may expand to unless --mask-limit says
 * otherwise: room for the prefixes of ordinary words in large collections
 * (an occurrence costs 16 bytes of the result). */
enum { DEFAULT_MASK_LIMIT = 1000000 };

enum { SNIPPET_BEFORE = 40, SNIPPET_BYTES = 160 };

/* ---- snippets ---------------------------------------------------------- */

typedef struct Snippet {
    char *text;  /* UTF-8 */
    size_t length;
    size_t capacity;
} Snippet;

static void snippet_append(Snippet *s, const char *bytes, size_t n) {
    if (s->length + n + 1 > s->capacity) {
        s->capacity = (s->length + n + 1) * 2;
        s->text = realloc(s->text, s->capacity);
        if (s->text == NULL) abort();
    }
    memcpy(s->text + s->length, bytes, n);
    s->length += n;
    s->text[s->length] = '\0';
}

/* Appends document bytes converted to UTF-8, line breaks and tabs as blanks. */
static void snippet_text(Snippet *s, int codepage, const char *bytes, size_t n) {
    if (n == 0) return;
    const size_t size = n * 4 + 8;
    char *utf8 = malloc(size);
    if (utf8 == NULL) abort();
    const size_t len = codepage_to_utf8(codepage, bytes, n, utf8, size);
    for (size_t i = 0; i < len; ++i) {
        if ((unsigned char)utf8[i] < 0x20 || utf8[i] == 0x7F) utf8[i] = ' ';
    }
    snippet_append(s, utf8, len);
    free(utf8);
}

/* The start of the character that holds offset, walking from from. */
static size_t char_start_at(int codepage, const char *text, size_t from, size_t offset, size_t end) {
    size_t at = from;
    while (at < end) {
        const size_t next = at + codepage_char_length(codepage, (const unsigned char *)text + at, end - at);
        if (next > offset) return at;
        at = next;
    }
    return end;
}

static int by_start(const void *a, const void *b) {
    const NDXHitInfo *x = a;
    const NDXHitInfo *y = b;
    return (x->start > y->start) - (x->start < y->start);
}

/*
 * The snippet of the line that holds the first hit: up to SNIPPET_BEFORE
 * bytes before it and SNIPPET_BYTES in all, cut between characters, every
 * hit inside marked with open and close.
 */
static void make_snippet(Snippet *s, int codepage, const char *text, size_t len, NDXHitInfo *hits, int32_t n,
                         const char *open, const char *close) {
    qsort(hits, (size_t)n, sizeof *hits, by_start);
    int32_t first = 0;
    while (first < n && hits[first].start < 0) ++first;
    if (first == n) return;
    const size_t hit = (size_t)hits[first].start;
    size_t line = hit;
    while (line > 0 && text[line - 1] != '\n') --line;
    size_t line_end = hit;
    while (line_end < len && text[line_end] != '\n') ++line_end;
    size_t from = char_start_at(codepage, text, line, hit > line + SNIPPET_BEFORE ? hit - SNIPPET_BEFORE : line,
                                      line_end);
    /* Start after a blank when there is one before the hit, not inside a word. */
    const void *blank = from > line ? memchr(text + from, ' ', hit - from) : NULL;
    if (blank != NULL) from = (size_t)((const char *)blank - text) + 1;
    size_t to = line_end;
    if (to - from > SNIPPET_BYTES) to = char_start_at(codepage, text, from, from + SNIPPET_BYTES, line_end);
    if ((size_t)hits[first].end > to) to = (size_t)hits[first].end < line_end ? (size_t)hits[first].end : line_end;

    if (from > line) snippet_append(s, "...", 3);
    size_t at = from;
    for (int32_t i = first; i < n; ++i) {
        size_t start = (size_t)hits[i].start;
        size_t end = (size_t)hits[i].end;
        if (start >= to) break;
        if (end > to) end = to;
        if (end <= at) continue; /* inside a hit already shown */
        if (start < at) start = at;
        snippet_text(s, codepage, text + at, start - at);
        snippet_append(s, open, strlen(open));
        snippet_text(s, codepage, text + start, end - start);
        snippet_append(s, close, strlen(close));
        at = end;
    }
    snippet_text(s, codepage, text + at, to - at);
    if (to < line_end) snippet_append(s, "...", 3);
}

/*
 * How many of a document's records can show in its snippet: the snippet
 * ends SNIPPET_BYTES after the first hit's start at most, or at that hit's
 * end, and each position takes at least one byte of its line, so a record
 * that starts further on (in positions) starts beyond the snippet. Mapping
 * stops after the last record it is given.
 */
static int32_t snippet_records(const NDXOcc *occ, int32_t n) {
    const int64_t reach = occ[0].length > SNIPPET_BYTES ? occ[0].length : SNIPPET_BYTES;
    int32_t k = 1;
    while (k < n && (int64_t)occ[k].position - occ[0].position < reach) ++k;
    return k;
}

/* ---- JSON -------------------------------------------------------------- */

/* Writes a JSON string; bytes that are not UTF-8 become U+FFFD. */
static void json_string(const char *text) {
    putchar('"');
    const unsigned char *p = (const unsigned char *)text;
    while (*p != '\0') {
        const unsigned char c = *p;
        size_t n = c < 0x80 ? 1 : c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
        for (size_t k = 1; k < n; ++k) {
            if ((p[k] & 0xC0) != 0x80) n = 0;
        }
        if (n == 0) {
            fputs("\\ufffd", stdout);
            ++p;
        } else if (c == '"' || c == '\\') {
            printf("\\%c", c);
            ++p;
        } else if (c < 0x20) {
            printf("\\u%04x", c);
            ++p;
        } else {
            fwrite(p, 1, n, stdout);
            p += n;
        }
    }
    putchar('"');
}

/* ---- search ------------------------------------------------------------ */

static const char search_help[] =
    "Usage: ndx search NAME QUERY [OPTION]...\n"
    "Searches index NAME with QUERY:\n"
    "  warranty license    documents holding every word (case is ignored);\n"
    "                      AND between words may be written, it changes nothing\n"
    "  \"stone bridge\"      the phrase\n"
    "  license OR licence  either word; OR binds tighter than the blank, so\n"
    "                      a b OR c means a and (b or c)\n"
    "  river -storm        documents without the word (also -\"a phrase\",\n"
    "                      -(a OR b), NOT word); -storm alone: all documents\n"
    "                      without it\n"
    "  riv*  h?ron         masks: * any run of characters, ? any one character\n"
    "  (a OR b) c          grouping\n"
    "  colour~70           words at least 70 % alike (also \"a phrase\"~70);\n"
    "                      100 is exact. The likeness counts shared runs of\n"
    "                      characters, so colour~80 finds color and colours\n"
    "A mask matches inside one word only. At the end of a word it lets the\n"
    "word go on: riv* finds riv, river and rivers; rive? finds river, rivet and\n"
    "rivers but not rive. At the start it anchors at the word's end: *iver and\n"
    "?iver find river, not rivers (slower: they read every word of the index).\n"
    "A word with % @ # < $ / ! ' or \\ in it is searched literally, as a phrase.\n"
    "A query that starts with - is still the QUERY when it follows NAME (or\n"
    "write -- before it). The query is taken as UTF-8 and converted to the\n"
    "index's code page. With --raw, QUERY is written in the engine's own\n"
    "language: a * b (AND), a + b (OR), a - b (NOT), waits%STEM (the word and\n"
    "its inflected forms), options after words, no implicit AND.\n"
    "Prints per document its number, file, occurrence count and a snippet with\n"
    "the hits highlighted (in colour on a terminal, in [brackets] otherwise).\n"
    "\n"
    "  --dir DIR     directory that holds the index (default: .)\n"
    "  --rank        order the documents by score (term frequency and inverse\n"
    "                document frequency), best first, and print the score\n"
    "  --limit N     show at most N documents (default: 10; 0 for all)\n"
    "  --mask-limit N\n"
    "                let one masked word (riv*) fit up to N occurrences\n"
    "                (default 1000000, least 1000); past the limit the search\n"
    "                stops early, says so and exits with status 3\n"
    "  --raw         QUERY is in the engine's own query language\n"
    "  --fuzzy N     every word and phrase without its own ~N matches at\n"
    "                level N (1-100; default 100, exact)\n"
    "  --json        one JSON object per document: docno, path, score (with\n"
    "                --rank), occurrences, hits (byte ranges in the file) and\n"
    "                snippet; then one summary object: {\"summary\": {documents,\n"
    "                occurrences, shown, cut, cut_by, query}} (cut_by is\n"
    "                \"mask-limit\" or null, query the engine's form)\n"
    "  --thesaurus NAME\n"
    "                let every word also match its synonyms, related words and\n"
    "                narrower terms in thesaurus NAME (or DIR/NAME)\n"
    "  --help        show this help\n"
    "\n"
    "Exit status: 0 done, 1 failure, 2 usage or query error, 3 the result was\n"
    "cut short by the mask limit (the documents found are still shown).\n";

typedef struct SearchOptions {
    const char *dir;
    const char *name;  /* the index */
    const char *query; /* as given */
    long limit;
    long mask_limit;
    int json;
    int colour;
    int rank;
    int raw;
    long level; /* matching level of words without their own ~N */
    const char *thesaurus;
} SearchOptions;

/* Prints one document of the result; e is its map entry, NULL when the map has none. */
static void show_document(const SearchOptions *o, int codepage, const DocEntry *e, NDXOcc *occ, int32_t n,
                          float score) {
    const int32_t docno = occ[0].docno;
    const char *path = e != NULL ? display_path(e->path) : "";
    Snippet snippet = {0};
    NDXHitInfo *hits = calloc((size_t)n, sizeof *hits);
    size_t len = 0;
    FileStamp now;
    char *text = e != NULL ? read_file(e->path, &len, &now) : NULL;
    if (hits == NULL) abort();
    /* A file changed since it was indexed: its hits would mark other bytes. */
    const int changed = text != NULL && e->stamp.size >= 0 &&
                        (now.size != e->stamp.size || now.mtime_ns != e->stamp.mtime_ns);
    NDXStatus st;
    st.retcode = -1;
    /* JSON shows every hit; text shows only the snippet's. */
    const int32_t mapped_records = o->json ? n : snippet_records(occ, n);
    if (text != NULL && !changed) {
        NDXgetHitinfo(text, (int32_t)len, mapped_records, occ, 0, hits, (uint8_t)codepage, &st);
        if (st.retcode != 0) engine_failure("search", path, &st);
    } else if (e != NULL) {
        fprintf(stderr, "ndx search: cannot read %s: %s\n", path, strerror(errno));
    }
    const int mapped = text != NULL && st.retcode == 0;
    if (o->json) {
        printf("{\"docno\":%d,\"path\":", (int)docno);
        json_string(path);
        if (o->rank) printf(",\"score\":%.6g", (double)score);
        printf(",\"occurrences\":%d,\"hits\":[", (int)n);
        for (int32_t i = 0; mapped && i < n; ++i) {
            printf("%s[%d,%d]", i > 0 ? "," : "", (int)hits[i].start, (int)hits[i].end);
        }
        if (mapped) make_snippet(&snippet, codepage, text, len, hits, n, "[", "]");
        printf("],\"snippet\":");
        json_string(snippet.text != NULL ? snippet.text : "");
        printf("%s}\n", changed ? ",\"changed\":true" : "");
    } else {
        printf("%6d  ", (int)docno);
        if (o->rank) printf("%8.4f  ", (double)score);
        printf("%s  (%d occurrence%s)\n", e != NULL ? path : "(not in the document map)", (int)n, n == 1 ? "" : "s");
        if (mapped) {
            make_snippet(&snippet, codepage, text, len, hits, mapped_records, o->colour ? "\033[1;31m" : "[",
                         o->colour ? "\033[0m" : "]");
        }
        if (snippet.text != NULL) printf("        %s\n", snippet.text);
        if (changed) printf("        (the file changed since it was indexed: run 'ndx update')\n");
    }
    free(snippet.text);
    free(text);
    free(hits);
}

static const struct option search_options[] = {
    {"dir", required_argument, NULL, OPT_DIR}, {"limit", required_argument, NULL, OPT_LIMIT},
    {"json", no_argument, NULL, OPT_JSON},     {"help", no_argument, NULL, OPT_HELP},
    {"rank", no_argument, NULL, OPT_RANK},     {"mask-limit", required_argument, NULL, OPT_MASK_LIMIT},
    {"raw", no_argument, NULL, OPT_RAW},       {"thesaurus", required_argument, NULL, OPT_THESAURUS},
    {"fuzzy", required_argument, NULL, OPT_FUZZY},
    {NULL, 0, NULL, 0},
};

/* The option of the table that arg names ("--name" or "--name=value"), or NULL. */
static const struct option *known_option(const char *arg) {
    if (strncmp(arg, "--", 2) != 0) return NULL;
    const size_t n = strcspn(arg + 2, "=");
    for (const struct option *o = search_options; o->name != NULL; ++o) {
        if (strlen(o->name) == n && strncmp(arg + 2, o->name, n) == 0) return o;
    }
    return NULL;
}

/*
 * Takes NAME and QUERY out of the arguments, so that a query starting with
 * '-' (-storm river) is never read as options: the first argument that is
 * not an option is NAME, the next argument that is not one of search's own
 * options is QUERY, whatever it starts with; after "--" everything is an
 * argument. The other arguments stay in argv for getopt; returns their count.
 */
static int take_positionals(int argc, char **argv, SearchOptions *o, int *extra) {
    int kept = 1;
    int only_arguments = 0;
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        const struct option *known = only_arguments ? NULL : known_option(arg);
        if (!only_arguments && strcmp(arg, "--") == 0) {
            only_arguments = 1;
        } else if (known != NULL || (!only_arguments && o->name == NULL && arg[0] == '-' && arg[1] != '\0')) {
            argv[kept++] = argv[i];
            if (known != NULL && known->has_arg == required_argument && strchr(arg, '=') == NULL && i + 1 < argc) {
                argv[kept++] = argv[++i];
            }
        } else if (o->name == NULL) {
            o->name = arg;
        } else if (o->query == NULL) {
            o->query = arg;
        } else {
            ++*extra;
        }
    }
    return kept;
}

static int parse_search_options(int argc, char **argv, SearchOptions *o) {
    memset(o, 0, sizeof *o);
    o->limit = 10;
    o->mask_limit = DEFAULT_MASK_LIMIT;
    o->level = 100;
    int extra = 0;
    argc = take_positionals(argc, argv, o, &extra);
    optind = 1;
    opterr = 0;
    int c;
    while ((c = getopt_long(argc, argv, ":", search_options, NULL)) != -1) {
        switch (c) {
        case OPT_DIR: o->dir = optarg; break;
        case OPT_JSON: o->json = 1; break;
        case OPT_RANK: o->rank = 1; break;
        case OPT_RAW: o->raw = 1; break;
        case OPT_THESAURUS: o->thesaurus = optarg; break;
        case OPT_FUZZY:
            if (parse_count(optarg, 100, &o->level) != 0 || o->level < 1) {
                return usage_error("search", "--fuzzy takes a matching level from 1 to 100");
            }
            break;
        case OPT_LIMIT:
            if (parse_count(optarg, INT32_MAX, &o->limit) != 0) return usage_error("search", "--limit takes a number");
            break;
        case OPT_MASK_LIMIT:
            if (parse_count(optarg, INT32_MAX, &o->mask_limit) != 0) {
                return usage_error("search", "--mask-limit takes a number of occurrences");
            }
            break;
        case OPT_HELP: fputs(search_help, stdout); return EXIT_DONE;
        case ':': return usage_error("search", "option '%s' needs a value", argv[optind - 1]);
        default: return usage_error("search", "unknown option '%s'", argv[optind - 1]);
        }
    }
    if (optind < argc || extra > 0 || o->query == NULL) {
        return usage_error("search", "give the index NAME and one QUERY (quote a query of several words)");
    }
    if (o->raw && o->level != 100) {
        return usage_error("search", "--fuzzy applies to the typed language; with --raw write word%%70");
    }
    o->colour = !o->json && isatty(STDOUT_FILENO) && getenv("NO_COLOR") == NULL;
    return -1;
}

/* The number of characters of UTF-8 text in its first `bytes` bytes. */
static size_t utf8_characters(const char *text, size_t bytes) {
    size_t n = 0;
    for (size_t i = 0; i < bytes; ++i) n += ((unsigned char)text[i] & 0xC0) != 0x80;
    return n;
}

/* Shows a query error: the problem at its character, the query with a
 * caret under that character, and the fix. Returns EXIT_USAGE. */
static int query_error(const char *query, const QueryError *e) {
    const size_t column = utf8_characters(query, e->offset);
    fprintf(stderr, "ndx search: query error at character %zu: %s\n  %s\n  %*s^\n  fix: %s\n", column + 1, e->problem,
            query, (int)column, "", e->fix);
    fputs("Try 'ndx search --help' for the query language, or --raw for the engine's own.\n", stderr);
    return EXIT_USAGE;
}

/* The query in the engine's language and the index's code page (malloc'd),
 * or NULL with the error reported and *status set; *translated is the
 * engine's form in UTF-8 (malloc'd) when not NULL. */
static char *engine_query(const SearchOptions *o, int codepage, char **translated, int *status) {
    QueryError error;
    *translated = o->raw ? strdup(o->query) : query_translate(o->query, (int)o->level, &error);
    if (*translated == NULL) {
        *status = query_error(o->query, &error);
        return NULL;
    }
    char *converted = codepage_from_utf8(codepage, *translated);
    if (converted == NULL) {
        *status = failure("search", "the query cannot be written in code page %d (%s)", codepage,
                          codepage_name(codepage));
    }
    return converted;
}

/* The counts of a search; the JSON form ends the output of --json. */
static void print_counts(const SearchOptions *o, const NDXResult *result, int32_t shown, int cut,
                          const char *query) {
    if (!o->json) {
        printf("%d document%s, %d occurrence%s", (int)result->result_docnum, result->result_docnum == 1 ? "" : "s",
               (int)result->result_occnum, result->result_occnum == 1 ? "" : "s");
        if (shown < result->result_docnum) printf(" (%d shown)", (int)shown);
        putchar('\n');
        return;
    }
    printf("{\"summary\":{\"documents\":%d,\"occurrences\":%d,\"shown\":%d,\"cut\":%s,\"cut_by\":%s,\"query\":",
           (int)result->result_docnum, (int)result->result_occnum, (int)shown, cut ? "true" : "false",
           cut ? "\"mask-limit\"" : "null");
    json_string(query);
    printf("}}\n");
}

/* Shows the documents of a search's result, up to the limit; returns the
 * exit status. */
static int show_result(const SearchOptions *o, const IndexRef *ref, DocMap *map, NDXResult *result,
                       int32_t *shown_out) {
    NDXStatus st;
    int status = EXIT_DONE;
    NDXsearchIndex_OpenResult(result->res_handle, NULL, &st);
    const int32_t shown = o->limit > 0 && o->limit < result->result_docnum ? (int32_t)o->limit : result->result_docnum;
    int32_t i = 0;
    for (; i < shown && st.retcode == 0; ++i) {
        NDXOcc *occ = NULL;
        int32_t n = 0;
        float score = 0;
        NDXsearchIndex_LookResult_Doc(result->res_handle, i, &occ, &n, &score, NULL, &st);
        if (st.retcode != 0 || n <= 0) continue;
        DocEntry entry = {0};
        const int known = docmap_lookup(map, occ[0].docno, &entry);
        if (known < 0) {
            status = docmap_failure("search", ref);
            break;
        }
        show_document(o, map->codepage, known ? &entry : NULL, occ, n, score);
        free(entry.path);
    }
    if (st.retcode != 0) {
        char what[8300];
        index_path(ref, what, sizeof what);
        engine_failure("search", what, &st);
        status = EXIT_FAILED;
    }
    *shown_out = i;
    NDXsearchIndex_CloseResult(result->res_handle, NULL, &st);
    NDXsearchIndex_ReleaseResult(result->res_handle, &st);
    return status;
}

/* Runs the query into an in-memory result, expanded through the thesaurus
 * when one is named. A ranked search keeps every document (ranked best
 * first), so that its counts are the totals. Returns an exit status: a
 * failed expansion is reported; the search's own outcome is in st. */
static int run_search(const SearchOptions *o, const IndexRef *ref, int codepage, const char *query,
                      NDXResult *result, NDXStatus *st) {
    NDXSearchCond cond;
    memset(&cond, 0, sizeof cond);
    cond.codepage = (uint8_t)codepage;
    cond.cond_type = NDX_COND_QUERY;
    cond.query = query;
    cond.mask_limit = (int32_t)o->mask_limit;
    CnetExpandHandle *expansion = NULL;
    if (o->thesaurus != NULL && thesaurus_expand(o->thesaurus, &cond, &expansion) != EXIT_DONE) return EXIT_FAILED;
    memset(result, 0, sizeof *result);
    result->res_type = NDX_RESULT_HANDLE;
    result->res_dataform = 1;
    NDXRankInfo rank;
    memset(&rank, 0, sizeof rank);
    rank.rankcount = 0;
    rank.weight_option = NDX_RANK_TF | NDX_RANK_IDF | (expansion != NULL ? NDX_RANK_WEIGHTS : 0);
    rank.howto_operate = 'S';
    NDXsearchIndex(NULL, ref->name, ref->dir, NULL, cond, o->rank ? &rank : NULL, NULL, NULL, result, st);
    CnetStatus released;
    ndxCNETexpandSearchCond_Release(expansion, &released);
    return EXIT_DONE;
}

int cmd_search(int argc, char **argv) {
    SearchOptions o;
    const int parsed = parse_search_options(argc, argv, &o);
    if (parsed >= 0) return parsed;
    IndexRef ref;
    int status = index_ref_init(&ref, "search", o.name, o.dir, NULL);
    if (status != 0) return status;
    if (index_must_exist("search", &ref) != EXIT_DONE) return EXIT_FAILED;
    DocMap map;
    if (settle_before_reading("search", &ref) != EXIT_DONE) return EXIT_FAILED;
    if (docmap_load_reported("search", &ref, &map, 0) != EXIT_DONE) return EXIT_FAILED;
    char *translated = NULL;
    char *query = engine_query(&o, map.codepage, &translated, &status);
    if (query == NULL) {
        free(translated);
        docmap_free(&map);
        return status;
    }
    NDXResult result;
    NDXStatus st;
    char what[8300];
    index_path(&ref, what, sizeof what);
    if (run_search(&o, &ref, map.codepage, query, &result, &st) != EXIT_DONE) {
        status = EXIT_FAILED;
    } else if (st.retcode != 0) {
        engine_failure("search", display_path(what), &st);
        status = EXIT_FAILED;
    } else {
        /* The engine stops early (and says so) when a masked word fits
           more occurrences than its limit: the result then holds only part. */
        const int cut = (st.retrieve_status & NDX_RETRIEVE_CUT_SHORT) != 0;
        int32_t shown = 0;
        status = show_result(&o, &ref, &map, &result, &shown);
        print_counts(&o, &result, shown, cut, translated);
        if (cut) {
            fprintf(stderr,
                    "ndx search: %s: the result is incomplete: a masked word matched more than %ld occurrences;"
                    " raise the limit with --mask-limit N\n",
                    display_path(what), o.mask_limit < 1000 ? 1000L : o.mask_limit);
            if (status == EXIT_DONE) status = EXIT_INCOMPLETE;
        }
    }
    free(query);
    free(translated);
    docmap_free(&map);
    return status;
}

/* ---- info -------------------------------------------------------------- */

static const char info_help[] =
    "Usage: ndx info NAME [OPTION]...\n"
    "Shows the code page, gram length, word rule, case folding, document counts,\n"
    "where each half of the index keeps its postings (a posting file, or block\n"
    "files that delete and merge change in place) and size on disk of index NAME.\n"
    "\n"
    "  --dir DIR   directory that holds the index (default: .)\n"
    "  --help      show this help\n";

/* Bytes of the regular files below path; -1 when it cannot be read. */
static long long tree_size(const char *path) {
    struct stat st;
    if (lstat(path, &st) != 0) return -1;
    if (!S_ISDIR(st.st_mode)) return S_ISREG(st.st_mode) ? (long long)st.st_size : 0;
    DIR *d = opendir(path);
    if (d == NULL) return -1;
    long long total = 0;
    struct dirent *e;
    while ((e = readdir(d)) != NULL) {
        if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0) continue;
        char child[PATH_MAX];
        if ((size_t)snprintf(child, sizeof child, "%s/%s", path, e->d_name) >= sizeof child) continue;
        const long long size = tree_size(child);
        if (size > 0) total += size;
    }
    closedir(d);
    return total;
}

/* How a half of the text part keeps its postings: the engine writes the SB
 * slot directory (ndx.PSC) into a half's directory only when the half's
 * postings live in block files. NULL when the half does not exist. */
static const char *half_storage(const char *index, const char *half) {
    char path[8400];
    struct stat st;
    snprintf(path, sizeof path, "%s/%s", index, half);
    if (stat(path, &st) != 0 || !S_ISDIR(st.st_mode)) return NULL;
    snprintf(path, sizeof path, "%s/%s/ndx.PSC", index, half);
    return stat(path, &st) == 0 ? "block files" : "posting file";
}

static void print_storage(const char *index) {
    const char *main_form = half_storage(index, "Fullmain");
    const char *supp_form = half_storage(index, "Fullsupp");
    printf("storage     main half: %s", main_form != NULL ? main_form : "none");
    if (supp_form != NULL) printf(", supplementary half: %s", supp_form);
    putchar('\n');
}

int cmd_info(int argc, char **argv) {
    static const struct option options[] = {
        {"dir", required_argument, NULL, OPT_DIR},
        {"help", no_argument, NULL, OPT_HELP},
        {NULL, 0, NULL, 0},
    };
    const char *dir = NULL;
    optind = 1;
    opterr = 0;
    int c;
    while ((c = getopt_long(argc, argv, ":", options, NULL)) != -1) {
        if (c == OPT_DIR) dir = optarg;
        else if (c == OPT_HELP) return fputs(info_help, stdout), EXIT_DONE;
        else if (c == ':') return usage_error("info", "option '%s' needs a value", argv[optind - 1]);
        else return usage_error("info", "unknown option '%s'", argv[optind - 1]);
    }
    if (argc - optind != 1) return usage_error("info", "give the index NAME");
    IndexRef ref;
    const int status = index_ref_init(&ref, "info", argv[optind], dir, NULL);
    if (status != 0) return status;
    if (index_must_exist("info", &ref) != EXIT_DONE) return EXIT_FAILED;
    char path[8300];
    index_path(&ref, path, sizeof path);
    const long long size = tree_size(path);
    if (size < 0) return failure("info", "cannot read index %s: %s", display_path(path), strerror(errno));
    DocMap map;
    if (settle_before_reading("info", &ref) != EXIT_DONE) return EXIT_FAILED;
    if (docmap_load_reported("info", &ref, &map, 1) != EXIT_DONE) return EXIT_FAILED;
    size_t live = 0;
    for (size_t i = 0; i < map.count; ++i) live += map.docs[i].live ? 1 : 0;
    printf("index       %s\n", display_path(path));
    printf("code page   %d (%s)\n", map.codepage, codepage_name(map.codepage));
    printf("gram length %d\n", map.gram);
    printf("word rule   %d (%s)\n", map.rule, map.rule ? "letters and digits" : "letters");
    printf("fold case   %s\n", map.fold_case ? "yes" : "no");
    printf("documents   %zu (%zu deleted)\n", live, map.count - live);
    print_storage(path);
    printf("size        %lld bytes (%.2f MB)\n", size, (double)size / 1e6);
    docmap_free(&map);
    return EXIT_DONE;
}
