#!/usr/bin/env bash
# Runs the fuzz targets, each for SECONDS (60 by default), on top of the seed corpus and the inputs
# that once found a fault (tests/fuzz/corpus/NAME, tests/fuzz/regressions/NAME).
#
#   bash scripts/fuzz.sh [SECONDS] [NAME...]     NAME: event_line configuration url engine_values
#
# The targets are built with clang, libFuzzer and the sanitizers in build-asan/ (the sanitizer build of
# the test command). FUZZ_PARALLEL targets run at once (all by default). New inputs that reach new code
# collect in build-asan/fuzz/corpus/NAME; a finding stops its target, is saved under
# build-asan/fuzz/findings/NAME/ and fails the script. Each target's log, with its number of
# executions, is build-asan/fuzz/NAME.log.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
[ $# -gt 0 ] && shift
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(event_line configuration url engine_values)
parallel="${FUZZ_PARALLEL:-${#targets[@]}}"

bash scripts/install-deps.sh
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DTARNWICK_FUZZ=ON >/dev/null
cmake --build build-asan -j"$(nproc)" --target "${targets[@]/#/fuzz_}" >/dev/null

suppressions="$PWD/tests/sanitizers"
export ASAN_OPTIONS="detect_leaks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$suppressions/ubsan.supp"
export LSAN_OPTIONS="suppressions=$suppressions/lsan.supp"

work=build-asan/fuzz
run_target() {
  local name="$1" folders=("tests/fuzz/corpus/$1")
  [ -d "tests/fuzz/regressions/$name" ] && folders+=("tests/fuzz/regressions/$name")
  local options=(-max_total_time="$seconds" -timeout=25 -rss_limit_mb=4096 -max_len=65536 -print_final_stats=1
                 -artifact_prefix="$work/findings/$name/")
  [ -f "tests/fuzz/$name.dict" ] && options+=(-dict="tests/fuzz/$name.dict")
  mkdir -p "$work/corpus/$name" "$work/findings/$name"
  "build-asan/tests/fuzz/fuzz_$name" "${options[@]}" "$work/corpus/$name" "${folders[@]}" >"$work/$name.log" 2>&1
}

failed=()
running=()
finish() {  # waits for the oldest running target
  local entry="${running[0]}" name pid
  name="${entry%%:*}" pid="${entry##*:}"
  running=("${running[@]:1}")
  if wait "$pid"; then status=ok; else status=FINDING; failed+=("$name"); fi
  runs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$work/$name.log" | tail -1 | grep -o '[0-9]*$' || echo "?")
  echo "fuzz $name: $status, $runs executions in ${seconds} s (log: $work/$name.log)"
}
for name in "${targets[@]}"; do
  [ ${#running[@]} -ge "$parallel" ] && finish
  run_target "$name" &
  running+=("$name:$!")
done
while [ ${#running[@]} -gt 0 ]; do finish; done

if [ ${#failed[@]} -gt 0 ]; then
  for name in "${failed[@]}"; do
    echo "--- $name ---"
    grep -A30 -m1 -E "ERROR|runtime error|fuzz check failed|deadly signal|timeout" "$work/$name.log" || tail -30 "$work/$name.log"
  done
  echo "fuzzing found faults in: ${failed[*]}; the inputs are in $work/findings/" >&2
  exit 1
fi
