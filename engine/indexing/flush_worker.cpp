/*
 * Runs each handed-over flush on one thread that is started the first time a flush is handed over.
 * busy_ under mutex_ and the changed_ condition tie the two threads together: handOver waits for
 * the previous flush, copies the records, sets busy_ and wakes run, which calls flush_ unlocked
 * and clears busy_ when it is done. A caught failure goes to failure_ and is never cleared, so
 * every later wait rethrows it. failed_ lets raiseFailure check without taking the lock.
 */
#include "indexing/flush_worker.h"

#include <new>
#include <system_error>

namespace ndx {

FlushWorker::~FlushWorker() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
}

bool FlushWorker::startThread() {
    if (thread_.joinable()) return true;
    try {
        thread_ = std::thread(&FlushWorker::run, this);
        return true;
    } catch (const std::system_error &) {
        return false;
    }
}

void FlushWorker::handOver(std::span<const PoolRecord> records, Flush flush) {
    wait();
    try {
        // If the copy cannot be allocated, the flush runs on the caller's own records, so the pool
        // is still written.
        buffer_.assign(records.begin(), records.end());
    } catch (const std::bad_alloc &) {
        flush(records);
        return;
    }
    if (!startThread()) {
        flush(records);
        return;
    }
    // Setting flush_ here is safe because the wait above made sure run is no longer using the
    // previous one. run reads flush_ only after it sees busy_ set under the lock.
    flush_ = std::move(flush);
    {
        std::lock_guard lock(mutex_);
        busy_ = true;
    }
    changed_.notify_all();
}

void FlushWorker::wait() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !busy_; });
    if (failure_) std::rethrow_exception(failure_);
}

void FlushWorker::settle() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !busy_; });
}

void FlushWorker::releaseBuffer() {
    settle();
    std::vector<PoolRecord>().swap(buffer_);
}

void FlushWorker::raiseFailure() {
    if (failed_.load(std::memory_order_acquire)) wait();
}

void FlushWorker::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return busy_ || stopping_; });
        // busy_ is checked before stopping_, so a pending flush still runs before the thread
        // returns.
        if (!busy_) return;
        lock.unlock();
        std::exception_ptr failure;
        try {
            flush_(buffer_);
        } catch (...) {
            failure = std::current_exception();
        }
        lock.lock();
        if (failure) {
            failure_ = failure;
            failed_.store(true, std::memory_order_release);
        }
        busy_ = false;
        changed_.notify_all();
    }
}

}  // namespace ndx
