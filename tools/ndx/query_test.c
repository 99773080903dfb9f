/*
 * The typed query language against the engine's notation it becomes, and
 * every syntax error with the position it names: one table each.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "query.h"

/* Each entry pairs a typed query with the exact engine text it must become at level 100, compared
   byte for byte, so spacing and parentheses matter. For example, "a b OR c" must give "a * (b +
   c)", because OR binds tighter than the blank. */
static const struct {
    const char *typed;
    const char *engine;
} translations[] = {
    {"fox", "fox"},
    {"  fox  ", "fox"},
    {"warranty license", "warranty * license"},
    {"warranty AND license", "warranty * license"},
    {"\"stone bridge\"", "\"stone bridge\""},
    {"heron \"stone bridge\"", "heron * \"stone bridge\""},
    {"a OR b", "a + b"},
    {"a b OR c", "a * (b + c)"},
    {"a OR b c OR d", "(a + b) * (c + d)"},
    {"river -storm", "river - storm"},
    {"-storm river", "river - storm"},
    {"-storm", "! storm"},
    {"-a -b", "! a - b"},
    {"NOT storm river", "river - storm"},
    {"a -\"two words\"", "a - \"two words\""},
    {"a -(b OR c)", "a - (b + c)"},
    {"a OR -b", "a + (! b)"},
    {"(a -b) OR c", "(a - b) + c"},
    {"-(a b)", "! (a * b)"},
    {"fox (dog OR wall)", "fox * (dog + wall)"},
    {"((fox))", "fox"},
    {"riv* h?ron", "riv* * h?ron"},
    {"*ing", "*ing"},
    {"or and not", "or * and * not"},
    {"e-mail", "e-mail"},
    /* Characters that the engine reads as options, operators or result
       file names are searched literally, as a phrase. */
    {"waits%STEM", "\"waits%STEM\""},
    {"'results.txt'", "\"'results.txt'\""},
    {"don't", "\"don't\""},
    {"C# a@b", "\"C#\" * \"a@b\""},
    {"and/or", "\"and/or\""},
    {"+1", "\"+1\""},
    {"!", "\"!\""},
    {"a\"b c\"", "a * \"b c\""},
    /* Matching levels: ~N after a word or phrase, or one for every term. */
    {"colour~70", "colour%70"},
    {"\"stone bridge\"~80 heron", "\"stone bridge\"%80 * heron"},
    {"colour~100", "colour"},
    {"a~b ~7 x~", "a~b * ~7 * x~"},
    {"don't~60", "\"don't\"%60"},
    /* Full-width forms of the engine's characters are read as those
       characters, as the engine reads them. */
    {"\xef\xbc\x88" "a OR b" "\xef\xbc\x89" " c", "(a + b) * c"},
    {"\xef\xbc\x87" "results" "\xef\xbc\x87", "\"'results'\""},
    {"fox" "\xef\xbc\x85" "STEM", "\"fox%STEM\""},
    {"a" "\xe3\x80\x80" "b", "a * b"},
    {"\xe2\x88\x92" "storm river", "river - storm"},
    {"\xef\xbc\x82" "stone bridge" "\xef\xbc\x82", "\"stone bridge\""},
    {"\xef\xbd\x86" "ox", "fox"},
    {"colour" "\xef\xbd\x9e" "70", "colour%70"},
};

/* The level given for every term without a ~N of its own. */
static const struct {
    const char *typed;
    /* Passed to query_translate as the level for this entry. Terms without their own ~N get %level
       appended, and a level of 100 appends nothing: "colour~100" at level 60 still gives plain
       "colour". */
    int level;
    const char *engine;
} levelled[] = {
    {"colour heron~90 -storm", 75, "colour%75 * heron%90 - storm%75"},
    {"\"a b\"c", 60, "\"a b\"%60 * c%60"},
    {"colour~100", 60, "colour"},
};

/* Each entry must be refused. main requires a NULL result, this exact offset, a problem message
   containing this text, and a fix that is present and not empty. */
static const struct {
    const char *typed;
    /* A 0-based byte offset into the typed text. An empty query of three blanks is reported at 3,
       the end of the text. A full-width parenthesis after "a " is reported at 2, where its three
       UTF-8 bytes begin. */
    size_t offset;
    const char *problem; /* a part of the message */
} errors[] = {
    {"", 0, "empty"},
    {"   ", 3, "empty"},
    {"warranty \"license", 9, "phrase is not closed"},
    {"a \"  \" b", 2, "phrase is empty"},
    {"(a b", 0, "parenthesis is not closed"},
    {"a (b (c)", 2, "parenthesis is not closed"},
    {"a b)", 3, "closes nothing"},
    {"a ()", 2, "parentheses are empty"},
    {"OR a", 0, "missing before this operator"},
    {"a OR", 4, "missing at the end"},
    {"a OR OR b", 5, "missing before this operator"},
    {"a AND", 5, "missing at the end"},
    {"a - b", 2, "minus sign excludes only what it touches"},
    {"a --b", 3, "cannot follow another"},
    {"(a OR)", 5, "missing before )"},
    {"a * b", 2, "needs a letter"},
    {"a ?? b", 2, "needs a letter"},
    {"*32", 0, "reads as an operator"},
    {"x *s", 2, "reads as an operator"},
    {"NOT", 3, "missing at the end"},
    {"colour~0", 6, "matching level runs from 1 to 100"},
    {"\"a b\"~101", 5, "matching level runs from 1 to 100"},
    {"x~99999999999", 1, "matching level runs from 1 to 100"},
    {"a " "\xef\xbc\x88" "b", 2, "parenthesis is not closed"},
    {"\xef\xbc\x8a" "32", 0, "reads as an operator"},
};

/* Returns 1 only when the translation succeeds and equals engine exactly. On a mismatch it prints
   the text that came out, or the error's problem when the result is NULL. */
static int translates_to(const char *typed, int level, const char *engine) {
    QueryError error = {0};
    char *got = query_translate(typed, level, &error);
    const int held = got != NULL && strcmp(got, engine) == 0;
    /* error.problem is printed only when got is NULL, the case in which query_translate fills the
       error. */
    if (!held) printf("'%s': got '%s' (%s), expected '%s'\n", typed, got ? got : "(error)", got ? "" : error.problem, engine);
    /* got may be NULL here, and free does nothing with NULL. */
    free(got);
    return held;
}

/* Parentheses nested n deep around one word. */
static char *nested(size_t n) {
    /* Allocates 2n + 2 bytes: n opening parentheses, the word w, n closing parentheses and the
       terminator. For n = 2 this is "((w))" in 6 bytes. */
    char *text = malloc(2 * n + 2);
    if (text == NULL) abort();
    memset(text, '(', n);
    text[n] = 'w';
    memset(text + n + 1, ')', n);
    text[2 * n + 1] = '\0';
    return text;
}

/* 64 levels are taken; deeper nesting is refused at the first parenthesis
 * too many, however deep it goes (a million levels overflowed the stack). */
static int check_nesting(void) {
    /* A depth of 64 must translate to plain "w", with the redundant parentheses dropped. Depths of
       65 and a million must both be refused. */
    static const struct {
        size_t depth;
        int taken;
    } cases[] = {{64, 1}, {65, 0}, {1000000, 0}};
    int failed = 0;
    for (size_t i = 0; i < sizeof cases / sizeof *cases; ++i) {
        char *typed = nested(cases[i].depth);
        QueryError error = {0};
        char *got = query_translate(typed, 100, &error);
        /* Every refused case expects offset 64, the byte of the 65th opening parenthesis, so the
           refusal must name the first level too many however deep the text goes. */
        const int ok = cases[i].taken ? got != NULL && strcmp(got, "w") == 0
                                      : got == NULL && error.offset == 64 && strstr(error.problem, "too deeply") != NULL;
        if (!ok) {
            printf("%zu parentheses deep: got '%s' / at %zu, expected %s\n", cases[i].depth, got ? got : "(error)",
                   error.offset, cases[i].taken ? "w" : "an error at 64");
            ++failed;
        }
        free(got);
        /* typed is freed on every pass, including the million-deep case of about two megabytes. */
        free(typed);
    }
    return failed;
}

/* Adds one to the count for each table entry that fails and adds the failures from check_nesting.
   It exits with 1 if anything failed and 0 when everything holds. */
int main(void) {
    int failed = 0;
    for (size_t i = 0; i < sizeof translations / sizeof *translations; ++i) {
        /* Level 100 means exact matching, so an expected string here carries %N only where the
           typed query gives its own ~N. */
        failed += !translates_to(translations[i].typed, 100, translations[i].engine);
    }
    for (size_t i = 0; i < sizeof levelled / sizeof *levelled; ++i) {
        failed += !translates_to(levelled[i].typed, levelled[i].level, levelled[i].engine);
    }
    for (size_t i = 0; i < sizeof errors / sizeof *errors; ++i) {
        QueryError error = {0};
        char *got = query_translate(errors[i].typed, 100, &error);
        /* The check short-circuits: a non-NULL result fails the entry at once, before the offset,
           problem and fix are read. */
        if (got != NULL || error.offset != errors[i].offset || strstr(error.problem, errors[i].problem) == NULL ||
            error.fix == NULL || error.fix[0] == '\0') {
            printf("'%s': got '%s' / at %zu '%s', expected an error at %zu '%s'\n", errors[i].typed,
                   got ? got : "(error)", error.offset, error.problem ? error.problem : "", errors[i].offset,
                   errors[i].problem);
            ++failed;
        }
        free(got);
    }
    failed += check_nesting();
    if (failed > 0) {
        printf("%d query translations wrong\n", failed);
        return 1;
    }
    printf("query translations: all hold\n");
    return 0;
}
