// Document normalization plus separation into runs, in MB of source text per
// second, on about 4 MB of text per code page: the sample text of the page
// (engine/text/testdata) repeated.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "text/document.h"
#include "text/normalize.h"
#include "text/separation.h"

namespace {

constexpr std::size_t kTextSize = 4 << 20;

std::vector<uint8_t> sampleText(int page) {
    char name[64];
    std::snprintf(name, sizeof name, "/engine/text/testdata/page_%02d.txt", page);
    std::ifstream in(std::string(NDX_SOURCE_DIR) + name, std::ios::binary);
    const std::vector<uint8_t> sample((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<uint8_t> text;
    while (!sample.empty() && text.size() < kTextSize) text.insert(text.end(), sample.begin(), sample.end());
    return text;
}

void NormalizeAndSeparate(benchmark::State &state) {
    const int page = static_cast<int>(state.range(0));
    const std::vector<uint8_t> text = sampleText(page);
    if (text.empty()) {
        state.SkipWithError("sample text missing");
        return;
    }
    const ndx::TextDescriptor descriptor = ndx::textDescriptor(page);
    const std::size_t width = ndx::charWidth(page);
    std::vector<uint8_t> buffer;
    for (auto _ : state) {
        const std::size_t length =
            ndx::normalizeDocument(page, text, ndx::normalize_flag::kWordType1, descriptor, buffer);
        ndx::RunSeparator separator(std::span<const uint8_t>(buffer.data(), length), width,
                                    ndx::WordRule::kLettersOnly);
        ndx::Run run{};
        std::size_t runs = 0;
        while (separator.next(run)) ++runs;
        benchmark::DoNotOptimize(runs);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
    state.SetLabel("code page " + std::to_string(page));
}

BENCHMARK(NormalizeAndSeparate)->Arg(1)->Arg(7)->Arg(34)->Arg(35)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
