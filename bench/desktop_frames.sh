#!/usr/bin/env bash
# The demo in a real window under a private Xvfb, at rest, its own frame
# report (CSGDEMO_REPORT) printed for runs that alternate between the
# allocator kept as the demo keeps it and the C library's own settings
# (CSGDEMO_SYSTEM_ALLOCATOR), and with a fourth argument another build's demo
# (one with the same report) with the C library's settings.
# Usage: bench/desktop_frames.sh [BUILD_DIR] [ROUNDS] [SECONDS] [OTHER_DEMO]
BUILD="$(realpath "${1:-build}")"
ROUNDS="${2:-3}"
SECONDS_EACH="${3:-8}"
OTHER="${4:+$(realpath "$4")}"
source "$(dirname "$0")/../tests/e2e/lib.sh"
DEMO="$BUILD/demo/csgdemo"
[ -x "$DEMO" ] || fail "no demo at $DEMO"
start_xvfb 1280x1024
echo "csgdemo in an 800x600 window under Xvfb, ${SECONDS_EACH}s a run, at rest:"
for round in $(seq "$ROUNDS"); do
  for mode in kept system ${OTHER:+other}; do
    if [ "$mode" = kept ]; then unset CSGDEMO_SYSTEM_ALLOCATOR; else export CSGDEMO_SYSTEM_ALLOCATOR=1; fi
    export CSGDEMO_REPORT=1
    if [ "$mode" = other ]; then start_demo "$OTHER"; else start_demo "$DEMO"; fi
    answer_question 2
    win=$(wait_window "Esempio di csg stencil" 15) || fail "no demo window"
    xdotool mousemove 1200 1000
    sleep "$SECONDS_EACH"
    xdotool windowfocus --sync "$win" key Escape
    wait_exit "$DEMO_PID" 20
    [ "$EXIT_CODE" = 0 ] || fail "the demo ended with code $EXIT_CODE"
    printf '  round %s, %-6s %s\n' "$round" "$mode:" "$(grep '^csgdemo:' "$E2E_TMP/demo.out" || echo 'no report')"
  done
done
