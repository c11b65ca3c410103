#!/usr/bin/env bash
# The scene viewer on a desktop: it opens a scene file showing what csgsnap
# draws headless for it, a left drag turns the scene, P switches the CSG path
# and names it in the title, D shows and hides the cut-away solids' outlines,
# a rewritten file is drawn anew, a rewrite with errors keeps the picture and
# says why on standard error, and Escape ends with code 0.
#
# Pictures are compared as in the castle's test: the count of pixels whose
# colour differs by more than 8 % must stay below 0.5 % of the 800 x 600.
DEMO="$1"
BUILD="$(realpath "$2")"
source "$(dirname "$0")/lib.sh"
VIEW="$BUILD/tools/csgview/csgview"
SNAP="$BUILD/tools/csgsnap/csgsnap"
[ -x "$VIEW" ] || fail "no viewer at $VIEW (demo: $DEMO)"
[ -x "$SNAP" ] || fail "no csgsnap at $SNAP"

SCENE="$E2E_TMP/live.scene"
cat >"$SCENE" <<'EOF'
A box -3 -2 0 3 2 1.5
B cylinder -1.2 0 -1 3 0.8 color 0.2 0.6 1
B box 0.5 -3 0.5 2 3 1 color 1 0.8 0.2
C box -5 -4 -0.2 5 4 0 color 0.5 0.5 0.45
EOF
SECOND="$E2E_TMP/second.scene"
cat >"$SECOND" <<'EOF'
A cylinder 0 0 0 3 2.5 40 color 0.3 0.8 0.3
B box -3 -0.6 1 3 0.6 2 color 1 1 0
C box -5 -4 -0.2 5 4 0 color 0.5 0.5 0.45
EOF
timeout 60 "$SNAP" --scene "$SCENE" --out "$E2E_TMP/rest.png" || fail "csgsnap failed"
timeout 60 "$SNAP" --scene "$SCENE" --out "$E2E_TMP/turned.png" --yrot 60 || fail "csgsnap failed"
timeout 60 "$SNAP" --scene "$SECOND" --out "$E2E_TMP/second.png" --yrot 60 --csg exact || fail "csgsnap failed"

# Refusals come before any window: bad arguments (exit 2), a file with errors (exit 1).
rc=0; "$VIEW" --bogus >/dev/null 2>"$E2E_TMP/bogus.err" || rc=$?
[ "$rc" = 2 ] && grep -q "unknown argument --bogus" "$E2E_TMP/bogus.err" || fail "--bogus: exit $rc"
printf 'A box 0 0 0 1 1\n' >"$E2E_TMP/bad.scene"
rc=0; "$VIEW" "$E2E_TMP/bad.scene" >/dev/null 2>"$E2E_TMP/bad.err" || rc=$?
[ "$rc" = 1 ] && grep -q "bad.scene:1: box expects X0 Y0 Z0 X1 Y1 Z1, got 5 values" "$E2E_TMP/bad.err" ||
  fail "a bad file at start: exit $rc, $(cat "$E2E_TMP/bad.err")"

start_xvfb 1280x1024
xset r off || fail "cannot switch key auto-repeat off"
"$VIEW" "$SCENE" >"$E2E_TMP/out" 2>"$E2E_TMP/err" &
PID=$!
E2E_PIDS+=("$PID")
win=$(wait_window "csgview: live.scene - fast path" 15) || fail "no viewer window: $(cat "$E2E_TMP/err")"
read -r WX WY w h < <(window_geometry "$win")
[ "$w $h" = "800 600" ] || fail "window is ${w}x${h}"
xdotool mousemove 1200 1000
settled_shot "$E2E_TMP/win-rest.png"
expect_match "$E2E_TMP/win-rest.png" "$E2E_TMP/rest.png" "at rest"

# Left drag 60 px to the right: the scene turns 60 degrees about its vertical.
left_drag_60 400 300
settled_shot "$E2E_TMP/win-turned.png"
moved=$(differing "$E2E_TMP/win-turned.png" "$E2E_TMP/win-rest.png")
d=$(differing "$E2E_TMP/win-turned.png" "$E2E_TMP/turned.png")
echo "left drag: $moved pixels changed; $d differ from csgsnap --yrot 60"
[ "$moved" -gt 10000 ] || fail "the left drag did not turn the scene ($moved pixels changed)"
[ "$d" -lt "$E2E_LIMIT" ] || fail "after the drag the window does not match csgsnap --yrot 60 ($d pixels differ)"

# P: fast, robust, tree, exact, named in the title.
xdotool windowfocus --sync "$win"
xdotool key p
wait_window "csgview: live.scene - robust path" 5 >/dev/null || fail "P did not switch to the robust path"
xdotool key p
wait_window "csgview: live.scene - tree path" 5 >/dev/null || fail "P did not switch to the tree path"
xdotool key p
wait_window "csgview: live.scene - exact path" 5 >/dev/null || fail "P did not switch to the exact path"
echo "P: fast -> robust -> tree -> exact, in the title"

# D: the outlines of the cut-away solids appear, and go again.
settled_shot "$E2E_TMP/win-exact.png"
xdotool key d
settled_shot "$E2E_TMP/win-debug.png"
lines=$(differing "$E2E_TMP/win-debug.png" "$E2E_TMP/win-exact.png")
xdotool key d
settled_shot "$E2E_TMP/win-nodebug.png"
back=$(differing "$E2E_TMP/win-nodebug.png" "$E2E_TMP/win-exact.png")
echo "D: $lines pixels of outlines, $back left after D again"
[ "$lines" -gt 200 ] || fail "D showed no outlines ($lines pixels changed)"
[ "$back" -lt 50 ] || fail "D again did not hide the outlines ($back pixels differ)"

# A rewritten file is drawn anew (still turned, now on the exact path).
cp "$SECOND" "$SCENE"
wait_line "$E2E_TMP/out" "reloaded"
settled_shot "$E2E_TMP/win-second.png"
expect_match "$E2E_TMP/win-second.png" "$E2E_TMP/second.png" "rewritten file"

# A rewrite with an error: the picture stays and standard error says why.
printf 'A box 0 0 0 1 1 1\nB cylinder 0 0 0 1\n' >"$SCENE"
wait_line "$E2E_TMP/err" "live.scene:2: cylinder expects X Y Z0 Z1 R \[N\], got 4 values"
wait_line "$E2E_TMP/err" "keeping the last good scene"
sleep 0.5
settled_shot "$E2E_TMP/win-kept.png"
d=$(differing "$E2E_TMP/win-kept.png" "$E2E_TMP/win-second.png")
echo "bad rewrite: $d pixels changed; stderr: $(head -1 "$E2E_TMP/err")"
[ "$d" -lt 50 ] || fail "a file with errors changed the picture ($d pixels)"

xdotool windowfocus --sync "$win" key Escape
wait_exit "$PID" 10
[ "$EXIT_CODE" = 0 ] || fail "Escape: exit code $EXIT_CODE"
echo "ok: Escape -> exit 0"
