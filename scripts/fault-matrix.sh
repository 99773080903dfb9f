#!/usr/bin/env bash
# Runs the large crash and fault matrix: every writing path of the engine
# (builds, deletion, merge, thesaurus compile and clear) on larger fixtures,
# with a crash, EIO, ENOSPC and a failed rename at each of its file-system
# steps; then the ndx commands that write (create, add, update, delete with
# their document map) as whole processes, killed or failed at each of their
# file-changing steps through a preloaded shim. Each prints the steps covered
# per path and in total.
#
# Usage: scripts/fault-matrix.sh [build directory]   (default: build)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"
cmake --build "$build" --target fault_matrix_test ndx ndx_fault_shim -j"$(nproc)"
NDX_FAULT_MATRIX=large NDX_SOURCE_DIR="$root" "$build/engine/api/fault_matrix_test"
python3 "$root/tools/ndx/testing/ndx_fault_matrix.py" "$build/bin/ndx" \
    "$build/lib/libndx_fault_shim.so" large
