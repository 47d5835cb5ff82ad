/* A library for LD_PRELOAD in kill tests: it counts the calls that change files inside one
 * folder (writes, truncations, syncs, renames, links, removals, creations) and kills the process
 * with SIGKILL just before the n-th of them, so that the call and everything after it never
 * happen. Armed from inside the process (wexo_kill_arm, found with dlsym), e.g. after a fork. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

/* Default visibility keeps these names in the library's dynamic symbol table even when it is built
   with hidden visibility; preloading replaces a call, and dlsym finds the arming functions, only
   through that table. */
#define SHIM_EXPORT __attribute__((visibility("default")))
/* RTLD_NEXT starts the search behind this library, so it finds the definition that the wrapper
   hides. A plain call by name would come back to the wrapper and recurse without end. */
#define NEXT(type, name) ((type)dlsym(RTLD_NEXT, name))

/* This state belongs to the process: after a fork the child arms its own copy and the parent's
   stays as it was. A folderLen of 0 means not armed, and nothing is counted then. */
static char folder[4096];
static size_t folderLen = 0;
static long killAt = 0;
static long counted = 0;

static int under(const char* full)
{
    /* The character after the prefix has to be a slash or the end. With the folder /tmp/a,
       /tmp/a/x and /tmp/a itself match, while /tmp/ab does not. */
    return strncmp(full, folder, folderLen) == 0 && (full[folderLen] == '/' || full[folderLen] == 0);
}

/* Builds an absolute path from `path` as the kernel would start it, at the working directory or at
   the folder open as `dirfd`, and compares it as text. The folder therefore has to be armed in the
   same spelling in which paths arrive. A null path or a failed lookup counts as outside. */
static int insidePath(int dirfd, const char* path)
{
    char base[4096], full[8192];
    if (!folderLen || !path)
        return 0;
    if (path[0] == '/')
        return under(path);
    if (dirfd == AT_FDCWD) {
        if (!getcwd(base, sizeof base))
            return 0;
    } else {
        char link[64];
        ssize_t n;
        snprintf(link, sizeof link, "/proc/self/fd/%d", dirfd);
        /* readlink adds no terminating zero, so one byte is held back for the one set below. */
        n = readlink(link, base, sizeof base - 1);
        if (n < 0)
            return 0;
        base[n] = 0;
    }
    snprintf(full, sizeof full, "%s/%s", base, path);
    return under(full);
}

/* Asks /proc for the name the descriptor has now, so a file renamed after its opening is judged by
   its new place. Pipes and sockets have names that begin with no slash and never match an absolute
   folder. */
static int insideFd(int fd)
{
    char link[64], target[4096];
    ssize_t n;
    if (!folderLen || fd < 0)
        return 0;
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    n = readlink(link, target, sizeof target - 1);
    if (n < 0)
        return 0;
    target[n] = 0;
    return under(target);
}

static void count(int inside)
{
    /* The counter moves only for calls inside the folder. It is at least 1 when compared, so a
       killAt of 0 never matches; with 3, two calls go through and the third is never made. SIGKILL
       cannot be caught, so no handler or destructor tidies up. */
    if (inside && ++counted == killAt)
        kill(getpid(), SIGKILL);
}

/* Counts from now on the calls inside `dir` (an absolute path without links) and kills the
 * process before call `n` (0: never). */
SHIM_EXPORT void wexo_kill_arm(const char* dir, long n)
{
    snprintf(folder, sizeof folder, "%s", dir);
    folderLen = strlen(folder);
    /* under() expects the separator right behind the folder's text, so /tmp/a/ is stored as
       /tmp/a. A lone slash stays. An empty `dir` gives length 0 and so switches the counting off. */
    while (folderLen > 1 && folder[folderLen - 1] == '/')
        folder[--folderLen] = 0;
    killAt = n;
    /* Arming starts again at zero, so the count of a run has to be read before the next arming,
       even one that only disarms. */
    counted = 0;
}

SHIM_EXPORT long wexo_kill_count(void) { return counted; }

SHIM_EXPORT ssize_t write(int fd, const void* b, size_t n)
{
    /* Counting comes before the real call in each wrapper; the other way round the process would
       die with the n-th change already made. */
    count(insideFd(fd));
    return NEXT(ssize_t (*)(int, const void*, size_t), "write")(fd, b, n);
}
SHIM_EXPORT ssize_t pwrite(int fd, const void* b, size_t n, off_t o)
{
    count(insideFd(fd));
    return NEXT(ssize_t (*)(int, const void*, size_t, off_t), "pwrite")(fd, b, n, o);
}
/* The 64-bit names are symbols of their own: a program built for large files may call them
   directly and would pass by the wrapper of the plain name. */
SHIM_EXPORT ssize_t pwrite64(int fd, const void* b, size_t n, off64_t o)
{
    count(insideFd(fd));
    return NEXT(ssize_t (*)(int, const void*, size_t, off64_t), "pwrite64")(fd, b, n, o);
}
SHIM_EXPORT ssize_t writev(int fd, const struct iovec* v, int c)
{
    count(insideFd(fd));
    return NEXT(ssize_t (*)(int, const struct iovec*, int), "writev")(fd, v, c);
}
SHIM_EXPORT ssize_t pwritev(int fd, const struct iovec* v, int c, off_t o)
{
    count(insideFd(fd));
    return NEXT(ssize_t (*)(int, const struct iovec*, int, off_t), "pwritev")(fd, v, c, o);
}
SHIM_EXPORT int ftruncate(int fd, off_t l)
{
    count(insideFd(fd));
    return NEXT(int (*)(int, off_t), "ftruncate")(fd, l);
}
SHIM_EXPORT int ftruncate64(int fd, off64_t l)
{
    count(insideFd(fd));
    return NEXT(int (*)(int, off64_t), "ftruncate64")(fd, l);
}
SHIM_EXPORT int truncate(const char* p, off_t l)
{
    count(insidePath(AT_FDCWD, p));
    return NEXT(int (*)(const char*, off_t), "truncate")(p, l);
}
SHIM_EXPORT int fsync(int fd)
{
    /* A sync changes no content, but counting it adds a kill point between the writes before it
       and the step that follows. */
    count(insideFd(fd));
    return NEXT(int (*)(int), "fsync")(fd);
}
SHIM_EXPORT int fdatasync(int fd)
{
    count(insideFd(fd));
    return NEXT(int (*)(int), "fdatasync")(fd);
}
SHIM_EXPORT int fallocate(int fd, int m, off_t o, off_t l)
{
    count(insideFd(fd));
    return NEXT(int (*)(int, int, off_t, off_t), "fallocate")(fd, m, o, l);
}
SHIM_EXPORT int posix_fallocate(int fd, off_t o, off_t l)
{
    count(insideFd(fd));
    return NEXT(int (*)(int, off_t, off_t), "posix_fallocate")(fd, o, l);
}
SHIM_EXPORT ssize_t copy_file_range(int in, off64_t* io, int out, off64_t* oo, size_t n, unsigned f)
{
    /* Only the target is asked about; the source is merely read. */
    count(insideFd(out));
    return NEXT(ssize_t (*)(int, off64_t*, int, off64_t*, size_t, unsigned), "copy_file_range")(in, io, out, oo, n, f);
}
SHIM_EXPORT ssize_t sendfile(int out, int in, off_t* o, size_t n)
{
    count(insideFd(out));
    return NEXT(ssize_t (*)(int, int, off_t*, size_t), "sendfile")(out, in, o, n);
}
SHIM_EXPORT int rename(const char* a, const char* b)
{
    /* A file that leaves the folder changes it as much as one that arrives. The || makes one count
       of a rename with both names inside. */
    count(insidePath(AT_FDCWD, a) || insidePath(AT_FDCWD, b));
    return NEXT(int (*)(const char*, const char*), "rename")(a, b);
}
SHIM_EXPORT int renameat(int da, const char* a, int db, const char* b)
{
    count(insidePath(da, a) || insidePath(db, b));
    return NEXT(int (*)(int, const char*, int, const char*), "renameat")(da, a, db, b);
}
SHIM_EXPORT int renameat2(int da, const char* a, int db, const char* b, unsigned f)
{
    count(insidePath(da, a) || insidePath(db, b));
    return NEXT(int (*)(int, const char*, int, const char*, unsigned), "renameat2")(da, a, db, b, f);
}
SHIM_EXPORT int link(const char* a, const char* b)
{
    /* Only the new name adds an entry; the folder of the existing name `a` keeps its content. */
    count(insidePath(AT_FDCWD, b));
    return NEXT(int (*)(const char*, const char*), "link")(a, b);
}
SHIM_EXPORT int linkat(int da, const char* a, int db, const char* b, int f)
{
    count(insidePath(db, b));
    return NEXT(int (*)(int, const char*, int, const char*, int), "linkat")(da, a, db, b, f);
}
SHIM_EXPORT int unlink(const char* p)
{
    count(insidePath(AT_FDCWD, p));
    return NEXT(int (*)(const char*), "unlink")(p);
}
SHIM_EXPORT int unlinkat(int d, const char* p, int f)
{
    count(insidePath(d, p));
    return NEXT(int (*)(int, const char*, int), "unlinkat")(d, p, f);
}
SHIM_EXPORT int remove(const char* p)
{
    count(insidePath(AT_FDCWD, p));
    return NEXT(int (*)(const char*), "remove")(p);
}
SHIM_EXPORT int mkdir(const char* p, mode_t m)
{
    count(insidePath(AT_FDCWD, p));
    return NEXT(int (*)(const char*, mode_t), "mkdir")(p, m);
}
SHIM_EXPORT int rmdir(const char* p)
{
    count(insidePath(AT_FDCWD, p));
    return NEXT(int (*)(const char*), "rmdir")(p);
}

/* Opening with O_CREAT or O_TRUNC changes the folder or the file. */
static mode_t modeOf(int flags, va_list ap)
{
    /* An argument that was not passed must not be read with va_arg, so the flags decide first.
       Without a mode the result is 0, which the real open ignores. */
    return (flags & (O_CREAT | O_TMPFILE)) ? (mode_t)va_arg(ap, int) : 0;
}

/* The mode argument of an open call, read where the call passes one. */
#define SHIM_MODE(flags, m)                                                                        \
    do {                                                                                           \
        va_list ap_;                                                                               \
        va_start(ap_, flags);                                                                      \
        (m) = modeOf(flags, ap_);                                                                  \
        va_end(ap_);                                                                               \
    } while (0)

static int openCounted(const char* name, int d, const char* p, int flags, mode_t m)
{
    /* An open that neither creates nor truncates is not counted; the writes through its descriptor
       are. O_CREAT counts even when the file is already there. */
    count((flags & (O_CREAT | O_TRUNC)) && insidePath(d, p));
    /* `name` is both the symbol to look up and the choice of signature: openat and openat64 share
       the first six letters, open and open64 do not. */
    if (strncmp(name, "openat", 6) != 0)   /* open, open64: no folder argument */
        return NEXT(int (*)(const char*, int, ...), name)(p, flags, m);
    return NEXT(int (*)(int, const char*, int, ...), name)(d, p, flags, m);
}

SHIM_EXPORT int open(const char* p, int flags, ...)
{
    mode_t m;
    SHIM_MODE(flags, m);
    return openCounted("open", AT_FDCWD, p, flags, m);
}
SHIM_EXPORT int open64(const char* p, int flags, ...)
{
    mode_t m;
    SHIM_MODE(flags, m);
    return openCounted("open64", AT_FDCWD, p, flags, m);
}
SHIM_EXPORT int openat(int d, const char* p, int flags, ...)
{
    mode_t m;
    SHIM_MODE(flags, m);
    return openCounted("openat", d, p, flags, m);
}
SHIM_EXPORT int openat64(int d, const char* p, int flags, ...)
{
    mode_t m;
    SHIM_MODE(flags, m);
    return openCounted("openat64", d, p, flags, m);
}
SHIM_EXPORT int creat(const char* p, mode_t m)
{
    /* creat amounts to open with O_CREAT and O_TRUNC, so there are no flags to ask about. */
    count(insidePath(AT_FDCWD, p));
    return NEXT(int (*)(const char*, mode_t), "creat")(p, m);
}
