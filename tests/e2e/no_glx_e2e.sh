#!/usr/bin/env bash
# An X server without OpenGL (no GLX extension): the window can be made but no
# pixel format or context, so the demo ends with the initialisation message
# (not the window-creation one) and exit code 1.
DEMO="$1"
source "$(dirname "$0")/lib.sh"

start_xvfb 1024x768 -extension GLX
xdpyinfo | grep -q GLX && fail "the X server still offers GLX"
start_demo "$DEMO"
answer_question 2
box=$(wait_window "Error" 15) || fail "no error box: $(cat "$E2E_TMP/demo.err")"
xdotool windowfocus --sync "$box" key Return
wait_exit "$DEMO_PID" 10
[ "$EXIT_CODE" = 1 ] || fail "exit code $EXIT_CODE, wanted 1"
grep -q "^Error: la rispettiva applicazione non è stata inizilizata!$" "$E2E_TMP/demo.err" ||
  fail "wrong set-up message: $(cat "$E2E_TMP/demo.err")"
grep -q "Impossibile creare la finestra" "$E2E_TMP/demo.err" && fail "the window-creation message was shown"
echo "ok: no GLX -> the initialisation message, exit 1"
