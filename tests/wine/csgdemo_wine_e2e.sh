#!/usr/bin/env bash
# The Windows build of the demo under Wine: the start-up question answered No,
# an 800 x 600 window titled "Esempio di csg stencil" whose picture equals the
# Linux headless picture of the same state (csgsnap), at rest and after a left
# drag, and Escape ending it with exit code 0.
#
# Same tolerance as the Linux end-to-end test: fewer than 0.5 % of the pixels
# may differ by more than 8 % (compare -metric AE -fuzz 8%).
# Arguments: csgdemo.exe (with its textures beside it), the Linux csgsnap.
DEMO="$(realpath "$1")"
SNAP="$(realpath "$2")"
source "$(dirname "$0")/lib.sh"
TITLE="Esempio di csg stencil"
ASSETS="$(dirname "$DEMO")"
[ -x "$SNAP" ] || fail "no Linux csgsnap at $SNAP"

timeout 60 "$SNAP" --out "$E2E_TMP/rest.png" --assets "$ASSETS" 2>/dev/null || fail "csgsnap failed"
timeout 60 "$SNAP" --out "$E2E_TMP/turned.png" --yrot 60 --assets "$ASSETS" 2>/dev/null || fail "csgsnap failed"

start_wine 1280x1024
start_windows_program "$DEMO"
answer_box "Video!" n
win=$(wait_window "$TITLE" 30) || fail "no window titled '$TITLE' ($(cat "$E2E_TMP/err"))"
read -r WX WY w h < <(window_geometry "$win")
[ "$w $h" = "800 600" ] || fail "the client area is ${w}x${h}"
echo "window '$TITLE': client area ${w}x${h} at $WX,$WY"
xdotool mousemove 1200 1000
sleep 0.5
settled_shot "$E2E_TMP/win-rest.png" 60
expect_match "$E2E_TMP/win-rest.png" "$E2E_TMP/rest.png" "at rest"

# Left drag 60 px to the right: 1 degree per pixel, so YROT becomes 60.
left_drag_60 300 300
settled_shot "$E2E_TMP/win-turned.png" 60
moved=$(differing "$E2E_TMP/win-turned.png" "$E2E_TMP/win-rest.png")
echo "left drag: $moved pixels changed"
[ "$moved" -gt 20000 ] || fail "the left drag did not change the picture ($moved pixels)"
expect_match "$E2E_TMP/win-turned.png" "$E2E_TMP/turned.png" "after the drag"

xdotool windowfocus "$win" 2>/dev/null || true
sleep 0.2
xdotool key Escape
wait_exit "$WIN_PID" 20
[ "$EXIT_CODE" = 0 ] || fail "Escape: exit code $EXIT_CODE"
echo "ok: Escape -> exit 0"
