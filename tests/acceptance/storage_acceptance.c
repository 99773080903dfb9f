/*
 * A C caller of the index maintenance entry points, linked with
 * libndx4base.so only. It lays out index directories with plain stdio and
 * deletes, renames, copies and moves them. Exits 0 when every check holds;
 * prints each failed check.
 */
#define _POSIX_C_SOURCE 200809L
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ndx4base.h"

#include "acceptance_checks.h"

static char base[64];

/* The path base/relative in a static buffer (one at a time). */
static const char *at(const char *relative) {
    static char path[256];
    snprintf(path, sizeof path, "%s/%s", base, relative);
    return path;
}

static int exists(const char *relative) {
    struct stat st;
    return stat(at(relative), &st) == 0;
}

static void expect_exists(const char *relative, int expected) {
    if (exists(relative) != expected) {
        printf("%s: %s\n", at(relative), expected ? "missing" : "still there");
        ++failures;
    }
}

static void make_dir(const char *relative) { mkdir(at(relative), 0777); }

static void make_file(const char *relative) {
    FILE *f = fopen(at(relative), "wb");
    if (f == NULL) {
        printf("cannot create %s\n", at(relative));
        ++failures;
        return;
    }
    fputs("V4_0", f);
    fclose(f);
}

/* An index "ix" in base/one with a text part of two halves, a deletion
 * list, stop words, and an item part with a main half only. */
static void lay_out_index(void) {
    static const char *dirs[] = {"one", "one/ix", "one/ix/Fullmain", "one/ix/Fullsupp", "one/ix/Fulldel",
                                 "one/ix/Itemmain", "two", "three"};
    static const char *files[] = {"one/ix/Fullmain/ndx.KEY", "one/ix/Fullmain/ndx.POS", "one/ix/Fullsupp/ndx.KEY",
                                  "one/ix/Fullsupp/ndx.POS", "one/ix/Fulldel/Main.DEL",  "one/ix/Fulldel/Supp.DEL",
                                  "one/ix/ndx.STP",          "one/ix/Itemmain/ndx.MEY", "one/ix/Itemmain/ndx.ROS"};
    size_t i;
    for (i = 0; i < sizeof dirs / sizeof dirs[0]; ++i) make_dir(dirs[i]);
    for (i = 0; i < sizeof files / sizeof files[0]; ++i) make_file(files[i]);
}

static void check_refusals(void) {
    NDXStatus st;
    char dir_one[256];
    snprintf(dir_one, sizeof dir_one, "%s", at("one"));

    NDX_deleteIndex(0, "ix", dir_one, &st);
    expect_status("delete without a part", &st, 2, 1630);
    NDX_deleteIndex(3, "../one", dir_one, &st);
    expect_status("delete of an escaping name", &st, 29, 420);
    NDX_deleteIndex(3, NULL, dir_one, &st);
    expect_status("delete without a name", &st, 2, 2322);
    NDX_moveIndex('R', "ix", dir_one, "..", &st);
    expect_status("rename to ..", &st, 29, 1233);
    NDX_moveIndex('Q', "ix", dir_one, "iy", &st);
    expect_status("unknown move function", &st, 2, 2324);
    NDX_moveIndex('M', "ix", dir_one, NULL, &st);
    expect_status("move without a target", &st, 2, 2323);
    expect_exists("one/ix/Fullmain/ndx.KEY", 1);
}

int main(void) {
    NDXStatus st;
    char dir_one[256], dir_two[256], dir_three[256], message[NDX_MESSAGE_BUFFER_SIZE];

    snprintf(base, sizeof base, "storage_acceptance.%ld", (long)getpid());
    mkdir(base, 0777);
    lay_out_index();
    snprintf(dir_one, sizeof dir_one, "%s", at("one"));
    snprintf(dir_two, sizeof dir_two, "%s", at("two"));
    snprintf(dir_three, sizeof dir_three, "%s", at("three"));
    check_refusals();

    /* Supplementary halves only: the item part has none and is skipped. */
    memset(&st, 0x77, sizeof st);
    NDX_deleteIndex(NDX_DELETE_SUPP, "ix", dir_one, &st);
    expect_status("delete supplementary halves", &st, 0, 0);
    expect_int("processed after supplementary delete", st.processed_index, NDX_PROCESSED_FULL);
    expect_int("status cleared", st.errfname1[0] | st.system_errno | st.reserved[0], 0);
    expect_exists("one/ix/Fullsupp", 0);
    expect_exists("one/ix/Fulldel/Supp.DEL", 0);
    expect_exists("one/ix/Fullmain/ndx.KEY", 1);
    expect_exists("one/ix/Fulldel/Main.DEL", 1);

    /* Rename, then a rename onto an index that exists. */
    NDX_moveIndex('R', "ix", dir_one, "iy", &st);
    expect_status("rename", &st, 0, 0);
    expect_int("processed after rename", st.processed_index, NDX_PROCESSED_FULL | NDX_PROCESSED_ITEM);
    expect_exists("one/iy/Itemmain/ndx.MEY", 1);
    expect_exists("one/ix", 0);
    make_dir("one/iz");
    NDX_moveIndex('R', "iy", dir_one, "iz", &st);
    expect_status("rename onto an existing index", &st, 140, 2313);
    expect_exists("one/iy/Fullmain/ndx.KEY", 1);

    /* Copy to a second directory, then move the copy to a third. */
    NDX_moveIndex('C', "iy", dir_one, dir_two, &st);
    expect_status("copy", &st, 0, 0);
    expect_exists("two/iy/Fullmain/ndx.KEY", 1);
    expect_exists("two/iy/Fulldel/Main.DEL", 1);
    expect_exists("two/iy/ndx.STP", 0);
    expect_exists("one/iy/Fullmain/ndx.KEY", 1);
    NDX_moveIndex('C', "iy", dir_one, dir_two, &st);
    expect_status("copy onto an existing index", &st, 140, 2319);
    NDX_moveIndex('M', "iy", dir_two, dir_three, &st);
    expect_status("move", &st, 0, 0);
    expect_exists("two/iy", 0);
    expect_exists("three/iy/Itemmain/ndx.ROS", 1);

    /* Delete everything; a second delete finds nothing. */
    NDX_deleteIndex(NDX_DELETE_FULL | NDX_DELETE_ITEM, "iy", dir_one, &st);
    expect_status("delete", &st, 0, 0);
    expect_exists("one/iy", 0);
    NDX_deleteIndex(NDX_DELETE_FULL | NDX_DELETE_ITEM, "iy", dir_three, &st);
    expect_status("delete the moved copy", &st, 0, 0);
    NDX_deleteIndex(NDX_DELETE_FULL, "iy", dir_three, &st);
    expect_int("second delete", st.retcode, 20);
    NDXgetMessage(2, &st, message);
    if (strcmp(message, "Index does not exist.") != 0) {
        printf("message for a missing index: \"%s\"\n", message);
        ++failures;
    }

    rmdir(at("one/iz"));
    rmdir(at("one"));
    rmdir(at("two"));
    rmdir(at("three"));
    rmdir(base);
    if (failures == 0) printf("storage acceptance: all checks passed\n");
    return failures == 0 ? 0 : 1;
}
