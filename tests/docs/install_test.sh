#!/usr/bin/env bash
# cmake --install into a DESTDIR puts every file where it belongs; --strip strips both
# programs, and the installed tome-pack packs with the reader beside it: each architecture's
# where the build made the aarch64 reader too.
set -euo pipefail
source_dir=$1
build_dir=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

expected=(bin/tome bin/tome-pack share/man/man1/tome.1 share/man/man1/tome-pack.1
          share/doc/tome/README.md)
[ -f "$source_dir/LICENSE" ] && expected+=(share/doc/tome/LICENSE)
programs=(tome tome-pack)
if [ -f "$build_dir/tome-aarch64" ]; then
    expected+=(bin/tome-aarch64)
    programs+=(tome-aarch64)
fi

for strip in "" --strip; do
    root=$work/root$strip
    DESTDIR=$root cmake --install "$build_dir" --prefix /opt/tome $strip >/dev/null
    got=$(cd "$root" && find . -type f | sed 's|^\./||' | sort)
    want=$(for f in "${expected[@]}"; do echo "opt/tome/$f"; done | sort)
    [ "$got" = "$want" ] || fail "installed files$strip:"$'\n'"$got"$'\n'"wanted:"$'\n'"$want"
    bin=$root/opt/tome/bin
    for program in "${programs[@]}"; do
        [ -x "$bin/$program" ] || fail "$program is not executable"
        symbols=$(readelf -S "$bin/$program" | grep -c '\.symtab' || true)
        if [ -n "$strip" ]; then
            [ "$symbols" = 0 ] || fail "--strip left the symbols of $program"
        fi
    done
    cmp -s "$root/opt/tome/share/man/man1/tome.1" "$source_dir/man/tome.1" || fail "tome.1 differs"
    "$bin/tome" --version | head -1 | grep -q '^tome ' || fail "installed tome$strip --version"
    printf '@title Installed\nA line.\n' >"$work/doc.tome"
    (cd "$work" && "$bin/tome-pack" doc.tome -o "doc$strip" >/dev/null) ||
        fail "installed tome-pack$strip cannot find the reader beside it"
    [ "$("$work/doc$strip" --version | sed -n 2p)" = Installed ] || fail "packed doc$strip"
    [ "$("$work/doc$strip" </dev/null)" = "A line." ] || fail "packed doc$strip text"
    if [ -f "$bin/tome-aarch64" ]; then
        summary=$(cd "$work" && "$bin/tome-pack" --arch=aarch64 doc.tome -o "doc-arm64$strip") ||
            fail "installed tome-pack$strip --arch=aarch64 cannot find tome-aarch64 beside it"
        case $summary in
        "doc-arm64$strip: aarch64 reader, "*) ;;
        *) fail "installed tome-pack$strip --arch=aarch64 says: $summary" ;;
        esac
        cmp -s <("$bin/tome-pack" --dump-image "$work/doc$strip") \
            <("$bin/tome-pack" --dump-image "$work/doc-arm64$strip") ||
            fail "the images packed for x86_64 and aarch64$strip differ"
    fi
done
# Without DESTDIR the prefix alone decides.
cmake --install "$build_dir" --prefix "$work/plain" >/dev/null
[ -x "$work/plain/bin/tome" ] && [ -f "$work/plain/share/doc/tome/README.md" ] ||
    fail "install with --prefix only"
exit $failed
