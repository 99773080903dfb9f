#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time
# (NDX_FUZZ_SECONDS, default 30), as many at once as there are cores
# (NDX_FUZZ_JOBS). Fails on the first crash or sanitizer report. The targets
# are every program named *_fuzz that the tree builds: the engine's and the
# wizard's firmware-table parser (firmware_fuzz).
#
# Each target starts from its committed seeds, fuzz/corpus/<target>/
# (written by fuzz/make_seeds.py, plus the inputs that once made it fail),
# which it reads but never changes, and from its scratch corpus in the
# build tree, where it keeps what it finds.
#
# The targets are built in NDX_FUZZ_BUILD (default build-fuzz); a tree that
# scripts/test.sh configured with NDX_FUZZ already is used as it is, so the
# fuzz targets share the sanitized engine the tests ran against.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
seconds="${NDX_FUZZ_SECONDS:-30}"
jobs="${NDX_FUZZ_JOBS:-$(nproc)}"
tree="${NDX_FUZZ_BUILD:-build-fuzz}"

mkdir -p "$tree"
if ! grep -qs "^NDX_FUZZ:BOOL=ON" "$tree/CMakeCache.txt"; then
  CC=clang CXX=clang++ cmake -S . -B "$tree" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNDX_FUZZ=ON -DNDX_TESTS=OFF \
    -DNDX_MIGRATE=OFF -DNDX_BENCH=OFF >/dev/null
fi
cmake --build "$tree" -j"$(nproc)" >"$tree/fuzz-build.log" 2>&1 || {
  tail -40 "$tree/fuzz-build.log"
  exit 1
}
shopt -s nullglob
names=()
for target in "$tree"/fuzz/*_fuzz; do names+=("$(basename "$target")"); done
if ((${#names[@]} == 0)); then
  echo "no fuzz targets"
  exit 0
fi

# Runs one target; its log is shown when it fails.
fuzz_one() {
  local name="$1" corpus="$tree/corpus/$1" seeds=()
  mkdir -p "$corpus"
  [[ -d "$root/fuzz/corpus/$name" ]] && seeds=("$root/fuzz/corpus/$name")
  echo "fuzzing $name for ${seconds}s"
  if ! "$tree/fuzz/$name" -max_total_time="$seconds" -print_final_stats=0 -artifact_prefix="$tree/$name-" \
    "$corpus" "${seeds[@]}" 2>"$tree/$name.log"; then
    tail -60 "$tree/$name.log"
    return 1
  fi
}

running=0
for name in "${names[@]}"; do
  if ((running >= jobs)); then
    wait -n || { wait; exit 1; }
    running=$((running - 1))
  fi
  fuzz_one "$name" &
  running=$((running + 1))
done
while ((running > 0)); do
  wait -n || { wait; exit 1; }
  running=$((running - 1))
done
