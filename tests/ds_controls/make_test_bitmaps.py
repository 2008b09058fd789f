"""Writes the controls' test bitmaps (24-bit BMP) and the .rc fragment that names them."""
import struct
import sys


def bmp(path, width, height, pixel):
    stride = (width * 3 + 3) & ~3
    rows = []
    for y in range(height - 1, -1, -1):  # bottom-up
        row = bytearray()
        for x in range(width):
            r, g, b = pixel(x, y)
            row += bytes((b, g, r))
        row += bytes(stride - len(row))
        rows.append(bytes(row))
    data = b''.join(rows)
    header = struct.pack('<2sIHHI', b'BM', 54 + len(data), 0, 0, 54)
    info = struct.pack('<IiiHHIIiiII', 40, width, height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(path, 'wb') as f:
        f.write(header + info + data)


def solid(ident):
    colour = (ident >> 8, ident & 0xFF, 0x5A)
    return lambda x, y: colour


def main(out):
    names = []
    for ident in (30001, 30002, 30003, 30004, 30005):
        names.append((ident, 'state%d.bmp' % ident))
        bmp('%s/%s' % (out, names[-1][1]), 40, 24, solid(ident))
    bmp(out + '/halves.bmp', 8, 8, lambda x, y: (255, 0, 0) if x < 4 else (0, 255, 0))
    names.append((30010, 'halves.bmp'))
    white, black = (255, 255, 255), (0, 0, 0)
    bmp(out + '/mask.bmp', 40, 24, lambda x, y: white if x < 10 or (y == 1 and x >= 30) else black)
    names.append((30011, 'mask.bmp'))
    bmp(out + '/channel.bmp', 100, 12, lambda x, y: (x, 0x40, 0x80))
    names.append((30020, 'channel.bmp'))
    bmp(out + '/thumb.bmp', 11, 12, lambda x, y: (200, 30, 30))
    names.append((30021, 'thumb.bmp'))
    with open(out + '/ControlsBitmaps.rc', 'w') as f:
        for ident, name in names:
            f.write('%d BITMAP "%s/%s"\n' % (ident, out, name))


if __name__ == '__main__':
    main(sys.argv[1])
