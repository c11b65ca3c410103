#!/usr/bin/env bash
# Makes docs/pictures/flush-faces.png: the model flush-faces.scad drawn by
# csgsnap (left) beside OpenSCAD's own preview of it (right), from the same
# direction, each framed to about the same size (csgsnap's field of view is
# 45 degrees, the preview's 22.5, so OpenSCAD's eye stands farther away).
#
#   docs/pictures/make-flush-faces.sh [CSGSNAP]
#
# CSGSNAP defaults to build/tools/csgsnap/csgsnap (cmake --build build --target csgsnap).
# Needs openscad, xvfb-run, ImageMagick's convert and the DejaVu fonts
# (apt-get install -y openscad xvfb imagemagick fonts-dejavu-core).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
csgsnap="${1:-$root/build/tools/csgsnap/csgsnap}"
for tool in openscad xvfb-run convert; do
  command -v "$tool" >/dev/null || { echo "make-flush-faces.sh: $tool is missing (apt-get install -y openscad xvfb imagemagick fonts-dejavu-core)" >&2; exit 1; }
done
[ -x "$csgsnap" ] || { echo "make-flush-faces.sh: no csgsnap at $csgsnap (cmake --build build --target csgsnap)" >&2; exit 1; }

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
size=480x360
centre=15,10,5
# The eye looks from front, right and above: centre + k * (-25, -50, 40).
eye() { awk -v k="$1" 'BEGIN { printf "%g,%g,%g", 15 - 25 * k, 10 - 50 * k, 5 + 40 * k }'; }

openscad -o "$tmp/flush-faces.csg" "$here/flush-faces.scad" 2>/dev/null
"$csgsnap" --scene "$tmp/flush-faces.csg" --out "$tmp/ours.png" --size "$size" \
  --camera "$(eye 0.75),$centre"
xvfb-run -a -s "-screen 0 1024x768x24" \
  openscad --preview -o "$tmp/preview.png" --imgsize="${size/x/,}" \
  --camera="$(eye 1.3),$centre" "$here/flush-faces.scad" >/dev/null 2>&1

label() {  # label IN OUT TEXT
  convert "$1" -background white -gravity north -splice 0x30 \
    -font DejaVu-Sans -pointsize 17 -fill black -annotate +0+6 "$3" "$2"
}
label "$tmp/ours.png" "$tmp/ours-l.png" "csgsnap: every flush cut exact"
label "$tmp/preview.png" "$tmp/preview-l.png" "OpenSCAD 2021.01 preview: z-fighting"
convert "$tmp/ours-l.png" "$tmp/preview-l.png" +append -strip -define png:exclude-chunks=date,time "$here/flush-faces.png"
echo "wrote $here/flush-faces.png"
