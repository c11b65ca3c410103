# Shared helpers for the desktop end-to-end tests: a private Xvfb display,
# answering the start-up question box, finding windows, and clean-up that
# kills only the processes the test started. Source it from a *_e2e.sh script.
set -euo pipefail

E2E_PIDS=()
E2E_TMP=$(mktemp -d)

e2e_cleanup() {
  local pid
  for pid in "${E2E_PIDS[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  sleep 0.2
  for pid in "${E2E_PIDS[@]}"; do
    kill -9 "$pid" 2>/dev/null || true
  done
  rm -rf "$E2E_TMP"
}
trap e2e_cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  if [ -n "${DISPLAY:-}" ]; then
    import -window root "$E2E_TMP/failure.png" 2>/dev/null && echo "(screen at failure: $E2E_TMP/failure.png)" >&2 || true
  fi
  exit 1
}

source "$(dirname "${BASH_SOURCE[0]}")/xvfb.sh"

# Starts a private Xvfb (tests/e2e/xvfb.sh) with the given screen size
# (default 1280x1024); further arguments go to Xvfb.
start_xvfb() {
  local size="${1:-1280x1024}"
  shift || true
  xvfb_start "$size" "$E2E_TMP" "$@" || fail "no private X display"
  E2E_PIDS+=("$XVFB_PID")
}

# Waits (up to $2 seconds, default 10) for a window with exactly this title; prints its id.
wait_window() {
  local title="$1" limit="${2:-10}" id
  for _ in $(seq $((limit * 10))); do
    # xdotool cannot read SDL's UTF-8 titles; xwininfo lists them. Only a
    # window on the screen counts.
    for id in $(xwininfo -root -tree 2>/dev/null | awk -v t="\"${title}\":" 'index($0, t) { print $1 }' || true); do
      if xwininfo -id "$id" 2>/dev/null | grep -q "Map State: IsViewable"; then
        echo "$id"
        return 0
      fi
    done
    sleep 0.1
  done
  return 1
}

# Waits (up to $3 seconds, default 10) for a line matching $2 in file $1;
# carriage returns (Windows text output) are ignored.
wait_line() {
  local file="$1" pattern="$2" limit="${3:-10}"
  for _ in $(seq $((limit * 10))); do
    tr -d '\r' <"$file" 2>/dev/null | grep -q "$pattern" && return 0
    sleep 0.1
  done
  fail "no line '$pattern' in $file: $(tr -d '\r' <"$file" 2>/dev/null)"
}

# Prints "x y width height" of a window (absolute position, inner size).
window_geometry() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/{x=$NF} /Absolute upper-left Y/{y=$NF} /Width:/{w=$NF} /Height:/{h=$NF} END{print x, y, w, h}'
}

# Clicks the button labelled by position (1 = first from the left) in a
# message box, found by looking for runs of button face in a row of its image.
click_box_button() {
  local id="$1" index="$2" x y w h row runs
  read -r x y w h < <(window_geometry "$id")
  import -window root -crop "${w}x${h}+${x}+${y}" +repage "$E2E_TMP/box.png"
  for row in $(seq $((h / 2)) $((h - 4))); do
    runs=$(convert "$E2E_TMP/box.png" -crop "${w}x1+0+${row}" +repage txt:- | awk -v W="$w" '
      NR == 1 { next }
      { split($1, p, "[,:]"); c[p[1]] = $3 }
      END {
        bg = c[1]; n = 0; start = -1
        for (i = 0; i < W; i++) {
          on = (c[i] != bg)
          if (on && start < 0) start = i
          if ((!on || i == W - 1) && start >= 0) {
            end = on ? i : i - 1
            if (end - start > 30) { n++; printf "%d ", (start + end) / 2 }
            start = -1
          }
        }
        print ""
      }')
    # shellcheck disable=SC2206
    local centres=($runs)
    if [ "${#centres[@]}" -ge 2 ]; then
      xdotool mousemove $((x + centres[index - 1])) $((y + row + 3)) click 1
      return 0
    fi
  done
  fail "no buttons found in message box $id"
}

# Waits up to $2 seconds for process $1 (a child of this shell) to end and
# sets EXIT_CODE; fails if it is still running. Call it directly, not in $(...).
wait_exit() {
  local pid="$1" limit="${2:-10}"
  for _ in $(seq $((limit * 10))); do
    if ! kill -0 "$pid" 2>/dev/null; then
      EXIT_CODE=0
      wait "$pid" || EXIT_CODE=$?
      return 0
    fi
    sleep 0.1
  done
  fail "process $pid still running after ${limit}s"
}

# Starts the demo in its folder (textures beside it); sets DEMO_PID.
start_demo() {
  local binary="$1"
  (cd "$(dirname "$binary")" && exec "$binary") >"$E2E_TMP/demo.out" 2>"$E2E_TMP/demo.err" &
  DEMO_PID=$!
  E2E_PIDS+=("$DEMO_PID")
}

# Answers the start-up question: 1 = Yes, 2 = No.
answer_question() {
  local box
  box=$(wait_window "Video!" 10) || fail "no start-up question box (program $(kill -0 "$DEMO_PID" 2>/dev/null && echo running || echo ended); its stderr: $(cat "$E2E_TMP/demo.err" 2>/dev/null); windows: $(xwininfo -root -tree 2>/dev/null | grep -c '"' || true))"
  click_box_button "$box" "$1"
}

# ---- pictures of an 800 x 600 client area at WX,WY -------------------------
# Pictures are compared with ImageMagick: the count of pixels whose colour
# differs by more than 8 %. Against a headless picture of the same state the
# tests allow fewer than 0.5 % of the pixels (E2E_LIMIT): enough for the
# rasterisation differences between a window's context and the headless one,
# not for another picture.
E2E_LIMIT=2400

# Pixels of $1 and $2 that differ by more than 8 %.
differing() {
  compare -metric AE -fuzz 8% "$1" "$2" null: 2>&1 | awk '{print int($1)}' || true
}

shot() {
  import -window root -crop "800x600+${WX}+${WY}" +repage "$1"
}

# Takes the shot once the picture has stopped changing (programs of the library
# take one message per frame, so a burst of input takes some frames to arrive);
# waits up to $2 quarter-seconds (default 40).
settled_shot() {
  local i tries="${2:-40}"
  shot "$1"
  for i in $(seq "$tries"); do
    sleep 0.25
    shot "$E2E_TMP/next.png"
    [ "$(differing "$1" "$E2E_TMP/next.png")" = 0 ] && return 0
    mv "$E2E_TMP/next.png" "$1"
  done
  fail "the picture keeps changing"
}

# A left drag of 60 px to the right from client point ($1, $2), in 10 px steps
# (1 degree per pixel: the scene turns 60 degrees); the pointer then leaves.
left_drag_60() {
  local x0=$((WX + $1)) y0=$((WY + $2)) step
  xdotool mousemove --sync "$x0" "$y0"
  sleep 0.3
  xdotool mousedown 1
  for step in 10 20 30 40 50 60; do
    xdotool mousemove --sync "$((x0 + step))" "$y0"
    sleep 0.05
  done
  sleep 0.3
  xdotool mouseup 1
  xdotool mousemove 1200 1000
}

# Fails unless picture $1 matches reference $2 within E2E_LIMIT; $3 names the state.
expect_match() {
  local d
  d=$(differing "$1" "$2")
  echo "$3: $d of 480000 pixels differ from the headless picture by more than 8%"
  [ "$d" -lt "$E2E_LIMIT" ] || fail "$3: the window does not match the headless picture ($d pixels differ)"
}
