// A file system for tests that passes every call on to the POSIX one and
// can make calls fail: the n-th step (a call that changes something on
// disk: an open that may create or truncate, a write, a truncation, a
// flush, a rename, a link, a removal, a directory made) fails once with a
// chosen errno, or a crash point makes the n-th step and every later one
// fail, as if the process had died there. It also checks the order of a
// commit: a rename that publishes a file or directory whose content or
// entries were not flushed to stable storage, and a rename whose directory
// was not flushed afterwards, are recorded as violations. Flushes are
// recorded, not done: the tests need their order, not their cost.
#ifndef NDX_FRAME_FAULT_FILE_SYSTEM_H
#define NDX_FRAME_FAULT_FILE_SYSTEM_H

#include <cerrno>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "frame/file_system.h"

namespace ndx::testing {

class FaultFileSystem final : public FileSystem {
public:
    // What a step does; stepKinds() lists the kinds of the steps taken.
    enum class StepKind { kOpen, kWrite, kTruncate, kFlush, kFlushDirectory, kRename, kLink, kUnlink, kMkdir, kRmdir };

    // The n-th step from now fails once with err (0: none).
    void failStep(long n, int err) {
        fail_at_ = steps_ + n;
        fail_errno_ = err;
        crash_at_ = 0;
    }
    // The n-th step from now and every later one fail with EIO.
    void crashAtStep(long n) {
        crash_at_ = steps_ + n;
        fail_at_ = 0;
    }
    void noFaults() { fail_at_ = crash_at_ = 0; }
    bool faultHit() const { return hit_; }
    long steps() const { return steps_; }
    // The kind of every step so far, step 1 first.
    const std::vector<StepKind> &stepKinds() const { return kinds_; }

    // Renames that published something not on stable storage, and renamed
    // names whose directory was not flushed since.
    const std::vector<std::string> &orderViolations() const { return violations_; }
    // Files and directories changed and not flushed since.
    std::vector<std::string> unflushed() const { return {dirty_.begin(), dirty_.end()}; }
    std::vector<std::string> unflushedRenames() const {
        std::vector<std::string> out;
        for (const auto &[dir, target] : renamed_into_) out.push_back(target + " (directory " + dir + ")");
        return out;
    }

    int open(const std::string &path, int flags, mode_t mode) override {
        const bool changes = (flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC)) != 0;
        const bool existed = exists(path);
        if (changes && !step(StepKind::kOpen)) return -1;
        const int fd = posix().open(path, flags, mode);
        if (fd >= 0) {
            open_paths_[fd] = path;
            if (!existed) entryChanged(path);
            if ((flags & O_TRUNC) != 0) dirty_.insert(path);
        }
        return fd;
    }
    int close(int fd) override {
        open_paths_.erase(fd);
        return posix().close(fd);
    }
    ssize_t pread(int fd, void *buffer, std::size_t n, off_t offset) override {
        return posix().pread(fd, buffer, n, offset);
    }
    ssize_t pwrite(int fd, const void *buffer, std::size_t n, off_t offset) override {
        if (!step(StepKind::kWrite)) return -1;
        dirty_.insert(open_paths_[fd]);
        return posix().pwrite(fd, buffer, n, offset);
    }
    int ftruncate(int fd, off_t length) override {
        if (!step(StepKind::kTruncate)) return -1;
        dirty_.insert(open_paths_[fd]);
        return posix().ftruncate(fd, length);
    }
    int fstat(int fd, struct stat *st) override { return posix().fstat(fd, st); }
    int fsync(int fd) override {
        if (!step(StepKind::kFlush)) return -1;
        dirty_.erase(open_paths_[fd]);
        return 0;
    }
    int syncDirectory(const std::string &path) override {
        if (!step(StepKind::kFlushDirectory)) return -1;
        dirty_.erase(path);
        renamed_into_.erase(path);
        return 0;
    }
    int stat(const std::string &path, struct stat *st) override { return posix().stat(path, st); }
    int statvfs(const std::string &path, struct statvfs *st) override { return posix().statvfs(path, st); }
    int rename(const std::string &from, const std::string &to) override {
        if (!step(StepKind::kRename)) return -1;
        checkPublished(from, to);
        const int r = posix().rename(from, to);
        if (r == 0) moved(from, to);
        return r;
    }
    int exchange(const std::string &a, const std::string &b) override {
        if (!step(StepKind::kRename)) return -1;
        checkPublished(a, b);
        const int r = posix().exchange(a, b);
        if (r == 0) moved(a, b);
        return r;
    }
    int link(const std::string &from, const std::string &to) override {
        if (!step(StepKind::kLink)) return -1;
        const int r = posix().link(from, to);
        if (r == 0) {
            entryChanged(to);
            if (dirty_.count(from) != 0) dirty_.insert(to);
        }
        return r;
    }
    int unlink(const std::string &path) override {
        if (!step(StepKind::kUnlink)) return -1;
        forget(path);
        return posix().unlink(path);
    }
    int mkdir(const std::string &path, mode_t mode) override {
        if (!step(StepKind::kMkdir)) return -1;
        const int r = posix().mkdir(path, mode);
        if (r == 0) entryChanged(path);
        return r;
    }
    int rmdir(const std::string &path) override {
        if (!step(StepKind::kRmdir)) return -1;
        forget(path);
        return posix().rmdir(path);
    }
    int listDirectory(const std::string &path, std::vector<std::string> &names) override {
        return posix().listDirectory(path, names);
    }
    int lock(int fd, int command, struct flock *fl) override { return posix().lock(fd, command, fl); }

private:
    static FileSystem &posix() { return posixFileSystem(); }

    static std::string parentOf(const std::string &path) { return path.substr(0, path.find_last_of('/')); }
    static bool within(const std::string &path, const std::string &dir) {
        return path == dir || path.starts_with(dir + "/");
    }
    bool exists(const std::string &path) {
        struct stat st;
        return posix().stat(path, &st) == 0;
    }

    // Counts a step; false (with errno set) when it is to fail.
    bool step(StepKind kind) {
        ++steps_;
        kinds_.push_back(kind);
        if (crash_at_ != 0 && steps_ >= crash_at_) {
            hit_ = true;
            errno = EIO;
            return false;
        }
        if (fail_at_ != 0 && steps_ == fail_at_) {
            hit_ = true;
            errno = fail_errno_;
            return false;
        }
        return true;
    }

    // A name appeared or went: its directory's entries are not flushed.
    void entryChanged(const std::string &path) { dirty_.insert(parentOf(path)); }

    void forget(const std::string &path) {
        entryChanged(path);
        for (auto it = dirty_.begin(); it != dirty_.end();) {
            it = within(*it, path) ? dirty_.erase(it) : std::next(it);
        }
    }

    // Files moved into a new half are published later, by the switch that
    // renames the half; only renames elsewhere publish.
    static bool publishes(const std::string &to) { return !parentOf(to).ends_with(".new"); }

    void checkPublished(const std::string &from, const std::string &to) {
        if (!publishes(to)) return;
        for (const std::string &d : dirty_) {
            if (within(d, from)) violations_.push_back("rename " + from + " -> " + to + " publishes unflushed " + d);
        }
    }

    void moved(const std::string &from, const std::string &to) {
        std::set<std::string> moved_dirty;
        for (auto it = dirty_.begin(); it != dirty_.end();) {
            if (within(*it, from)) {
                moved_dirty.insert(to + it->substr(from.size()));
                it = dirty_.erase(it);
            } else {
                ++it;
            }
        }
        dirty_.insert(moved_dirty.begin(), moved_dirty.end());
        if (publishes(to)) renamed_into_[parentOf(to)] = to;
    }

    long steps_ = 0;
    std::vector<StepKind> kinds_;
    long fail_at_ = 0;
    int fail_errno_ = EIO;
    long crash_at_ = 0;
    bool hit_ = false;
    std::map<int, std::string> open_paths_;
    std::set<std::string> dirty_;                     // files and directories not flushed since a change
    std::map<std::string, std::string> renamed_into_;  // directory -> a name renamed in it since its last flush
    std::vector<std::string> violations_;
};

// Puts a file system in place for a scope.
class UseFileSystem {
public:
    explicit UseFileSystem(FileSystem &fs) { useFileSystem(&fs); }
    ~UseFileSystem() { useFileSystem(nullptr); }
    UseFileSystem(const UseFileSystem &) = delete;
    UseFileSystem &operator=(const UseFileSystem &) = delete;
};

}  // namespace ndx::testing

#endif  // NDX_FRAME_FAULT_FILE_SYSTEM_H
