#!/usr/bin/env bash
# Opens every text and Markdown file under a documentation folder (default /usr/share/doc;
# gzip-compressed ones given as they are, decompressed only to be looked at) with `tome FILE`
# and packs it with tome-pack, the files shared among the processors, and reports how many
# opened, how many packed into each kind of image, and each failure. A file named as Markdown
# that is no UTF-8 or is over 64 MiB is counted apart and not tried, and so is a text refused
# as a source for what it is rather than for a character or its size, by tome FILE or by
# tome-pack: a line that begins with an unknown @ directive, a byte that is no UTF-8, a control
# character. Exits with status 1 when any other file failed.
# Usage: scripts/pack-system-docs.sh TOME-PACK READER [FOLDER]
set -uo pipefail
if [ $# -lt 2 ]; then
    echo "usage: $0 TOME-PACK READER [FOLDER]" >&2
    exit 2
fi
export pack=$1 reader=$2
folder=${3:-/usr/share/doc}
work=$(mktemp -d "${TMPDIR:-/tmp}/tome-system-docs.XXXXXX")
export work
trap 'rm -rf "$work"' EXIT

# One file: a line "RESULT file [message]" for each step it takes.
one() {
    local file=$1 source=$1 own
    own=$(mktemp -d "$work/one.XXXXXX") || return
    if [[ $file == *.gz ]]; then
        source=$own/$(basename "${file%.gz}")
        gzip -dc -- "$file" >"$source" 2>/dev/null || { rm -rf "$own"; return; }
    fi
    # Text only: something, and no zero byte.
    if [ ! -s "$source" ] || [ "$(tr -d '\000' <"$source" | wc -c)" -ne "$(wc -c <"$source")" ]; then
        rm -rf "$own"
        return
    fi
    case ${source,,} in
    *.md | *.markdown)
        if ! iconv -f UTF-8 -t UTF-8 "$source" >/dev/null 2>&1 ||
            [ "$(stat -c %s "$source")" -gt $((64 << 20)) ]; then
            echo "SKIPPED $file"
            rm -rf "$own"
            return
        fi ;;
    esac
    local message summary
    if message=$("$reader" "$file" 2>&1 >/dev/null); then
        echo "OPENED $file"
    else
        case $message in
        *"unknown directive"* | *"is not UTF-8"* | *"is a control character"* | *"@section has no"*)
            echo "REFUSED $file: ${message%%$'\n'*}"
            rm -rf "$own"
            return ;;
        esac
        echo "FAILED $file: tome FILE: ${message%%$'\n'*}"
    fi
    if summary=$("$pack" "$file" --reader "$reader" -o "$own/out" 2>&1); then
        case $summary in
        *"wide image"*) echo "WIDE $file" ;;
        *) echo "CLASSIC $file" ;;
        esac
    else
        message=$(grep -v ': warning: ' <<<"$summary" | head -n 1)
        # A large plain text opens as it is, and is refused as a source for what it is.
        case $message in
        *"unknown directive"* | *"is not UTF-8"* | *"is a control character"* | *"@section has no"*)
            echo "REFUSED $file: tome-pack: $message" ;;
        *) echo "FAILED $file: tome-pack: $message" ;;
        esac
    fi
    rm -rf "$own"
}
export -f one

results=$work/results
find "$folder" -type f -print0 2>/dev/null | sort -z |
    xargs -0 -P "$(nproc)" -n 1 bash -c 'one "$1"' _ >"$results"

grep '^FAILED ' "$results"
count() { grep -c "^$1 " "$results"; }
echo "opened with tome FILE: $(count OPENED)"
echo "packed as classic images: $(count CLASSIC)"
echo "packed as wide images: $(count WIDE)"
echo "Markdown that is no UTF-8 or over 64 MiB, not tried: $(count SKIPPED)"
echo "refused as a source for what it is (a directive, a byte that is no UTF-8, a control): $(count REFUSED)"
echo "failures: $(count FAILED)"
[ "$(count FAILED)" -eq 0 ]
