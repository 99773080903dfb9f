// The second thread of a build, shared by its parts (text and items): the
// records of a full postings pool are copied into the worker's buffer and
// sorted and written there (with the level merges they start), while
// document intake fills the pool again on the caller's thread.
//
// One flush is in flight at a time: handing over the next one waits for
// the one before, so a build holds at most one pool's worth of records
// beside its pools (the worker's copy). Flushes run one after another in
// the order they are handed over, so the sections and level files are the
// ones the calling thread would have written, and no two file operations
// of one build run at once as long as the caller waits for the worker
// before its own (merges, commit, cancel).
//
// A failed flush is kept and raised on the caller's thread by the next
// hand-over, wait or check; it stays raised from then on, because the
// section it was writing is lost and the build cannot go on without it.
// When no thread can be started or the copy cannot be allocated, the
// flush runs on the caller's thread instead.
#ifndef NDX_INDEXING_FLUSH_WORKER_H
#define NDX_INDEXING_FLUSH_WORKER_H

#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "indexing/pool_record.h"

namespace ndx {

class FlushWorker {
public:
    using Flush = std::function<void(std::span<const PoolRecord>)>;

    // The thread starts with the first hand-over.
    FlushWorker() = default;
    // Lets the flush in flight finish and ends the thread; a failure that
    // was not raised yet is dropped (the build is being released).
    ~FlushWorker();
    FlushWorker(const FlushWorker &) = delete;
    FlushWorker &operator=(const FlushWorker &) = delete;

    // Waits for the flush before, then starts flush on a copy of records.
    void handOver(std::span<const PoolRecord> records, Flush flush);
    // Waits until no flush is in flight; raises a failed flush's error.
    void wait();
    // Waits until no flush is in flight, raising nothing (a build being
    // cancelled or released).
    void settle();
    // Gives back the copy's memory (waits first).
    void releaseBuffer();
    // Raises a failed flush's error when the failure is known already,
    // without waiting.
    void raiseFailure();

private:
    void run();
    bool startThread();

    Flush flush_;
    std::vector<PoolRecord> buffer_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool busy_ = false;
    bool stopping_ = false;
    std::exception_ptr failure_;
    std::atomic<bool> failed_{false};
    std::thread thread_;
};

}  // namespace ndx

#endif  // NDX_INDEXING_FLUSH_WORKER_H
