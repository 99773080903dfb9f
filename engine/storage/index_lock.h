// Locks of an index between writers, and between a writer's switch-over
// and readers.
//
// An index N in directory D has a lock file D/N.ndxlock beside its index
// directory (not inside it: an 'N' build exchanges the whole directory). The
// file holds no data; two of its bytes are advisory open-file-description
// locks, which the system drops when the descriptor is closed or the
// process dies, so a crash never leaves a lock behind. Because each lock
// belongs to one open of the file, two handles of one process exclude each
// other just as two processes do.
//
// | byte | held by                                      | mode               |
// |------|----------------------------------------------|--------------------|
// | 0    | a build, deletion or whole-index maintenance, | exclusive, never   |
// |      | from its open to its commit or cancel         | waited for: 154    |
// | 1    | a writer while it renames the new version in  | exclusive, waits   |
// |      | a reader while it opens the files it reads    | shared, waits      |
//
// A reader holds byte 1 only while it opens its files; the descriptors it
// then holds keep that version readable after a switch-over renames or
// removes it. A writer that leaves no index directory behind removes the
// lock file while it still holds the lock; whoever locks a file checks
// that it is still the one at the path and otherwise opens it again.
#ifndef NDX_STORAGE_INDEX_LOCK_H
#define NDX_STORAGE_INDEX_LOCK_H

#include <string>

namespace ndx {

// The lock file of an index; directory_string may carry an alternate
// directory after a tab, which is ignored.
std::string lockFilePath(const std::string &idxname, const std::string &directory_string);

// The writer lock (byte 0): taken at once or 154 (index in use) with the
// index directory's path in the status record.
class WriterLock {
public:
    WriterLock() = default;
    WriterLock(const std::string &idxname, const std::string &directory);
    WriterLock(WriterLock &&other) noexcept;
    WriterLock &operator=(WriterLock &&other) noexcept;
    ~WriterLock();

    bool held() const { return fd_ >= 0; }
    // Byte 1 for the renames of a switch-over; waits for readers that are
    // opening files. Released by endSwitch and by the destructor.
    void beginSwitch();
    void endSwitch() noexcept;

private:
    void release() noexcept;

    int fd_ = -1;
    std::string path_;
    std::string index_directory_;
};

// Holds byte 1 exclusively for its scope (a writer's switch-over).
class SwitchScope {
public:
    explicit SwitchScope(WriterLock &lock) : lock_(lock) { lock_.beginSwitch(); }
    ~SwitchScope() { lock_.endSwitch(); }
    SwitchScope(const SwitchScope &) = delete;
    SwitchScope &operator=(const SwitchScope &) = delete;

private:
    WriterLock &lock_;
};

// A reader's shared hold of byte 1 for its scope. Without a lock file and
// without the right to create one (a read-only directory, where no writer
// can switch anything) the reader goes on unlocked.
class ReaderLock {
public:
    ReaderLock(const std::string &idxname, const std::string &directory_string);
    ~ReaderLock();
    ReaderLock(const ReaderLock &) = delete;
    ReaderLock &operator=(const ReaderLock &) = delete;

private:
    int fd_ = -1;
};

}  // namespace ndx

#endif  // NDX_STORAGE_INDEX_LOCK_H
