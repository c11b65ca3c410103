#!/usr/bin/env bash
# Whole processes, start to PNG, at the same size: csgsnap on M.csg against
# OpenSCAD's preview of M.scad (under a private Xvfb), in interleaved rounds,
# then OpenSCAD's exact render in rounds of its own, so that the two programs
# compared alternate only with each other; prints each program's median in
# seconds and csgsnap's share of the preview's time. OpenSCAD is a peer, not
# part of the project: install it (apt-get install openscad) to run this.
# With --grouped each program's rounds run back to back instead, each timed
# right after itself. With --paired each round runs each program twice in a
# row and times the second run only: each is timed right after itself, as
# when grouped, while the rounds still alternate, so that the machine's
# speed, which can move by a fifth within minutes, weighs on both alike.
# Usage: bench/openscad_compare.sh [--rounds N] [--no-render] [--grouped | --paired] M.scad... (M.csg beside each)
# Environment: BUILD (default build), SIZE (default 800x600).
set -euo pipefail
export LC_NUMERIC=C  # a point in the clock readings bc takes
ROUNDS=3
RENDER=1
GROUPED=0
PAIRED=0
while [ $# -gt 0 ]; do
  case "$1" in
    --rounds) ROUNDS="$2"; shift 2 ;;
    --no-render) RENDER=0; shift ;;
    --grouped) GROUPED=1; shift ;;
    --paired) PAIRED=1; shift ;;
    *) break ;;
  esac
done
[ $# -gt 0 ] || { echo "usage: $0 [--rounds N] [--no-render] [--grouped | --paired] M.scad..." >&2; exit 2; }
BUILD="$(realpath "${BUILD:-build}")"
SIZE="${SIZE:-800x600}"
SNAP="$BUILD/tools/csgsnap/csgsnap"
MODELS=()
for m in "$@"; do MODELS+=("$(realpath "$m")"); done
source "$(dirname "$0")/../tests/e2e/lib.sh"
[ -x "$SNAP" ] || fail "no csgsnap at $SNAP"
command -v openscad >/dev/null || fail "openscad is not installed"
# Without -noreset the X server resets itself each time its last client, the
# preview, disconnects: some 40 ms of one core's work right after the preview
# has exited, charged to whichever program runs next (csgsnap, taking turns;
# the preview itself, grouped). A desktop's server, with other clients
# connected, never resets.
start_xvfb 1280x1024 -noreset

# Seconds one command takes, its output discarded. Read from bash's own
# clock: a `date` process on each side would add its start and exit, some
# 7 ms on this VM, to every figure.
seconds() {
  local t0 t1
  t0=$EPOCHREALTIME
  "$@" >/dev/null 2>&1 || fail "failed: $*"
  t1=$EPOCHREALTIME
  echo "$t1 - $t0" | bc -l
}
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

printf '%-28s %7s %9s %9s %9s %7s\n' model leaves csgsnap preview render ratio
for m in "${MODELS[@]}"; do
  csg="${m%.scad}.csg"
  [ -f "$csg" ] || fail "no $csg beside $m"
  : >"$E2E_TMP/snap" ; : >"$E2E_TMP/preview" ; : >"$E2E_TMP/render"
  snap() { seconds "$SNAP" --scene "$csg" --out "$E2E_TMP/s.png" --size "$SIZE" >>"$E2E_TMP/snap"; }
  preview() { seconds openscad --preview -o "$E2E_TMP/p.png" --imgsize="${SIZE/x/,}" "$m" >>"$E2E_TMP/preview"; }
  render() {
    if [ "$RENDER" = 1 ]; then
      seconds openscad --render -o "$E2E_TMP/r.png" --imgsize="${SIZE/x/,}" "$m" >>"$E2E_TMP/render"
    fi
  }
  if [ "$GROUPED" = 1 ]; then
    for _ in $(seq "$ROUNDS"); do snap; done
    for _ in $(seq "$ROUNDS"); do preview; done
  elif [ "$PAIRED" = 1 ]; then
    for _ in $(seq "$ROUNDS"); do snap; snap; preview; preview; done
  else
    for _ in $(seq "$ROUNDS"); do snap; preview; done
  fi
  if [ "$PAIRED" = 1 ]; then
    for _ in $(seq "$ROUNDS"); do render; render; done
    # Every other time, the second of each pair, is kept.
    for f in snap preview render; do
      [ -s "$E2E_TMP/$f" ] && awk 'NR % 2 == 0' "$E2E_TMP/$f" >"$E2E_TMP/$f.kept" && mv "$E2E_TMP/$f.kept" "$E2E_TMP/$f"
    done
  else
    for _ in $(seq "$ROUNDS"); do render; done
  fi
  leaves=$(grep -cE '^\s*(cube|sphere|cylinder|polyhedron|linear_extrude|rotate_extrude)\(' "$csg" || true)
  s=$(median <"$E2E_TMP/snap")
  p=$(median <"$E2E_TMP/preview")
  r=-
  [ "$RENDER" = 1 ] && r=$(printf '%.3f' "$(median <"$E2E_TMP/render")")
  printf '%-28s %7s %9.3f %9.3f %9s %7.2f\n' "$(basename "$m" .scad)" "$leaves" "$s" "$p" "$r" "$(echo "$s / $p" | bc -l)"
done
