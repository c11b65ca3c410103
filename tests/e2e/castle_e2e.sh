#!/usr/bin/env bash
# The whole demo on a desktop: what the window shows equals what csgsnap draws
# headless for the same state, a left drag turns the scene (and its light),
# holding T turns texturing off and on again, and Escape ends with code 0.
#
# Pictures are compared with ImageMagick: the count of pixels whose colour
# differs by more than 8 % (compare -metric AE -fuzz 8%) must stay below
# 0.5 % of the 800 x 600 pixels, which allows for rasterisation differences
# between the window's and the headless context but not for another picture.
DEMO="$(realpath "$1")"
BUILD="$(realpath "$2")"
source "$(dirname "$0")/lib.sh"
TITLE="Esempio di csg stencil"
SNAP="$BUILD/tools/csgsnap/csgsnap"
ASSETS="$(dirname "$DEMO")"
LIMIT=2400
[ -x "$SNAP" ] || fail "no csgsnap at $SNAP"

# Pixels of $1 and $2 that differ by more than 8 %.
differing() {
  compare -metric AE -fuzz 8% "$1" "$2" null: 2>&1 | awk '{print int($1)}' || true
}

shot() {
  import -window root -crop "800x600+${WX}+${WY}" +repage "$1"
}

# Takes the shot once the picture has stopped changing: the demo works off one
# message per frame, so a burst of mouse motion takes some frames to arrive.
settled_shot() {
  local i
  shot "$1"
  for i in $(seq 40); do
    sleep 0.25
    shot "$E2E_TMP/next.png"
    [ "$(differing "$1" "$E2E_TMP/next.png")" = 0 ] && return 0
    mv "$E2E_TMP/next.png" "$1"
  done
  fail "the picture keeps changing"
}

# Colour "r g b" (0..255) of the window's pixel at x, y.
pixel() {
  import -window root -crop "1x1+$((WX + $1))+$((WY + $2))" +repage -depth 8 txt:- |
    awk 'NR == 2 { gsub(/[(),]/, " ", $2); split($2, c, " "); print int(c[1]), int(c[2]), int(c[3]) }'
}

# The headless pictures of the states the test drives the window into.
timeout 60 "$SNAP" --out "$E2E_TMP/rest.png" --assets "$ASSETS" 2>/dev/null || fail "csgsnap failed"
timeout 60 "$SNAP" --out "$E2E_TMP/turned.png" --yrot 60 --assets "$ASSETS" 2>/dev/null || fail "csgsnap failed"
timeout 60 "$SNAP" --out "$E2E_TMP/turned-plain.png" --yrot 60 --texture off --assets "$ASSETS" 2>/dev/null ||
  fail "csgsnap failed"

start_xvfb 1280x1024
# No key auto-repeat: the demo takes one message per frame, and repeats queued
# behind a held key would make the release of T reach it later.
xset r off || fail "cannot switch key auto-repeat off"
start_demo "$DEMO"
answer_question 2
win=$(wait_window "$TITLE" 15) || fail "no window titled '$TITLE'"
read -r WX WY w h < <(window_geometry "$win")
[ "$w $h" = "800 600" ] || fail "window is ${w}x${h}"
# Keep the pointer off the window until the drag.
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
# Matching the headless picture for YROT 60 also shows the light turned with
# the scene: the shading of every face depends on where the light is.
d=$(differing "$E2E_TMP/win-turned.png" "$E2E_TMP/turned.png")
echo "after the drag: $d pixels differ from csgsnap --yrot 60"
[ "$d" -lt "$LIMIT" ] || fail "after the drag the window does not match csgsnap --yrot 60 ($d pixels differ)"

# Holding T: texturing goes off on the 5th frame held and on again on the 15th.
# A pixel of the ground tells which: textured it is floor tiles, untextured
# the plain grey of the default material. Release as soon as it has changed.
read -r r0 g0 b0 < <(pixel 400 540)
textured() {  # true while the pixel still shows the floor texture it had
  local r g b
  read -r r g b < <(pixel 400 540)
  [ "$r $g $b" = "$r0 $g0 $b0" ]
}
is_state() {  # $1: "off" or "on"
  if [ "$1" = off ]; then ! textured; else textured; fi
}
# Waits until texturing has stayed the same for 2 s. Key repeats queue up
# while T is held and the demo takes one message per frame, so the release may
# be seen only some frames later, and the flag may still flip meanwhile.
wait_stable() {
  local last="" now same=0 i
  for i in $(seq 80); do
    if textured; then now=on; else now=off; fi
    if [ "$now" = "$last" ]; then same=$((same + 1)); else same=0; last="$now"; fi
    [ "$same" -ge 8 ] && return 0
    sleep 0.25
  done
  fail "texturing keeps changing after T was released"
}
hold_t_until() {  # $1: "off" or "on"
  # The flag flips every 10 frames while T is held; on a busy machine the
  # release can come too late (seeing the change and releasing take longer
  # than 10 frames). Then the hold is repeated.
  local attempt i
  for attempt in $(seq 10); do
    xdotool keydown t
    for i in $(seq 200); do
      is_state "$1" && break
      sleep 0.02
    done
    xdotool keyup t
    wait_stable
    if is_state "$1"; then return 0; fi
    echo "(T released too late on attempt $attempt; holding again)"
  done
  fail "holding T did not turn texturing $1"
}
xdotool windowfocus --sync "$win"
hold_t_until off
shot "$E2E_TMP/win-plain.png"
d=$(differing "$E2E_TMP/win-plain.png" "$E2E_TMP/turned-plain.png")
echo "T held: texturing off; $d pixels differ from csgsnap --texture off"
[ "$d" -lt "$LIMIT" ] || fail "after holding T the window does not match csgsnap --texture off ($d pixels differ)"

hold_t_until on
shot "$E2E_TMP/win-again.png"
d=$(differing "$E2E_TMP/win-again.png" "$E2E_TMP/turned.png")
echo "T held again: texturing on; $d pixels differ from csgsnap --yrot 60"
[ "$d" -lt "$LIMIT" ] || fail "after holding T again the window is not textured as before ($d pixels differ)"

xdotool windowfocus --sync "$win" key Escape
wait_exit "$DEMO_PID" 10
[ "$EXIT_CODE" = 0 ] || fail "Escape: exit code $EXIT_CODE"
echo "ok: Escape -> exit 0"
