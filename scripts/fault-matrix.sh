#!/usr/bin/env bash
# Runs the large crash and fault matrix: every writing path of the engine
# (builds, deletion, merge, thesaurus compile and clear) on larger fixtures,
# with a crash, EIO, ENOSPC and a failed rename at each of its file-system
# steps. Prints the steps covered per path and in total.
#
# Usage: scripts/fault-matrix.sh [build directory]   (default: build)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"
cmake --build "$build" --target fault_matrix_test -j"$(nproc)"
NDX_FAULT_MATRIX=large NDX_SOURCE_DIR="$root" "$build/engine/api/fault_matrix_test"
