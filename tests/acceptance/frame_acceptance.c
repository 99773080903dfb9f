/*
 * A C caller of the frame entry points, linked with libndx4base.so only.
 * Exits 0 when every check holds; prints each failed check.
 */
#include <stdio.h>
#include <string.h>

#include "ndx4base.h"

#include "acceptance_checks.h"

static void expect_text(int codepage, const NDXStatus *st, const char *expected) {
    char msg[NDX_MESSAGE_BUFFER_SIZE];
    NDXgetMessage(codepage, st, msg);
    if (strcmp(msg, expected) != 0) {
        printf("codepage %d retcode %d: got \"%s\", expected \"%s\"\n", codepage, (int)st->retcode, msg, expected);
        ++failures;
    }
}

int main(void) {
    NDXStatus st;
    memset(&st, 0, sizeof st);
    expect_text(2, &st, "");
    st.retrieve_status = 1;
    expect_text(7, &st, "Search has been stopped because of too many results.");
    expect_text(256, &st, "Codepage parameter cannot be interpreted.");

    memset(&st, 0, sizeof st);
    st.retcode = 9;
    strcpy(st.errfname1, "a");
    strcpy(st.errfname2, "b");
    st.errcode = 5;
    st.system_errno = 2;
    expect_text(2, &st, "Rename error. From: a  To: b  errcode = 5 errno = 2");
    st.retcode = 129;
    st.errcode = 296;
    expect_text(3, &st, "Work area overflown due to big data.Error-Number = 296");
    st.retcode = 34;
    expect_text(3, &st, "Start position error.");
    st.retcode = 20;
    /* Japanese: "索引がありません。" in Shift-JIS. */
    expect_text(1, &st, "\x8d\xf5\x88\xf8\x82\xaa\x82\xa0\x82\xe8\x82\xdc\x82\xb9\x82\xf1\x81\x42");

    memset(&st, 0xEE, sizeof st);
    expect_int("PluralDoc result", NDXcreateIndexPluralDoc(NULL, 1, "doc", NULL, &st), -1);
    expect_int("PluralDoc retcode", st.retcode, 50);
    expect_int("PluralDoc errcode", st.errcode, 1229);
    expect_int("status cleared", st.errfname1[0] | st.errfname2[0] | st.reserved[0] | st.system_errno, 0);
    expect_int("ItemPluralDoc result", NDXcreateItemIndexPluralDoc(NULL, 0, NULL, NULL, &st), -1);
    expect_int("ItemPluralDoc errcode", st.errcode, 1230);
    NDXcreateIndexLastMerge(NULL, NULL, NULL, &st);
    expect_int("LastMerge errcode", st.errcode, 1227);
    NDXcreateIndexTermMerge(NULL, NULL, NULL, &st);
    expect_int("TermMerge errcode", st.errcode, 1228);

    if (failures == 0) printf("frame acceptance: all checks passed\n");
    return failures == 0 ? 0 : 1;
}
