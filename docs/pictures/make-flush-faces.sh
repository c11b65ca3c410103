#!/usr/bin/env bash
# Makes docs/pictures/flush-faces.png: the model flush-faces.scad drawn by
# csgsnap (left) beside OpenSCAD's own preview of it (right), both with the
# same picture arguments (csgsnap takes OpenSCAD's).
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
# The eye looks from front, right and above.
args=(--imgsize=480,360 --camera=-17.5,-55,57,15,10,5)

openscad -o "$tmp/flush-faces.csg" "$here/flush-faces.scad" 2>/dev/null
"$csgsnap" "${args[@]}" -o "$tmp/ours.png" "$tmp/flush-faces.csg"
xvfb-run -a -s "-screen 0 1024x768x24" \
  openscad --preview "${args[@]}" -o "$tmp/preview.png" "$here/flush-faces.scad" >/dev/null 2>&1

label() {  # label IN OUT TEXT
  convert "$1" -background white -gravity north -splice 0x30 \
    -font DejaVu-Sans -pointsize 17 -fill black -annotate +0+6 "$3" "$2"
}
label "$tmp/ours.png" "$tmp/ours-l.png" "csgsnap: every flush cut exact"
label "$tmp/preview.png" "$tmp/preview-l.png" "OpenSCAD 2021.01 preview: z-fighting"
convert "$tmp/ours-l.png" "$tmp/preview-l.png" +append -strip -define png:exclude-chunks=date,time "$here/flush-faces.png"
echo "wrote $here/flush-faces.png"
