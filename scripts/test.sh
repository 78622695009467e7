#!/usr/bin/env bash
# Installs what Orlantic needs, builds it with AddressSanitizer and
# UndefinedBehaviorSanitizer and runs the whole test suite. Exits non-zero on any failure.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
# The layout of the code first: it fails in a second.
"$root/scripts/check-format.sh"
build="$root/build/test"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORLANTIC_TESTS=ON -DORLANTIC_SANITIZE=ON >/dev/null
cmake --build "$build"
jobs=$(nproc 2>/dev/null || echo 2)
cd "$build"
ctest --output-on-failure --timeout 600 -j "$jobs"
# Every fuzz target for a few seconds on its corpus (a separate clang build).
"$root/scripts/fuzz-smoke.sh"
