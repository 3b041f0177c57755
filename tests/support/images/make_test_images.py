#!/usr/bin/python3
"""Writes small pictures of every kind the program reads into a folder, and
beside each one "<file>.ref": a line "width height" and then the pixels as
Pillow reads them (RGB, 3 bytes a pixel, top row first). Pillow writes most
of the files; the bitmap kinds it cannot write (4 bits, top-down, run-length)
are written here byte by byte and then read back by Pillow like the rest.

Usage: make_test_images.py FOLDER
"""
import os
import struct
import sys

from PIL import Image

out = sys.argv[1]
os.makedirs(out, exist_ok=True)


def pattern(w, h, mode="RGB"):
    im = Image.new("RGB", (w, h))
    px = im.load()
    for y in range(h):
        for x in range(w):
            px[x, y] = ((x * 37 + y * 11) % 256, (x * 5 + y * 53) % 256, (x * y * 7 + 91) % 256)
    return im.convert(mode) if mode != "RGB" else im


def save(im, name, **kw):
    path = os.path.join(out, name)
    im.save(path, **kw)
    reference(name)


def reference(name):
    path = os.path.join(out, name)
    with Image.open(path) as im:
        rgb = im.convert("RGB")
        with open(path + ".ref", "wb") as f:
            f.write(b"%d %d\n" % rgb.size)
            f.write(rgb.tobytes())


def bmp(name, w, h, bits, rows, palette=b"", top_down=False, compression=0, data=None):
    """A bitmap with a 40-byte header; rows are the stored rows, first
    stored first, each padded here to 4 bytes."""
    if data is None:
        stride = ((w * bits + 31) // 32) * 4
        data = b"".join(r + b"\0" * (stride - len(r)) for r in rows)
    off = 14 + 40 + len(palette)
    header = struct.pack("<2sIHHI", b"BM", off + len(data), 0, 0, off)
    info = struct.pack("<IiiHHIIiiII", 40, w, -h if top_down else h, 1, bits, compression, len(data),
                       2835, 2835, len(palette) // 4, 0)
    with open(os.path.join(out, name), "wb") as f:
        f.write(header + info + palette + data)
    reference(name)


# PNG: every colour type, a palette with transparency and a 1-bit picture.
base = pattern(13, 7)
save(base, "rgb.png")
save(base.convert("RGBA"), "rgba.png")
rgba = base.convert("RGBA")
rgba.putpixel((0, 0), (10, 20, 30, 0))
save(rgba, "rgba-clear.png")
save(base.convert("L"), "grey.png")
save(base.convert("LA"), "grey-alpha.png")
save(base.convert("P"), "palette.png")
save(base.convert("P"), "palette-trns.png", transparency=3)
save(base.convert("1"), "mono.png")
save(base, "rgb-dpi.png", dpi=(300, 150))

# JPEG: baseline, progressive, grey and CMYK, with and without a density.
big = pattern(37, 21)
save(big, "baseline.jpg", quality=90)
save(big, "progressive.jpg", quality=90, progressive=True)
save(big.convert("L"), "grey.jpg", quality=90)
save(big.convert("CMYK"), "cmyk.jpg", quality=90)
save(big, "dpi300.jpg", quality=90, dpi=(300, 300))
save(pattern(1, 1), "tiny.jpg")

# BMP through Pillow: 1, 8 (palette and grey), 24 and 32 bits, bottom-up.
save(base.convert("1"), "mono.bmp")
save(base.convert("P"), "palette8.bmp")
save(base.convert("L"), "grey8.bmp")
save(base, "rgb24.bmp")
save(base.convert("RGBA"), "rgba32.bmp")

# BMP written here: 4 bits, top-down 24 and 8 bits, 32 bits top-down, RLE8.
pal16 = b"".join(struct.pack("<BBBB", (i * 16) % 256, (i * 40) % 256, (255 - i * 9) % 256, 0) for i in range(16))
w, h = 9, 5
rows4 = []
for r in range(h):
    idx = [(x + r * 3) % 16 for x in range(w)]
    rows4.append(bytes((idx[i] << 4) | (idx[i + 1] if i + 1 < w else 0) for i in range(0, w, 2)))
bmp("four.bmp", w, h, 4, rows4, pal16)
bmp("four-topdown.bmp", w, h, 4, rows4, pal16, top_down=True)
rows24 = [bytes(v for x in range(w) for v in ((x * 20) % 256, (r * 50) % 256, (x * r * 9) % 256)) for r in range(h)]
bmp("rgb24-topdown.bmp", w, h, 24, rows24, top_down=True)
rows32 = [bytes(v for x in range(w) for v in ((x * 20) % 256, (r * 50) % 256, (x * r * 9) % 256, 0x80)) for r in range(h)]
bmp("rgb32-topdown.bmp", w, h, 32, rows32, top_down=True)
pal256 = b"".join(struct.pack("<BBBB", i, 255 - i, (i * 7) % 256, 0) for i in range(256))
rows8 = [bytes((x * 29 + r * 5) % 256 for x in range(w)) for r in range(h)]
bmp("palette8-topdown.bmp", w, h, 8, rows8, pal256, top_down=True)
rle = b""
for r in range(h):
    rle += bytes([3, r * 10, 0, 4, 1, 2, 3, 4, 2, 200]) + b"\0\0"
rle += b"\0\1"
bmp("rle8.bmp", w, h, 8, None, pal256, compression=1, data=rle)
