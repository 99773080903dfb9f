/*
 * A C caller that builds an index of text and items through the exported
 * build calls and searches it, linked with libndx4base.so only: numeric
 * intervals with open and exclusive ends, a numeric set, a character item
 * with a mask, a masked word, a stemmed word, and items combined with words
 * in a query. Exits 0 when every check holds; prints each failed check.
 */
#define _POSIX_C_SOURCE 200809L
#include <float.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "ndx4base.h"

#include "acceptance_checks.h"

static char base[64];

struct document {
    const char *text;
    double price;
    const char *color;
};

static const struct document documents[] = {
    {"making bread", -2.5, "red"},
    {"the maker of boxes", 0.0, "reddish"},
    {"a box of knives", 10.0, "green"},
    {"stopped at the alphabet", 99.5, "red"},
};

static int build_index(void) {
    const NDXCreateParm parm = create_parameters(3);
    void *h = begin_index("accept", base, &parm, NULL);
    if (h == NULL) return 0;
    for (int32_t d = 0; d < 4; ++d) {
        NDXStatus st;
        NDXItem items[2];
        memset(items, 0, sizeof items);
        add_document(h, documents[d].text, d + 1);
        items[0].item_number = 1;
        items[0].item_type = 'N';
        items[0].num_value = documents[d].price;
        items[1].item_number = 2;
        items[1].item_type = 'C';
        items[1].char_ptr = documents[d].color;
        items[1].char_len = (int16_t)strlen(documents[d].color);
        NDXcreateItemIndexOneDoc(h, d + 1, 2, items, &st);
        expect_ok("items", &st);
    }
    return end_index(h);
}

/* The documents a condition finds as a bit set (bit d for document d). */
static long found(const NDXSearchCond *cond, const char *what) {
    NDXResult r;
    NDXStatus st;
    NDXOcc occs[64];
    long bits = 0;
    memset(&r, 0, sizeof r);
    r.res_type = NDX_RESULT_HANDLE;
    r.res_dataform = 1;
    NDXsearchIndex(NULL, "accept", base, NULL, *cond, NULL, NULL, NULL, &r, &st);
    expect_ok(what, &st);
    if (st.retcode != 0) return -1;
    if (r.result_occnum > 64) r.result_occnum = 64;
    NDXsearchIndex_OpenResult(r.res_handle, NULL, &st);
    NDXsearchIndex_GetResult(r.res_handle, 0, r.result_occnum, occs, NULL, NULL, &st);
    for (int32_t i = 0; i < r.result_occnum; ++i) bits |= 1L << occs[i].docno;
    NDXsearchIndex_CloseResult(r.res_handle, NULL, &st);
    NDXsearchIndex_ReleaseResult(r.res_handle, &st);
    return bits;
}

static long item_search(const NDXItemCond *item, const char *what) {
    NDXSearchCond c = query_condition(1, NDX_COND_ITEM, NULL);
    c.item_num = 1;
    c.item = item;
    c.item_order = "1";
    return found(&c, what);
}

static long query_search(const char *q) {
    const NDXSearchCond c = query_condition(1, NDX_COND_QUERY_ITEM, q);
    return found(&c, q);
}

static NDXItemCond interval(double low, char low_equal, double high, char high_equal) {
    NDXItemCond c;
    memset(&c, 0, sizeof c);
    c.item_number = 1;
    c.item_type = NDX_ITEM_NUMBER;
    c.num_min_value = low;
    c.num_min_equal = low_equal;
    c.num_max_value = high;
    c.num_max_equal = high_equal;
    return c;
}

static void check_items(void) {
    NDXItemCond c = interval(-DBL_MAX, 'I', 0.0, 'I');
    expect_int("price up to 0", item_search(&c, "interval"), (1L << 1) | (1L << 2));
    c = interval(0.0, 'X', DBL_MAX, 'I');
    expect_int("price above 0", item_search(&c, "interval"), (1L << 3) | (1L << 4));
    c = interval(-2.5, 'X', 10.0, 'X');
    expect_int("price strictly between", item_search(&c, "interval"), 1L << 2);

    const double values[] = {10.0, 99.5, 3.0};
    NDXItemCond s;
    memset(&s, 0, sizeof s);
    s.item_number = 1;
    s.item_type = NDX_ITEM_SET;
    s.value_count = 3;
    s.values = values;
    expect_int("price set", item_search(&s, "set"), (1L << 3) | (1L << 4));

    NDXItemCond t;
    memset(&t, 0, sizeof t);
    t.item_number = 2;
    t.item_type = NDX_ITEM_CHAR;
    t.char_ptr = "red*";
    t.char_len = 4;
    t.char_mask[0] = '*';
    t.char_mask[1] = '?';
    t.char_precision = 100;
    t.char_casesens = 'N';
    expect_int("color red*", item_search(&t, "character"), (1L << 1) | (1L << 2) | (1L << 4));
}

static void check_words(void) {
    expect_int("masked word", query_search("alpha*"), 1L << 4);
    expect_int("stemmed word", query_search("make%STEM"), (1L << 1) | (1L << 2));
    expect_int("stemmed plural", query_search("knife%STEM"), 1L << 3);
    expect_int("words and items", query_search("box%STEM * `N1=[0,10]`"), (1L << 2) | (1L << 3));
    expect_int("words without items", query_search("box%STEM - `T2=green`"), 1L << 2);
}

int main(void) {
    if (!make_scratch(base, sizeof base, "ndx_items_accept")) return 1;
    if (build_index()) {
        check_items();
        check_words();
    }
    return finish("search items acceptance", base);
}
