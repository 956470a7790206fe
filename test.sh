#!/usr/bin/env bash
# Builds tome with warnings as errors and runs every test: unit and end-to-end.
set -euo pipefail
cd "$(dirname "$0")"
TOME_SETUP_TESTS=1 scripts/setup-debian.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOME_WERROR=ON >/dev/null
cmake --build build
ctest --test-dir build --output-on-failure -j "$(nproc)"
