// The lock protocol that lets many readers and one writer share a
// dictionary between processes and between threads of one process.
//
// Three lock files lie in the (first) dictionary directory; a missing one
// is created holding "CL01", "CL02" or "CL03":
//   .lk1  reader/writer lock: readers hold a shared lock, a switch or clear
//         an exclusive one;
//   .lk2  serializes writers (compile and clear): exclusive lock;
//   .lk3  marker of a complete live dictionary: readers refuse without it.
// Locks are open-file-description record locks (F_OFD_SETLK) on the whole
// file, taken without blocking; the kernel drops them when the holder
// closes the file or dies, so a killed writer never leaves a lock behind,
// only a missing marker.
//
// | mode | used by       | acquire                                       | release                     |
// |------|---------------|-----------------------------------------------|-----------------------------|
// | 1    | compile       | .lk2 exclusive                                | close .lk2                  |
// | 2    | compile switch| delete .lk3; .lk1 exclusive, two tries, then  | create .lk3, close .lk1     |
// |      |               | once a second for up to 15 s                  |                             |
// | 3    | clear         | .lk2 exclusive; delete .lk3; .lk1 exclusive,  | close and delete .lk1, .lk2 |
// |      |               | ten tries, then once a second for up to 3 s   |                             |
// | 4    | readers       | .lk3 must exist (543); .lk1 shared            | close .lk1                  |
//
// A lock held by someone else is 531 "Locked.  Try again."; a lock file
// that vanished is 541 (the mode's errcode + 2); other failures 530 (+ 1).
// When the wait of mode 2 or 3 runs out, the marker is put back if it was
// there: the live set was not touched. A directory string with two
// directories uses no lock files.
#ifndef NDX_THESAURUS_DICT_LOCK_H
#define NDX_THESAURUS_DICT_LOCK_H

#include <string>

#include "thesaurus/cnet_output.h"
#include "thesaurus/dict_paths.h"

namespace ndx::cnet {

inline constexpr unsigned kUpdateWaitSeconds = 15;
inline constexpr unsigned kClearWaitSeconds = 3;

// The writer's locks (modes 1 to 3). Whatever is still held when the
// object goes is closed without writing the marker.
class WriterLocks {
public:
    WriterLocks(const DictionaryPlace &place, const Output &output);
    ~WriterLocks();
    WriterLocks(const WriterLocks &) = delete;
    WriterLocks &operator=(const WriterLocks &) = delete;

    void takeRegistration();                                  // mode 1
    void takeUpdate(unsigned wait_seconds = kUpdateWaitSeconds);  // mode 2
    void releaseUpdate();                                     // writes the marker
    void releaseRegistration();
    // After a failure: closes .lk2 and deletes it.
    void abandonRegistration() noexcept;

    void takeClear(unsigned wait_seconds = kClearWaitSeconds);  // mode 3
    void releaseClear();

private:
    bool waitForReaders(unsigned wait_seconds, int tries, int32_t errcode);

    const DictionaryPlace &place_;
    const Output &output_;
    bool enabled_;
    int writers_fd_ = -1;  // .lk2
    int readers_fd_ = -1;  // .lk1
};

// Mode 4 for the lifetime of the object.
class ReadLock {
public:
    explicit ReadLock(const DictionaryPlace &place);
    ~ReadLock();
    ReadLock(const ReadLock &) = delete;
    ReadLock &operator=(const ReadLock &) = delete;

private:
    int fd_ = -1;
};

}  // namespace ndx::cnet

#endif  // NDX_THESAURUS_DICT_LOCK_H
