/*
 * ndxdemo - shows the engine at work on the bundled sample data.
 *
 * Usage: ndxdemo SAMPLES_DIR
 * Normalizes the words of SAMPLES_DIR/words.tsv in their code pages and
 * prints the normalized bytes and the word given back by unnormalization,
 * then prints the message text of every outcome listed in
 * SAMPLES_DIR/statuses.txt in English and in Japanese.
 */
#include <iconv.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "ndx4base.h"

/* Converts len bytes of text between character sets; returns the length
 * written into out (NUL-terminated), or -1. */
static long convert(const char *to, const char *from, const char *text, size_t len, char *out, size_t size) {
    /* iconv takes a non-const input pointer, so the cast drops const only for that call; iconv
       advances the pointer and leaves the bytes alone. */
    char *in = (char *)text;
    char *dst = out;
    /* One byte is held back so the closing NUL always fits, even when the conversion fills the
       buffer. */
    size_t out_left = size - 1;
    iconv_t cd = iconv_open(to, from);
    if (cd == (iconv_t)-1) return -1;
    size_t rc = iconv(cd, &in, &len, &dst, &out_left);
    /* A second call with no input flushes any pending shift state into the output, which stateful
       encodings need; it runs only when the first call succeeded. */
    if (rc != (size_t)-1) rc = iconv(cd, NULL, NULL, &dst, &out_left);
    iconv_close(cd);
    /* On failure out may hold part of the text with no NUL, so callers print something else
       instead. */
    if (rc == (size_t)-1) return -1;
    *dst = '\0';
    return (long)(dst - out);
}

static void print_japanese(const char *sjis) {
    /* Twice the message buffer leaves room for the text to grow when it is re-encoded as UTF-8. */
    char out[NDX_MESSAGE_BUFFER_SIZE * 2];
    /* The engine's messages in language 1 are taken as CP932 text. */
    if (convert("UTF-8", "CP932", sjis, strlen(sjis), out, sizeof out) < 0) {
        printf("  ja: (not convertible)\n");
    } else {
        printf("  ja: %s\n", out);
    }
}

static void show_word(int codepage, const char *charset, const char *word) {
    char encoded[256], back[256], shown[512];
    uint8_t normalized[512];
    int32_t normalized_len = 0, back_len = 0;
    NDXStatus st;
    /* The UTF-8 word from the file is first turned into the code page's own charset, because the
       engine works on bytes of that code page. */
    long len = convert(charset, "UTF-8", word, strlen(word), encoded, sizeof encoded);
    if (len < 0) {
        printf("%-12s page %2d: not convertible to %s\n", word, codepage, charset);
        return;
    }
    NDXnormalizeWord((uint8_t)codepage, (const uint8_t *)encoded, (int32_t)len, normalized, sizeof normalized,
                     &normalized_len, 1, &st);
    /* Unnormalization runs only when normalization succeeded, so st below holds the status of
       whichever step failed first. */
    if (st.retcode == 0) {
        NDXunnormalizeWord((uint8_t)codepage, normalized, normalized_len, (uint8_t *)back, sizeof back - 1, &back_len,
                           1, &st);
    }
    if (st.retcode != 0) {
        char msg[NDX_MESSAGE_BUFFER_SIZE];
        NDXgetMessage(2, &st, msg);
        printf("%-12s page %2d: %s\n", word, codepage, msg);
        return;
    }
    printf("%-12s page %2d (%s):", word, codepage, charset);
    for (int32_t i = 0; i < normalized_len; ++i) printf(" %02X", normalized[i]);
    /* If the unnormalized bytes cannot be converted back to UTF-8, "?" is printed in place of the
       word. */
    if (convert("UTF-8", charset, back, (size_t)back_len, shown, sizeof shown) < 0) strcpy(shown, "?");
    printf("  -> %s\n", shown);
}

static int show_words(const char *dir) {
    char path[4096], line[1024];
    snprintf(path, sizeof path, "%s/words.tsv", dir);
    FILE *f = fopen(path, "r");
    if (f == NULL) {
        perror(path);
        return 1;
    }
    printf("== Normalized words ==\n");
    while (fgets(line, sizeof line, f) != NULL) {
        int codepage;
        char charset[64], word[512];
        /* Comment and blank lines are skipped; a line longer than the buffer is read in pieces,
           and each piece is parsed as its own line. */
        if (line[0] == '#' || line[0] == '\n') continue;
        line[strcspn(line, "\n")] = '\0';
        /* A line is a code page number, a tab, a charset name of up to 63 bytes, a tab and the
           word, for example "932\tCP932\tword". */
        if (sscanf(line, "%d\t%63[^\t]\t%511[^\n]", &codepage, charset, word) != 3) {
            fprintf(stderr, "%s: bad line: %s\n", path, line);
            continue;
        }
        show_word(codepage, charset, word);
    }
    fclose(f);
    printf("\n");
    return 0;
}

/* "-" leaves the field as the zeroed status left it; any other name is cut to NDX_FNAME_SIZE - 1
   bytes and NUL-terminated. */
static void copy_name(char *field, const char *name) {
    if (strcmp(name, "-") != 0) {
        size_t n = strlen(name);
        if (n > NDX_FNAME_SIZE - 1) n = NDX_FNAME_SIZE - 1;
        memcpy(field, name, n);
        field[n] = '\0';
    }
}

static int show_messages(const char *dir) {
    char path[4096];
    snprintf(path, sizeof path, "%s/statuses.txt", dir);
    FILE *f = fopen(path, "r");
    if (f == NULL) {
        perror(path);
        return 1;
    }
    char line[1024];
    printf("== Messages of the engine ==\n");
    while (fgets(line, sizeof line, f) != NULL) {
        if (line[0] == '#' || line[0] == '\n') continue;
        NDXStatus st;
        char name1[256], name2[256];
        int retcode, errcode, sys_errno, errvalue;
        /* Zeroing first keeps every field that the line does not set empty, including file names
           given as "-". */
        memset(&st, 0, sizeof st);
        /* Six fields separated by white space: retcode, errcode, two file names ("-" for none),
           system errno and errvalue. */
        if (sscanf(line, "%d %d %255s %255s %d %d", &retcode, &errcode, name1, name2, &sys_errno, &errvalue) != 6) {
            fprintf(stderr, "%s: bad line: %s", path, line);
            continue;
        }
        st.retcode = retcode;
        st.errcode = errcode;
        st.system_errno = sys_errno;
        st.errvalue = errvalue;
        copy_name(st.errfname1, name1);
        copy_name(st.errfname2, name2);
        char msg[NDX_MESSAGE_BUFFER_SIZE];
        NDXgetMessage(2, &st, msg);
        /* An empty English message is taken to mean the status is a success. */
        printf("retcode %d\n  en: %s\n", retcode, msg[0] ? msg : "(success: no message)");
        NDXgetMessage(1, &st, msg);
        if (msg[0]) print_japanese(msg);
    }
    fclose(f);
    return 0;
}

int main(int argc, char **argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s SAMPLES_DIR\n", argv[0]);
        return 2;
    }
    /* The messages are shown only if the words file opened; a missing file gives exit status 1 and
       wrong usage gives 2. */
    if (show_words(argv[1]) != 0) return 1;
    return show_messages(argv[1]);
}
