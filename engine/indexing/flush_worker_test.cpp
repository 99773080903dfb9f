/*
 * Checks FlushWorker with a Recorder flush that logs each flush's document numbers and thread. The
 * tests cover order and copying across back-to-back hand-overs, completion of a flush in flight
 * when the worker is destroyed, a stored failure raised by every later call without running later
 * flushes, and quiet calls when nothing failed.
 */
#include "indexing/flush_worker.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "frame/status.h"

namespace ndx {
namespace {

PoolRecord recordOf(int32_t document) {
    // Value-initialized, so only the document differs between records.
    PoolRecord r{};
    r.setDocument(document);
    return r;
}

// The documents of the records of each flush, in flush order.
struct Recorder {
    std::vector<std::vector<int32_t>> flushes;
    std::vector<std::thread::id> threads;
    void operator()(std::span<const PoolRecord> records) {
        std::vector<int32_t> docs;
        for (const PoolRecord &r : records) docs.push_back(r.document());
        flushes.push_back(docs);
        threads.push_back(std::this_thread::get_id());
    }
};

TEST(FlushWorkerTest, FlushesCopiesInOrderOnAnotherThread) {
    Recorder recorder;
    std::vector<PoolRecord> pool = {recordOf(1), recordOf(2)};
    {
        FlushWorker worker;
        const auto flush = [&recorder](std::span<const PoolRecord> r) { recorder(r); };
        worker.handOver(pool, flush);
        // The pool is filled again at once: the flush works on its copy.
        pool = {recordOf(3)};
        worker.handOver(pool, flush);
        pool = {recordOf(4), recordOf(5), recordOf(6)};
        worker.handOver(pool, flush);
        pool.clear();
        // wait makes the third flush finished and visible before the count is checked. The
        // destructor then joins the thread.
        worker.wait();
        EXPECT_EQ(recorder.flushes.size(), 3u);
    }
    const std::vector<std::vector<int32_t>> expected = {{1, 2}, {3}, {4, 5, 6}};
    EXPECT_EQ(recorder.flushes, expected);
    // Every flush ran on the worker thread, none on the test's thread.
    for (const std::thread::id id : recorder.threads) EXPECT_NE(id, std::this_thread::get_id());
}

TEST(FlushWorkerTest, ReleaseLetsTheFlushInFlightFinish) {
    Recorder recorder;
    {
        FlushWorker worker;
        const PoolRecord r = recordOf(9);
        worker.handOver(std::span<const PoolRecord>(&r, 1), [&recorder](std::span<const PoolRecord> records) {
            // The sleep makes the destructor start while the flush is still running, so only its
            // join lets the record arrive.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            recorder(records);
        });
    }
    // Checked after the worker is gone: one flush means the destructor waited for the flush in
    // flight instead of dropping it.
    ASSERT_EQ(recorder.flushes.size(), 1u);
    EXPECT_EQ(recorder.flushes[0], std::vector<int32_t>{9});
}

// A failed flush reaches the caller through every later call, and no
// later flush runs.
TEST(FlushWorkerTest, FailureIsRaisedByEveryLaterCall) {
    int flushes = 0;
    FlushWorker worker;
    const auto flush = [&flushes](std::span<const PoolRecord> r) {
        ++flushes;
        // Only the first record's document decides whether the flush fails; document 1 fails with
        // errcode 4242, which errcodeOf reads back.
        if (r.front().document() == 1) fail(kWriteError, 4242);
    };
    const PoolRecord failing = recordOf(1);
    const PoolRecord good = recordOf(2);
    worker.handOver(std::span<const PoolRecord>(&failing, 1), flush);
    const auto errcodeOf = [](auto &&call) {
        try {
            call();
        } catch (const CNdxException &e) {
            return e.status().errcode;
        }
        // 0 stands for a call that did not throw.
        return 0;
    };
    EXPECT_EQ(errcodeOf([&] { worker.wait(); }), 4242);
    EXPECT_EQ(errcodeOf([&] { worker.raiseFailure(); }), 4242);
    // handOver's own wait rethrows before copying, so the good record is never flushed and flushes
    // stays 1.
    EXPECT_EQ(errcodeOf([&] { worker.handOver(std::span<const PoolRecord>(&good, 1), flush); }), 4242);
    EXPECT_EQ(errcodeOf([&] { worker.wait(); }), 4242);
    EXPECT_EQ(flushes, 1);
    // A build being released waits without raising.
    EXPECT_NO_THROW(worker.settle());
}

TEST(FlushWorkerTest, NoFailureRaisesNothing) {
    FlushWorker worker;
    // failed_ is false, so nothing is raised; wait returns at once because busy_ was never set.
    EXPECT_NO_THROW(worker.raiseFailure());
    EXPECT_NO_THROW(worker.wait());
}

}  // namespace
}  // namespace ndx
