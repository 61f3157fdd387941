#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program (Tidewell; pass "en" for Tidewell-en).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh
./scripts/build.sh
if [ "${1:-}" = en ]; then exec ./build/app/Tidewell-en; fi
exec ./build/app/Tidewell
