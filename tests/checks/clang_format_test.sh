#!/usr/bin/env bash
# Every C++ file in the repository is as clang-format writes it with the repository's
# .clang-format; skipped (77) without clang-format or outside a git checkout (a tarball).
set -euo pipefail
cd "$1"
skip() {
    echo "skipped: $*"
    exit 77
}
command -v clang-format >/dev/null || skip "clang-format is not installed"
command -v git >/dev/null || skip "git is not installed"
git rev-parse --is-inside-work-tree >/dev/null 2>&1 || skip "not a git checkout"
files=()
while IFS= read -r file; do
    [ -f "$file" ] && files+=("$file") # a file deleted but not yet committed is left out
done < <(git ls-files '*.cpp' '*.h')
[ ${#files[@]} -gt 0 ] || { echo "FAIL: git lists no C++ files"; exit 1; }
clang-format --dry-run --Werror "${files[@]}"
