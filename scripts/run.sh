#!/usr/bin/env bash
# Installs what Orlantic needs, builds it and starts it. Arguments go to the program
# (for example: scripts/run.sh --data-dir /tmp/orlantic-data).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORLANTIC_TESTS=OFF >/dev/null
cmake --build "$root/build/release"
exec "$root/build/release/bin/orlantic" "$@"
