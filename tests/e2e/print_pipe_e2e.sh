#!/usr/bin/env bash
# One print job through TOME_PRINTER naming a named pipe that this test reads.
# Usage: print_pipe_e2e.sh READER (tome or tome-bare; a copy gets the test document).
source "$(dirname "$0")/print_lib.sh"
prepare_reader "$1"

mkfifo "$scratch/printer.fifo"
# The reading end is open before the reader starts, so its open at start-up finds it.
cat "$scratch/printer.fifo" > "$scratch/got" &
reader_pid=$!
cleanup_steps+=("kill $reader_pid 2>/dev/null")

start_reader "TOME_PRINTER='$scratch/printer.fifo'"
print_job dotmatrix
quit_reader
# The reader closed the pipe when it ended, so cat sees the end of the stream.
wait_for 10 bash -c "! kill -0 $reader_pid 2>/dev/null" || fail "the pipe was not closed"
compare_stream "$scratch/got" dotmatrix
echo "print_pipe_e2e: 1 passed, 0 failed"
