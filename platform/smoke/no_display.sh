#!/usr/bin/env bash
# Without a display the program prints one line on standard error, exits 101, writes nothing
# to standard output and leaves the data folder absent.
set -uo pipefail
program=$1
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
env -u DISPLAY -u WAYLAND_DISPLAY XDG_DATA_HOME="$home" "$program" >"$home/out" 2>"$home/err"
code=$?
fail() { echo "FAILED: $*"; echo "stdout:"; cat "$home/out"; echo "stderr:"; cat "$home/err"; exit 1; }
[ "$code" -eq 101 ] || fail "exit code $code, expected 101"
[ ! -s "$home/out" ] || fail "standard output is not empty"
[ "$(wc -l <"$home/err")" -eq 1 ] || fail "standard error is not exactly one line"
[ ! -e "$home/it.tarvon.kestrune" ] || fail "the data folder was created"
echo "ok: $(cat "$home/err")"
