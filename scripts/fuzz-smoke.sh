#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (fuzz/, -DORLANTIC_FUZZ=ON) and runs
# each on its seed corpus for a few seconds, so that an input that once broke
# a reader, or a new fault near the seeds, fails the test command.
# Exits non-zero when a target crashes, leaks, trips a sanitizer or breaks one
# of its checks; the input is kept as <build>/artifacts/<target>-crash-*.
#
#   FUZZ_SECONDS=3     time per target (libFuzzer -max_total_time)
#   FUZZ_PARALLEL=2    targets run at once
#   FUZZ_TARGETS="settings xml_reader"   only these targets
#   FUZZ_WORK=DIR      keep each target's grown corpus in DIR/<target> (default:
#                      a temporary folder; the seeds in fuzz/corpus are never written)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/fuzz"
seconds="${FUZZ_SECONDS:-3}"
parallel="${FUZZ_PARALLEL:-2}"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORLANTIC_TESTS=OFF -DORLANTIC_FUZZ=ON \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build" --target orlantic_fuzzers

work="${FUZZ_WORK:-}"
if [ -z "$work" ]; then
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' EXIT
fi
mkdir -p "$build/artifacts" "$build/logs"

# The dictionary of tokens that each target's input is made of.
dictionary() {
  case "$1" in
    settings) echo settings ;;
    config_xml | company_branding | customers | weather_choices | brand_catalog | inspection_codes) echo config ;;
    invoice_design) echo invoice ;;
    invoice_calculation) echo invoice_calculation ;;
    xml_reader | xml_element_tree) echo xml ;;
    export_definition) echo export ;;
    sync_ini) echo sync_ini ;;
    configuration_archive) echo configuration_archive ;;
    report_rows | report_page | export_table) echo records ;;
  esac
}

targets=()
for corpus in "$root"/fuzz/corpus/*/; do
  name="$(basename "$corpus")"
  if [ -n "${FUZZ_TARGETS:-}" ] && [[ " $FUZZ_TARGETS " != *" $name "* ]]; then continue; fi
  [ -x "$build/fuzzers/fuzz_$name" ] || { echo "fuzz/corpus/$name has no target fuzz_$name" >&2; exit 1; }
  targets+=("$name")
done

run_one() {
  local name="$1"
  local args=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 -print_final_stats=1
              -artifact_prefix="$build/artifacts/$name-")
  local dict
  dict="$(dictionary "$name")"
  [ -n "$dict" ] && args+=(-dict="$root/fuzz/dict/$dict.dict")
  mkdir -p "$work/$name"
  # The report's fonts come through fontconfig, whose caches live as long as the process.
  if ASAN_OPTIONS="detect_leaks=1" LSAN_OPTIONS="suppressions=$root/tests/lsan.supp" UBSAN_OPTIONS="print_stacktrace=1" \
      "$build/fuzzers/fuzz_$name" "${args[@]}" "$work/$name" "$root/fuzz/corpus/$name" \
      >"$build/logs/$name.log" 2>&1; then
    echo "fuzz_$name: $(grep -m1 -o 'stat::number_of_executed_units: [0-9]*' "$build/logs/$name.log" | grep -o '[0-9]*$') runs, no fault"
  else
    echo "fuzz_$name FAILED; log: $build/logs/$name.log" >&2
    grep -E "ERROR|SUMMARY|check failed|runtime error|Test unit written" "$build/logs/$name.log" | head -20 >&2
    return 1
  fi
}
export -f run_one dictionary
export build root seconds work

printf '%s\n' "${targets[@]}" | xargs -P "$parallel" -I{} bash -c 'run_one "$@"' _ {}
