// Locks of an index between writers, and between a writer's switch-over
// and readers, and the versions that readers still read.
//
// An index N in directory D has a lock file D/N.ndxlock beside its index
// directory (not inside it: an 'N' build exchanges the whole directory). Its
// locks are advisory open-file-description locks, which the system drops
// when the descriptor is closed or the process dies, so a crash never
// leaves a lock behind. Because each lock belongs to one open of the file,
// two handles of one process exclude each other just as two processes do.
//
// | byte   | held by / holds                               | mode               |
// |--------|-----------------------------------------------|--------------------|
// | 0      | a build, deletion or whole-index maintenance, | exclusive, never   |
// |        | from its open to its commit or cancel         | waited for: 154    |
// | 1      | a writer while it renames the new version in  | exclusive, waits   |
// |        | a reader while it opens the files it reads    | shared, waits      |
// | 8-15   | data: the number of switch-overs so far,      | written under the  |
// |        | big-endian (0 while the file is shorter)      | exclusive byte 1   |
// | 16 + v | a reader of version v (the number it read)    | shared, never      |
// |        | for as long as it reads that version          | waited for         |
//
// A reader holds byte 1 only while it opens its files; the descriptors it
// then holds keep that version's own files readable after a switch-over
// renames or removes them. The block files of a blocked half are shared by
// all versions, though: a writer counts every switch-over before it
// renames anything, and a reader registers the count it read (VersionHold)
// before it opens files, so that an in-place update can tell whether some
// reader still reads a version older than the current one and then leaves
// the blocks that the last commit freed alone (olderVersionRead). A writer
// that finds a committed switch cut short counts it too before it finishes
// it, as readers may already read the new version under the old count.
// A writer that leaves no index directory behind removes the lock file
// while it still holds the lock; whoever locks a file checks that it is
// still the one at the path and otherwise opens it again.
#ifndef NDX_STORAGE_INDEX_LOCK_H
#define NDX_STORAGE_INDEX_LOCK_H

#include <cstdint>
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
    // Byte 1 for the renames of a switch-over (waits for readers that are
    // opening files), and the switch-over counted. Released by endSwitch
    // and by the destructor.
    void beginSwitch();
    void endSwitch() noexcept;

private:
    void release() noexcept;
    void countSwitchOver();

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

// A reader's registration of the version it reads (bytes 8-15 and 16 + v),
// taken while a ReaderLock is held and before the files are opened, and
// held until the reader is destroyed or closes the index. Unregistered
// where ReaderLock goes on unlocked.
class VersionHold {
public:
    VersionHold() = default;
    VersionHold(const std::string &idxname, const std::string &directory_string);
    VersionHold(VersionHold &&other) noexcept;
    VersionHold &operator=(VersionHold &&other) noexcept;
    ~VersionHold();

    bool held() const { return fd_ >= 0; }
    // The number of switch-overs the reader found when it registered.
    uint64_t version() const { return version_; }
    // Whether no switch-over has begun since (one read of the count); false
    // when unregistered.
    bool unchanged() const;

private:
    void release() noexcept;

    int fd_ = -1;
    uint64_t version_ = 0;
};

// Whether some reader still holds a version older than the current one
// (asked by a writer, which holds byte 0, before it reuses freed blocks).
bool olderVersionRead(const std::string &idxname, const std::string &directory_string);

}  // namespace ndx

#endif  // NDX_STORAGE_INDEX_LOCK_H
