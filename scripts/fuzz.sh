#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time
# (NDX_FUZZ_SECONDS, default 30). Fails on the first crash or sanitizer report.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
seconds="${NDX_FUZZ_SECONDS:-30}"

mkdir -p build-fuzz
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNDX_FUZZ=ON -DNDX_TESTS=OFF >/dev/null
cmake --build build-fuzz -j"$(nproc)" >build-fuzz/build.log 2>&1 || { tail -40 build-fuzz/build.log; exit 1; }

shopt -s nullglob
targets=(build-fuzz/fuzz/*_fuzz)
if ((${#targets[@]} == 0)); then
  echo "no fuzz targets"
  exit 0
fi
for target in "${targets[@]}"; do
  name="$(basename "$target")"
  corpus="build-fuzz/corpus/$name"
  mkdir -p "$corpus"
  echo "fuzzing $name for ${seconds}s"
  "$target" -max_total_time="$seconds" -print_final_stats=0 -artifact_prefix="build-fuzz/$name-" "$corpus" \
    2>"build-fuzz/$name.log" || {
    tail -60 "build-fuzz/$name.log"
    exit 1
  }
done
