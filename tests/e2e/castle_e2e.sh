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
[ -x "$SNAP" ] || fail "no csgsnap at $SNAP"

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
expect_match "$E2E_TMP/win-rest.png" "$E2E_TMP/rest.png" "at rest"

# Left drag 60 px to the right: 1 degree per pixel, so YROT becomes 60.
left_drag_60 300 300
settled_shot "$E2E_TMP/win-turned.png"
moved=$(differing "$E2E_TMP/win-turned.png" "$E2E_TMP/win-rest.png")
echo "left drag: $moved pixels changed"
[ "$moved" -gt 20000 ] || fail "the left drag did not change the picture ($moved pixels)"
# Matching the headless picture for YROT 60 also shows the light turned with
# the scene: the shading of every face depends on where the light is.
expect_match "$E2E_TMP/win-turned.png" "$E2E_TMP/turned.png" "after the drag"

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
expect_match "$E2E_TMP/win-plain.png" "$E2E_TMP/turned-plain.png" "T held"

hold_t_until on
shot "$E2E_TMP/win-again.png"
expect_match "$E2E_TMP/win-again.png" "$E2E_TMP/turned.png" "T held again"

xdotool windowfocus --sync "$win" key Escape
wait_exit "$DEMO_PID" 10
[ "$EXIT_CODE" = 0 ] || fail "Escape: exit code $EXIT_CODE"
echo "ok: Escape -> exit 0"
