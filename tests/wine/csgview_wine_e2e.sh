#!/usr/bin/env bash
# The Windows build of the scene viewer under Wine: a file with errors is
# refused before any window (exit 1, the Linux words); a good one opens an
# 800 x 600 window titled after it whose picture matches the Linux csgsnap's
# picture of the scene, P switches the CSG path in the title, a rewritten file
# is drawn anew, a rewrite with errors keeps the picture and says why on
# standard error, and Escape ends it with exit code 0.
#
# Pictures are compared as in the desktop tests: fewer than 0.5 % of the pixels
# may differ by more than 8 % (compare -metric AE -fuzz 8%).
# Arguments: csgview.exe, the Linux csgsnap.
VIEWEXE="$(realpath "$1")"
SNAP="$(realpath "$2")"
source "$(dirname "$0")/lib.sh"
[ -x "$SNAP" ] || fail "no Linux csgsnap at $SNAP"
# What the viewer wrote, without the carriage returns of Windows text output.
out() { tr -d '\r' <"$E2E_TMP/$1"; }
# Waits up to 30 s for the first frame: the window is mapped before it is drawn,
# and a still black window would pass for a settled picture.
wait_drawn() {
  for _ in $(seq 120); do
    shot "$E2E_TMP/first.png"
    [ "$(convert "$E2E_TMP/first.png" -format "%k" info:)" -gt 1 ] && return 0
    sleep 0.25
  done
  fail "the window stayed one colour"
}
# Replaces the scene file whole (by renaming), so that the viewer never reads
# it half written: a file caught empty would be a good, empty scene.
put_scene() {
  cat >"$WORK/next.scene"
  mv "$WORK/next.scene" "$SCENE"
}

WORK="$E2E_TMP/work"
mkdir -p "$WORK"
SCENE="$WORK/live.scene"
cat >"$SCENE" <<'EOF'
A box -3 -2 0 3 2 1.5
B cylinder -1.2 0 -1 3 0.8 color 0.2 0.6 1
B box 0.5 -3 0.5 2 3 1 color 1 0.8 0.2
C box -5 -4 -0.2 5 4 0 color 0.5 0.5 0.45
EOF
cat >"$WORK/second.scene" <<'EOF'
A cylinder 0 0 0 3 2.5 40 color 0.3 0.8 0.3
B box -3 -0.6 1 3 0.6 2 color 1 1 0
C box -5 -4 -0.2 5 4 0 color 0.5 0.5 0.45
EOF
timeout 60 "$SNAP" --scene "$SCENE" --out "$E2E_TMP/rest.png" || fail "csgsnap failed"
timeout 60 "$SNAP" --scene "$WORK/second.scene" --out "$E2E_TMP/second.png" --csg robust || fail "csgsnap failed"

start_wine 1280x1024

# A file with errors: refused before any window, as on Linux.
printf 'A box 0 0 0 1 1\n' >"$WORK/bad.scene"
rc=0
(cd "$WORK" && timeout 60 wine "$VIEWEXE" bad.scene) >"$E2E_TMP/bad.out" 2>"$E2E_TMP/bad.err" || rc=$?
[ "$rc" = 1 ] || fail "a bad file at start: exit $rc"
[ "$(out bad.err)" = "$(printf 'bad.scene:1: box expects X0 Y0 Z0 X1 Y1 Z1, got 5 values\ncsgview: nothing to show from bad.scene')" ] ||
  fail "a bad file at start: $(out bad.err)"
echo "ok: a bad file at start -> exit 1, $(out bad.err | head -1)"

start_windows_program "$VIEWEXE" "$(windows_path "$SCENE")"
win=$(wait_window "csgview: live.scene - fast path" 60) || fail "no viewer window: $(out err)"
read -r WX WY w h < <(window_geometry "$win")
[ "$w $h" = "800 600" ] || fail "the client area is ${w}x${h}"
echo "window 'csgview: live.scene - fast path': client area ${w}x${h} at $WX,$WY"
xdotool mousemove 1200 1000
wait_drawn
settled_shot "$E2E_TMP/win-rest.png" 60
expect_match "$E2E_TMP/win-rest.png" "$E2E_TMP/rest.png" "at rest"

# P: the robust path, named in the title.
xdotool windowfocus "$win" 2>/dev/null || true
sleep 0.2
xdotool key p
wait_window "csgview: live.scene - robust path" 10 >/dev/null || fail "P did not switch to the robust path"
echo "ok: P -> robust path, in the title"

# A rewritten file is drawn anew.
put_scene <"$WORK/second.scene"
wait_line "$E2E_TMP/out" "reloaded" 20
settled_shot "$E2E_TMP/win-second.png" 60
expect_match "$E2E_TMP/win-second.png" "$E2E_TMP/second.png" "rewritten file"

# A rewrite with an error: the picture stays and standard error says why.
printf 'A box 0 0 0 1 1 1\nB cylinder 0 0 0 1\n' | put_scene
wait_line "$E2E_TMP/err" "live.scene:2: cylinder expects X Y Z0 Z1 R \[N\], got 4 values" 20
wait_line "$E2E_TMP/err" "keeping the last good scene" 20
settled_shot "$E2E_TMP/win-kept.png" 60
d=$(differing "$E2E_TMP/win-kept.png" "$E2E_TMP/win-second.png")
echo "bad rewrite: $d pixels changed"
[ "$d" -lt 50 ] || fail "a file with errors changed the picture ($d pixels); the viewer said: $(out out) $(out err)"

xdotool windowfocus "$win" 2>/dev/null || true
sleep 0.2
xdotool key Escape
wait_exit "$WIN_PID" 20
[ "$EXIT_CODE" = 0 ] || fail "Escape: exit code $EXIT_CODE"
echo "ok: Escape -> exit 0"
