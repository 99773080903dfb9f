/*
 * A C caller of the condition conversion entry points, linked with
 * libndx4base.so only. Exits 0 when every check holds; prints each failed
 * check.
 */
#include <stdio.h>
#include <string.h>

#include "ndx4base.h"

#include "acceptance_checks.h"

static void expect_text(const char *what, const char *got, size_t length, const char *expected) {
    if (got == NULL || length != strlen(expected) || memcmp(got, expected, length) != 0) {
        printf("%s: got \"%.*s\", expected \"%s\"\n", what, got ? (int)length : 6, got ? got : "(null)", expected);
        ++failures;
    }
}

static int is_zero(const NDXSearchCond *cond) {
    NDXSearchCond zero;
    memset(&zero, 0, sizeof zero);
    return memcmp(cond, &zero, sizeof zero) == 0;
}

static NDXSearchCond query(const char *text, uint8_t cond_type) { return query_condition(6, cond_type, text); }

static void prefix_not(NDXCondHandle **handle) {
    NDXSearchCond out;
    NDXStatus st;
    NDXconvertSearchCond(handle, query("!a", NDX_COND_QUERY), &out, &st);
    expect_status("!a", &st, 0, 0);
    expect_int("!a cond_type", out.cond_type, NDX_COND_STRUCT);
    expect_int("!a words", out.struct_num, 1);
    if (out.struct_num == 1) expect_text("!a word", out.struct_word[0].wordp, (size_t)out.struct_word[0].word_len, "A");
    expect_text("!a order", out.struct_order, out.struct_order ? strlen(out.struct_order) : 0, "! 1 ");

    NDXconvertSearchCond(handle, query("a # b", NDX_COND_QUERY), &out, &st);
    expect_status("a # b", &st, 17, 1637);
    expect_int("a # b output cleared", is_zero(&out), 1);
}

static void simple_within(NDXCondHandle **handle) {
    NDXSearchCond cond, out;
    NDXStatus st;
    memset(&cond, 0, sizeof cond);
    cond.codepage = 6;
    cond.cond_type = NDX_COND_SIMPLE;
    cond.simple_query = "one two three";
    cond.simple_option.Operator.op = 'D';
    cond.simple_option.Operator.op_dlmno = 2;
    cond.simple_option.casesens = 'N';
    cond.simple_option.precision = 100;
    NDXconvertSearchCond(handle, cond, &out, &st);
    expect_status("simple D 2", &st, 0, 0);
    expect_int("simple words", out.struct_num, 3);
    expect_text("simple order", out.struct_order, out.struct_order ? strlen(out.struct_order) : 0, "1  *2 2  *2 3 ");
    if (out.struct_num == 3) expect_text("third word", out.struct_word[2].wordp, (size_t)out.struct_word[2].word_len, "THREE");
}

static void struct_and_item(NDXCondHandle **handle) {
    NDXStructWord word;
    NDXItemCond item;
    NDXSearchCond cond, out;
    NDXStatus st;
    memset(&word, 0, sizeof word);
    word.type = NDX_WORD_TEXT;
    word.wordp = "w";
    word.word_len = 1;
    word.precision = 100;
    memset(&cond, 0, sizeof cond);
    cond.codepage = 6;
    cond.cond_type = NDX_COND_STRUCT;
    cond.struct_num = 1;
    cond.struct_word = &word;
    cond.struct_order = "1";
    NDXconvertSearchCond(handle, cond, &out, &st);
    expect_status("struct", &st, 0, 0);
    expect_int("struct copied unchanged", memcmp(&out, &cond, sizeof cond), 0);

    memset(&item, 0, sizeof item);
    item.item_number = 1;
    item.item_type = NDX_ITEM_NUMBER;
    memset(&cond, 0, sizeof cond);
    cond.codepage = 6;
    cond.cond_type = NDX_COND_ITEM;
    cond.item_num = 1;
    cond.item = &item;
    cond.item_order = "1";
    NDXconvertSearchCond(handle, cond, &out, &st);
    expect_status("item refused", &st, 2, 1621);
    expect_int("item output cleared", is_zero(&out), 1);
}

static void mixed(NDXCondHandle **handle) {
    NDXSearchCond out;
    NDXStatus st;
    NDXconvertSearchCond_Mix(handle, query("`T3=abc` * w + `N2=[10,*)`", NDX_COND_QUERY_ITEM), &out, &st);
    expect_status("mix", &st, 0, 0);
    expect_int("mix cond_type", out.cond_type, NDX_COND_MIX);
    expect_int("mix elements", out.mix_num, 3);
    expect_text("mix order", out.mix_order, out.mix_order ? strlen(out.mix_order) : 0, "( 1 * 2 ) + 3 ");
    if (out.mix_num == 3) {
        expect_int("element 1 kind", out.mix_elem[0].kind, NDX_MIX_ITEM);
        expect_int("element 1 item", out.mix_elem[0].elem.item.item_number, 3);
        expect_text("element 1 value", out.mix_elem[0].elem.item.char_ptr, (size_t)out.mix_elem[0].elem.item.char_len,
                    "ABC");
        expect_int("element 2 kind", out.mix_elem[1].kind, NDX_MIX_WORD);
        expect_int("element 3 type", out.mix_elem[2].elem.item.item_type, NDX_ITEM_NUMBER);
        expect_int("element 3 lower bound", (long)out.mix_elem[2].elem.item.num_min_value, 10);
        expect_int("element 3 upper open", out.mix_elem[2].elem.item.num_max_equal, 'X');
    }
}

int main(void) {
    NDXCondHandle *handle = NULL;
    NDXCondHandle *first;
    prefix_not(&handle);
    first = handle;
    expect_int("handle given out", handle != NULL, 1);
    simple_within(&handle);
    struct_and_item(&handle);
    mixed(&handle);
    expect_int("handle reused", handle == first, 1);
    NDXconvertSearchCond_Release(&handle);
    expect_int("handle released", handle == NULL, 1);
    NDXconvertSearchCond_Release(&handle);
    NDXconvertSearchCond_Release(NULL);
    if (failures == 0) printf("search acceptance: all checks hold\n");
    return failures == 0 ? 0 : 1;
}
