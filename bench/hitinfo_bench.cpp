// Hit information on one large document through the exported call: a
// generated 50 MB text of made-up words in lines of twelve, with a full stop
// now and then, and the word "target" every 50 000 bytes (about 1000
// occurrence records, the first at the start). One iteration is one
// NDXgetHitinfo call:
// - whole: every record, so the whole text is walked;
// - whole_one_line: the same text with blanks for line breaks (the same
//   positions), so the text is normalized in pieces of a line;
// - snippet: the records a snippet of the first hit can show (what
//   `ndx search` maps without --json), here the first one.
// Reported besides the time: peak_heap, the largest number of heap bytes
// the call held at once (operator new is counted by this program, which
// the library's allocations go through too), and the bytes of text per
// second for the whole walk.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "bench_words.h"
#include "ndx4base.h"

namespace {

// Heap bytes held, and the most held since the last reset.
std::atomic<std::size_t> g_heap_bytes{0};
std::atomic<std::size_t> g_heap_peak{0};

// Every block carries its size in front, so that deletes without one
// know it.
constexpr std::size_t kHeader = alignof(std::max_align_t);

void *countedAlloc(std::size_t size) {
    void *block = std::malloc(size + kHeader);
    if (block == nullptr) return nullptr;
    *static_cast<std::size_t *>(block) = size;
    const std::size_t held = g_heap_bytes += size;
    std::size_t peak = g_heap_peak.load();
    while (held > peak && !g_heap_peak.compare_exchange_weak(peak, held)) {
    }
    return static_cast<char *>(block) + kHeader;
}

void countedFree(void *p) {
    if (p == nullptr) return;
    void *block = static_cast<char *>(p) - kHeader;
    g_heap_bytes -= *static_cast<std::size_t *>(block);
    std::free(block);
}

}  // namespace

void *operator new(std::size_t size) {
    void *p = countedAlloc(size);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}
void *operator new[](std::size_t size) { return operator new(size); }
void *operator new(std::size_t size, const std::nothrow_t &) noexcept { return countedAlloc(size); }
void *operator new[](std::size_t size, const std::nothrow_t &) noexcept { return countedAlloc(size); }
void operator delete(void *p) noexcept { countedFree(p); }
void operator delete[](void *p) noexcept { countedFree(p); }
void operator delete(void *p, std::size_t) noexcept { countedFree(p); }
void operator delete[](void *p, std::size_t) noexcept { countedFree(p); }
void operator delete(void *p, const std::nothrow_t &) noexcept { countedFree(p); }
void operator delete[](void *p, const std::nothrow_t &) noexcept { countedFree(p); }

namespace {

constexpr int kCodePage = 7;
constexpr std::size_t kDocumentBytes = 50'000'000;
constexpr std::size_t kTargetEvery = 50'000;
constexpr int kWordsPerLine = 12;
constexpr int kWordsPerSentence = 15;
constexpr int kVocabulary = 2000;
// How far after the first hit a snippet reaches, in positions.
constexpr int32_t kSnippetPositions = 160;

using ndx::bench::word;

struct Document {
    std::string text;
    std::vector<NDXOcc> targets;    // ascending by position
    std::vector<int32_t> offsets;  // byte offset of each target
};

// Positions as intake counts them: a word takes its letters, a full stop
// one, blanks and line breaks between words none.
Document generatedDocument(bool one_line) {
    std::mt19937 rng(4711);
    std::uniform_int_distribution<int> pick(0, kVocabulary - 1);
    Document d;
    d.text.reserve(kDocumentBytes + 200);
    int32_t position = 1;
    std::size_t next_target = 0;
    for (int i = 0; d.text.size() < kDocumentBytes; ++i) {
        std::string w = word(pick(rng));
        if (d.text.size() >= next_target) {
            w = "target";
            NDXOcc o{};
            o.position = position;
            o.length = static_cast<uint16_t>(w.size());
            o.quality = 100;
            d.targets.push_back(o);
            d.offsets.push_back(static_cast<int32_t>(d.text.size()));
            next_target += kTargetEvery;
        }
        d.text += w;
        position += static_cast<int32_t>(w.size());
        if (i % kWordsPerSentence == kWordsPerSentence - 1) {
            d.text += '.';
            ++position;
        }
        d.text += !one_line && i % kWordsPerLine == kWordsPerLine - 1 ? '\n' : ' ';
    }
    return d;
}

const Document &document(bool one_line) {
    static const Document lines = generatedDocument(false);
    static const Document line = generatedDocument(true);
    return one_line ? line : lines;
}

void Hitinfo(benchmark::State &state, bool snippet, bool one_line) {
    const Document &d = document(one_line);
    std::vector<NDXOcc> occs = d.targets;
    if (snippet) {
        const auto beyond = std::find_if(occs.begin(), occs.end(), [&](const NDXOcc &o) {
            return o.position - occs[0].position >= kSnippetPositions;
        });
        occs.erase(beyond, occs.end());
    }
    std::vector<NDXHitInfo> hits(occs.size());
    std::size_t peak = 0;
    for (auto _ : state) {
        const std::size_t before = g_heap_bytes.load();
        g_heap_peak = before;
        NDXStatus st{};
        NDXgetHitinfo(d.text.data(), static_cast<int32_t>(d.text.size()), static_cast<int32_t>(occs.size()),
                      occs.data(), 0, hits.data(), kCodePage, &st);
        peak = std::max(peak, g_heap_peak.load() - before);
        if (st.retcode != 0 || hits.back().start != d.offsets[occs.size() - 1]) {
            state.SkipWithError("hit information failed or mapped the records wrongly");
            break;
        }
    }
    state.counters["records"] = static_cast<double>(occs.size());
    state.counters["peak_heap"] = benchmark::Counter(static_cast<double>(peak), benchmark::Counter::kDefaults,
                                                     benchmark::Counter::kIs1024);
    if (!snippet) state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * d.text.size()));
}

BENCHMARK_CAPTURE(Hitinfo, whole, false, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Hitinfo, whole_one_line, false, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Hitinfo, snippet, true, false)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
