#!/usr/bin/env python3
"""Writes the fuzzers' seed corpus: small valid BMP (run-length ones too) and TGA files of
each kind the readers accept. Run from anywhere; the files go to corpus/bmp and corpus/tga beside this script."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def stride(width, bits):
    return (width * bits + 31) // 32 * 4


def bmp(width, height, bits, header=40, compression=0, masks=(), palette=b"", rows=None):
    n = abs(height)
    if rows is None:
        rows = bytes((i * 37 + 11) & 0xFF for i in range(stride(width, bits) * n))
    if header == 12:
        info = struct.pack("<IHHHH", 12, width, height, 1, bits)
    else:
        info = struct.pack("<IiiHHIIiiII", header, width, height, 1, bits, compression, len(rows), 2835, 2835, 0, 0)
        extra = b"".join(struct.pack("<I", m) for m in masks)
        if header == 40:
            info += extra
        else:
            info += extra.ljust(header - 40, b"\0")
    off = 14 + len(info) + len(palette)
    return b"BM" + struct.pack("<IHHI", off + len(rows), 0, 0, off) + info + palette + rows


def palette(count, entry=4):
    out = b""
    for i in range(count):
        out += bytes([i & 0xFF, (i * 3) & 0xFF, (255 - i) & 0xFF] + ([0] if entry == 4 else []))
    return out


def tga(kind, width, height, bpp, body):
    return bytes([0, 0, kind, 0, 0, 0, 0, 0, 0, 0, 0, 0]) + struct.pack("<HHBB", width, height, bpp, 0) + body


def main():
    seeds = {
        "bmp/rgb24_3x2.bmp": bmp(3, 2, 24),
        "bmp/rgb24_topdown_5x3.bmp": bmp(5, -3, 24),
        "bmp/rgb32_2x2.bmp": bmp(2, 2, 32),
        "bmp/bitfields32_v5.bmp": bmp(2, 2, 32, header=124, compression=3,
                                      masks=(0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000)),
        "bmp/bitfields32_odd_masks.bmp": bmp(2, 1, 32, compression=3, masks=(0x3FF00000, 0x000FFC00, 0x000003FF)),
        "bmp/rgb565.bmp": bmp(3, 2, 16, compression=3, masks=(0xF800, 0x07E0, 0x001F)),
        "bmp/rgb555.bmp": bmp(3, 2, 16),
        "bmp/pal8.bmp": bmp(4, 2, 8, palette=palette(256)),
        "bmp/pal4.bmp": bmp(5, 2, 4, palette=palette(16)),
        "bmp/pal1_core.bmp": bmp(9, 2, 1, header=12, palette=palette(2, entry=3)),
        # Run-length files: encoded and absolute runs (odd counts, so padded), end of line,
        # delta and end of bitmap.
        "bmp/rle8.bmp": bmp(6, 3, 8, compression=1, palette=palette(256),
                            rows=bytes([3, 7, 0, 3, 1, 2, 3, 0, 0, 0, 0, 2, 2, 1, 2, 9, 0, 1])),
        "bmp/rle4.bmp": bmp(7, 2, 4, compression=2, palette=palette(16),
                            rows=bytes([0, 5, 0x12, 0x34, 0x50, 0, 2, 0x9A, 0, 0, 0, 2, 3, 0, 4, 0x5C, 0, 1])),
        "tga/rgb24_type2.tga": tga(2, 3, 2, 24, bytes(range(18))),
        "tga/rgba32_type2.tga": tga(2, 2, 2, 32, bytes(range(16))),
        "tga/rle24_mixed.tga": tga(10, 3, 2, 24, bytes([0x82, 1, 2, 3, 0x02]) + bytes(range(9))),
        "tga/rle32_run.tga": tga(10, 4, 1, 32, bytes([0x83, 9, 8, 7, 6])),
        "tga/rle24_footer.tga": tga(10, 1, 1, 24, bytes([0x80, 1, 2, 3]) + b"\0" * 8 + b"TRUEVISION-XFILE.\0"),
    }
    for name, data in seeds.items():
        path = os.path.join(HERE, "corpus", name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
