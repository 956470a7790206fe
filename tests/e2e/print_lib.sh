# Shared by the printing end-to-end tests: a scratch folder, tmux, polling with a timeout.
set -euo pipefail

scratch=$(mktemp -d /tmp/tome-e2e-print-XXXXXX)
chmod 755 "$scratch"
tmux_socket="tome-e2e-print-$$"
cleanup_steps=()
cleanup() {
    local i
    for ((i = ${#cleanup_steps[@]} - 1; i >= 0; i--)); do eval "${cleanup_steps[i]}" || true; done
    tmux -L "$tmux_socket" kill-server 2>/dev/null || true
    rm -rf "$scratch"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# wait_for SECONDS COMMAND...: runs the command every 0.1 s until it succeeds.
wait_for() {
    local limit=$1
    shift
    local end=$((SECONDS + limit))
    until "$@"; do
        [ $SECONDS -lt $end ] || return 1
        sleep 0.1
    done
}

screen_has() { tmux -L "$tmux_socket" capture-pane -p -t tome | grep -qF -- "$1"; }
keys() { tmux -L "$tmux_socket" send-keys -t tome "$@"; }

# TOME_E2E_WRAPPER runs the reader under a program, e.g. qemu-aarch64-static for the aarch64
# reader; where that program is missing or cannot run the reader the test is skipped (77).
wrapper=${TOME_E2E_WRAPPER:-}
if [ -n "$wrapper" ]; then
    command -v "${wrapper%% *}" >/dev/null || { echo "skipped: ${wrapper%% *} is not installed"; exit 77; }
fi

# start_reader ENV... : the fixture reader in an 80x25 tmux window, with the given variables.
start_reader() {
    if [ -n "$wrapper" ] && ! $wrapper "$scratch/reader" --version >/dev/null 2>&1; then
        echo "skipped: $wrapper cannot run the reader here"
        exit 77
    fi
    tmux -L "$tmux_socket" new-session -d -s tome -x 80 -y 25 \
        "env $* $wrapper '$scratch/reader'; echo exit=\$? > '$scratch/exit'; sleep 30"
    wait_for 10 screen_has "Hello" || fail "the reader did not show its document"
}

# expected_stream KIND: the bytes of the whole document on one 66-line page.
expected_stream() {
    if [ "$1" = laser ]; then
        printf '\033&l66P'
    else
        printf '\033C\102'
    fi
    printf '%72s1.\r\n' ''
    printf '\r\n%.0s' 1 2 3 4 5
    printf 'Hello\r\n'
    if [ "$1" = laser ]; then
        printf 'A\033(s5BB\033(s0B\r\n'
    else
        printf 'A\033EB\033F\r\n'
    fi
    for _ in $(seq 58); do printf '\r\n'; done
}

# print_job KIND: P, the printer kind, the whole document, page length 66, no pause.
print_job() {
    keys p
    wait_for 10 screen_has "<H>ewlett Packard" || fail "no printer question"
    if [ "$1" = laser ]; then keys h; else keys e; fi
    wait_for 10 screen_has "<W>hole manuscript" || fail "no range question"
    keys w
    wait_for 10 screen_has "Printing page length:" || fail "no page-length question"
    keys Enter
    wait_for 10 screen_has "Pause after each page" || fail "no pause question"
    keys n
    wait_for 20 screen_has "<Q>uit" || fail "the bars did not come back"
    if screen_has "Printer"; then fail "a printer message: $(tmux -L "$tmux_socket" capture-pane -p -t tome | tail -1)"; fi
}

quit_reader() {
    keys q
    wait_for 10 test -s "$scratch/exit" || fail "the reader did not end"
    grep -q 'exit=0' "$scratch/exit" || fail "exit status $(cat "$scratch/exit")"
}

compare_stream() {
    local got=$1 kind=$2
    expected_stream "$kind" > "$scratch/expected"
    cmp "$scratch/expected" "$got" || {
        od -c "$got" | head -20 >&2
        fail "the printer stream differs from the expected bytes"
    }
}

prepare_reader() {
    local reader=$1
    [ -x "$reader" ] || fail "no reader at $reader"
    # Two lines, "Hello" and "A" BoldOn "B" BoldOff, unpacked, printing allowed.
    printf '@title Print test\n@output both\nHello\nA{b}B{/b}\n' > "$scratch/doc.tome"
    "$(dirname "$reader")/tome-pack" "$scratch/doc.tome" --reader "$reader" --no-pack \
        -o "$scratch/reader" > /dev/null || fail "could not pack the test document"
}
