/*
 * A program built against an installed ndx4base, as a customer would build
 * one: it indexes one document in a scratch directory and finds it again.
 * Usage: consumer SCRATCH_DIR. Exits 0 when the document is found.
 */
#include <stdio.h>
#include <string.h>

#include <ndx4base.h>

static int failed(const char *step, const NDXStatus *st) {
    char message[NDX_MESSAGE_BUFFER_SIZE];
    NDXgetMessage(2, st, message);
    fprintf(stderr, "%s: %s (%d/%d)\n", step, message, (int)st->retcode, (int)st->errcode);
    return 1;
}

int main(int argc, char **argv) {
    if (argc != 2) return 2;
    const char *dir = argv[1];
    NDXCreateParm parm;
    NDXSysParm sys;
    NDXStatus st;
    memset(&parm, 0, sizeof parm);
    memset(&sys, 0, sizeof sys);
    parm.index_type = 2;
    parm.codepage = 34;
    parm.index_purpose = 1;
    parm.block_threshold = -1;
    parm.block_size = 0xFFFF;
    sys.displaylog = 'N';
    void *build = NULL;
    int32_t currmax = 0;
    NDXcreateIndexInit(&build, "installed", dir, dir, 'N', 'B', &parm, &sys, &currmax, &st);
    if (st.retcode != 0) return failed("init", &st);
    const char text[] = "An installed library finds this heron.";
    int32_t start = 0;
    NDXcreateIndexOneDoc(build, text, (int32_t)strlen(text), 0, &start, NULL, &st);
    if (st.retcode != 0) return failed("document", &st);
    NDXcreateIndexLast(build, &st);
    if (st.retcode != 0) return failed("last", &st);
    NDXcreateIndexTerm(build, 'G', &st);
    if (st.retcode != 0) return failed("term", &st);

    NDXSearchCond cond;
    NDXResult result;
    memset(&cond, 0, sizeof cond);
    memset(&result, 0, sizeof result);
    cond.codepage = 34;
    cond.cond_type = NDX_COND_QUERY;
    cond.query = "heron";
    result.res_type = NDX_RESULT_HANDLE;
    result.res_dataform = 1;
    NDXsearchIndex(NULL, "installed", dir, NULL, cond, NULL, NULL, NULL, &result, &st);
    if (st.retcode != 0) return failed("search", &st);
    printf("documents %d, occurrences %d\n", (int)result.result_docnum, (int)result.result_occnum);
    const int found = result.result_docnum == 1 && result.result_occnum == 1;
    NDXsearchIndex_ReleaseResult(result.res_handle, &st);
    return found ? 0 : 1;
}
