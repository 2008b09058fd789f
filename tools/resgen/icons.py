"""Line icons of the buttons, drawn into a square box in one colour (two for a few)."""
import math

from paint import mix


def draw(c, name, box, colour, accent=None):
    x0, y0, x1, y1 = box
    s = min(x1 - x0, y1 - y0)
    ox, oy = x0 + (x1 - x0 - s) / 2, y0 + (y1 - y0 - s) / 2
    w = max(1.0, s / 12)  # stroke width

    def p(u, v):
        return (ox + u * s, oy + v * s)

    def b(u0, v0, u1, v1):
        return (*p(u0, v0), *p(u1, v1))

    accent = accent or colour
    if name == "select":  # a dashed frame with a corner handle
        for i in range(4):
            t0, t1 = i / 4 + 0.03, i / 4 + 0.16
            c.line([p(0.1 + 0.8 * t0, 0.15), p(0.1 + 0.8 * t1, 0.15)], colour, w)
            c.line([p(0.1 + 0.8 * t0, 0.85), p(0.1 + 0.8 * t1, 0.85)], colour, w)
            c.line([p(0.1, 0.15 + 0.7 * t0), p(0.1, 0.15 + 0.7 * t1)], colour, w)
            c.line([p(0.9, 0.15 + 0.7 * t0), p(0.9, 0.15 + 0.7 * t1)], colour, w)
        c.rect(b(0.78, 0.73, 0.98, 0.95), fill=accent)
    elif name == "drag":  # four arrows out of a centre
        c.line([p(0.5, 0.08), p(0.5, 0.92)], colour, w)
        c.line([p(0.08, 0.5), p(0.92, 0.5)], colour, w)
        for tip, l, r in (((0.5, 0.02), (0.36, 0.2), (0.64, 0.2)), ((0.5, 0.98), (0.36, 0.8), (0.64, 0.8)),
                          ((0.02, 0.5), (0.2, 0.36), (0.2, 0.64)), ((0.98, 0.5), (0.8, 0.36), (0.8, 0.64))):
            c.polygon([p(*tip), p(*l), p(*r)], fill=colour)
    elif name in ("zoom", "zoom-in", "zoom-out"):
        c.ellipse(b(0.08, 0.08, 0.66, 0.66), outline=colour, width=w * 1.2)
        c.line([p(0.6, 0.6), p(0.92, 0.92)], colour, w * 2)
        c.line([p(0.22, 0.37), p(0.52, 0.37)], accent, w)
        if name != "zoom-out":
            c.line([p(0.37, 0.22), p(0.37, 0.52)], accent, w)
    elif name == "batch":  # three stacked pages
        for i, t in enumerate((0.0, 0.14, 0.28)):
            box_ = b(0.1 + t, 0.34 - t, 0.62 + t, 0.96 - t)
            c.rect(box_, fill=mix(colour, (255, 255, 255), 0.85 - 0.25 * i), outline=colour, width=w)
    elif name == "presets":  # three sliders
        for i, (v, k) in enumerate(((0.22, 0.3), (0.5, 0.68), (0.78, 0.45))):
            c.line([p(0.08, v), p(0.92, v)], colour, w)
            c.rect(b(k - 0.08, v - 0.12, k + 0.08, v + 0.12), fill=accent)
    elif name == "flip":  # mirror line with two triangles
        c.line([p(0.5, 0.04), p(0.5, 0.96)], colour, w * 0.8)
        c.polygon([p(0.42, 0.2), p(0.42, 0.8), p(0.06, 0.8)], fill=colour)
        c.polygon([p(0.58, 0.2), p(0.58, 0.8), p(0.94, 0.8)], outline=colour, fill=None)
        c.line([p(0.58, 0.2), p(0.94, 0.8)], colour, w * 0.8)
        c.line([p(0.58, 0.8), p(0.94, 0.8)], colour, w * 0.8)
        c.line([p(0.58, 0.2), p(0.58, 0.8)], colour, w * 0.8)
    elif name in ("rotate-cw", "rotate-ccw", "reset"):
        cw = name != "rotate-ccw"
        c.arc(b(0.12, 0.12, 0.88, 0.88), 200 if cw else -20, 500 if cw else 280, colour, w * 1.2)
        a = math.radians(140 if cw else 40)
        tip = p(0.5 + 0.38 * math.cos(a), 0.5 - 0.38 * math.sin(a))
        d = 0.2 * s
        if cw:
            pts = [(tip[0] + d, tip[1] - d * 0.1), (tip[0] - d * 0.2, tip[1] - d), (tip[0] - d * 0.1, tip[1] + d * 0.8)]
        else:
            pts = [(tip[0] - d, tip[1] - d * 0.1), (tip[0] + d * 0.2, tip[1] - d), (tip[0] + d * 0.1, tip[1] + d * 0.8)]
        c.polygon(pts, fill=colour)
    elif name == "load":  # an open folder
        c.polygon([p(0.06, 0.2), p(0.36, 0.2), p(0.44, 0.3), p(0.9, 0.3), p(0.9, 0.86), p(0.06, 0.86)],
                  fill=mix(colour, (255, 255, 255), 0.75))
        c.polygon([p(0.06, 0.86), p(0.2, 0.44), p(0.98, 0.44), p(0.86, 0.86)], fill=colour)
    elif name == "save":  # a disk
        c.rect(b(0.1, 0.1, 0.9, 0.9), fill=colour, radius=s * 0.06)
        c.rect(b(0.26, 0.1, 0.74, 0.38), fill=mix(colour, (255, 255, 255), 0.8))
        c.rect(b(0.22, 0.54, 0.78, 0.9), fill=mix(colour, (255, 255, 255), 0.9))
    elif name == "close":
        c.line([p(0.22, 0.22), p(0.78, 0.78)], colour, w * 1.6)
        c.line([p(0.78, 0.22), p(0.22, 0.78)], colour, w * 1.6)
    elif name == "plus":
        c.line([p(0.5, 0.18), p(0.5, 0.82)], colour, w * 1.6)
        c.line([p(0.18, 0.5), p(0.82, 0.5)], colour, w * 1.6)
    elif name == "exit":  # a door with an arrow
        c.rect(b(0.1, 0.08, 0.56, 0.92), outline=colour, width=w)
        c.line([p(0.36, 0.5), p(0.94, 0.5)], colour, w * 1.2)
        c.polygon([p(0.98, 0.5), p(0.78, 0.32), p(0.78, 0.68)], fill=colour)
    elif name == "photograph":  # a camera
        c.rect(b(0.06, 0.28, 0.94, 0.84), fill=colour, radius=s * 0.08)
        c.rect(b(0.32, 0.16, 0.62, 0.3), fill=colour)
        c.ellipse(b(0.32, 0.36, 0.68, 0.76), fill=mix(colour, (255, 255, 255), 0.85))
        c.ellipse(b(0.41, 0.45, 0.59, 0.67), fill=accent)
    elif name == "magazine":  # an open magazine with columns
        c.polygon([p(0.04, 0.18), p(0.48, 0.26), p(0.48, 0.9), p(0.04, 0.82)], fill=colour)
        c.polygon([p(0.96, 0.18), p(0.52, 0.26), p(0.52, 0.9), p(0.96, 0.82)], fill=colour)
        light = mix(colour, (255, 255, 255), 0.8)
        for i in range(4):
            v = 0.36 + i * 0.12
            c.line([p(0.1, v), p(0.42, v + 0.03)], light, w * 0.6)
            c.line([p(0.58, v + 0.03), p(0.9, v)], light, w * 0.6)
    elif name == "ocr":  # a page with a large T and text lines
        c.rect(b(0.16, 0.06, 0.84, 0.94), fill=mix(colour, (255, 255, 255), 0.88), outline=colour, width=w)
        c.line([p(0.3, 0.24), p(0.7, 0.24)], accent, w * 1.6)
        c.line([p(0.5, 0.24), p(0.5, 0.56)], accent, w * 1.6)
        for v in (0.68, 0.8):
            c.line([p(0.28, v), p(0.72, v)], colour, w * 0.7)
    elif name == "web":  # a globe
        c.ellipse(b(0.08, 0.08, 0.92, 0.92), outline=colour, width=w)
        c.ellipse(b(0.3, 0.08, 0.7, 0.92), outline=colour, width=w * 0.8)
        c.line([p(0.08, 0.5), p(0.92, 0.5)], colour, w * 0.8)
        c.arc(b(0.14, -0.2, 0.86, 0.38), 40, 140, colour, w * 0.8)
        c.arc(b(0.14, 0.62, 0.86, 1.2), 220, 320, colour, w * 0.8)
    elif name in ("custom", "general"):  # a gear / a sun
        rays = 8
        for i in range(rays):
            a = 2 * math.pi * i / rays
            c.line([p(0.5 + 0.3 * math.cos(a), 0.5 + 0.3 * math.sin(a)),
                    p(0.5 + 0.46 * math.cos(a), 0.5 + 0.46 * math.sin(a))], colour, w * (2.2 if name == "custom" else 1.2))
        c.ellipse(b(0.22, 0.22, 0.78, 0.78), fill=colour)
        c.ellipse(b(0.38, 0.38, 0.62, 0.62), fill=accent if name == "general" else mix(colour, (255, 255, 255), 0.85))
    elif name == "film":  # a film strip
        c.rect(b(0.02, 0.18, 0.98, 0.82), fill=colour, radius=s * 0.04)
        light = mix(colour, (255, 255, 255), 0.85)
        for i in range(6):
            u = 0.06 + i * 0.155
            c.rect(b(u, 0.22, u + 0.08, 0.3), fill=light)
            c.rect(b(u, 0.7, u + 0.08, 0.78), fill=light)
        for i in range(3):
            u = 0.08 + i * 0.3
            c.rect(b(u, 0.36, u + 0.24, 0.64), fill=accent)
    elif name == "preview":  # an eye
        c.polygon([p(0.02, 0.5), p(0.25, 0.25), p(0.75, 0.25), p(0.98, 0.5), p(0.75, 0.75), p(0.25, 0.75)],
                  fill=colour)
        c.ellipse(b(0.32, 0.32, 0.68, 0.68), fill=mix(colour, (255, 255, 255), 0.9))
        c.ellipse(b(0.42, 0.42, 0.58, 0.58), fill=accent)
    elif name == "scan":  # a flatbed with its light bar
        c.rect(b(0.04, 0.4, 0.96, 0.84), fill=colour, radius=s * 0.06)
        c.polygon([p(0.08, 0.38), p(0.22, 0.12), p(0.92, 0.12), p(0.92, 0.38)], fill=mix(colour, (255, 255, 255), 0.55))
        c.line([p(0.16, 0.6), p(0.84, 0.6)], accent, w * 1.2)
    elif name == "curves":
        c.rect(b(0.08, 0.08, 0.92, 0.92), outline=mix(colour, (255, 255, 255), 0.5), width=w * 0.7)
        pts = [p(0.08 + 0.84 * t, 0.92 - 0.84 * (3 * t * t - 2 * t * t * t)) for t in [i / 16 for i in range(17)]]
        c.line(pts, accent, w * 1.4)
    elif name == "level":  # a histogram
        heights = (0.2, 0.35, 0.55, 0.8, 0.68, 0.5, 0.62, 0.4, 0.25)
        for i, h in enumerate(heights):
            u = 0.08 + i * 0.093
            c.rect(b(u, 0.9 - 0.8 * h, u + 0.08, 0.9), fill=colour)
        c.polygon([p(0.08, 0.98), p(0.16, 0.9), p(0.24, 0.98)], fill=(0, 0, 0))
        c.polygon([p(0.76, 0.98), p(0.84, 0.9), p(0.92, 0.98)], fill=(255, 255, 255), outline=colour)
    elif name == "hsb":  # a small colour wheel
        segments = 12
        for i in range(segments):
            a0, a1 = 360 * i / segments, 360 * (i + 1) / segments
            hue = i / segments
            c.draw.pieslice(c._box(b(0.06, 0.06, 0.94, 0.94)), a0, a1, fill=_hue(hue))
        c.ellipse(b(0.34, 0.34, 0.66, 0.66), fill=(255, 255, 255))
    elif name == "help":
        c.arc(b(0.28, 0.12, 0.72, 0.52), 180, 400, colour, w * 1.6)
        c.line([p(0.5, 0.5), p(0.5, 0.66)], colour, w * 1.6)
        c.ellipse(b(0.43, 0.76, 0.57, 0.9), fill=colour)
    elif name == "info":
        c.ellipse(b(0.44, 0.16, 0.56, 0.28), fill=colour)
        c.rect(b(0.44, 0.36, 0.56, 0.82), fill=colour)
    elif name == "delete":  # a waste bin
        c.rect(b(0.22, 0.3, 0.78, 0.9), fill=colour, radius=s * 0.04)
        c.rect(b(0.14, 0.18, 0.86, 0.26), fill=colour)
        c.rect(b(0.4, 0.1, 0.6, 0.18), fill=colour)
        light = mix(colour, (255, 255, 255), 0.6)
        for u in (0.36, 0.5, 0.64):
            c.line([p(u, 0.4), p(u, 0.8)], light, w * 0.7)
    elif name == "warning":  # a triangle with an exclamation mark
        c.polygon([p(0.5, 0.04), p(0.98, 0.94), p(0.02, 0.94)], fill=accent)
        c.polygon([p(0.5, 0.14), p(0.88, 0.88), p(0.12, 0.88)], fill=(255, 214, 64))
        c.rect(b(0.46, 0.36, 0.54, 0.66), fill=colour)
        c.ellipse(b(0.45, 0.72, 0.55, 0.82), fill=colour)
    elif name == "grid":  # resolution: a grid of dots
        for i in range(4):
            for j in range(4):
                u, v = 0.14 + i * 0.24, 0.14 + j * 0.24
                c.ellipse(b(u - 0.07, v - 0.07, u + 0.07, v + 0.07), fill=colour if (i + j) % 2 else accent)
    elif name == "halftone":  # descreening: dots that grow from one side to the other
        for i in range(4):
            for j in range(4):
                u, v, r = 0.14 + i * 0.24, 0.14 + j * 0.24, 0.03 + 0.028 * i
                c.ellipse(b(u - r, v - r, u + r, v + r), fill=colour)
    elif name == "page":  # scan size: a page with a folded corner
        c.polygon([p(0.18, 0.06), p(0.62, 0.06), p(0.84, 0.28), p(0.84, 0.94), p(0.18, 0.94)],
                  fill=mix(colour, (255, 255, 255), 0.85), outline=colour)
        c.polygon([p(0.62, 0.06), p(0.62, 0.28), p(0.84, 0.28)], fill=colour)
        c.line([p(0.3, 0.62), p(0.72, 0.62)], accent, w)
        c.line([p(0.3, 0.76), p(0.72, 0.76)], accent, w)
    else:
        raise ValueError(f"no icon {name}")


def _hue(h):
    import colorsys
    r, g, b = colorsys.hsv_to_rgb(h, 1.0, 1.0)
    return (round(r * 255), round(g * 255), round(b * 255))
