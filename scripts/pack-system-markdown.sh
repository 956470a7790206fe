#!/usr/bin/env bash
# Packs every Markdown file under a documentation folder (default /usr/share/doc; gzip-
# compressed ones decompressed first) and reports how many packed, how many were too large
# for one document, how many hold characters code page 437 cannot store, and how many failed
# for any other reason. Exits with status 1 when there are failures of the last kind, or with
# --all when any file did not pack.
# Usage: scripts/pack-system-markdown.sh [--all] TOME-PACK READER [FOLDER]
set -uo pipefail
all=0
if [ "${1:-}" = --all ]; then
    all=1
    shift
fi
if [ $# -lt 2 ]; then
    echo "usage: $0 [--all] TOME-PACK READER [FOLDER]" >&2
    exit 2
fi
pack=$1
reader=$2
folder=${3:-/usr/share/doc}
work=$(mktemp -d "${TMPDIR:-/tmp}/tome-pack-markdown.XXXXXX")
trap 'rm -rf "$work"' EXIT

packed=0 large=0 unstorable=0 other=0
while IFS= read -r -d '' file; do
    source=$file
    mkdir -p "$work" # made again should a cleaner of the temporary folder take it
    if [[ $file == *.gz ]]; then
        source=$work/$(basename "${file%.gz}")
        if ! gzip -dc -- "$file" >"$source" 2>/dev/null; then
            echo "other: $file: cannot be decompressed"
            other=$((other + 1))
            continue
        fi
    fi
    if message=$("$pack" --format=markdown "$source" --reader "$reader" -o "$work/out" 2>&1 \
                 >/dev/null); then
        packed=$((packed + 1))
        continue
    fi
    error=$(grep -v ': warning: ' <<<"$message" | head -n 1)
    error=${error/#"$source"/"$file"}
    case $error in
    *"body bytes"* | *"lines; the limit is"*)
        large=$((large + 1)); echo "too large: $error" ;;
    *"is not in code page 437"*)
        unstorable=$((unstorable + 1)); echo "unstorable: $error" ;;
    *)
        other=$((other + 1)); echo "other: $error" ;;
    esac
    rm -f "$work/out"
done < <(find "$folder" -type f \( -iname '*.md' -o -iname '*.markdown' -o -iname '*.md.gz' \
              -o -iname '*.markdown.gz' \) -print0 2>/dev/null | sort -z)

echo "packed: $packed"
echo "too large for one document: $large"
echo "characters code page 437 cannot store: $unstorable"
echo "other failures: $other"
[ "$other" -eq 0 ] && { [ "$all" -eq 0 ] || [ $((large + unstorable)) -eq 0 ]; }
