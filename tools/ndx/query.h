/*
 * The query language people type into ndx search, translated onto the
 * engine's own query language.
 *
 *   words separated by blanks   every one must match (AND); AND may be written
 *   "two words"                 the phrase
 *   a OR b                      either (OR binds tighter than the blank:
 *                               a b OR c means a AND (b OR c))
 *   -word  -"a phrase"  -(...)  documents without it
 *   riv*  h?ron                 masks: * any run of characters, ? one character
 *   ( ... )                     grouping
 *   colour~70  "a phrase"~70    a matching level: words at least 70 % alike
 *                               (100 is exact)
 *
 * A word that holds a character the engine reads as an operator or option
 * (% @ # < $ / ! ' ( ) or a backslash) is searched as a phrase of its
 * literal text, so typed text can never reach the engine's options, result
 * files or operators. Full-width forms of these characters (and the
 * ideographic blank) count as the characters themselves, as they do in the
 * engine.
 */
#ifndef NDX_QUERY_H
#define NDX_QUERY_H

#include <stddef.h>

/* Why a query cannot be translated: where (0-based byte offset into the
 * query), what is wrong, and how to fix it. */
typedef struct QueryError {
    size_t offset;
    const char *problem;
    const char *fix;
} QueryError;

/* Translates a typed query into the engine's language; level (1-100) is the
 * matching level of every word and phrase without a ~N of its own, 100 for
 * exact matching. Returns a malloc'd string, or NULL with *error filled. */
char *query_translate(const char *typed, int level, QueryError *error);

#endif /* NDX_QUERY_H */
