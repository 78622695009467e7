#!/usr/bin/env bash
# Fails when a C++ file of the tree differs from what .clang-format makes of it.
# The formatter's version is pinned: another version formats some lines apart.
# With --fix, formats the files in place instead.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
mode=(--dry-run --Werror)
[ "${1:-}" = "--fix" ] && mode=(-i)
git ls-files -z '*.cpp' '*.h' | xargs -0 -n 40 -P "$(nproc 2>/dev/null || echo 2)" clang-format-14 "${mode[@]}"
