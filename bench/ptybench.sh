#!/usr/bin/env bash
# Compares tome with less through a pseudo-terminal: start-up, Down, PgDn, a failing search,
# memory. Usage: bench/ptybench.sh [BUILD] (default build); extra ptybench options follow.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
shift || true
bench=$here/../shared/tools/ptybench.py
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 "$bench" gendoc "$work/doc.txt" --lines 1500
"$build/tome-pack" "$work/doc.txt" -o "$work/tome-doc" >/dev/null
program=$(cat <<JSON
{"cmd": ["$work/tome-doc"],
 "ready": "L:   23",
 "keys": {"pgdn": "<PgDn>", "down": "<Down>", "home": "<Home>", "quit": "q"},
 "search": ["f", {"wait": "Text to find:"}, "{pattern}<Enter>", {"wait": "search\\\\?"}, "<Enter>"],
 "notfound": "Global search unsuccessful"}
JSON
)
for mode in pipelined lockstep; do
    echo "== $mode"
    python3 "$bench" run --doc "$work/doc.txt" --mode "$mode" "$@" less "tome=$program"
done
