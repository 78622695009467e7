#!/usr/bin/env bash
# Builds the benchmarks in a Release build of their own (build/bench: no
# sanitizers, no tests) and runs them. Arguments go to the runner:
#   bench/run.sh            10,000 records
#   bench/run.sh --quick    1,000 records, fewer runs (under a minute)
#   bench/run.sh --records N | --work FOLDER | --only TEXT
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/bench"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORLANTIC_TESTS=OFF -DORLANTIC_SANITIZE=OFF \
  -DORLANTIC_BENCH=ON >/dev/null
cmake --build "$build" --target orlantic_bench orlantic_bench_generate >/dev/null
cd "$build"
exec "$build/bin/orlantic_bench" --work "$build/work" "$@"
