#!/usr/bin/env bash
# Builds the app package and launches it on an OS event session (the sample session by default),
# printing the transcript.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh >&2  # the build's own output stays off the transcript
session="${1:-ios/app/sessions/sample.jsonl}"
build/Tarnwick.app/Tarnwick < "$session"
