#!/usr/bin/env bash
# The sanitizer build's real-window and sound tests (step 50 built it).
set -euo pipefail
cd "$(dirname "$0")/../.."
ctest --preset sanitize --label-regex e2e
