#!/usr/bin/env bash
# The castle frame through every path, untextured, in csgsnap runs that
# alternate between the program as it is (freed memory kept) and the same
# program with glibc's allocator tuned by hand through the environment
# (MALLOC_TOP_PAD_, MALLOC_TRIM_THRESHOLD_, MALLOC_MMAP_THRESHOLD_); with a
# third argument, also another csgsnap (an older build, say) as it is.
# Prints, per path and view, the median over the rounds of each run's median
# frame time, and the page faults per frame.
# Usage: bench/allocator_compare.sh [BUILD_DIR] [ROUNDS] [OTHER_CSGSNAP]
set -euo pipefail
BUILD="$(realpath "${1:-build}")"
ROUNDS="${2:-5}"
OTHER="${3:-}"
SNAP="$BUILD/tools/csgsnap/csgsnap"
ASSETS="$BUILD/demo"
FRAMES=60
OUT=$(mktemp -d)
trap 'rm -rf "$OUT"' EXIT
tuned=(env MALLOC_TOP_PAD_=67108864 MALLOC_TRIM_THRESHOLD_=268435456 MALLOC_MMAP_THRESHOLD_=268435456)

# Runs one csgsnap; appends "ms faults" to the named file.
run() {
  local file="$1"
  shift
  "$@" --frames "$FRAMES" --texture off --assets "$ASSETS" --out "$OUT/pic.png" | tail -1 |
    sed -E 's/.*median frame time: ([0-9.]+) ms(, page faults per frame: ([0-9.]+))?.*/\1 \3/' >>"$OUT/$file"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

printf '%d frames a run, %d rounds, medians of the runs'"'"' medians (ms) and of their page faults per frame\n' "$FRAMES" "$ROUNDS"
printf '%-16s %5s %18s %18s %7s' path view "as it is" "tuned by hand" ratio
[ -n "$OTHER" ] && printf ' %18s' "other build"
printf '\n'
for path in "exact on" "fast off" "fast on" "robust off" "robust on"; do
  read -r csg bounds <<<"$path"
  for yrot in 0 60; do
    rm -f "$OUT"/kept "$OUT"/tuned "$OUT"/other
    for _ in $(seq "$ROUNDS"); do
      args=(--csg "$csg" --bounds "$bounds" --yrot "$yrot")
      run kept "$SNAP" "${args[@]}"
      run tuned "${tuned[@]}" "$SNAP" "${args[@]}"
      [ -n "$OTHER" ] && run other "$OTHER" "${args[@]}"
    done
    k=$(cut -d' ' -f1 "$OUT/kept" | median); kf=$(cut -d' ' -f2 "$OUT/kept" | median)
    t=$(cut -d' ' -f1 "$OUT/tuned" | median); tf=$(cut -d' ' -f2 "$OUT/tuned" | median)
    name="$csg$([ "$bounds" = on ] && [ "$csg" != exact ] && echo ', boxes' || true)"
    printf '%-16s %4s° %9.2f (%5.1f f) %9.2f (%5.1f f) %7.2f' "$name" "$yrot" "$k" "$kf" "$t" "$tf" \
      "$(awk -v a="$k" -v b="$t" 'BEGIN { print a / b }')"
    if [ -n "$OTHER" ]; then
      o=$(cut -d' ' -f1 "$OUT/other" | median)
      printf ' %9.2f         ' "$o"
    fi
    printf '\n'
  done
done
