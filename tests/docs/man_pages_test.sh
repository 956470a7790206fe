#!/usr/bin/env bash
# The manual pages format without a warning, and they, the README and --help name the same
# options, directives and environment variables.
set -euo pipefail
source_dir=$1
build_dir=$2
failed=0
fail() { echo "FAIL: $*"; failed=1; }

for page in "$source_dir"/man/tome.1 "$source_dir"/man/tome-pack.1; do
    warnings=$(LC_ALL=C.UTF-8 groff -ww -z -man -Tutf8 "$page" 2>&1) || fail "groff failed on $page"
    [ -z "$warnings" ] || fail "$page: $warnings"
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null) || fail "man -l $page"
    [ -z "$warnings" ] || fail "$page: $warnings"
done

# Plain text of a page, with the hyphens and quotes as typed.
page_text() { LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$1" 2>/dev/null | sed 's/‐/-/g'; }
reader_page=$(page_text "$source_dir/man/tome.1")
pack_page=$(page_text "$source_dir/man/tome-pack.1")
readme=$(cat "$source_dir/README.md")
reader_help=$("$build_dir/tome" --help)
guide=$("$build_dir/tome" </dev/null) # the built-in guide, as text into a pipe
pack_help=$("$build_dir/tome-pack" --help)

# Both helps fit an 80-column terminal without wrapping.
for help in reader_help pack_help; do
    wide=$(awk 'length > 79' <<<"${!help}")
    [ -z "$wide" ] || fail "$help has lines wider than 79 columns: $wide"
done

for word in --help --version --follow TOME_PRINTER LPDEST PRINTER NO_COLOR LC_CTYPE "Alt-C" \
            "Shift-Tab" "128+N" "255" "tome -- -" "standard input"; do
    grep -qF -- "$word" <<<"$reader_help" || fail "tome --help lacks $word"
    grep -qF -- "$word" <<<"$reader_page" || fail "tome(1) lacks $word"
done
for word in TOME_PRINTER LPDEST NO_COLOR LC_CTYPE "--help" "--version" "--follow" "cmake --install"; do
    grep -qF -- "$word" <<<"$readme" || fail "README lacks $word"
    grep -qF -- "$word" <<<"$guide" || fail "the guide lacks $word"
done
for word in --output --arch --reader --format --encoding --lossy --strict --no-pack --from-image \
            --dump-image --unpack @title @scheme @margin @output @menu-style @heading @info \
            @section @@ "{b}" "{{" "{~}"; do
    grep -qF -- "$word" <<<"$pack_help" || fail "tome-pack --help lacks $word"
    grep -qF -- "$word" <<<"$pack_page" || fail "tome-pack(1) lacks $word"
    grep -qF -- "$word" <<<"$readme" || fail "README lacks $word"
    grep -qF -- "$word" <<<"$guide" || fail "the guide lacks $word"
done
# The compressed files both programs read.
for word in gzip xz lzma zstd bzip2 README.md.gz; do
    grep -qF -- "$word" <<<"$reader_help" || fail "tome --help lacks $word"
    grep -qF -- "$word" <<<"$reader_page" || fail "tome(1) lacks $word"
    grep -qF -- "$word" <<<"$pack_help" || fail "tome-pack --help lacks $word"
    grep -qF -- "$word" <<<"$pack_page" || fail "tome-pack(1) lacks $word"
    grep -qF -- "$word" <<<"$readme" || fail "README lacks $word"
done
# The one rule for a source's format, and the plain text it reads verbatim.
for word in .tome .md .markdown "--format=text" "--format=tome" "a lone CR" "form feed" SGR \
            overstrike Windows-1252 "^X"; do
    grep -qF -- "$word" <<<"$pack_help" || fail "tome-pack --help lacks $word"
    grep -qF -- "$word" <<<"$pack_page" || fail "tome-pack(1) lacks $word"
    grep -qF -- "$word" <<<"$readme" || fail "README lacks $word"
done
for word in .tome .md .markdown "plain text" "@section" "form feed" "64 KiB" "binary" SGR \
            overstrike Windows-1252 "^X"; do
    grep -qF -- "$word" <<<"$reader_help" || fail "tome --help lacks $word"
    grep -qF -- "$word" <<<"$reader_page" || fail "tome(1) lacks $word"
    grep -qF -- "$word" <<<"$readme" || fail "README lacks $word"
done
# The mark of the built-in guide's reader, which only the build and packers need.
grep -qF -- "--guide" <<<"$pack_help" || fail "tome-pack --help lacks --guide"
grep -qF -- "--guide" <<<"$pack_page" || fail "tome-pack(1) lacks --guide"
grep -qF -- "--guide" <<<"$readme" || fail "README lacks --guide"
# The kinds of image tome-pack chooses between, and the options that choose one.
for word in --classic --wide TOMEWIDE; do
    grep -qF -- "$word" <<<"$pack_help" || fail "tome-pack --help lacks $word"
    grep -qF -- "$word" <<<"$pack_page" || fail "tome-pack(1) lacks $word"
    grep -qF -- "$word" <<<"$readme" || fail "README lacks $word"
done
# The directives of the wide image, in the reference pages.
for word in @wide; do
    grep -qF -- "$word" <<<"$pack_page" || fail "tome-pack(1) lacks $word"
    grep -qF -- "$word" <<<"$readme" || fail "README lacks $word"
done
# How to make a document for both kinds of machine.
for word in "--arch=aarch64" tome-aarch64 arm64; do
    grep -qF -- "$word" <<<"$pack_help" || fail "tome-pack --help lacks $word"
    grep -qF -- "$word" <<<"$pack_page" || fail "tome-pack(1) lacks $word"
    grep -qF -- "$word" <<<"$readme" || fail "README lacks $word"
    grep -qF -- "$word" <<<"$guide" || fail "the guide lacks $word"
done
# Each line of the guide fits an 80-column window after the guide's margin of 2.
guide_widths() {
    local LC_ALL=C.UTF-8 line
    while IFS= read -r line; do
        [ "${#line}" -le 78 ] || fail "the guide's line is ${#line} characters wide: $line"
    done < <("$build_dir/tome" </dev/null)
}
guide_widths
exit $failed
