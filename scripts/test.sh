#!/usr/bin/env bash
# Builds everything and runs every test (unit, end-to-end, and the concurrency tests under
# ThreadSanitizer).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
ctest --test-dir build --output-on-failure -j"$(nproc)"
