/*
 * A C caller of the build entry points, linked with libndx4base.so only. It
 * creates an index, extends it, replaces and deletes documents, adds items
 * and cancels builds, and inspects the files with plain stdio: the key file
 * header, the separator slot of the end-of-document records and the
 * deletion lists. Exits 0 when every check holds; prints each failed check.
 */
#define _POSIX_C_SOURCE 200809L
#include <dirent.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ndx4base.h"

#include "acceptance_checks.h"

static char base[64];
/* The output and work directories, each in its own storage: a call that
 * takes both cannot take them from at(), whose one buffer the second call
 * would overwrite before the first is used. */
static char out_dir[96];
static char work_dir[96];

static const char *at(const char *relative) {
    static char path[256];
    snprintf(path, sizeof path, "%s/%s", base, relative);
    return path;
}

static int exists(const char *relative) {
    struct stat st;
    return stat(at(relative), &st) == 0;
}

/* Reads up to size bytes of an index file, which is either an ordinary file
 * or a directory of pieces whose first piece is 0000. */
static long read_file(const char *relative, unsigned char *buffer, long size) {
    char piece[300];
    snprintf(piece, sizeof piece, "%s/0000", at(relative));
    FILE *f = fopen(piece, "rb");
    if (f == NULL) f = fopen(at(relative), "rb");
    if (f == NULL) return -1;
    long n = (long)fread(buffer, 1, (size_t)size, f);
    fclose(f);
    return n;
}

static long be32(const unsigned char *p) {
    return (long)(int32_t)((uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3]);
}

static long be16(const unsigned char *p) { return (long)((unsigned)p[0] << 8 | p[1]); }

/* Number of entries in a directory besides "." and "..". */
static int entry_count(const char *relative) {
    DIR *d = opendir(at(relative));
    int n = 0;
    if (d == NULL) return -1;
    for (struct dirent *e = readdir(d); e != NULL; e = readdir(d)) {
        if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) ++n;
    }
    closedir(d);
    return n;
}

static NDXSysParm quiet(void) {
    NDXSysParm s;
    memset(&s, 0, sizeof s);
    s.displaylog = 'N';
    return s;
}

static NDXCreateParm both_parts(void) {
    NDXCreateParm p;
    memset(&p, 0, sizeof p);
    p.index_type = 2;
    p.codepage = 1;
    p.index_purpose = 3;
    p.block_threshold = -1;
    p.block_size = 0xFFFF;
    return p;
}

static void *open_build(char operation, int32_t *maxdoc) {
    NDXStatus st;
    NDXCreateParm p = both_parts();
    NDXSysParm s = quiet();
    void *h = NULL;
    NDXcreateIndexInit(&h, "ix", out_dir, work_dir, operation, 'B', &p, &s, maxdoc, &st);
    expect_status("NDXcreateIndexInit", &st, 0, 0);
    return h;
}

static void add_doc(void *h, int32_t docno, const char *text, uint16_t type) {
    NDXStatus st;
    NDXDocInfo info;
    memset(&info, 0, sizeof info);
    info.usDocType = type;
    int32_t start = 0;
    NDXcreateIndexOneDocExt(h, text, (int32_t)strlen(text), docno, &start, NULL, &info, &st);
    expect_status("NDXcreateIndexOneDocExt", &st, 0, 0);
    NDXItem item;
    memset(&item, 0, sizeof item);
    item.item_number = 1;
    item.item_type = 'N';
    item.num_value = docno * 1.5;
    NDXcreateItemIndexOneDocExt(h, docno, 1, &item, &info, &st);
    expect_status("NDXcreateItemIndexOneDocExt", &st, 0, 0);
}

static void commit(void *h) {
    NDXStatus st;
    NDXcreateIndexLast(h, &st);
    expect_status("NDXcreateIndexLast", &st, 0, 0);
    NDXcreateIndexTerm(h, 'G', &st);
    expect_status("NDXcreateIndexTerm", &st, 0, 0);
}

/* Checks the header of a key file: version tag, gram length, code page,
 * purpose, highest document number and document count. */
static void check_header(const char *relative, long purpose, long highest, long documents) {
    unsigned char h[1296];
    if (read_file(relative, h, sizeof h) != (long)sizeof h) {
        printf("%s: no complete key file header\n", relative);
        ++failures;
        return;
    }
    expect_int("version tag", memcmp(h, "V4_0", 4), 0);
    expect_int("gram length", be16(h + 4), 2);
    expect_int("code page", h[8], 1);
    expect_int("part purpose", h[9], purpose);
    expect_int("highest document", be32(h + 36), highest);
    expect_int("documents", be32(h + 72), documents);
    /* Slot 38 ('&') holds the end-of-document postings: its record kind is
     * the separator type 'D', its key byte 38, its last document highest. */
    const unsigned char *slot = h + 148 + 28 * 38;
    expect_int("end slot kind", slot[0], 'D');
    expect_int("end slot key", slot[2], 38);
    expect_int("end slot last document", be32(slot + 20), highest);
    expect_int("end slot documents", be32(slot + 24), documents);
}

int main(void) {
    snprintf(base, sizeof base, "/tmp/ndxbuildacc.%ld", (long)getpid());
    mkdir(base, 0777);
    snprintf(out_dir, sizeof out_dir, "%s/out", base);
    snprintf(work_dir, sizeof work_dir, "%s/work", base);
    mkdir(out_dir, 0777);
    mkdir(work_dir, 0777);

    /* A new index with both parts. */
    int32_t maxdoc = 0;
    void *h = open_build('N', &maxdoc);
    expect_int("currmaxdoc of a new index", maxdoc, -1);
    add_doc(h, 1, "The quick brown fox. It jumps over 12 lazy dogs.", NDX_DOC_NEW);
    add_doc(h, 2, "A second document about foxes", NDX_DOC_NEW);
    commit(h);
    check_header("out/ix/Fullmain/ndx.KEY", 1, 2, 2);
    check_header("out/ix/Itemmain/ndx.MEY", 2, 2, 2);
    expect_int("posting file", exists("out/ix/Fullmain/ndx.POS"), 1);
    expect_int("work directory empty", entry_count("work"), 0);
    /* The index directory and, beside it, the lock file of its writers. */
    expect_int("output holds the index only", entry_count("out"), 2);
    expect_int("lock file", exists("out/ix.ndxlock"), 1);

    /* Extending it: a replacement and a new document go to the
     * supplementary half; the replaced number enters the main list. */
    h = open_build('A', &maxdoc);
    expect_int("currmaxdoc after the first build", maxdoc, 2);
    add_doc(h, 2, "The second document, replaced", NDX_DOC_REPLACEMENT);
    add_doc(h, 3, "A third one", NDX_DOC_NEW);
    commit(h);
    check_header("out/ix/Fullsupp/ndx.KEY", 1, 3, 2);
    unsigned char list[64];
    expect_int("main list size", read_file("out/ix/Fulldel/Main.DEL", list, sizeof list), 36);
    expect_int("main list count", be32(list), 1);
    expect_int("main list entry", be32(list + 32), 2);

    /* A number in use is refused and cancels the build. */
    NDXStatus st;
    h = open_build('A', &maxdoc);
    int32_t start = 0;
    NDXcreateIndexOneDoc(h, "again", 5, 3, &start, NULL, &st);
    expect_status("number in use", &st, 153, 1821);
    expect_int("number in use value", st.errvalue, 3);
    expect_int("work directory after the cancel", entry_count("work"), 0);

    /* A deletion committed through its own handle. */
    void *d = NULL;
    const int32_t gone[] = {1};
    NDXSysParm s = quiet();
    NDXdeleteDoc(&d, "ix", out_dir, work_dir, gone, 1, &s, &st);
    expect_status("NDXdeleteDoc", &st, 0, 0);
    NDXdeleteDocFinish(d, 'G', &st);
    expect_status("NDXdeleteDocFinish", &st, 0, 0);
    expect_int("main list after deletion", read_file("out/ix/Fulldel/Main.DEL", list, sizeof list), 40);
    expect_int("supplementary list after deletion", read_file("out/ix/Fulldel/Supp.DEL", list, sizeof list), 36);

    /* A cancelled rebuild leaves the index as it was. */
    h = open_build('N', &maxdoc);
    add_doc(h, 7, "never committed", NDX_DOC_NEW);
    NDXcreateIndexTerm(h, 'C', &st);
    expect_status("cancel", &st, 0, 0);
    expect_int("output after the cancel", entry_count("out"), 2);
    check_header("out/ix/Fullmain/ndx.KEY", 1, 2, 2);

    /* Parameter checks. */
    NDXcreateIndexInit(&h, "", out_dir, work_dir, 'N', 'B', NULL, NULL, &maxdoc, &st);
    expect_status("empty index name", &st, 29, 2);
    expect_int("no handle after a refused call", h == NULL, 1);
    NDXCreateParm p = both_parts();
    p.reserved[19] = 1;
    NDXcreateIndexInit(&h, "ix", out_dir, work_dir, 'N', 'B', &p, NULL, &maxdoc, &st);
    expect_status("reserved byte", &st, 128, 1704);
    expect_int("PluralDoc result", NDXcreateIndexPluralDoc(NULL, 0, NULL, NULL, &st), -1);
    expect_status("PluralDoc", &st, 50, 1229);

    char command[128];
    snprintf(command, sizeof command, "rm -rf %s", base);
    if (system(command) != 0) printf("could not remove %s\n", base);
    if (failures != 0) printf("%d checks failed\n", failures);
    return failures == 0 ? 0 : 1;
}
