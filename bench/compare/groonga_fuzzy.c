/* Groonga's fuzzy word search over a database built by the shared Groonga
 * peer (groonga_peer build: table Docs with column body, lexicon Terms of
 * TokenBigram + NormalizerAuto with the index column Terms.idx).
 *
 *   groonga_fuzzy DBPATH WORDS REPS DISTANCE
 *       -> Q <class> <count> <mean_usec> per line of WORDS, then QRSS <kb>
 *
 * WORDS holds lines class<TAB>word[<TAB>...]. A query is
 *   select Docs --filter 'fuzzy_search(body, "WORD", {"max_distance": D})'
 *          --output_columns _id --limit 10 --cache no
 * that is: the lexicon keys within Levenshtein distance D of the word
 * (found through the lexicon's patricia trie), the union of their postings,
 * the exact document count and the ids of the first 10 documents. Each
 * query runs once to warm up, then REPS times. Times are wall times unless
 * GROONGA_FUZZY_CLOCK=cpu asks for the CPU time of the process. */
#include <groonga.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <time.h>

static grn_ctx ctx;

static double now(void) {
    static int cpu = -1;
    if (cpu < 0) cpu = getenv("GROONGA_FUZZY_CLOCK") != NULL && strcmp(getenv("GROONGA_FUZZY_CLOCK"), "cpu") == 0;
    struct timespec t;
    clock_gettime(cpu ? CLOCK_PROCESS_CPUTIME_ID : CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

static long maxrss(void) {
    struct rusage r;
    getrusage(RUSAGE_SELF, &r);
    return r.ru_maxrss;
}

/* Runs one select; returns the document count of its answer, -1 on failure. */
static long select_count(const char *command) {
    char *out;
    unsigned len;
    int flags;
    grn_ctx_send(&ctx, command, (unsigned)strlen(command), 0);
    grn_ctx_recv(&ctx, &out, &len, &flags);
    if (ctx.rc != GRN_SUCCESS) {
        fprintf(stderr, "groonga: %s: %s\n", command, ctx.errbuf);
        return -1;
    }
    /* The answer of select is [[[COUNT], [columns], rows...]]. */
    char head[64];
    snprintf(head, sizeof head, "%.*s", (int)(len < 63 ? len : 63), out);
    const char *p = strstr(head, "[[[");
    return p != NULL ? strtol(p + 3, NULL, 10) : -1;
}

int main(int argc, char **argv) {
    if (argc != 5) {
        fprintf(stderr, "usage: groonga_fuzzy DBPATH WORDS REPS DISTANCE\n");
        return 2;
    }
    grn_init();
    grn_ctx_init(&ctx, 0);
    if (grn_db_open(&ctx, argv[1]) == NULL) {
        fprintf(stderr, "cannot open %s\n", argv[1]);
        return 1;
    }
    FILE *words = fopen(argv[2], "r");
    if (words == NULL) {
        fprintf(stderr, "cannot read %s\n", argv[2]);
        return 1;
    }
    const int reps = atoi(argv[3]);
    const int distance = atoi(argv[4]);
    char line[1024];
    while (fgets(line, sizeof line, words) != NULL) {
        char *cls = strtok(line, "\t");
        char *word = strtok(NULL, "\t\n");
        if (cls == NULL || word == NULL) continue;
        char command[2048];
        snprintf(command, sizeof command,
                 "select Docs --filter 'fuzzy_search(body, \"%s\", {\"max_distance\": %d})' "
                 "--output_columns _id --limit 10 --cache no",
                 word, distance);
        long count = select_count(command); /* warm-up */
        if (count < 0) return 1;
        const double t0 = now();
        for (int r = 0; r < reps; ++r) count = select_count(command);
        printf("Q\t%s\t%ld\t%.1f\n", cls, count, (now() - t0) * 1e6 / reps);
    }
    printf("QRSS\t%ld\n", maxrss());
    fclose(words);
    grn_ctx_fin(&ctx);
    grn_fin();
    return 0;
}
