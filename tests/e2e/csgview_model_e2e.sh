#!/usr/bin/env bash
# The viewer with an OpenSCAD CSG file on a desktop: it opens showing what
# csgsnap draws headless for it, a left drag turns the model, N switches to
# normal shading and names it in the title, L shows the leaves as csgsnap's
# --draw leaves does and back, a rewritten file is drawn anew, a
# rewrite with errors keeps the picture and says where on standard error, and
# Escape ends with code 0, printing (--report) a frame time for each drawing.
DEMO="$1"
BUILD="$(realpath "$2")"
source "$(dirname "$0")/lib.sh"
VIEW="$BUILD/tools/csgview/csgview"
SNAP="$BUILD/tools/csgsnap/csgsnap"
[ -x "$VIEW" ] || fail "no viewer at $VIEW (demo: $DEMO)"
[ -x "$SNAP" ] || fail "no csgsnap at $SNAP"

MODEL="$E2E_TMP/live.csg"
cat >"$MODEL" <<'EOF2'
difference() {
	color([0.9, 0.3, 0.2, 1]) {
		cube(size = [6, 4, 2], center = true);
	}
	cylinder($fn = 24, $fa = 12, $fs = 2, h = 4, r1 = 1.2, r2 = 1.2, center = true);
	multmatrix([[1, 0, 0, 2], [0, 1, 0, 0], [0, 0, 1, 1], [0, 0, 0, 1]]) {
		sphere($fn = 24, $fa = 12, $fs = 2, r = 1.5);
	}
}
EOF2
SECOND="$E2E_TMP/second.csg"
cat >"$SECOND" <<'EOF2'
intersection() {
	cube(size = [5, 5, 5], center = true);
	sphere($fn = 32, $fa = 12, $fs = 2, r = 3.2);
}
EOF2
timeout 60 "$SNAP" --scene "$MODEL" --size 800x600 --out "$E2E_TMP/rest.png" || fail "csgsnap failed"
timeout 60 "$SNAP" --scene "$MODEL" --size 800x600 --out "$E2E_TMP/normal.png" --shading normal || fail "csgsnap failed"
timeout 60 "$SNAP" --scene "$MODEL" --size 800x600 --out "$E2E_TMP/leaves.png" --shading normal --draw leaves || fail "csgsnap failed"
timeout 60 "$SNAP" --scene "$SECOND" --size 800x600 --out "$E2E_TMP/second.png" --shading normal || fail "csgsnap failed"

printf 'difference() {\n  cube(size = [1, 2]);\n  sphere(r = );\n}\n' >"$E2E_TMP/bad.csg"
rc=0; "$VIEW" "$E2E_TMP/bad.csg" >/dev/null 2>"$E2E_TMP/bad.err" || rc=$?
[ "$rc" = 1 ] && grep -q "bad.csg:3:14: " "$E2E_TMP/bad.err" ||
  fail "a bad file at start: exit $rc, $(cat "$E2E_TMP/bad.err")"

start_xvfb 1280x1024
xset r off || fail "cannot switch key auto-repeat off"
"$VIEW" "$MODEL" --report >"$E2E_TMP/out" 2>"$E2E_TMP/err" &
PID=$!
E2E_PIDS+=("$PID")
win=$(wait_window "csgview: live.csg - tree path, lit" 15) || fail "no viewer window: $(cat "$E2E_TMP/err")"
read -r WX WY w h < <(window_geometry "$win")
[ "$w $h" = "800 600" ] || fail "window is ${w}x${h}"
xdotool mousemove 1200 1000
settled_shot "$E2E_TMP/win-rest.png"
expect_match "$E2E_TMP/win-rest.png" "$E2E_TMP/rest.png" "at rest"

xdotool windowfocus --sync "$win"
xdotool key n
wait_window "csgview: live.csg - tree path, normals" 5 >/dev/null || fail "N did not switch to normals"
settled_shot "$E2E_TMP/win-normal.png"
expect_match "$E2E_TMP/win-normal.png" "$E2E_TMP/normal.png" "normal shading"
xdotool key l
wait_window "csgview: live.csg - leaves, normals" 5 >/dev/null || fail "L did not switch to the leaves"
settled_shot "$E2E_TMP/win-leaves.png"
expect_match "$E2E_TMP/win-leaves.png" "$E2E_TMP/leaves.png" "leaves"
xdotool key l
wait_window "csgview: live.csg - tree path, normals" 5 >/dev/null || fail "L did not switch back to the tree path"

left_drag_60 400 300
settled_shot "$E2E_TMP/win-turned.png"
moved=$(differing "$E2E_TMP/win-turned.png" "$E2E_TMP/win-normal.png")
echo "left drag: $moved pixels changed"
[ "$moved" -gt 5000 ] || fail "the left drag did not turn the model ($moved pixels changed)"

# Back to rest by a rewrite: the camera frames the new model, the turn stays.
cp "$SECOND" "$MODEL"
wait_line "$E2E_TMP/out" "reloaded"
printf 'cube(size = [1, 2, 3]\n' >"$MODEL"
wait_line "$E2E_TMP/err" "live.csg:2:1: "
wait_line "$E2E_TMP/err" "keeping the last good model"
settled_shot "$E2E_TMP/win-kept-a.png"
sleep 0.5
settled_shot "$E2E_TMP/win-kept-b.png"
d=$(differing "$E2E_TMP/win-kept-a.png" "$E2E_TMP/win-kept-b.png")
[ "$d" -lt 50 ] || fail "a file with errors left the picture unsteady ($d pixels)"
shown=$(differing "$E2E_TMP/win-kept-b.png" "$E2E_TMP/win-turned.png")
[ "$shown" -gt 1000 ] || fail "the rewritten model was not drawn ($shown pixels changed)"
echo "rewrite drawn ($shown pixels changed), bad rewrite kept: $(head -1 "$E2E_TMP/err")"

xdotool windowfocus --sync "$win" key Escape
wait_exit "$PID" 10
[ "$EXIT_CODE" = 0 ] || fail "Escape: exit code $EXIT_CODE"
echo "ok: Escape -> exit 0"
# --report: a median frame time for each drawing shown.
for drawing in "tree path" leaves; do
  grep -Eq "^csgview: $drawing: [1-9][0-9]* frames, median frame time [0-9]+\.[0-9]{3} ms$" "$E2E_TMP/out" ||
    fail "no frame report for the $drawing: $(cat "$E2E_TMP/out")"
done
echo "ok: $(grep -c 'median frame time' "$E2E_TMP/out") frame reports"
