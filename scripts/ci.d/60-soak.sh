#!/usr/bin/env bash
# The release build's soak: a million ticks on one core.
set -euo pipefail
cd "$(dirname "$0")/../.."
ctest --preset soak
