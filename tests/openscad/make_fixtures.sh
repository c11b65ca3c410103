#!/bin/sh
# Regenerates the fixtures with OpenSCAD 2021.01 (Debian 12's `openscad`):
# - for each fixtures/model-*.scad, the CSG file the tests read and the ASCII
#   STL whose vertices they compare with;
# - for each fixtures/snap-*.scad, the CSG file csgsnap draws, and in
#   fixtures/snap-frames.txt what `openscad --preview -o x.png` shows of it for
#   each set of arguments below: the rectangle of the pixels that are not the
#   background, the background, and the colours that cover 2% of the picture.
# PNG export needs an X display: without one the script runs itself under
# xvfb-run. The picture reader needs python3.
set -eu
if [ -z "${DISPLAY:-}" ]; then exec xvfb-run -a -s "-screen 0 1024x768x24" sh "$0" "$@"; fi
cd "$(dirname "$0")/fixtures"
for scad in model-*.scad; do
    base=${scad%.scad}
    openscad -o "$base.csg" "$scad"
    openscad -o "$base.stl" "$scad"
done

for scad in snap-*.scad; do
    openscad -o "${scad%.scad}.csg" "$scad" 2>/dev/null
done

# The picture's rectangle (x0 y0 x1 y1, rows from the top, "none" when
# empty), size, background (the top left pixel) and main colours.
measure() {
    python3 - "$1" <<'PY'
import struct, sys, zlib
from collections import Counter
data = open(sys.argv[1], 'rb').read()
at, idat = 8, b''
while at < len(data):
    n, kind = struct.unpack('>I4s', data[at:at + 8])
    body = data[at + 8:at + 8 + n]
    at += 12 + n
    if kind == b'IHDR':
        w, h, depth, ctype = struct.unpack('>IIBB', body[:10])
        assert depth == 8 and ctype == 2, 'want 8-bit RGB'
    elif kind == b'IDAT':
        idat += body
raw, stride, prev, rows, p = zlib.decompress(idat), w * 3, bytearray(w * 3), [], 0
for y in range(h):
    f, line = raw[p], bytearray(raw[p + 1:p + 1 + stride])
    p += 1 + stride
    for x in range(stride):
        a = line[x - 3] if x >= 3 else 0
        b, c = prev[x], (prev[x - 3] if x >= 3 else 0)
        if f == 1: line[x] = (line[x] + a) & 255
        elif f == 2: line[x] = (line[x] + b) & 255
        elif f == 3: line[x] = (line[x] + (a + b) // 2) & 255
        elif f == 4:
            pa, pb, pc = abs(b - c), abs(a - c), abs(a + b - 2 * c)
            line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
    rows.append([tuple(line[x * 3:x * 3 + 3]) for x in range(w)])
    prev = line
bg = rows[0][0]
xs = [x for r in rows for x, px in enumerate(r) if px != bg]
ys = [y for y, r in enumerate(rows) for px in r if px != bg]
box = '%d %d %d %d' % (min(xs), min(ys), max(xs), max(ys)) if xs else 'none'
counts = Counter(px for r in rows for px in r)
main = ' '.join('%d,%d,%d:%d' % (px + (n,)) for px, n in counts.most_common() if px != bg and n >= 0.02 * w * h)
print('%s | %d %d | %d,%d,%d | %s' % ((box, w, h) + bg + (main,)))
PY
}

# model | arguments (as a shell gives them) | rectangle | size | background | colours
# for each model named, each line of standard input.
frames() {
    list=$(cat)
    for model in "$@"; do
        printf '%s\n' "$list" | while IFS= read -r args; do
            eval "set -- $args"
            openscad --preview -o snap.png "$@" "$model.scad" </dev/null >/dev/null 2>&1
            echo "$model | $args | $(measure snap.png)"
            rm -f snap.png
        done
    done
}
{
    echo "# Made by ../make_fixtures.sh from openscad --preview -o x.png ARGUMENTS MODEL.scad (OpenSCAD 2021.01)."
    echo "# model | arguments | x0 y0 x1 y1 of the non-background pixels | width height | background | colours:count"
    frames snap-cube snap-bar snap-sphere snap-cut snap-meet <<'ARGS'

--imgsize=320,200
--imgsize 200,320
--projection=o --imgsize=300,200
--camera=0,0,0,55,0,25,140
--camera=0,0,0,55,0,25,140 --viewall
--camera=0,0,0,55,0,25,140 --autocenter
--camera=1,2,3,20,0,-60,60 --viewall --autocenter --imgsize=240,240
--camera=-20,30,15,-70,35,-130,80 --viewall --projection=p
--camera=30,-40,20,1,2,3
--camera 30,-40,20,1,2,3 --viewall --imgsize 320,240
--camera=-25,10,-20,6,4,2 --projection ortho --autocenter --viewall
--camera=3,2,60,3,2,0 --imgsize=256,256
--camera=3,2,-60,3,2,0 --imgsize=256,256
ARGS
    frames snap-depth <<'ARGS'
--camera=0,0,0,0,0,0,20 --imgsize=128,128
--camera=0,0,0,0,0,0,20 --imgsize=128,128 --projection=o
--camera=0,0,17.6,0,0,0,2 --imgsize=128,128
ARGS
    frames snap-cut <<'ARGS'
--colorscheme=Cornfield --imgsize=160,160
--colorscheme=Metallic --imgsize=160,160
--colorscheme=Sunset --imgsize=160,160
--colorscheme=Starnight --imgsize=160,160
--colorscheme=BeforeDawn --imgsize=160,160
--colorscheme=Nature --imgsize=160,160
--colorscheme=DeepOcean --imgsize=160,160
--colorscheme=Solarized --imgsize=160,160
--colorscheme=Tomorrow --imgsize=160,160
--colorscheme 'Tomorrow Night' --imgsize=160,160
--colorscheme=Monotone --imgsize=160,160
ARGS
} >snap-frames.txt
