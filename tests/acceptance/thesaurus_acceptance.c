/*
 * A thesaurus through the C interface alone: compile a definition file,
 * read its summary, verify it, look a word up, expand a query with it and
 * search an index with the expanded condition, then clear it.
 */
#include <unistd.h>

#include "acceptance_checks.h"

static const char definition[] =
    "* vehicles\n"
    ":WORDS:SYNONYM\n"
    "  car\n"
    "  automobile  :80\n"
    ":WORDS\n"
    "  .LOWER_THAN  vehicle\n"
    "  car\n"
    "  bicycle  :60\n";

static const char *const documents[] = {"a red car", "an old automobile", "any vehicle", "a bicycle", "a boat"};

static int write_definition(const char *path) {
    FILE *f = fopen(path, "wb");
    if (f == NULL) return 0;
    fputs(definition, f);
    return fclose(f) == 0;
}

static void compile(const char *dir, const char *path) {
    CnetInput input;
    CnetCodepage cp;
    CnetOptions options;
    CnetStatus st;
    memset(&input, 0, sizeof input);
    memset(&cp, 0, sizeof cp);
    memset(&options, 0, sizeof options);
    input.kind = CNET_INPUT_FILE;
    input.file_name = path;
    cp.codepage = 8;
    ndxCNETregist("cars", dir, &input, &cp, &options, 0, &st);
    expect_int("compile", st.retcode, 0);
    ndxCNETregist("cars", dir, &input, &cp, &options, 0, &st);
    expect_int("compile over a dictionary", st.retcode, 544);
}

static void summary_and_verify(const char *dir) {
    CnetInfo info;
    CnetStatus st;
    CnetOptions options;
    memset(&options, 0, sizeof options);
    expect_int("live words", ndxCNETgetInfo("cars", dir, NULL, &info, 0, &st), 4);
    expect_int("groups", info.groups, 2);
    expect_int("code page", info.codepage, 8);
    ndxCNETverify("cars", dir, &options, NULL, 0, &st);
    expect_int("verify", st.retcode, 0);
}

static void refer(const char *dir) {
    CnetBaseWord word;
    CnetReferRequest request;
    CnetResultItem items[8];
    CnetResultList results = {items, 0};
    CnetStatus st;
    void *lookup = NULL;
    memset(&word, 0, sizeof word);
    memset(&request, 0, sizeof request);
    memcpy(word.word, "bicycle", 7);
    word.length = 7;
    word.precision = 100;
    request.select = CNET_SELECT_SYNONYM | CNET_SELECT_BROADER | CNET_SELECT_NARROWER;
    request.max_results = 8;
    request.max_depth = 2;
    ndxCNETrefer(&lookup, "cars", dir, &word, &request, 0, &results, &st);
    expect_int("refer", st.retcode, 0);
    /* BICYCLE -> VEHICLE (broader, 60) -> CAR (narrower, 100). */
    expect_int("results", (long)results.count, 2);
    if (results.count == 2) {
        expect_int("first is vehicle", memcmp(items[0].word, "VEHICLE", 7), 0);
        expect_int("reached through a broader term", items[0].relation.type, CNET_REL_BROADER);
        expect_int("strength", items[0].strength, 60);
        expect_int("second is car", memcmp(items[1].word, "CAR", 3), 0);
        expect_int("level", items[1].level, 2);
        expect_int("parent", items[1].parent, 0);
    }
    ndxCNETrefer_Release(lookup, &st);
    expect_int("release", st.retcode, 0);
}

static int build_index(const char *dir) {
    NDXCreateParm parm;
    NDXSysParm sys;
    NDXStatus st;
    void *h = NULL;
    int32_t currmax = 0;
    memset(&parm, 0, sizeof parm);
    memset(&sys, 0, sizeof sys);
    parm.index_type = 2;
    parm.codepage = 8;
    parm.index_purpose = 1;
    sys.displaylog = 'N';
    NDXcreateIndexInit(&h, "docs", dir, dir, 'N', 'B', &parm, &sys, &currmax, &st);
    expect_ok("init", &st);
    if (h == NULL) return 0;
    for (int n = 0; n < 5; ++n) {
        if (!add_document(h, documents[n], n)) return 0;
    }
    return end_index(h);
}

static void expand_and_search(const char *dir) {
    NDXSearchCond cond = query_condition(8, NDX_COND_QUERY, "car");
    NDXSearchCond out;
    CnetReferRequest request;
    CnetExpandOptions options;
    const CnetExpandSummary *summary = NULL;
    CnetExpandHandle *handle = NULL;
    CnetStatus st;
    NDXStatus nst;
    NDXResult resp;
    memset(&request, 0, sizeof request);
    memset(&options, 0, sizeof options);
    request.select = CNET_SELECT_SYNONYM;
    request.max_results = 8;
    request.max_depth = 1;
    options.mode = CNET_EXPAND_OR;
    ndxCNETexpandSearchCond(&handle, "cars", dir, &cond, &request, &options, 0, &out, &summary, &st);
    expect_int("expand", st.retcode, 0);
    expect_int("elements", out.struct_num, 2);
    expect_int("summary", summary != NULL ? summary->count : -1, 2);
    if (out.struct_num == 2) expect_int("weight of the synonym", out.struct_word[1].weight, 80);
    memset(&resp, 0, sizeof resp);
    resp.res_type = NDX_RESULT_COUNT;
    NDXsearchIndex(NULL, "docs", dir, NULL, out, NULL, NULL, NULL, &resp, &nst);
    expect_ok("search", &nst);
    /* "a red car" and "an old automobile". */
    expect_int("documents found", resp.result_docnum, 2);
    ndxCNETexpandSearchCond_Release(handle, &st);
    expect_int("expansion release", st.retcode, 0);
}

static void clear(const char *dir) {
    CnetStatus st;
    char message[CNET_MESSAGE_BUFFER_SIZE];
    ndxCNETclear("cars", dir, &st);
    expect_int("clear", st.retcode, 0);
    ndxCNETgetInfo("cars", dir, NULL, NULL, 0, &st);
    expect_int("gone", st.retcode, 543);
    ndxCNETgetMessage(8, &st, message);
    expect_int("message", strcmp(message, "ndxC543E: Error: Dictionary does not exist."), 0);
}

int main(void) {
    char dir[64];
    char path[128];
    if (!make_scratch(dir, sizeof dir, "thesaurus_acceptance")) return 1;
    snprintf(path, sizeof path, "%s/cars.def", dir);
    if (write_definition(path)) {
        compile(dir, path);
        summary_and_verify(dir);
        refer(dir);
        if (build_index(dir)) expand_and_search(dir);
        clear(dir);
    } else {
        printf("cannot write %s\n", path);
        ++failures;
    }
    return finish("thesaurus_acceptance", dir);
}
