#!/usr/bin/env bash
# csgview's own frame times for OpenSCAD models in an 800x600 window under a
# private Xvfb, at rest: SECONDS of the exact model, then (L) as many of its
# leaves drawn plainly; csgview --report prints the median of each.
# Usage: bench/csgview_frames.sh [--seconds S] M.csg...   (BUILD: default build)
set -euo pipefail
SECONDS_EACH=8
if [ "${1:-}" = --seconds ]; then SECONDS_EACH="$2"; shift 2; fi
[ $# -gt 0 ] || { echo "usage: $0 [--seconds S] M.csg..." >&2; exit 2; }
BUILD="$(realpath "${BUILD:-build}")"
MODELS=()
for m in "$@"; do MODELS+=("$(realpath "$m")"); done
source "$(dirname "$0")/../tests/e2e/lib.sh"
VIEW="$BUILD/tools/csgview/csgview"
[ -x "$VIEW" ] || fail "no csgview at $VIEW"
start_xvfb 1280x1024
for m in "${MODELS[@]}"; do
  "$VIEW" "$m" --report >"$E2E_TMP/out" 2>"$E2E_TMP/err" &
  pid=$!
  E2E_PIDS+=("$pid")
  win=$(wait_window "csgview: $(basename "$m") - tree path, lit" 30) || fail "no window for $m: $(cat "$E2E_TMP/err")"
  xdotool mousemove 1200 1000
  sleep "$SECONDS_EACH"
  xdotool windowfocus --sync "$win" key l
  sleep "$SECONDS_EACH"
  xdotool windowfocus --sync "$win" key Escape
  wait_exit "$pid" 20
  [ "$EXIT_CODE" = 0 ] || fail "csgview ended with code $EXIT_CODE"
  echo "$(basename "$m"):"
  grep 'median frame time' "$E2E_TMP/out" | sed 's/^/  /'
done
