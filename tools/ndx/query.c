/*
 * Translation of the typed query language (query.h) onto the engine's.
 *
 * Grammar of the typed language (blank = space, tab or line break):
 *
 *   query   := seq END
 *   seq     := item { [AND] item }          items that must all match
 *   item    := unary { OR unary }           either one
 *   unary   := ('-' | NOT blank) primary | primary
 *   primary := (WORD | '"' text '"') [ '~' DIGITS ] | '(' seq ')'
 *
 * A WORD runs to a blank, a quotation mark or a parenthesis. The tree is
 * written out in the engine's notation: AND as '*', OR as '+', exclusion
 * as '-' after the terms that must match, and the engine's prefix NOT
 * ("! x": every document but those of x) where nothing must match beside
 * it. Every compound part is parenthesized, so the engine's precedence
 * never decides anything.
 */
#define _GNU_SOURCE
#include "query.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

typedef enum { NODE_TERM, NODE_NOT, NODE_AND, NODE_OR } NodeKind;

typedef struct Node {
    NodeKind kind;
    char *text;            /* NODE_TERM: the term in the engine's notation */
    struct Node **children;
    size_t count;
} Node;

/* The deepest nesting of parentheses taken. Each level may become up to
 * three levels of the engine's operators (AND, OR, NOT), and the engine
 * takes 256; the parser, the writer and the engine's evaluation recurse
 * once per level. */
enum { MAX_NESTING = 64 };

typedef struct Parser {
    const char *query;
    size_t at;
    int level; /* the matching level of terms without their own */
    QueryError *error;
    int failed;
    int depth; /* parentheses open at the current place */
} Parser;

/* ---- output buffer ----------------------------------------------------- */

typedef struct Text {
    char *data;
    size_t length;
    size_t capacity;
} Text;

static void text_add(Text *t, const char *bytes, size_t n) {
    if (t->length + n + 1 > t->capacity) {
        t->capacity = (t->length + n + 1) * 2;
        t->data = realloc(t->data, t->capacity);
        if (t->data == NULL) abort();
    }
    memcpy(t->data + t->length, bytes, n);
    t->length += n;
    t->data[t->length] = '\0';
}

static void text_put(Text *t, const char *s) { text_add(t, s, strlen(s)); }

/* ---- nodes ------------------------------------------------------------- */

static Node *node_new(NodeKind kind) {
    Node *n = calloc(1, sizeof *n);
    if (n == NULL) abort();
    n->kind = kind;
    return n;
}

static void node_add(Node *parent, Node *child) {
    parent->children = realloc(parent->children, (parent->count + 1) * sizeof *parent->children);
    if (parent->children == NULL) abort();
    parent->children[parent->count++] = child;
}

static void node_free(Node *n) {
    if (n == NULL) return;
    for (size_t i = 0; i < n->count; ++i) node_free(n->children[i]);
    free(n->children);
    free(n->text);
    free(n);
}

/* ---- errors ------------------------------------------------------------ */

static Node *fail(Parser *p, size_t offset, const char *problem, const char *fix) {
    if (!p->failed) {
        p->failed = 1;
        p->error->offset = offset;
        p->error->problem = problem;
        p->error->fix = fix;
    }
    return NULL;
}

/* ---- lexing ------------------------------------------------------------ */

static int is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

static int ends_word(char c) { return c == '\0' || is_blank(c) || c == '"' || c == '(' || c == ')'; }

static void skip_blanks(Parser *p) {
    while (is_blank(p->query[p->at])) ++p->at;
}

static size_t word_length(const Parser *p) {
    size_t n = 0;
    while (!ends_word(p->query[p->at + n])) ++n;
    return n;
}

/* Whether the next token is the keyword (a whole word). */
static int at_keyword(const Parser *p, const char *keyword) {
    const size_t n = strlen(keyword);
    return strncmp(p->query + p->at, keyword, n) == 0 && ends_word(p->query[p->at + n]);
}

/* ---- terms ------------------------------------------------------------- */

/* Characters the engine reads as options, operators, result file names or
 * phrase marks anywhere in a word. */
static const char engine_specials[] = "%@#<$/!'\\";

static int has_engine_special(const char *word, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        if (strchr(engine_specials, word[i]) != NULL || (unsigned char)word[i] < 0x20) return 1;
    }
    return word[0] == '+';
}

static int only_masks(const char *word, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        if (word[i] != '*' && word[i] != '?') return 0;
    }
    return 1;
}

/* '*' followed by digits, or by one of the engine's operator modes: the
 * engine would read the word as an AND operator. */
static int reads_as_operator(const char *word, size_t n) {
    if (word[0] != '*') return 0;
    size_t i = 1;
    while (i < n && word[i] >= '0' && word[i] <= '9') ++i;
    if (i < n && strchr("SsFf", word[i]) != NULL) ++i;
    return i == n;
}

/* Whether the n bytes at text are a matching level: '~' and digits. */
static int is_level(const char *text, size_t n) {
    if (n < 2 || text[0] != '~') return 0;
    for (size_t i = 1; i < n; ++i) {
        if (text[i] < '0' || text[i] > '9') return 0;
    }
    return 1;
}

/* The length of a "~DIGITS" matching level that ends a word of n bytes
 * (0 when there is none; a word of only a level has none). */
static size_t level_suffix(const char *word, size_t n) {
    const char *tilde = memrchr(word, '~', n);
    return tilde != NULL && tilde > word && is_level(tilde, n - (size_t)(tilde - word)) ? n - (size_t)(tilde - word)
                                                                                         : 0;
}

/* The level of a "~DIGITS" suffix of `length` bytes at p->at (the parser's
 * level when length is 0); 0 with the error set when out of range. */
static int take_level(Parser *p, size_t length) {
    if (length == 0) return p->level;
    const size_t start = p->at;
    long level = 0;
    for (size_t i = 1; i < length && level <= 100; ++i) level = level * 10 + (p->query[start + i] - '0');
    p->at += length;
    if (level < 1 || level > 100) {
        fail(p, start, "a matching level runs from 1 to 100",
             "write ~70 for words at least 70 % alike, or leave ~ out for exact words");
        return 0;
    }
    return (int)level;
}

static Node *term(const char *quoted_or_plain, size_t n, int as_phrase, int level) {
    Node *t = node_new(NODE_TERM);
    Text out = {0};
    if (as_phrase) text_put(&out, "\"");
    text_add(&out, quoted_or_plain, n);
    if (as_phrase) text_put(&out, "\"");
    if (level < 100) {
        char option[16];
        snprintf(option, sizeof option, "%%%d", level);
        text_put(&out, option);
    }
    t->text = out.data;
    return t;
}

static Node *parse_word(Parser *p) {
    const char *word = p->query + p->at;
    const size_t suffix = level_suffix(word, word_length(p));
    const size_t n = word_length(p) - suffix;
    const size_t start = p->at;
    p->at += n;
    const int level = take_level(p, suffix);
    if (level == 0) return NULL;
    if (only_masks(word, n)) {
        return fail(p, start, "a mask (* or ?) needs a letter or digit beside it",
                    "write part of the word with it, as in riv* or h?ron");
    }
    if (reads_as_operator(word, n)) {
        return fail(p, start, "a word of * and digits reads as an operator",
                    "add a letter to the word, or put it in quotation marks");
    }
    return term(word, n, has_engine_special(word, n), level);
}

static Node *parse_phrase(Parser *p) {
    const size_t open = p->at++;
    const char *close = strchr(p->query + p->at, '"');
    if (close == NULL) {
        return fail(p, open, "the phrase is not closed", "add a closing quotation mark (\")");
    }
    const char *text = p->query + p->at;
    const size_t n = (size_t)(close - text);
    p->at += n + 1;
    size_t blanks = 0;
    while (blanks < n && is_blank(text[blanks])) ++blanks;
    if (blanks == n) {
        return fail(p, open, "the phrase is empty", "write words between the quotation marks, or remove them");
    }
    const size_t after = word_length(p);
    const int level = take_level(p, is_level(p->query + p->at, after) ? after : 0);
    if (level == 0) return NULL;
    return term(text, n, 1, level);
}

/* ---- the grammar ------------------------------------------------------- */

static Node *parse_seq(Parser *p, size_t open);

static Node *parse_primary(Parser *p) {
    skip_blanks(p);
    const char c = p->query[p->at];
    if (c == '"') return parse_phrase(p);
    if (c == '(') {
        const size_t open = p->at++;
        skip_blanks(p);
        if (p->query[p->at] == ')') {
            return fail(p, open, "the parentheses are empty", "write a word between them, or remove them");
        }
        if (p->depth == MAX_NESTING) {
            return fail(p, open, "the parentheses are nested too deeply", "nest at most 64 pairs of parentheses");
        }
        ++p->depth;
        Node *inner = parse_seq(p, open);
        --p->depth;
        if (inner == NULL) return NULL;
        ++p->at; /* the ')' that parse_seq stopped at */
        return inner;
    }
    if (c == '\0') return fail(p, p->at, "a word is missing at the end", "add a word, or remove what asks for it");
    if (c == ')') return fail(p, p->at, "a word is missing before )", "add a word, or remove what asks for it");
    if (c == '-') {
        return fail(p, p->at, "a minus sign cannot follow another", "write one minus sign before the word to exclude");
    }
    if (at_keyword(p, "OR") || at_keyword(p, "AND")) {
        return fail(p, p->at, "a word is missing before this operator",
                    "add a word, or write \"or\"/\"and\" in lower case to search for the word itself");
    }
    return parse_word(p);
}

static Node *parse_unary(Parser *p) {
    skip_blanks(p);
    const size_t start = p->at;
    int excluded = 0;
    if (p->query[p->at] == '-') {
        excluded = 1;
        ++p->at;
        if (ends_word(p->query[p->at]) && p->query[p->at] != '"' && p->query[p->at] != '(') {
            return fail(p, start, "a minus sign excludes only what it touches",
                        "write it right before the word: -word (no blank in between)");
        }
    } else if (at_keyword(p, "NOT")) {
        excluded = 1;
        p->at += 3;
    }
    Node *inner = parse_primary(p);
    if (inner == NULL || !excluded) return inner;
    Node *not = node_new(NODE_NOT);
    node_add(not, inner);
    return not;
}

static Node *parse_item(Parser *p) {
    Node *first = parse_unary(p);
    if (first == NULL) return NULL;
    skip_blanks(p);
    if (!at_keyword(p, "OR")) return first;
    Node *any = node_new(NODE_OR);
    node_add(any, first);
    while (at_keyword(p, "OR")) {
        p->at += 2;
        Node *next = parse_unary(p);
        if (next == NULL) {
            node_free(any);
            return NULL;
        }
        node_add(any, next);
        skip_blanks(p);
    }
    return any;
}

/* Items up to the end or to the ')' that closes the '(' at open (SIZE_MAX
 * at the top). */
static Node *parse_seq(Parser *p, size_t open) {
    Node *all = node_new(NODE_AND);
    for (;;) {
        skip_blanks(p);
        if (p->query[p->at] == '\0') {
            if (open != (size_t)-1) {
                node_free(all);
                return fail(p, open, "the parenthesis is not closed", "add a closing parenthesis ())");
            }
            break;
        }
        if (p->query[p->at] == ')') {
            if (open == (size_t)-1) {
                node_free(all);
                return fail(p, p->at, "this parenthesis closes nothing", "remove it, or add a ( before it");
            }
            break;
        }
        if (all->count > 0 && at_keyword(p, "AND")) p->at += 3;
        Node *item = parse_item(p);
        if (item == NULL) {
            node_free(all);
            return NULL;
        }
        node_add(all, item);
    }
    if (all->count != 1) return all;
    Node *only = all->children[0];
    all->count = 0;
    node_free(all);
    return only;
}

/* ---- writing the engine's notation ------------------------------------- */

static void emit(Text *out, const Node *n, int top);

static void emit_and(Text *out, const Node *n) {
    size_t positives = 0;
    for (size_t i = 0; i < n->count; ++i) {
        if (n->children[i]->kind == NODE_NOT) continue;
        if (positives++ > 0) text_put(out, " * ");
        emit(out, n->children[i], 0);
    }
    size_t negatives = 0;
    for (size_t i = 0; i < n->count; ++i) {
        if (n->children[i]->kind != NODE_NOT) continue;
        text_put(out, positives == 0 && negatives == 0 ? "! " : " - ");
        emit(out, n->children[i]->children[0], 0);
        ++negatives;
    }
}

static void emit(Text *out, const Node *n, int top) {
    switch (n->kind) {
    case NODE_TERM: text_put(out, n->text); return;
    case NODE_NOT:
        if (!top) text_put(out, "(");
        text_put(out, "! ");
        emit(out, n->children[0], 0);
        if (!top) text_put(out, ")");
        return;
    case NODE_OR:
    case NODE_AND:
        if (!top) text_put(out, "(");
        if (n->kind == NODE_AND) {
            emit_and(out, n);
        } else {
            for (size_t i = 0; i < n->count; ++i) {
                if (i > 0) text_put(out, " + ");
                emit(out, n->children[i], 0);
            }
        }
        if (!top) text_put(out, ")");
        return;
    }
}

/* ---- width variants ---------------------------------------------------
 *
 * The engine reads a width variant of one of its special characters as the
 * character itself: a full-width parenthesis groups, a full-width
 * apostrophe names a result file, the ideographic blank separates words.
 * The typed query (UTF-8) is therefore parsed with every full-width form of
 * an ASCII character (U+FF01-U+FF5E), the ideographic blank (U+3000) and
 * the minus sign (U+2212, which the Japanese code pages store as their
 * full-width hyphen-minus) read as that ASCII character, so that they are
 * quoted or refused as it is. The engine normalizes the two forms alike,
 * so the words searched stay the same.
 */

typedef struct Folded {
    char *text;
    size_t *origin; /* for each byte of text, and its end, the offset in the typed query */
} Folded;

/* The ASCII character a three-byte UTF-8 sequence reads as, or 0. */
static char ascii_variant(const unsigned char *u) {
    if ((u[1] & 0xC0) != 0x80 || (u[2] & 0xC0) != 0x80) return 0;
    const unsigned cp = ((unsigned)(u[0] & 0x0F) << 12) | ((unsigned)(u[1] & 0x3F) << 6) | (u[2] & 0x3F);
    if (cp >= 0xFF01 && cp <= 0xFF5E) return (char)(cp - 0xFF01 + '!');
    if (cp == 0x3000) return ' ';
    if (cp == 0x2212) return '-';
    return 0;
}

static Folded fold_width_variants(const char *typed) {
    const size_t n = strlen(typed);
    Folded f = {malloc(n + 1), malloc((n + 1) * sizeof *f.origin)};
    if (f.text == NULL || f.origin == NULL) abort();
    size_t out = 0;
    for (size_t at = 0; at < n;) {
        const char ascii = (unsigned char)typed[at] >= 0xE0 && at + 2 < n ? ascii_variant((const unsigned char *)typed + at) : 0;
        f.origin[out] = at;
        f.text[out++] = ascii != 0 ? ascii : typed[at];
        at += ascii != 0 ? 3 : 1;
    }
    f.origin[out] = n;
    f.text[out] = '\0';
    return f;
}

char *query_translate(const char *typed, int level, QueryError *error) {
    Folded folded = fold_width_variants(typed);
    Parser p = {folded.text, 0, level, error, 0, 0};
    Node *tree = NULL;
    skip_blanks(&p);
    if (folded.text[p.at] == '\0') {
        fail(&p, p.at, "the query is empty", "give at least one word");
    } else {
        tree = parse_seq(&p, (size_t)-1);
    }
    Text out = {0};
    if (tree != NULL) {
        emit(&out, tree, 1);
        node_free(tree);
    } else {
        error->offset = folded.origin[error->offset];
    }
    free(folded.text);
    free(folded.origin);
    return out.data;
}
