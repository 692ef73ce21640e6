#!/usr/bin/env bash
# Builds everything and runs every test, in three steps:
#   1. the normal build (build/): unit tests, end-to-end sessions, the fuzz regression inputs, the long
#      session, and the tests where work crosses threads again under ThreadSanitizer;
#   2. the sanitizer build (build-asan/, clang): the whole suite again under AddressSanitizer and
#      UndefinedBehaviorSanitizer, leaks included;
#   3. each fuzz target under the fuzzer for FUZZ_SECONDS (60 by default) on that build.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="$(nproc)"
bash scripts/build.sh
ctest --test-dir build --output-on-failure -j"$jobs"

cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DTARNWICK_FUZZ=ON >/dev/null
cmake --build build-asan -j"$jobs"
ctest --test-dir build-asan --output-on-failure -j"$jobs"

bash scripts/fuzz.sh "${FUZZ_SECONDS:-60}"
