/*
 * Keeps the best rankcount candidates of a search in a heap whose front is the weakest one held.
 * offer either fills the heap or swaps out that front, and ranked sorts what remains, best first.
 * Memory is reserved in steps, capped at rankcount plus spare entries.
 */
#include "search/results/rank_selection.h"

#include <algorithm>
#include <new>

#include "frame/status.h"
#include "search/search_run_errcodes.h"

namespace ndx {

namespace {
constexpr std::size_t kFirstCapacity = 5461;
constexpr std::size_t kCapacityStep = 2730;
constexpr std::size_t kSpareEntries = 100;
}  // namespace

// The third key is the document number, so two candidates tie only on the same document.
bool ranksAbove(const Candidate &a, const Candidate &b) {
    if (a.priority != b.priority) return a.priority > b.priority;
    if (a.score != b.score) return a.score > b.score;
    return a.docno < b.docno;
}

bool RankSelection::excludes(int32_t priority) const {
    // Only priority is compared: a candidate of equal priority may still win on score.
    return static_cast<int64_t>(heap_.size()) >= rankcount_ && !heap_.empty() && priority < heap_.front().priority;
}

void RankSelection::makeRoom() {
    if (heap_.size() < heap_.capacity()) return;
    const std::size_t limit = static_cast<std::size_t>(rankcount_) + kSpareEntries;
    // Example with rankcount 10: limit is 110, so the first reserve is min(5461, 110) = 110. The
    // size + 1 floor guarantees room for the push that follows.
    const std::size_t wanted = heap_.capacity() == 0 ? kFirstCapacity : heap_.capacity() + kCapacityStep;
    try {
        heap_.reserve(std::max(heap_.size() + 1, std::min(wanted, limit)));
    } catch (const std::bad_alloc &) {
        // Allocation failure is reported through fail with the memory retcode and errcode.
        fail(kMemoryError, errcode::kCandidateMemory);
    }
}

// With ranksAbove as "less", the heap's front is the weakest candidate.
bool RankSelection::admits(const Candidate &c) const {
    return static_cast<int64_t>(heap_.size()) < rankcount_ || ranksAbove(c, heap_.front());
}

void RankSelection::offer(Candidate c) {
    if (!admits(c)) return;
    if (static_cast<int64_t>(heap_.size()) < rankcount_) {
        makeRoom();
        heap_.push_back(std::move(c));
        std::push_heap(heap_.begin(), heap_.end(), ranksAbove);
        return;
    }
    // pop_heap moves the weakest candidate to the back, where c overwrites it. push_heap then
    // restores the heap, so the size stays at rankcount.
    std::pop_heap(heap_.begin(), heap_.end(), ranksAbove);
    heap_.back() = std::move(c);
    std::push_heap(heap_.begin(), heap_.end(), ranksAbove);
}

// Rvalue-qualified: called on a moved selection whose heap is handed out, sorted best first and
// trimmed to rankcount.
std::vector<Candidate> RankSelection::ranked() && {
    std::sort(heap_.begin(), heap_.end(), ranksAbove);
    if (static_cast<int64_t>(heap_.size()) > rankcount_) heap_.resize(static_cast<std::size_t>(rankcount_));
    return std::move(heap_);
}

}  // namespace ndx
