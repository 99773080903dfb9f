#!/usr/bin/env bash
# Runs every test: installs what is missing, builds the project with GCC and
# runs its tests there (the programs, the wizard, the migration program, the
# acceptance programs over the optimized library); then builds the engine
# with clang under AddressSanitizer and UndefinedBehaviorSanitizer, where the
# engine's unit tests run (failing on any report) and the fuzz targets of
# that tree run (20 seconds each) as many at once as there are cores; last
# the build tests under ThreadSanitizer. The engine's unit tests are
# compiled once, in the sanitizer tree. Prints the time of each phase at the
# end, also when a phase fails.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
jobs="$(nproc)"

phase_names=()
phase_seconds=()
started=$SECONDS

# Runs one phase and records its time.
phase() {
  local name="$1" start=$SECONDS
  shift
  printf '\n== %s\n' "$name"
  "$@"
  phase_names+=("$name")
  phase_seconds+=($((SECONDS - start)))
}

print_times() {
  local status=$? i
  printf '\n%-30s %8s\n' "phase" "time"
  for i in "${!phase_names[@]}"; do
    printf '%-30s %5d:%02d\n' "${phase_names[$i]}" $((phase_seconds[i] / 60)) $((phase_seconds[i] % 60))
  done
  printf '%-30s %5d:%02d\n' "total" $(((SECONDS - started) / 60)) $(((SECONDS - started) % 60))
  ((status == 0)) || echo "tests FAILED (exit status $status)"
}
trap print_times EXIT

# Every part on, so that a missing dependency fails here.
all_parts=(-DNDX_TESTS=ON -DNDX_MIGRATE=ON -DNDX_BENCH=ON)

phase "install dependencies" scripts/install-deps.sh

# Configures a tree with Ninja, unless the tree was configured before with
# another generator, which CMake would refuse to change.
configure() {
  local tree="$1"
  shift
  local generator=(-G Ninja)
  [[ -f "$tree/CMakeCache.txt" ]] && generator=()
  cmake -S . -B "$tree" "${generator[@]}" "$@"
}

# Line tables only (-g1): backtraces keep their lines, the build is quicker.
phase "configure" configure build -DCMAKE_BUILD_TYPE=RelWithDebInfo "${all_parts[@]}" -DNDX_ENGINE_TESTS=OFF \
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG"
phase "build" cmake --build build -j"$jobs"
phase "tests" ctest --test-dir build --output-on-failure -j"$jobs"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# One clang tree serves the sanitizers and the fuzz targets: the engine, its
# tests and the fuzz targets built once with AddressSanitizer and
# UndefinedBehaviorSanitizer (and the fuzzer's coverage hooks), at -O1.
phase "configure with sanitizers" configure build-sanitize -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
  "-DCMAKE_CXX_FLAGS_DEBUG=-g -O1" "-DCMAKE_C_FLAGS_DEBUG=-g -O1" -DNDX_FUZZ=ON -DNDX_TESTS=ON -DNDX_MIGRATE=OFF \
  -DNDX_BENCH=OFF
phase "build with sanitizers" cmake --build build-sanitize -j"$jobs"
phase "tests with sanitizers" ctest --test-dir build-sanitize --output-on-failure -j"$jobs" -L engine
phase "fuzzing" env NDX_FUZZ_BUILD=build-sanitize NDX_FUZZ_SECONDS=20 scripts/fuzz.sh

# The build's second thread (the flush worker) under ThreadSanitizer: the
# build tests and the threaded byte-identity cases.
export TSAN_OPTIONS=halt_on_error=1
phase "configure with ThreadSanitizer" configure build-tsan -DCMAKE_BUILD_TYPE=Debug \
  "-DCMAKE_CXX_FLAGS_DEBUG=-g -O1" -DNDX_TSAN=ON -DNDX_TESTS=ON -DNDX_MIGRATE=OFF -DNDX_BENCH=OFF
phase "build with ThreadSanitizer" cmake --build build-tsan -j"$jobs" --target build_test build_bytes_test
phase "tests with ThreadSanitizer" env NDX_SOURCE_DIR="$root" sh -c \
  'build-tsan/bin/build_test && build-tsan/bin/build_bytes_test --gtest_filter="*Threaded*"'
