#!/usr/bin/env bash
# The image-button example on a desktop: a button shows its hover and pressed
# images under the real pointer, a click inside its shape reaches the client
# (which prints "click <id>"), and a click in its transparent corner or between
# the star's points does not.
DEMO="$1"
BUILD="$2"
source "$(dirname "$0")/lib.sh"
TOOL="$BUILD/tools/imagebuttons/imagebuttons"
TITLE="Orvane image buttons"
[ -x "$TOOL" ] || fail "no example program at $TOOL (demo: $DEMO)"

# Face colours of the generated images (tools/imagebuttons/button_images.h).
ROUND_NORMAL="#C82828"
ROUND_HOVER="#FA8C8C"
ROUND_PRESSED="#6E0A0A"
STAR_NORMAL="#E6B41E"
MAGENTA="#FF00FF"

# Colour of one screen pixel as #RRGGBB.
pixel() {
  { import -window root -crop "1x1+$1+$2" -depth 8 txt:- 2>/dev/null || true; } | awk 'NR == 2 { print $3 }'
}

# Waits up to 5 seconds for the pixel to take the colour.
wait_pixel() {
  local x="$1" y="$2" want="$3" what="$4" got=""
  for _ in $(seq 50); do
    got=$(pixel "$x" "$y")
    [ "$got" = "$want" ] && return 0
    sleep 0.1
  done
  fail "$what: pixel ($x, $y) is $got, wanted $want"
}

clicks() { grep -c '^click ' "$E2E_TMP/out" || true; }

# Waits up to 5 seconds for the number of clicks printed to reach $1.
wait_clicks() {
  for _ in $(seq 50); do
    [ "$(clicks)" -ge "$1" ] && return 0
    sleep 0.1
  done
  fail "expected $1 clicks, saw: $(grep '^click ' "$E2E_TMP/out" | tr '\n' ' ')"
}

start_xvfb 1024x768
mkdir -p "$E2E_TMP/images"
"$TOOL" --dir "$E2E_TMP/images" >"$E2E_TMP/out" 2>"$E2E_TMP/err" &
PID=$!
E2E_PIDS+=("$PID")
win=$(wait_window "$TITLE" 15) || fail "no window titled '$TITLE': $(cat "$E2E_TMP/err")"
read -r wx wy _ _ < <(window_geometry "$win")
for _ in $(seq 50); do
  [ "$(grep -c '^button ' "$E2E_TMP/out")" -ge 3 ] && break
  sleep 0.1
done
read -r _ _ rx ry rw rh < <(grep '^button 101 ' "$E2E_TMP/out") || fail "no layout for button 101"
read -r _ _ sx sy sw sh < <(grep '^button 103 ' "$E2E_TMP/out") || fail "no layout for button 103"
[ "$rw" -gt 0 ] && [ "$sw" -gt 0 ] || fail "buttons without size: $(cat "$E2E_TMP/out")"

# Screen positions: the round button's centre and its transparent corner,
# the star's centre and a point below its centre between the two lower points.
rcx=$((wx + rx + rw / 2)); rcy=$((wy + ry + rh / 2))
cornerx=$((wx + rx + 1)); cornery=$((wy + ry + 1))
scx=$((wx + sx + sw / 2)); scy=$((wy + sy + sh / 2))
gapx=$scx; gapy=$((wy + sy + sh - 4))

# Pointer away: normal images; the corners show the scene, not magenta.
xdotool mousemove 1000 740
sleep 0.3
wait_pixel "$rcx" "$rcy" "$ROUND_NORMAL" "round button at rest"
wait_pixel "$scx" "$scy" "$STAR_NORMAL" "star button at rest"
[ "$(pixel "$cornerx" "$cornery")" != "$MAGENTA" ] || fail "the round button's corner is drawn magenta"
[ "$(pixel "$gapx" "$gapy")" != "$MAGENTA" ] || fail "the star's background is drawn magenta"
echo "ok: normal images, transparent parts show the scene"

# Over the round button: its pixels turn to the hover image; pressed while held.
xdotool mousemove "$rcx" "$rcy"
wait_pixel "$rcx" "$rcy" "$ROUND_HOVER" "round button under the pointer"
echo "ok: hover image under the pointer"
xdotool mousedown 1
wait_pixel "$rcx" "$rcy" "$ROUND_PRESSED" "round button held down"
xdotool mouseup 1
wait_clicks 1
[ "$(grep '^click ' "$E2E_TMP/out" | tail -n1)" = "click 101" ] || fail "wrong click: $(grep '^click ' "$E2E_TMP/out")"
# After the release the normal image is back until the pointer moves.
wait_pixel "$rcx" "$rcy" "$ROUND_NORMAL" "round button after the release"
echo "ok: press shows the pressed image, release delivers click 101"

# The transparent corner: inside the button's rectangle but not its shape.
xdotool mousemove "$cornerx" "$cornery"
sleep 0.3
xdotool click 1
sleep 1
[ "$(clicks)" = 1 ] || fail "a click in the transparent corner was delivered: $(grep '^click ' "$E2E_TMP/out" | tr '\n' ' ')"
wait_pixel "$rcx" "$rcy" "$ROUND_NORMAL" "round button with the pointer in its corner"
echo "ok: click in the transparent corner delivers nothing"

# The star: between its lower points nothing, inside it a click.
xdotool mousemove "$gapx" "$gapy"
sleep 0.3
xdotool click 1
sleep 1
[ "$(clicks)" = 1 ] || fail "a click between the star's points was delivered"
xdotool mousemove "$scx" "$scy"
sleep 0.3
xdotool click 1
wait_clicks 2
[ "$(grep '^click ' "$E2E_TMP/out" | tail -n1)" = "click 103" ] || fail "wrong click: $(grep '^click ' "$E2E_TMP/out")"
echo "ok: star shape: click 103 inside, nothing between its points"

xdotool mousemove 1000 740
sleep 0.3
xdotool windowfocus --sync "$win" key Escape
wait_exit "$PID" 10
[ "$EXIT_CODE" = 0 ] || fail "Escape: exit code $EXIT_CODE"
[ ! -s "$E2E_TMP/err" ] || fail "unexpected standard error: $(cat "$E2E_TMP/err")"
echo "ok: Escape ends the example with 0"
