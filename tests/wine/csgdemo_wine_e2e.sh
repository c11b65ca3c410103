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
LIMIT=2400
[ -x "$SNAP" ] || fail "no Linux csgsnap at $SNAP"

differing() {
  compare -metric AE -fuzz 8% "$1" "$2" null: 2>&1 | awk '{print int($1)}' || true
}
shot() {
  import -window root -crop "800x600+${WX}+${WY}" +repage "$1"
}
# A shot once the picture has stopped changing (the demo takes one message per frame).
settled_shot() {
  local i
  shot "$1"
  for i in $(seq 60); do
    sleep 0.25
    shot "$E2E_TMP/next.png"
    [ "$(differing "$1" "$E2E_TMP/next.png")" = 0 ] && return 0
    mv "$E2E_TMP/next.png" "$1"
  done
  fail "the picture keeps changing"
}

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
settled_shot "$E2E_TMP/win-rest.png"
d=$(differing "$E2E_TMP/win-rest.png" "$E2E_TMP/rest.png")
echo "at rest: $d of 480000 pixels differ from csgsnap's picture by more than 8%"
[ "$d" -lt "$LIMIT" ] || fail "the window at rest does not match csgsnap ($d pixels differ)"

# Left drag 60 px to the right: 1 degree per pixel, so YROT becomes 60.
xdotool mousemove --sync "$((WX + 300))" "$((WY + 300))"
sleep 0.3
xdotool mousedown 1
for step in 10 20 30 40 50 60; do
  xdotool mousemove --sync "$((WX + 300 + step))" "$((WY + 300))"
  sleep 0.05
done
sleep 0.3
xdotool mouseup 1
xdotool mousemove 1200 1000
settled_shot "$E2E_TMP/win-turned.png"
moved=$(differing "$E2E_TMP/win-turned.png" "$E2E_TMP/win-rest.png")
echo "left drag: $moved pixels changed"
[ "$moved" -gt 20000 ] || fail "the left drag did not change the picture ($moved pixels)"
d=$(differing "$E2E_TMP/win-turned.png" "$E2E_TMP/turned.png")
echo "after the drag: $d pixels differ from csgsnap --yrot 60"
[ "$d" -lt "$LIMIT" ] || fail "after the drag the window does not match csgsnap --yrot 60 ($d pixels differ)"

xdotool windowfocus "$win" 2>/dev/null || true
sleep 0.2
xdotool key Escape
wait_exit "$WIN_PID" 20
[ "$EXIT_CODE" = 0 ] || fail "Escape: exit code $EXIT_CODE"
echo "ok: Escape -> exit 0"
