/*
 * Finds the candidate stem lengths of a word in upper-case letters and compares two such lists.
 * stemMarks tries each suffix at the end of the word. For every table row with an entry for the
 * suffix's class, it also strips that entry, keeping the remaining length when it is at least
 * three letters and the row's condition holds. Stems that the first row leaves for classes 1, 4
 * and 8 are read again as words, so suffixes can stack. stemsMatch looks for a shared length that
 * the caller's agree accepts.
 */
#include "search/query/stemming.h"

#include <algorithm>
#include <array>
#include <set>

namespace ndx {

namespace {

struct Suffix {
    std::string_view text;
    int cls;
};

// The empty suffix, class 0, matches any non-empty word and lets the rows strip an ending from the
// word itself.
constexpr std::array<Suffix, 13> kSuffixes{{
    {"S", 1},   {"ED", 2},  {"ING", 3},  {"ER", 4},    {"OR", 4},   {"ERS", 4}, {"ORS", 4},
    {"ION", 5}, {"IVE", 6}, {"ABLE", 7}, {"ABLED", 7}, {"MENT", 8}, {"", 0},
}};

constexpr int kClasses = 9;

// A condition on the stem; removed is the letter an entry '!' matched (0 otherwise).
using Condition = bool (*)(std::string_view stem, char removed, int cls);

bool isVowel(char c) { return c == 'A' || c == 'E' || c == 'I' || c == 'O' || c == 'U'; }
bool endsWith(std::string_view s, std::string_view end) { return s.size() >= end.size() && s.substr(s.size() - end.size()) == end; }
bool endsInConsonant(std::string_view s) { return !s.empty() && !isVowel(s.back()); }
bool endsInVowel(std::string_view s) { return !s.empty() && isVowel(s.back()); }

// SH, CH, S, X, Z, or O after a consonant.
bool endsInSibilant(std::string_view s) {
    if (endsWith(s, "SH") || endsWith(s, "CH") || endsWith(s, "S") || endsWith(s, "X") || endsWith(s, "Z")) return true;
    return s.size() >= 2 && s.back() == 'O' && !isVowel(s[s.size() - 2]);
}

bool always(std::string_view, char, int) { return true; }
bool notSibilant(std::string_view s, char, int) { return !endsInSibilant(s); }
bool sibilant(std::string_view s, char, int) { return endsInSibilant(s); }
bool consonantEnd(std::string_view s, char, int) { return endsInConsonant(s); }
bool vowelEnd(std::string_view s, char, int) { return endsInVowel(s); }
bool endsInC(std::string_view s, char, int) { return endsWith(s, "C"); }
bool endsInT(std::string_view s, char, int) { return endsWith(s, "T"); }
bool endsInTOrSS(std::string_view s, char, int) { return endsWith(s, "T") || endsWith(s, "SS"); }

// Consonant, vowel, consonant at the end; for classes 2 to 4 the doubled
// letter removed with the suffix equals the stem's last letter.
bool doubledConsonant(std::string_view s, char removed, int cls) {
    // Example: HOPPING with ING leaves HOPP. The ! entry takes P, the stem HOP ends
    // consonant-vowel-consonant, and its P equals the removed one, so 3 is a mark.
    if (s.size() < 3) return false;
    const bool cvc = !isVowel(s[s.size() - 3]) && isVowel(s[s.size() - 2]) && !isVowel(s.back());
    return cvc && (cls < 2 || cls > 4 || removed == s.back());
}

struct Row {
    Condition condition;
    // entries[c] is the ending that must come before a suffix of class c and is removed with it; !
    // in it matches any one letter.
    std::array<const char *, kClasses> entries;  // per class; nullptr: no entry
};

const char *const kNo = nullptr;

// Example: HOPE, through the empty suffix, keeps 4 by the first row and 3 by a row that strips E
// after a consonant. HOPING, through ING, keeps 3 by the first row, so both lists hold 3.
const std::array<Row, 13> kRows{{
    {notSibilant, {"", "", "", "", "", kNo, kNo, kNo, kNo}},
    {sibilant, {"", "E", "", "", "", kNo, kNo, kNo, kNo}},
    {always, {"FE", "VE", kNo, kNo, kNo, kNo, kNo, kNo, kNo}},
    {consonantEnd, {"Y", "IE", "I", "Y", "Y", kNo, kNo, kNo, kNo}},
    {consonantEnd, {"E", "E", "", "", "", kNo, kNo, kNo, kNo}},
    {vowelEnd, {"E", "E", "", "E", "", kNo, kNo, kNo, kNo}},
    {endsInC, {"", "", "K", "K", "K", kNo, kNo, kNo, kNo}},
    {doubledConsonant, {"", "", "!", "!", "!", kNo, kNo, kNo, kNo}},
    {endsInT, {"E", kNo, kNo, kNo, kNo, "", "", "", kNo}},
    {endsInTOrSS, {"", kNo, kNo, kNo, kNo, "", "", "", kNo}},
    {always, {"E", kNo, kNo, kNo, kNo, "AT", "AT", "", ""}},
    {always, {"", kNo, kNo, kNo, kNo, "AT", "AT", "", ""}},
    {always, {"", kNo, kNo, kNo, kNo, kNo, kNo, kNo, kNo}},
}};

// Stems shorter than three letters are never marked, and stemsMatch never compares them.
constexpr std::size_t kMinStem = 3;

bool isChainClass(int cls) { return cls == 1 || cls == 4 || cls == 8; }

// When before ends with entry ('!' any letter): the letter '!' matched, or
// 1 when the entry has none; 0 when it does not end so.
char entryMatch(std::string_view before, std::string_view entry) {
    if (before.size() < entry.size()) return 0;
    const std::string_view tail = before.substr(before.size() - entry.size());
    // 1 stands for a match without !, since 0 already means no match.
    char removed = 1;
    for (std::size_t i = 0; i < entry.size(); ++i) {
        if (entry[i] == '!') {
            removed = tail[i];
        } else if (entry[i] != tail[i]) {
            return 0;
        }
    }
    return removed;
}

}  // namespace

std::vector<std::size_t> stemMarks(std::string_view word) {
    // The full length is always a mark, so the word itself can match.
    std::set<std::size_t> marks{word.size()};
    std::set<std::size_t> chain;
    std::size_t m = word.size();
    for (;;) {
        const std::string_view head = word.substr(0, m);
        for (const Suffix &suffix : kSuffixes) {
            // A suffix must leave at least one letter before it.
            if (head.size() <= suffix.text.size() || !endsWith(head, suffix.text)) continue;
            const std::string_view before = head.substr(0, head.size() - suffix.text.size());
            for (std::size_t r = 0; r < kRows.size(); ++r) {
                const char *entry = kRows[r].entries[static_cast<std::size_t>(suffix.cls)];
                if (entry == nullptr) continue;
                const std::string_view e(entry);
                const char removed = entryMatch(before, e);
                if (removed == 0) continue;
                const std::string_view stem = before.substr(0, before.size() - e.size());
                if (stem.size() < kMinStem || !kRows[r].condition(stem, removed, suffix.cls)) continue;
                marks.insert(stem.size());
                // Only first-row stems of the chain classes are queued to be stripped again.
                if (r == 0 && isChainClass(suffix.cls)) chain.insert(stem.size());
            }
        }
        // The next m is the longest chained length below m, so each chained stem is read once,
        // longest first, and the loop ends because m only falls. Example: MOVEMENTS marks 8 by S,
        // then the re-read MOVEMENT marks 4 by MENT.
        const auto next = chain.lower_bound(m);
        if (next == chain.begin()) break;
        m = *std::prev(next);
    }
    // The set yields the marks in ascending order without repeats, which the binary search over b
    // in stemsMatch relies on.
    return {marks.begin(), marks.end()};
}

bool stemsMatch(const std::vector<std::size_t> &a, const std::vector<std::size_t> &b,
                const std::function<bool(std::size_t)> &agree) {
    for (const std::size_t i : a) {
        // agree is asked only about lengths of at least three found in both lists, in a's
        // ascending order, and the first yes ends the search.
        if (i >= kMinStem && std::binary_search(b.begin(), b.end(), i) && agree(i)) return true;
    }
    return false;
}

}  // namespace ndx
