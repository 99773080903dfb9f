// The made-up vocabulary of the benchmarks' generated texts: word k spells
// k in base 26 after a fixed stem ("wa", "wb", ..., "wab", ...), so every
// word is distinct and its frequency rank is its number.
#ifndef NDX_BENCH_WORDS_H
#define NDX_BENCH_WORDS_H

#include <string>

namespace ndx::bench {

inline std::string word(int k) {
    std::string w = "w";
    do {
        w += static_cast<char>('a' + k % 26);
        k /= 26;
    } while (k != 0);
    return w;
}

}  // namespace ndx::bench

#endif  // NDX_BENCH_WORDS_H
