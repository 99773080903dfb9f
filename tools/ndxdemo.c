/*
 * ndxdemo - shows the engine at work on the bundled sample data.
 *
 * Usage: ndxdemo SAMPLES_DIR
 * Prints the message text of every outcome listed in SAMPLES_DIR/statuses.txt
 * in English and in Japanese (converted from Shift-JIS for the terminal).
 */
#include <iconv.h>
#include <stdio.h>
#include <string.h>

#include "ndx4base.h"

static void print_japanese(const char *sjis) {
    char out[NDX_MESSAGE_BUFFER_SIZE * 2];
    char *in = (char *)sjis;
    size_t in_left = strlen(sjis);
    char *dst = out;
    size_t out_left = sizeof out - 1;
    iconv_t cd = iconv_open("UTF-8", "CP932");
    if (cd == (iconv_t)-1 || iconv(cd, &in, &in_left, &dst, &out_left) == (size_t)-1) {
        printf("  ja: (not convertible)\n");
    } else {
        *dst = '\0';
        printf("  ja: %s\n", out);
    }
    if (cd != (iconv_t)-1) iconv_close(cd);
}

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
        memset(&st, 0, sizeof st);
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
    return show_messages(argv[1]);
}
