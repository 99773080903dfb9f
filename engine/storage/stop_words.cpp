/*
 * Builds stop-word lists from a text file and answers whether a folded word is a stop word.
 * readFiles takes each line's first token, normalizes and case-folds it, and rejects second
 * tokens, non-words and repeats; it then calls index. fromStored takes lists read back from the
 * stored file and also calls index. index groups only the first list's words by byte length into
 * sorted arrays, which contains searches by bisection.
 */
#include "storage/stop_words.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>

#include "storage/storage_errcodes.h"
#include "frame/status.h"
#include "text/key_routines.h"
#include "text/normalize.h"
#include "text/separation.h"

namespace ndx {
namespace {

constexpr std::size_t kLineBytes = 256;

// Carries the path and the 1-based line number in the status, under return code kStopWordError.
[[noreturn]] void failLine(int32_t errcode, const std::string &path, int line) {
    CNdxException e(kStopWordError, errcode);
    setStatusFileName(e.status().errfname1, path);
    e.status().errvalue = line;
    throw e;
}

// The first and second token of a line (blank, line feed, carriage return).
std::pair<std::string, bool> firstToken(const char *line) {
    static constexpr const char *kSeparators = " \n\r";
    // strtok_r writes NULs into its input, so it works on a copy of the line.
    std::string copy(line);
    char *save = nullptr;
    const char *first = strtok_r(copy.data(), kSeparators, &save);
    if (first == nullptr) return {std::string(), false};
    std::string word(first);
    return {word, strtok_r(nullptr, kSeparators, &save) != nullptr};
}

// The token normalized and folded; empty when it is not exactly one word run.
std::vector<uint8_t> normalizedWord(const std::string &token, const StopWordRules &rules) {
    // Sized from the worst-case normalized length plus slack so normalizeText has room for any
    // token.
    std::vector<uint8_t> out(maxNormalizedLength(rules.codepage, token.size()) + 16);
    OutputArea area{out.data(), out.size()};
    const auto *bytes = reinterpret_cast<const uint8_t *>(token.data());
    normalizeText(rules.codepage, std::span<const uint8_t>(bytes, token.size()), normalize_flag::kWordType1, area);
    out.resize(area.length);
    RunSeparator runs(out, static_cast<std::size_t>(rules.width), static_cast<WordRule>(rules.word_rule));
    Run run{};
    // Accepted only if the first run is a word run covering every normalized byte and no further
    // run follows.
    if (!runs.next(run) || run.kind != RunKind::kWord || run.begin != 0 || run.end != out.size()) return {};
    Run extra{};
    if (runs.next(extra)) return {};
    foldWordCase(out, rules.width);
    return out;
}

// Byte order of two words of one length.
bool sameLengthBefore(const std::vector<uint8_t> &a, const std::vector<uint8_t> &b) {
    // Compares a.size() bytes only, which holds because callers compare words within one
    // by_length_ bucket, all of one length.
    return std::memcmp(a.data(), b.data(), a.size()) < 0;
}

}  // namespace

void foldWordCase(std::span<uint8_t> word, int width) {
    foldCase(word.data(), word.size(), static_cast<std::size_t>(width));
}

StopWords StopWords::readFiles(const std::string &path, int count, const StopWordRules &rules) {
    StopWords result;
    for (int list_number = 0; list_number < count; ++list_number) {
        // Each pass reopens path and reads it from the start; fclose runs when the pass ends, also
        // when failLine throws.
        std::unique_ptr<FILE, int (*)(FILE *)> file(std::fopen(path.c_str(), "rb"), std::fclose);
        if (!file) failFile(kOpenError, errcode::kStopWordFileOpen, path, errno);
        StopWordList list;
        list.width = static_cast<uint16_t>(rules.width);
        std::set<std::vector<uint8_t>> seen;
        char line[kLineBytes + 1];
        // number counts fgets calls from 1 and is the line number reported on failure.
        for (int number = 1; std::fgets(line, sizeof line, file.get()) != nullptr; ++number) {
            const auto [token, second] = firstToken(line);
            if (token.empty()) continue;
            if (second) failLine(errcode::kStopWordTwoTokens, path, number);
            std::vector<uint8_t> word = normalizedWord(token, rules);
            if (word.empty()) failLine(errcode::kStopWordNotOneWord, path, number);
            // Duplicates are detected after normalization and folding, so two spellings that fold
            // to the same word are refused too.
            if (!seen.insert(word).second) failLine(errcode::kStopWordTwice, path, number);
            list.words.push_back(std::move(word));
            list.sources.push_back(token);
        }
        result.lists_.push_back(std::move(list));
    }
    result.index();
    return result;
}

StopWords StopWords::fromStored(std::vector<StopWordList> lists) {
    StopWords result;
    result.lists_ = std::move(lists);
    result.index();
    return result;
}

void StopWords::index() {
    // Cleared first so indexing again does not append duplicates.
    by_length_.clear();
    if (lists_.empty()) return;
    // Only the first list is searchable; with no lists by_length_ stays empty and contains returns
    // false.
    for (const std::vector<uint8_t> &w : lists_.front().words) by_length_[w.size()].push_back(w);
    for (auto &[length, words] : by_length_) std::sort(words.begin(), words.end(), sameLengthBefore);
}

bool StopWords::contains(std::span<const uint8_t> folded_word) const {
    const auto it = by_length_.find(folded_word.size());
    if (it == by_length_.end()) return false;
    // Copied to a vector because the comparator takes vectors.
    const std::vector<uint8_t> probe(folded_word.begin(), folded_word.end());
    return std::binary_search(it->second.begin(), it->second.end(), probe, sameLengthBefore);
}

}  // namespace ndx
