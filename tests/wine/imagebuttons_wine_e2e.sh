#!/usr/bin/env bash
# The Windows build of the image-button example under Wine: a click inside the
# round button's shape and inside the star reaches the client ("click <id>"),
# clicks in the round button's transparent corner and between the star's
# points do not, and Escape ends it with exit code 0. (The buttons' colours
# are not checked: Wine shows GDI-painted child windows of a GL window black,
# as child_bitmap_wine_e2e.sh shows with a plain Win32 program.)
# Argument: imagebuttons.exe.
TOOL="$(realpath "$1")"
source "$(dirname "$0")/lib.sh"
TITLE="Orvane image buttons"
# What the example printed, without the carriage returns of Windows text output.
out() { tr -d '\r' <"$E2E_TMP/out"; }
clicks() { out | grep -c '^click ' || true; }
wait_clicks() {
  for _ in $(seq 50); do
    [ "$(clicks)" -ge "$1" ] && return 0
    sleep 0.1
  done
  fail "expected $1 clicks, saw: $(out | grep '^click ' | tr '\n' ' ')"
}

start_wine 1024x768
mkdir -p "$E2E_TMP/images"
start_windows_program "$TOOL" --dir "$(windows_path "$E2E_TMP/images")"
win=$(wait_window "$TITLE" 30) || fail "no window titled '$TITLE': $(cat "$E2E_TMP/err")"
read -r wx wy _ _ < <(window_geometry "$win")
for _ in $(seq 100); do
  [ "$(out | grep -c '^button ')" -ge 3 ] && break
  sleep 0.1
done
read -r _ _ rx ry rw rh < <(out | grep '^button 101 ') || fail "no layout for button 101"
read -r _ _ sx sy sw sh < <(out | grep '^button 103 ') || fail "no layout for button 103"
[ "$rw" -gt 0 ] && [ "$sw" -gt 0 ] || fail "buttons without size: $(out)"
# Positions are printed in client coordinates; the X window Wine makes
# without a window manager is the client area.
rcx=$((wx + rx + rw / 2)); rcy=$((wy + ry + rh / 2))
cornerx=$((wx + rx + 1)); cornery=$((wy + ry + 1))
scx=$((wx + sx + sw / 2)); scy=$((wy + sy + sh / 2))
gapx=$scx; gapy=$((wy + sy + sh - 4))


xdotool mousemove "$rcx" "$rcy"
sleep 0.3
xdotool mousedown 1
sleep 0.2
xdotool mouseup 1
wait_clicks 1
[ "$(out | grep '^click ' | tail -n1)" = "click 101" ] || fail "wrong click: $(out | grep '^click ')"
echo "ok: click inside the round button delivers click 101"

xdotool mousemove "$cornerx" "$cornery"
sleep 0.3
xdotool click 1
sleep 1
[ "$(clicks)" = 1 ] || fail "a click in the transparent corner was delivered: $(out | grep '^click ' | tr '\n' ' ')"
xdotool mousemove "$gapx" "$gapy"
sleep 0.3
xdotool click 1
sleep 1
[ "$(clicks)" = 1 ] || fail "a click between the star's points was delivered"
echo "ok: clicks in the transparent parts deliver nothing"

xdotool mousemove "$scx" "$scy"
sleep 0.3
xdotool click 1
wait_clicks 2
[ "$(out | grep '^click ' | tail -n1)" = "click 103" ] || fail "wrong click: $(out | grep '^click ')"
echo "ok: click inside the star delivers click 103"

xdotool mousemove 1000 740
xdotool windowfocus "$win" 2>/dev/null || true
sleep 0.2
xdotool key Escape
wait_exit "$WIN_PID" 20
[ "$EXIT_CODE" = 0 ] || fail "Escape: exit code $EXIT_CODE"
echo "ok: Escape ends the example with 0"
