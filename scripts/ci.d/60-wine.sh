#!/usr/bin/env bash
# The Windows game (step 40 built it) under Wine: its real-window and sound
# tests, driven by the release build's test programs (step 50 built them).
set -euo pipefail
cd "$(dirname "$0")/../.."
ctest --preset wine
