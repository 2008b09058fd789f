"""The preview tools' cursors: 32 x 32 monochrome .cur files (black outline, white fill)."""
import struct

from PIL import Image, ImageDraw

SIZE = 32


def _hand(d):
    # An open hand: palm and four fingers, the thumb to the left.
    fingers = ((9, 4, 13, 17), (13, 2, 17, 16), (17, 3, 21, 16), (21, 6, 25, 17))
    for box in fingers:
        d.rounded_rectangle(box, 2, fill=1)
    d.rounded_rectangle((9, 12, 25, 27), 4, fill=1)
    d.polygon([(9, 18), (4, 13), (2, 15), (9, 24)], fill=1)


def _magnifier(d, plus, minus):
    d.ellipse((2, 2, 22, 22), fill=1)
    d.line([(19, 19), (29, 29)], fill=1, width=5)
    if plus and minus:  # a small plus and a small minus side by side
        d.rectangle((5, 11, 11, 13), fill=2)
        d.rectangle((7, 9, 9, 15), fill=2)
        d.rectangle((13, 11, 19, 13), fill=2)
    elif plus:
        d.rectangle((7, 11, 17, 13), fill=2)
        d.rectangle((11, 7, 13, 17), fill=2)
    else:
        d.rectangle((7, 11, 17, 13), fill=2)


def shape(variant):
    """0 transparent, 1 white inside a black outline, 2 black."""
    image = Image.new("L", (SIZE, SIZE), 0)
    d = ImageDraw.Draw(image)
    if variant == "hand":
        _hand(d)
    else:
        _magnifier(d, variant in ("zoom-in", "zoom"), variant in ("zoom-out", "zoom"))
    return image


def cur_bytes(variant, hotspot):
    px = shape(variant).load()

    def inside(x, y):
        return 0 <= x < SIZE and 0 <= y < SIZE and px[x, y] != 0

    xor_rows, and_rows = [], []
    for y in range(SIZE - 1, -1, -1):  # bottom-up
        xor_bits = and_bits = 0
        for x in range(SIZE):
            v = px[x, y]
            edge = v == 1 and not all(inside(x + dx, y + dy) for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)))
            white = v == 1 and not edge
            opaque = v != 0
            bit = 1 << (31 - x)
            if white:
                xor_bits |= bit
            if not opaque:
                and_bits |= bit
        xor_rows.append(struct.pack(">I", xor_bits))
        and_rows.append(struct.pack(">I", and_bits))
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE * 2, 1, 1, 0, 0, 0, 0, 2, 0)
    palette = bytes((0, 0, 0, 0, 255, 255, 255, 0))
    image = header + palette + b"".join(xor_rows) + b"".join(and_rows)
    hx, hy = hotspot
    directory = struct.pack("<HHH", 0, 2, 1)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 2, 0, hx, hy, len(image), 6 + 16)
    return directory + entry + image
