#!/usr/bin/env bash
# The real demo on a desktop: the start-up question, the window's title, size
# and place, Escape and the close box ending it with exit code 0, and a
# set-up failure without any display.
DEMO="$1"
BUILD="$2"
source "$(dirname "$0")/lib.sh"
TITLE="Esempio di csg stencil"

# No display at all: the set-up fails with its message and a non-zero code,
# and standard error holds only that message and the platform's reason (in
# brackets), no complaints of the libraries about a missing XDG_RUNTIME_DIR.
set +e
env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR timeout 20 "$DEMO" >"$E2E_TMP/nodisp.out" 2>"$E2E_TMP/nodisp.err"
code=$?
set -e
[ "$code" -ne 0 ] && [ "$code" -ne 124 ] || fail "without a display the demo ended with code $code"
grep -q "^Error: Impossibile creare la finestra per la rispettiva applicazione!$" "$E2E_TMP/nodisp.err" ||
  fail "no set-up message on standard error: $(cat "$E2E_TMP/nodisp.err")"
noise=$(grep -v -e '^Error: Impossibile creare la finestra' -e '^(.*)$' "$E2E_TMP/nodisp.err" || true)
[ -z "$noise" ] || fail "standard error holds more than the message: $noise"
echo "ok: no display -> exit $code with the message alone"

start_xvfb 1280x1024

# Answers the question ($1: 1 Yes, 2 No), checks the window's "x y w h"
# against $2, and ends the demo with Escape, which must give exit code 0.
open_check_escape() {
  local answer="$1" want="$2" win x y w h
  start_demo "$DEMO"
  answer_question "$answer"
  win=$(wait_window "$TITLE" 15) || fail "no window titled '$TITLE'"
  read -r x y w h < <(window_geometry "$win")
  [ "$x $y $w $h" = "$want" ] || fail "window geometry is $x $y $w $h, wanted $want"
  sleep 0.5
  xdotool windowfocus --sync "$win" key Escape
  wait_exit "$DEMO_PID" 10
  [ "$EXIT_CODE" = 0 ] || fail "Escape: exit code $EXIT_CODE"
}

open_check_escape 2 "0 0 800 600"
echo "ok: No -> 800x600 at 0,0; Escape -> exit 0"
open_check_escape 1 "0 0 1280 1024"
echo "ok: Yes -> a window covering the 1280x1024 screen; Escape -> exit 0"

# The close box ends it the same way.
start_demo "$DEMO"
answer_question 2
win=$(wait_window "$TITLE" 15) || fail "no window for the close test"
sleep 0.5
"$BUILD/tests/e2e/x11_close" "$win"
wait_exit "$DEMO_PID" 10
[ "$EXIT_CODE" = 0 ] || fail "close box: exit code $EXIT_CODE"
echo "ok: close box -> exit 0"
