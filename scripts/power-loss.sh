#!/usr/bin/env bash
# The long runs of the power-loss tests (tests/Reliability/PowerLossTest.cpp),
# on the test build (build/test, made by scripts/test.sh):
#   - ROUNDS power losses at random moments of a day's work on one data
#     folder (default 200; the test command runs 6), each followed by a
#     restart and the check of everything the user was told was saved;
#   - every flush of the program left out in turn, each shown needed by some
#     moment of a power loss, one line per flush (the test command tries a
#     few places of the work).
# Exits non-zero when anything reported is lost or a flush is not shown needed.
#
#   ROUNDS=200 SEED=1234 ./scripts/power-loss.sh
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/test"
cmake --build "$build" --target reliability_tests records_crash_harness >/dev/null
export TMPDIR="${TMPDIR:-/dev/shm}" ORLANTIC_TEST_DATA="$root/tests" ORLANTIC_BIN_DIR="$build/bin"
export QT_QPA_PLATFORM=offscreen LSAN_OPTIONS="suppressions=$root/tests/lsan.supp"
export ORLANTIC_POWER_LOSS_ROUNDS="${ROUNDS:-200}" ORLANTIC_POWER_LOSS_FLUSHES=all
[ -n "${SEED:-}" ] && export ORLANTIC_POWER_LOSS_SEED="$SEED"
cd "$root/tests/Reliability"
"$build/bin/reliability_tests" --gtest_filter='PowerLoss.*'
