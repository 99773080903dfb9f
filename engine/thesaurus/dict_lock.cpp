#include "thesaurus/dict_lock.h"

#include <cerrno>

#include "thesaurus/cnet_status.h"
#include "thesaurus/os_files.h"

namespace ndx::cnet {

namespace {

constexpr const char *kLockTexts[] = {"CL01", "CL02", "CL03"};
constexpr int kReaders = 1;
constexpr int kWriters = 2;
constexpr int kMarker = 3;

bool lockBusy(int err) { return err == EAGAIN || err == EACCES || err == EWOULDBLOCK || err == 0; }

// The failure of a lock attempt that returned -err.
[[noreturn]] void failLock(int err, int32_t errcode, const std::string &path) {
    if (lockBusy(err)) failFile(kLocked, errcode, path);
    if (err == ENOENT) failFile(kIntegrityLost, errcode + 2, path);
    failFile(kLockingError, errcode + 1, path);
}

void ensureLockFile(const DictionaryPlace &place, int number) {
    const std::string path = place.lockPath(number);
    const int rc = os::createLockFile(path, kLockTexts[number - 1]);
    if (rc < 0) failFile(kLockingError, errcode::kLockCreate, path);
}

// One attempt on a lock file: the descriptor, or -errno.
int attempt(const DictionaryPlace &place, int number, os::LockKind kind) {
    return os::openLocked(place.lockPath(number), kind);
}

int lockOrFail(const DictionaryPlace &place, int number, os::LockKind kind, int32_t errcode) {
    const int fd = attempt(place, number, kind);
    if (fd < 0) failLock(-fd, errcode, place.lockPath(number));
    return fd;
}

}  // namespace

WriterLocks::WriterLocks(const DictionaryPlace &place, const Output &output)
    : place_(place), output_(output), enabled_(!place.hasTwoDirectories()) {}

WriterLocks::~WriterLocks() {
    os::closeFile(readers_fd_);
    os::closeFile(writers_fd_);
}

void WriterLocks::takeRegistration() {
    if (!enabled_) return;
    ensureLockFile(place_, kWriters);
    writers_fd_ = lockOrFail(place_, kWriters, os::LockKind::kExclusive, errcode::kLockRegistration);
}

void WriterLocks::releaseRegistration() {
    os::closeFile(writers_fd_);
    writers_fd_ = -1;
}

void WriterLocks::abandonRegistration() noexcept {
    if (!enabled_ || writers_fd_ < 0) return;
    os::removeQuietly(place_.lockPath(kWriters));
    releaseRegistration();
}

bool WriterLocks::waitForReaders(unsigned wait_seconds, int tries, int32_t errcode) {
    for (int i = 0; i < tries; ++i) {
        readers_fd_ = attempt(place_, kReaders, os::LockKind::kExclusive);
        if (readers_fd_ >= 0) return true;
        if (!lockBusy(-readers_fd_)) failLock(-readers_fd_, errcode, place_.lockPath(kReaders));
    }
    output_.progressText("Waiting to lock the dictionary...\n");
    for (unsigned left = wait_seconds; left > 0; --left) {
        output_.progressText(formatText("          %usec          \r", left));
        os::sleepSeconds(1);
        readers_fd_ = attempt(place_, kReaders, os::LockKind::kExclusive);
        if (readers_fd_ >= 0) {
            output_.progressText("Locked.\n");
            return true;
        }
        if (!lockBusy(-readers_fd_)) failLock(-readers_fd_, errcode, place_.lockPath(kReaders));
    }
    output_.progressText("Cannot lock the dictionary.\n");
    return false;
}

void WriterLocks::takeUpdate(unsigned wait_seconds) {
    if (!enabled_) return;
    const std::string marker = place_.lockPath(kMarker);
    const bool had_marker = os::fileExists(marker);
    os::removeFile(marker);
    ensureLockFile(place_, kReaders);
    constexpr int kUpdateTries = 2;
    if (waitForReaders(wait_seconds, kUpdateTries, errcode::kLockUpdate)) return;
    readers_fd_ = -1;
    if (had_marker) ensureLockFile(place_, kMarker);
    failFile(kLocked, errcode::kLockUpdate, place_.lockPath(kReaders));
}

void WriterLocks::releaseUpdate() {
    if (!enabled_) return;
    ensureLockFile(place_, kMarker);
    os::closeFile(readers_fd_);
    readers_fd_ = -1;
}

void WriterLocks::takeClear(unsigned wait_seconds) {
    if (!enabled_) return;
    // The writers' lock first: a clear that finds a compile running must
    // leave its marker alone.
    ensureLockFile(place_, kWriters);
    writers_fd_ = lockOrFail(place_, kWriters, os::LockKind::kExclusive, errcode::kLockClear);
    const std::string marker = place_.lockPath(kMarker);
    const bool had_marker = os::fileExists(marker);
    os::removeFile(marker);
    if (!os::fileExists(place_.lockPath(kReaders))) return;
    constexpr int kClearTries = 10;
    if (waitForReaders(wait_seconds, kClearTries, errcode::kLockClear)) return;
    readers_fd_ = -1;
    if (had_marker) ensureLockFile(place_, kMarker);
    failFile(kLocked, errcode::kLockClear, place_.lockPath(kReaders));
}

void WriterLocks::releaseClear() {
    if (!enabled_) return;
    os::removeFile(place_.lockPath(kReaders));
    os::removeFile(place_.lockPath(kWriters));
    os::closeFile(readers_fd_);
    os::closeFile(writers_fd_);
    readers_fd_ = -1;
    writers_fd_ = -1;
}

ReadLock::ReadLock(const DictionaryPlace &place) {
    if (place.hasTwoDirectories()) return;
    if (!os::fileExists(place.lockPath(kMarker))) fail(kNoDictionary, errcode::kLockRead + 3);
    ensureLockFile(place, kReaders);
    fd_ = lockOrFail(place, kReaders, os::LockKind::kShared, errcode::kLockRead);
}

ReadLock::~ReadLock() { os::closeFile(fd_); }

}  // namespace ndx::cnet
