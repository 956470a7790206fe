#!/usr/bin/env bash
# Builds tome and runs it on its built-in guide. Arguments go to tome (a colour scheme 0..18).
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup-debian.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --target tome-reader
exec build/tome "$@"
