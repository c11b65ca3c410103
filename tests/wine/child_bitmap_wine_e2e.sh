#!/usr/bin/env bash
# A known limitation of Wine, checked so that we notice when it goes: a child
# window that paints a bitmap with GDI over a window holding a WGL context
# shows black, even in the smallest plain Win32 program (child_bitmap_probe,
# none of the library in it), and even when repainted after every swap; over
# a window without GL the same child shows its bitmap. The image buttons are
# such children, so under Wine they show black over the GL window, and their
# Wine test checks clicks and shapes, not colours. On Windows a child window
# clipped out of its GL parent (WS_CLIPCHILDREN) keeps what GDI paints in it.
# If this test fails because the bitmap shows over GL, Wine has mended it:
# make imagebuttons_wine_e2e.sh check the buttons' colours and drop this test.
# Argument: child_bitmap_probe.exe.
PROBE="$(realpath "$1")"
source "$(dirname "$0")/lib.sh"
TITLE="Child bitmap probe"

# Colour name ("red", "green", "blue", "black" or the hex value) at a point of the client area.
colour_at() {
  local hex
  hex=$(import -window root -crop "1x1+$((WX + $1))+$((WY + $2))" +repage -depth 8 txt:- | awk 'NR == 2 { print $3 }')
  case "$hex" in
    "#FF0000") echo red ;;
    "#00FF00") echo green ;;
    "#0000FF") echo blue ;;
    "#000000") echo black ;;
    *) echo "$hex" ;;
  esac
}

start_wine 800x600
for mode in gl repaint no-gl; do
  args=()
  [ "$mode" = gl ] || args=("--$mode")
  start_windows_program "$PROBE" "${args[@]}"
  win=$(wait_window "$TITLE" 30) || fail "no window titled '$TITLE': $(cat "$E2E_TMP/err")"
  read -r WX WY _ _ < <(window_geometry "$win")
  # The window is mapped before the probe prints its layout.
  wait_line "$E2E_TMP/out" '^child ' 20
  read -r _ cx cy cw ch < <(tr -d '\r' <"$E2E_TMP/out" | grep '^child ') || fail "no child layout printed"
  # Frames and paints settle.
  sleep 3
  left=$(colour_at $((cx + cw / 4)) $((cy + ch / 2)))
  right=$(colour_at $((cx + 3 * cw / 4)) $((cy + ch / 2)))
  outside=$(colour_at $((cx + cw + 40)) $((cy + ch + 40)))
  echo "$mode: child shows $left | $right, the parent $outside"
  [ "$outside" = blue ] || fail "$mode: the parent is $outside, not blue"
  if [ "$mode" = no-gl ]; then
    [ "$left $right" = "red green" ] || fail "without GL the child shows $left | $right, not its bitmap"
  else
    [ "$left $right" != "red green" ] ||
      fail "$mode: Wine now shows the child's bitmap over GL; check the image buttons' colours and drop this test"
    [ "$left $right" = "black black" ] || fail "$mode: the child shows $left | $right, neither its bitmap nor black"
  fi
  xdotool windowfocus "$win" 2>/dev/null || true
  sleep 0.2
  xdotool key Escape
  wait_exit "$WIN_PID" 20
  [ "$EXIT_CODE" = 0 ] || fail "$mode: exit code $EXIT_CODE"
done
echo "ok: known limitation still there (a GDI-painted child of a GL window shows black under Wine)"
