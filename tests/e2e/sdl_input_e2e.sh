#!/usr/bin/env bash
# Real X input through the SDL backend becomes the messages the window layer
# expects: virtual-key codes, characters, system keys, sign-extended positions
# under capture, the close box, and the nearest GL format to the window's request.
BUILD="$2"
source "$(dirname "$0")/lib.sh"
start_xvfb 1280x1024
LOG="$E2E_TMP/probe.log"
"$BUILD/tests/e2e/input_probe" >"$LOG" 2>&1 &
PROBE=$!
E2E_PIDS+=("$PROBE")
win=$(wait_window "Input probe" 10) || fail "no probe window"
sleep 0.3
xdotool windowfocus --sync "$win"
xdotool key t shift+t Caps_Lock t Caps_Lock 5 F5 Left alt+c Escape
xdotool key F
xdotool mousemove 300 300 sleep 0.2 mousedown 1 sleep 0.2 mousemove 150 160 sleep 0.2 mouseup 1
sleep 0.5
"$BUILD/tests/e2e/x11_close" "$win"
wait_exit "$PROBE" 10
[ "$EXIT_CODE" = 0 ] || fail "probe ended with $EXIT_CODE"

expect() {  # the lines must appear in this order
  local from=1 line n
  for line in "$@"; do
    n=$(tail -n +"$from" "$LOG" | grep -n -x -F "$line" | head -n1 | cut -d: -f1 || true)
    [ -n "$n" ] || fail "missing '$line' (after line $from) in: $(tr '\n' ';' <"$LOG")"
    from=$((from + n))
  done
}
# The display offers no stereo: that request is dropped, depth and stencil kept.
grep -q -E "^FORMAT 1 depth (24|32) stencil 8 stereo 0$" "$LOG" || fail "GL format: $(grep FORMAT "$LOG")"
expect "KEYDOWN 84" "CHAR 116" "KEYUP 84"                 # t
expect "KEYDOWN 16" "KEYDOWN 84" "CHAR 84"                # shift+t: the same key code, an upper-case character
expect "KEYDOWN 20" "KEYDOWN 84" "CHAR 84"                # caps lock, t
expect "KEYDOWN 53" "CHAR 53"                             # 5
expect "KEYDOWN 116" "KEYUP 116" "KEYDOWN 37"             # F5 (no character), left arrow
expect "SYSKEYDOWN 67"                                    # alt+c arrives as a system key
expect "KEYDOWN 27" "CHAR 27"                             # Escape
grep -q "^FOREGROUND 1" "$LOG" || fail "the focused probe is not the foreground window"
expect "LBUTTONDOWN 100 100 1" "MOUSEMOVE -50 -40 1" "LBUTTONUP -50 -40 0"
expect "CLOSE 0" "DESTROY 0"
if grep -q "^CHAR 116$" <(sed -n '/^KEYDOWN 116$/,/^KEYDOWN 37$/p' "$LOG"); then fail "F5 produced a character"; fi
echo "ok: keys, characters, system keys, capture drag past the edge, close box"
