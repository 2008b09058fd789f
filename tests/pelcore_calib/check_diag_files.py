#!/usr/bin/env python3
"""Reads the calibration's diagnostic bitmaps with PIL, an image reader independent of the library."""
import sys
from PIL import Image

folder = sys.argv[1]
expect = {"RefMark.bmp": ("L", 300, 106), "RawDark.bmp": ("RGB", 2716, 20), "RawData.bmp": ("RGB", 2716, 48)}
failed = 0
for name, (mode, w, h) in expect.items():
    img = Image.open(f"{folder}/{name}")
    img.load()
    if img.mode not in (mode, "P") or img.size != (w, h):
        print(f"{name}: {img.mode} {img.size}, expected {mode} {(w, h)}")
        failed += 1
    if name == "RefMark.bmp":
        g = img.convert("L")
        # the dark mark at the top left, the white strip at the bottom right
        if not (g.getpixel((5, 5)) < 40 and g.getpixel((w - 5, h - 5)) > 150):
            print(f"{name}: mark not where it was scanned: {g.getpixel((5, 5))} {g.getpixel((w - 5, h - 5))}")
            failed += 1
    if name == "RawData.bmp":
        r, gch, b = img.convert("RGB").getpixel((w // 2, h // 2))
        if min(r, gch, b) < 200:
            print(f"{name}: strip centre not bright: {(r, gch, b)}")
            failed += 1
print(f"{len(expect) - failed} passed, {failed} failed")
sys.exit(1 if failed else 0)
