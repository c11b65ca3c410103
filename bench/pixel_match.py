#!/usr/bin/env python3
"""Compares two pictures of one object pixel by pixel, edges included, with
one pixel of tolerance: a pixel is matched where the other picture has a
pixel within one pixel of it (its 3 x 3 neighbourhood) whose channels agree
within 3. Prints the unmatched pixels (either way) against the pixels that
either picture covers (not the black background).
usage: pixel_match.py A.png B.png [UNMATCHED.pgm]   (needs ImageMagick's convert)"""
import subprocess
import sys


def read(path):
    data = subprocess.run(["convert", path, "-depth", "8", "ppm:-"], check=True, capture_output=True).stdout
    fields, at = [], 0
    while len(fields) < 4:  # P6, width, height, maxval
        while data[at:at + 1].isspace():
            at += 1
        end = at
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[at:end])
        at = end
    w, h = int(fields[1]), int(fields[2])
    px = data[at + 1:]
    return w, h, [tuple(px[i:i + 3]) for i in range(0, 3 * w * h, 3)]


def unmatched(w, h, a, b):
    out = set()
    for y in range(h):
        for x in range(w):
            p = a[y * w + x]
            ok = False
            for dy in (-1, 0, 1):
                for dx in (-1, 0, 1):
                    u, v = x + dx, y + dy
                    if 0 <= u < w and 0 <= v < h:
                        q = b[v * w + u]
                        if abs(p[0] - q[0]) <= 3 and abs(p[1] - q[1]) <= 3 and abs(p[2] - q[2]) <= 3:
                            ok = True
                            break
                if ok:
                    break
            if not ok:
                out.add(y * w + x)
    return out


w, h, a = read(sys.argv[1])
w2, h2, b = read(sys.argv[2])
if (w, h) != (w2, h2):
    sys.exit("pixel_match: the pictures differ in size")
bad = unmatched(w, h, a, b) | unmatched(w, h, b, a)
covered = sum(1 for i in range(w * h) if a[i] != (0, 0, 0) or b[i] != (0, 0, 0))
print("unmatched %d of %d object pixels (%.2f %%)" % (len(bad), covered, 100.0 * len(bad) / max(covered, 1)))
if len(sys.argv) > 3:
    with open(sys.argv[3], "wb") as f:
        f.write(b"P5 %d %d 255\n" % (w, h) + bytes(255 if i in bad else 0 for i in range(w * h)))
