/*
 * A fault injector for whole processes, loaded with LD_PRELOAD by the crash
 * and fault matrix of the ndx commands (ndx_fault_matrix.py).
 *
 * It counts the calls of the process that change files, in the order they
 * are made, and at one step it either kills the process or fails that one
 * call. The calls counted are those made through the dynamic linker (the
 * program's and the engine's own calls; glibc's calls inside itself are not
 * seen, so stdio is counted at fflush and fclose of a stream that writes to
 * a regular file):
 *
 *   | call                                          | a failure gives    |
 *   |-----------------------------------------------|--------------------|
 *   | open, openat, creat (to write, create or      | -1, EIO            |
 *   |   truncate), fopen (w, a or +)                |                    |
 *   | write, pwrite, writev, pwritev (regular file) | -1, ENOSPC         |
 *   | ftruncate, fallocate, posix_fallocate         | ENOSPC             |
 *   | fflush, fclose (writing to a regular file)    | EOF, ENOSPC        |
 *   | fsync, fdatasync                              | -1, EIO            |
 *   | rename, renameat, renameat2, link, linkat,    | -1, EIO            |
 *   |   unlink, unlinkat, mkdir, mkdirat, rmdir     |                    |
 *
 * A failed fclose still closes the stream; a failed fflush keeps its
 * buffer. Steps are numbered from 1.
 *
 * Environment:
 *   NDX_FAULT_MODE    count (default): only count; kill: SIGKILL at the
 *                     step, before its call; fail: the step's call fails;
 *                     fail-from: the calls of the step and of every later
 *                     one fail (a disk that is full or gone)
 *   NDX_FAULT_STEP    the step to kill or fail at
 *   NDX_FAULT_REPORT  a file the shim appends to: "fault STEP CALL" when it
 *                     injects, "steps N" when the process exits normally
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdio_ext.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

typedef enum { MODE_COUNT, MODE_KILL, MODE_FAIL, MODE_FAIL_FROM } Mode;

static atomic_long g_steps;
static Mode g_mode = MODE_COUNT;
static long g_target = -1;

/* The next definition of a symbol, past this library. */
#define REAL(name) ((__typeof__(&name))real_symbol(#name))

typedef void (*AnyFunction)(void);

static AnyFunction real_symbol(const char *name) {
    void *p = dlsym(RTLD_NEXT, name);
    if (p == NULL) abort();
    AnyFunction f;
    memcpy(&f, &p, sizeof f); /* dlsym gives an object pointer; POSIX makes the copy valid */
    return f;
}

/* Appends a line to the report file, with the real calls, uncounted. */
static void report(const char *fmt, ...) {
    const char *path = getenv("NDX_FAULT_REPORT");
    if (path == NULL) return;
    char line[128];
    va_list ap;
    va_start(ap, fmt);
    const int n = vsnprintf(line, sizeof line, fmt, ap);
    va_end(ap);
    const int fd = REAL(open)(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return;
    if (n > 0) REAL(write)(fd, line, (size_t)n < sizeof line ? (size_t)n : sizeof line - 1);
    close(fd);
}

__attribute__((constructor)) static void read_settings(void) {
    const char *mode = getenv("NDX_FAULT_MODE");
    const char *step = getenv("NDX_FAULT_STEP");
    if (mode != NULL && strcmp(mode, "kill") == 0) g_mode = MODE_KILL;
    if (mode != NULL && strcmp(mode, "fail") == 0) g_mode = MODE_FAIL;
    if (mode != NULL && strcmp(mode, "fail-from") == 0) g_mode = MODE_FAIL_FROM;
    if (step != NULL) g_target = strtol(step, NULL, 10);
}

__attribute__((destructor)) static void report_steps(void) { report("steps %ld\n", atomic_load(&g_steps)); }

/* Counts one step; returns 1 when its call is to fail (errno set to
 * error), after killing the process when that is the mode. */
static int step(const char *call, int error) {
    const long n = atomic_fetch_add(&g_steps, 1) + 1;
    if (g_mode == MODE_COUNT || n < g_target || (n > g_target && g_mode != MODE_FAIL_FROM)) return 0;
    report("fault %ld %s\n", n, call);
    if (g_mode == MODE_KILL) raise(SIGKILL);
    errno = error;
    return 1;
}

static int writes_file(int fd) {
    struct stat st;
    return fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

static int changes_files(int flags) { return (flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC)) != 0; }

static int stream_writes_file(FILE *f) { return f != NULL && __fwritable(f) && writes_file(fileno(f)); }

/* ---- opening ----------------------------------------------------------- */

#define OPEN_MODE(flags, mode)                                                                                  \
    mode_t mode = 0;                                                                                            \
    if ((flags) & (O_CREAT | O_TMPFILE)) {                                                                      \
        va_list ap;                                                                                             \
        va_start(ap, flags);                                                                                    \
        mode = (mode_t)va_arg(ap, int);                                                                         \
        va_end(ap);                                                                                             \
    }

int open(const char *path, int flags, ...) {
    OPEN_MODE(flags, mode)
    if (changes_files(flags) && step("open", EIO)) return -1;
    return REAL(open)(path, flags, mode);
}

int open64(const char *path, int flags, ...) {
    OPEN_MODE(flags, mode)
    if (changes_files(flags) && step("open", EIO)) return -1;
    return REAL(open64)(path, flags, mode);
}

int openat(int dirfd, const char *path, int flags, ...) {
    OPEN_MODE(flags, mode)
    if (changes_files(flags) && step("openat", EIO)) return -1;
    return REAL(openat)(dirfd, path, flags, mode);
}

int openat64(int dirfd, const char *path, int flags, ...) {
    OPEN_MODE(flags, mode)
    if (changes_files(flags) && step("openat", EIO)) return -1;
    return REAL(openat64)(dirfd, path, flags, mode);
}

/* What a fortified build calls when the flags are not known at compile time. */
int __open_2(const char *path, int flags);
int __open64_2(const char *path, int flags);

int __open_2(const char *path, int flags) {
    if (changes_files(flags) && step("open", EIO)) return -1;
    return REAL(__open_2)(path, flags);
}

int __open64_2(const char *path, int flags) {
    if (changes_files(flags) && step("open", EIO)) return -1;
    return REAL(__open64_2)(path, flags);
}

int creat(const char *path, mode_t mode) { return step("creat", EIO) ? -1 : REAL(creat)(path, mode); }

static int mode_writes(const char *mode) { return strpbrk(mode, "wa+") != NULL; }

FILE *fopen(const char *path, const char *mode) {
    if (mode_writes(mode) && step("fopen", EIO)) return NULL;
    return REAL(fopen)(path, mode);
}

FILE *fopen64(const char *path, const char *mode) {
    if (mode_writes(mode) && step("fopen", EIO)) return NULL;
    return REAL(fopen64)(path, mode);
}

/* ---- writing ------------------------------------------------------------ */

ssize_t write(int fd, const void *buffer, size_t n) {
    if (writes_file(fd) && step("write", ENOSPC)) return -1;
    return REAL(write)(fd, buffer, n);
}

ssize_t pwrite(int fd, const void *buffer, size_t n, off_t offset) {
    if (writes_file(fd) && step("pwrite", ENOSPC)) return -1;
    return REAL(pwrite)(fd, buffer, n, offset);
}

ssize_t pwrite64(int fd, const void *buffer, size_t n, off64_t offset) {
    if (writes_file(fd) && step("pwrite", ENOSPC)) return -1;
    return REAL(pwrite64)(fd, buffer, n, offset);
}

ssize_t writev(int fd, const struct iovec *iov, int count) {
    if (writes_file(fd) && step("writev", ENOSPC)) return -1;
    return REAL(writev)(fd, iov, count);
}

ssize_t pwritev(int fd, const struct iovec *iov, int count, off_t offset) {
    if (writes_file(fd) && step("pwritev", ENOSPC)) return -1;
    return REAL(pwritev)(fd, iov, count, offset);
}

int ftruncate(int fd, off_t length) { return step("ftruncate", ENOSPC) ? -1 : REAL(ftruncate)(fd, length); }

int ftruncate64(int fd, off64_t length) { return step("ftruncate", ENOSPC) ? -1 : REAL(ftruncate64)(fd, length); }

int fallocate(int fd, int mode, off_t offset, off_t length) {
    return step("fallocate", ENOSPC) ? -1 : REAL(fallocate)(fd, mode, offset, length);
}

int posix_fallocate(int fd, off_t offset, off_t length) {
    return step("posix_fallocate", ENOSPC) ? ENOSPC : REAL(posix_fallocate)(fd, offset, length);
}

int fflush(FILE *f) {
    if (stream_writes_file(f) && step("fflush", ENOSPC)) return EOF;
    return REAL(fflush)(f);
}

int fclose(FILE *f) {
    if (stream_writes_file(f) && step("fclose", ENOSPC)) {
        const int saved = errno;
        REAL(fclose)(f);
        errno = saved;
        return EOF;
    }
    return REAL(fclose)(f);
}

int fsync(int fd) { return step("fsync", EIO) ? -1 : REAL(fsync)(fd); }

int fdatasync(int fd) { return step("fdatasync", EIO) ? -1 : REAL(fdatasync)(fd); }

/* ---- names -------------------------------------------------------------- */

int rename(const char *from, const char *to) { return step("rename", EIO) ? -1 : REAL(rename)(from, to); }

int renameat(int from_dir, const char *from, int to_dir, const char *to) {
    return step("renameat", EIO) ? -1 : REAL(renameat)(from_dir, from, to_dir, to);
}

int renameat2(int from_dir, const char *from, int to_dir, const char *to, unsigned flags) {
    return step("renameat2", EIO) ? -1 : REAL(renameat2)(from_dir, from, to_dir, to, flags);
}

int link(const char *from, const char *to) { return step("link", EIO) ? -1 : REAL(link)(from, to); }

int linkat(int from_dir, const char *from, int to_dir, const char *to, int flags) {
    return step("linkat", EIO) ? -1 : REAL(linkat)(from_dir, from, to_dir, to, flags);
}

int unlink(const char *path) { return step("unlink", EIO) ? -1 : REAL(unlink)(path); }

int unlinkat(int dir, const char *path, int flags) {
    return step("unlinkat", EIO) ? -1 : REAL(unlinkat)(dir, path, flags);
}

int mkdir(const char *path, mode_t mode) { return step("mkdir", EIO) ? -1 : REAL(mkdir)(path, mode); }

int mkdirat(int dir, const char *path, mode_t mode) {
    return step("mkdirat", EIO) ? -1 : REAL(mkdirat)(dir, path, mode);
}

int rmdir(const char *path) { return step("rmdir", EIO) ? -1 : REAL(rmdir)(path); }
