#!/usr/bin/env bash
# LICENSE names each outside library that a program links, and those of the reader's link
# line in its part for the reader: they go with every packed document.
set -euo pipefail
source_dir=$1
build_dir=$2
failed=0
fail() { echo "FAIL: $*"; failed=1; }

if [ ! -f "$build_dir/build.ninja" ]; then
    echo "the link lines are read from Ninja's build file; this build has none"
    exit 77
fi
link_line() { ninja -C "$build_dir" -t commands "$1" | tail -1; }
reader_link=$(link_line tome-bare)
pack_link=$(link_line tome-pack)
# The part of LICENSE for what is linked into the reader, up to the next such heading.
reader_part=$(awk '/^Linked into/ { inside = /static reader/ } inside' "$source_dir/LICENSE")
[ -n "$reader_part" ] || fail "LICENSE has no part for what the reader links"

# Each library: the name of its archive, and the name LICENSE gives it.
for pair in libtinfo:ncurses libutf8proc:utf8proc libcmark-gfm:cmark-gfm libzstd:zstd \
            libz:zlib liblzma:liblzma libbz2:bzip2; do
    archive=${pair%%:*}
    name=${pair#*:}
    pattern="(-l${archive#lib}( |\$)|/$archive\.(a|so))"
    if grep -qE "$pattern" <<<"$reader_link"; then
        grep -qF "$name" <<<"$reader_part" || fail "the reader links $archive; LICENSE does not name $name for the reader"
    elif grep -qE "$pattern" <<<"$pack_link"; then
        grep -qF "$name" "$source_dir/LICENSE" || fail "tome-pack links $archive; LICENSE does not name $name"
    fi
done
exit $failed
