"""One painter per role of the manifest. Each returns the finished image (without signature)."""
import colorsys
import math

from PIL import Image, ImageDraw

import icons
from paint import (ACCENT, ACCENT_DARK, BAND_BOTTOM, BAND_SUBTEXT, BAND_TEXT, BAND_TOP, BODY, ITEM, LINE,
                   PANEL, PANEL_BORDER, SS, SUBBAR, TEXT, TEXT_DIM, TOOLBAR_BOTTOM, TOOLBAR_TOP, WELL, WELL_RIM,
                   Canvas, face, mix)


class Context:
    def __init__(self, entry, fonts, texts, language):
        self.entry, self.fonts, self.texts, self.language = entry, fonts, texts, language
        self.labels = entry.labels[language]
        self.w, self.h = entry.width, entry.height
        self.state = entry.state if entry.state != "-" else "normal"

    def label(self, i=0):
        return self.labels[i] if i < len(self.labels) else ""

    def shared(self, key):
        return self.texts[key][self.language]


PAINTERS = {}


def painter(role):
    def register(f):
        PAINTERS[role] = f
        return f
    return register


def paint(ctx):
    return PAINTERS[ctx.entry.role](ctx)


def _shift(state):
    return 1 if state == "pressed" else 0


def _brand_band(c, ctx, height, title=None, size=15):
    c.gradient((0, 0, ctx.w, height), BAND_TOP, BAND_BOTTOM)
    c.line([(0, height - 0.5), (ctx.w, height - 0.5)], (14, 22, 40))
    brand = ctx.fonts.get("bold", size)
    c.text((14, height / 2), ctx.shared("brand"), brand, BAND_TEXT, "lm")
    x = 14 + brand.getlength(ctx.shared("brand")) + 8
    if title:
        c.text((x, height / 2 + 1), title, ctx.fonts.get("regular", 12), BAND_SUBTEXT, "lm")


def _panel(c, box, radius=6, fill=PANEL):
    c.rect(box, fill=fill, outline=PANEL_BORDER, radius=radius)


def _text(c, ctx, xy, text, size=12, kind="regular", fill=TEXT, anchor="lm", max_width=None):
    font = ctx.fonts.fit(text, kind, size, max_width) if max_width else ctx.fonts.get(kind, size)
    c.text(xy, text, font, fill, anchor)


# ---- backgrounds ------------------------------------------------------------------------------

def _main_frame(c, ctx):
    """What both modes of the main dialog share: band, bars and the preview well."""
    _brand_band(c, ctx, 28, ctx.shared("model"), 16)
    c.rect((0, 28, ctx.w, 56), fill=SUBBAR)
    c.line([(0, 55.5), (ctx.w, 55.5)], LINE)
    c.gradient((0, 56, ctx.w, 84), TOOLBAR_TOP, TOOLBAR_BOTTOM)
    c.line([(0, 83.5), (ctx.w, 83.5)], LINE)
    c.rect((10, 88, 302, 475), fill=WELL, outline=WELL_RIM, radius=6)
    c.rect((16, 93, 29, 105), fill=(150, 152, 158))  # corner between the rulers, under the unit button
    c.rect((26, 103, 295, 470), outline=WELL_RIM)    # rim of the preview area (27,104)-(294,469)


@painter("plate")
def plate(ctx):
    variant = ctx.entry.variant
    c = Canvas(ctx.w, ctx.h, BODY)
    if variant == "primary":
        _main_frame(c, ctx)
        _panel(c, (326, 100, 582, 462))
        _text(c, ctx, (339, 122), ctx.label(0), 14, "bold", TEXT, max_width=229)
        c.line([(339, 134.5), (568, 134.5)], PANEL_BORDER)
    elif variant == "advanced":
        _main_frame(c, ctx)
        _panel(c, (299, 120, 590, 410), radius=4)
        c.line([(312, 372.5), (577, 372.5)], PANEL_BORDER)  # over Load, Save and Reset
        c.rect((38, 476, 312, 498), fill=mix(WELL, BODY, 0.2), radius=4)  # under the information strip
    elif variant == "progress":
        _brand_band(c, ctx, 28)
        c.rect((28, 73, 372, 102), fill=mix(BODY, (0, 0, 0), 0.1), radius=3)
    elif variant == "presets":
        _brand_band(c, ctx, 28, ctx.label(0))
        _panel(c, (20, 44, 300, 318))
        _panel(c, (330, 36, 580, 302))
        icon_names = ("hsb", "grid", "halftone", "page")
        for i, y in enumerate((98, 143, 188, 233)):
            _text(c, ctx, (70, y - 9), ctx.label(1 + i), 12, "bold", TEXT_DIM, max_width=176)
            icons.draw(c, icon_names[i], (36, y + 1, 60, y + 23), TEXT_DIM, ACCENT)
    elif variant == "warning":
        _brand_band(c, ctx, 28)
        icons.draw(c, "warning", (18, 42, 62, 82), (60, 40, 10), (200, 120, 20))
        for i, y in enumerate((46, 64, 82)):
            _text(c, ctx, (78, y), ctx.label(i), 12, "regular", TEXT, max_width=320)
        _text(c, ctx, (78, 103), ctx.label(3), 12, "bold", TEXT, max_width=320)
        _text(c, ctx, (101, 128), ctx.label(4), 12, "regular", TEXT_DIM, max_width=300)
    elif variant == "custom-res":
        _brand_band(c, ctx, 28, ctx.label(0))
        _text(c, ctx, (148, 48), ctx.label(1), 12, "bold", TEXT, "rm", max_width=120)
        _text(c, ctx, (233, 48), ctx.label(2), 12, "regular", TEXT)
        _text(c, ctx, (89, 93), ctx.label(3), 11, "regular", TEXT_DIM, "rm")
        _text(c, ctx, (282, 93), ctx.label(4), 11, "regular", TEXT_DIM, "lm")
    elif variant == "multiscan":  # the band carries the panel's title instead of the brand
        c.gradient((0, 0, ctx.w, 28), BAND_TOP, BAND_BOTTOM)
        c.line([(0, 27.5), (ctx.w, 27.5)], (14, 22, 40))
        _text(c, ctx, (12, 14), ctx.label(0), 13, "bold", BAND_TEXT, max_width=150)
        c.rect((4, 30, 196, 414), fill=WELL, radius=3)
    elif variant == "job-info":
        _brand_band(c, ctx, 28, None, 13)
        _panel(c, (10, 36, 194, 231))
        _text(c, ctx, (102, 48), ctx.label(0), 13, "bold", TEXT, "mm", max_width=170)
    else:
        raise ValueError(variant)
    return c.finish()


@painter("fill")
def fill(ctx):
    v = int(ctx.entry.variant)
    return Image.new("RGB", (ctx.w, ctx.h), (v, v, v))


@painter("strip")
def strip(ctx):
    c = Canvas(ctx.w, ctx.h, mix(WELL, BODY, 0.2))
    c.rect((0, 0, ctx.w, ctx.h), fill=PANEL, outline=PANEL_BORDER, radius=4)
    for x in (97, 195):
        c.line([(x + 0.5, 4), (x + 0.5, ctx.h - 4)], PANEL_BORDER)
    return c.finish()


@painter("page")
def page(ctx):
    variant = ctx.entry.variant
    c = Canvas(ctx.w, ctx.h, PANEL)
    if variant == "general-setting":
        names = ("scan", "hsb", "grid", "halftone", "page")
        for i, y in enumerate((20, 59, 102, 144, 185)):
            _text(c, ctx, (55, y - 8), ctx.label(i), 12, "bold", TEXT_DIM, max_width=175)
            icons.draw(c, names[i], (18, y + 1, 42, y + 23), TEXT_DIM, ACCENT)
        _text(c, ctx, (36, 226), ctx.label(5), 12, "regular", TEXT, max_width=116)
        _text(c, ctx, (176, 226), ctx.label(6), 12, "regular", TEXT, max_width=56)
    elif variant == "general-adjust":
        names = ("general", "hsb", "curves")
        for i, y in enumerate((22, 62, 106)):
            _text(c, ctx, (55, y - 7), ctx.label(i), 11, "bold", TEXT_DIM, max_width=136)
            icons.draw(c, names[i], (18, y - 2, 42, y + 22), TEXT_DIM, ACCENT)
        c.line([(12, 140.5), (248, 140.5)], PANEL_BORDER)
    elif variant == "curves":
        left, top, right, bottom = 42, 22, 165, 144
        c.rect((left - 1, top - 1, right + 2, bottom + 2), fill=(255, 255, 255), outline=LINE)
        for i in range(1, 4):
            x = left + (right - left) * i / 4
            y = top + (bottom - top) * i / 4
            c.line([(x, top), (x, bottom)], (222, 226, 232))
            c.line([(left, y), (right, y)], (222, 226, 232))
        c.line([(left, bottom), (right, top)], (200, 206, 216))
        c.gradient((left, bottom + 5, right + 1, bottom + 10), (0, 0, 0), (255, 255, 255), horizontal=True)
        c.gradient((left - 10, top, left - 5, bottom + 1), (255, 255, 255), (0, 0, 0))
        _text(c, ctx, (197, 64), ctx.label(0), 12, "bold", TEXT_DIM, max_width=60)
        _text(c, ctx, (197, 114), ctx.label(1), 12, "bold", TEXT_DIM, max_width=60)
    elif variant == "level":
        c.rect((16, 33, 248, 152), fill=(255, 255, 255), outline=LINE)
        c.rect((19, 36, 245, 48), fill=(88, 88, 88))
        c.rect((20, 137, 245, 149), fill=(88, 88, 88))
        c.gradient((19, 129, 245, 135), (0, 0, 0), (255, 255, 255), horizontal=True)
        _text(c, ctx, (4, 19), ctx.label(0), 11, "bold", TEXT_DIM, max_width=45)
        _text(c, ctx, (4, 162), ctx.label(1), 11, "bold", TEXT_DIM, max_width=70)
    elif variant == "hsb":
        c.paste(_wheel(113), 74, 3)
        c.ellipse((73, 2, 188, 117), outline=LINE)
        c.gradient((62, 118, 196, 123), (0, 0, 0), (255, 255, 255), horizontal=True)
        c.rect((55, 123, 202, 134), outline=LINE)
        for i, x in enumerate((40, 105, 175)):
            _text(c, ctx, (x + 21, 141), ctx.label(i), 11, "bold", TEXT_DIM, "mm", max_width=64)
    elif variant == "about":
        c.gradient((0, 0, ctx.w, ctx.h), (78, 80, 88), (44, 46, 52))
        icons.draw(c, "scan", (86, 28, 146, 88), (210, 214, 222), (120, 180, 255))
        white = (255, 255, 255)
        _text(c, ctx, (116, 112), ctx.label(0), 18, "bold", white, "mm", max_width=220)
        _text(c, ctx, (116, 138), ctx.label(1), 11, "regular", (210, 214, 222), "mm", max_width=220)
        _text(c, ctx, (116, 168), ctx.label(2), 12, "regular", white, "mm", max_width=220)
        c.line([(40, 190.5), (193, 190.5)], (110, 114, 124))
        _text(c, ctx, (116, 210), ctx.label(3), 13, "bold", white, "mm", max_width=220)
    else:
        raise ValueError(variant)
    return c.finish()


def _wheel(size):
    """The colour wheel at 4x: hue by angle (0 degrees to the right, counter-clockwise on screen),
    saturation by radius, full value."""
    n = size * SS
    image = Image.new("RGB", (n, n), PANEL)
    px = image.load()
    r = n / 2
    for y in range(n):
        dy = r - (y + 0.5)
        for x in range(n):
            dx = (x + 0.5) - r
            d = math.hypot(dx, dy)
            if d <= r:
                hue = (math.degrees(math.atan2(dy, dx)) % 360) / 360
                rgb = colorsys.hsv_to_rgb(hue, min(1.0, d / r), 1.0)
                px[x, y] = tuple(round(v * 255) for v in rgb)
    return image


# ---- buttons ------------------------------------------------------------------------------------

def _face(ctx, background, radius, accent=False, inset=0):
    """A button's canvas with its face drawn: (canvas, state, content colour, press shift)."""
    c = Canvas(ctx.w, ctx.h, background)
    st = ctx.state
    c.button((inset, inset, ctx.w - inset, ctx.h - inset), st, accent=accent, radius=radius)
    return c, st, face(st, accent)[3], _shift(st)


@painter("tool")
def tool(ctx):
    c, st, colour, d = _face(ctx, TOOLBAR_BOTTOM, 4)
    icons.draw(c, ctx.entry.variant, (5 + d, 3 + d, 20 + d, 18 + d), colour, ACCENT if st != "disabled" else colour)
    _text(c, ctx, (24 + d, ctx.h / 2 + d), ctx.label(), 11, "narrow", colour, max_width=ctx.w - 27)
    return c.finish()


@painter("task")
def task(ctx):
    c, st, colour, d = _face(ctx, PANEL, 7)
    disc = ACCENT if st != "pressed" else ACCENT_DARK
    c.ellipse((8 + d, 6 + d, 48 + d, 46 + d), fill=disc)
    icons.draw(c, ctx.entry.variant, (16 + d, 14 + d, 40 + d, 38 + d), (255, 255, 255), (255, 214, 64))
    _text(c, ctx, (60 + d, ctx.h / 2 + d), ctx.label(), 15, "bold", colour, max_width=ctx.w - 68)
    return c.finish()


def _push(ctx, accent, icon=None, background=BODY, size=13):
    c, st, colour, d = _face(ctx, background, 6, accent)
    font = ctx.fonts.fit(ctx.label(), "bold", size, ctx.w - (34 if icon else 12))
    width = font.getlength(ctx.label()) + (22 if icon else 0)
    x = (ctx.w - width) / 2 + d
    if icon:
        s = 16
        y = (ctx.h - s) / 2 + d
        icons.draw(c, icon, (x, y, x + s, y + s), colour, colour if accent else ACCENT)
        x += 22
    c.text((x, ctx.h / 2 + d), ctx.label(), font, colour, "lm")
    return c.finish()


@painter("push")
def push(ctx):
    icon = {"preview": "preview", "add": "plus", "quit": "exit"}.get(ctx.entry.variant)
    return _push(ctx, False, icon, size=15 if ctx.h > 40 else 13)


@painter("accent")
def accent(ctx):
    icon = {"scan": "scan"}.get(ctx.entry.variant)
    return _push(ctx, True, icon, size=15 if ctx.h > 40 else 13)


@painter("tab")
def tab(ctx):
    c = Canvas(ctx.w, ctx.h, BODY)
    st = ctx.state
    top, bottom, border, colour = face(st)
    if st == "pressed":  # the page shown: the tab joins the panel under it
        c.rect((0, 0, ctx.w, ctx.h + 6), fill=PANEL, outline=PANEL_BORDER, radius=5)
        c.rect((4, 0, ctx.w - 4, 3), fill=ACCENT)
        colour = ACCENT_DARK
    else:
        c.gradient((1, 3, ctx.w - 1, ctx.h + 6), top if st == "hover" else (232, 235, 240),
                   bottom if st == "hover" else (214, 219, 227), radius=5)
        c.rect((1, 3, ctx.w - 1, ctx.h + 6), outline=border if st == "hover" else PANEL_BORDER, radius=5)
        c.line([(0, ctx.h - 0.5), (ctx.w, ctx.h - 0.5)], PANEL_BORDER)
    _text(c, ctx, (ctx.w / 2, ctx.h / 2 + 1), ctx.label(), 12, "bold", colour, "mm", max_width=ctx.w - 8)
    return c.finish()


@painter("iatab")
def iatab(ctx):
    c, st, colour, d = _face(ctx, PANEL, 6, inset=1)
    icons.draw(c, ctx.entry.variant, (9 + d, 8 + d, 33 + d, 32 + d), colour, ACCENT)
    return c.finish()


@painter("mode")
def mode(ctx):
    c, st, colour, d = _face(ctx, SUBBAR, 4)
    to_advanced = ctx.entry.variant == "advanced"
    chevron = "\u00bb" if to_advanced else "\u00ab"
    font = ctx.fonts.fit(ctx.label(), "bold", 12, ctx.w - 30)
    cf = ctx.fonts.get("bold", 13) if ctx.language == "en" else ctx.fonts.get("cjk", 13)
    if to_advanced:
        c.text((10 + d, ctx.h / 2 + d), ctx.label(), font, colour, "lm")
        c.text((ctx.w - 10 + d, ctx.h / 2 + d), chevron, cf, ACCENT if st != "pressed" else colour, "rm")
    else:
        c.text((10 + d, ctx.h / 2 + d), chevron, cf, ACCENT if st != "pressed" else colour, "lm")
        c.text((ctx.w - 10 + d, ctx.h / 2 + d), ctx.label(), font, colour, "rm")
    return c.finish()


@painter("icon")
def icon_button(ctx):
    variant = ctx.entry.variant
    band = variant == "close"
    c = Canvas(ctx.w, ctx.h, BAND_TOP if band else SUBBAR)
    st = ctx.state
    if band:
        fills = {"normal": (70, 90, 126), "hover": (200, 60, 60), "pressed": (140, 30, 30),
                 "disabled": (58, 70, 92)}
        c.ellipse((1, 1, ctx.w - 1, ctx.h - 1), fill=fills[st])
        colour = (255, 255, 255) if st != "disabled" else (120, 132, 150)
        icons.draw(c, "close", (4, 4, ctx.w - 4, ctx.h - 4), colour)
    else:
        top, bottom, border, colour = face(st)
        c.ellipse((1, 1, ctx.w - 1, ctx.h - 1), fill=bottom if st != "hover" else top, outline=border)
        d = _shift(st)
        icons.draw(c, variant, (5 + d, 5 + d, ctx.w - 5 + d, ctx.h - 5 + d), colour)
    return c.finish()


@painter("unit")
def unit(ctx):
    # The layout makes the button 16 x 16, the rulers' corner 12 x 12: the face fills the
    # top-left 12 x 12, the rest is the corner's colour.
    c = Canvas(ctx.w, ctx.h, (150, 152, 158))
    st = ctx.state
    top, bottom, border, colour = face(st)
    c.rect((0, 0, 12, 12), fill=bottom if st != "hover" else top, outline=border, radius=2)
    c.texts.append(((6 + _shift(st), 6 + _shift(st)), ctx.label(), ctx.fonts.fit(ctx.label(), "narrow", 8, 11, 6),
                    colour, "mm"))
    return c.finish()


@painter("choice")
def choice(ctx):
    c, st, colour, _ = _face(ctx, SUBBAR, 4)
    if ctx.entry.variant == "vivid":
        for i in range(12):
            r, g, b = colorsys.hsv_to_rgb(i / 12, 0.9 if st != "disabled" else 0.15, 0.95)
            c.rect((6 + i, 6, 7 + i, 18), fill=(round(r * 255), round(g * 255), round(b * 255)))
    else:
        c.gradient((6, 6, 18, 18), (250, 250, 250), (110, 110, 110) if st != "disabled" else (200, 200, 200),
                   horizontal=True)
    c.rect((5, 5, 19, 19), outline=face(st)[2])
    _text(c, ctx, (25, ctx.h / 2), ctx.label(), 12, "bold", colour, max_width=ctx.w - 29)
    return c.finish()


@painter("mark")
def mark(ctx):
    c = Canvas(ctx.w, ctx.h, SUBBAR)
    c.ellipse((2, 1.5, 15, 14.5), fill=(255, 255, 255), outline=(120, 128, 140))
    if ctx.entry.variant == "chosen":
        c.ellipse((5.5, 5, 11.5, 11), fill=ACCENT)
    return c.finish()


@painter("check")
def check(ctx):
    c = Canvas(ctx.w, ctx.h, PANEL if ctx.w > 12 else ITEM)
    on = ctx.entry.variant == "on"
    w = ctx.w
    c.rect((0.5, 0.5, w - 0.5, w - 0.5), fill=ACCENT if on else (255, 255, 255),
           outline=ACCENT_DARK if on else (120, 128, 140), radius=w / 6)
    if on:
        c.line([(w * 0.22, w * 0.52), (w * 0.42, w * 0.72), (w * 0.78, w * 0.28)], (255, 255, 255), w / 8)
    return c.finish()


@painter("picture")
def picture(ctx):
    c = Canvas(ctx.w, ctx.h, TOOLBAR_BOTTOM)
    variant = ctx.entry.variant
    if variant == "film":  # a strip of three frames
        c.rect((1, 4, ctx.w - 1, ctx.h - 4), fill=(60, 64, 72), radius=2)
        for i in range(9):
            x = 4 + i * 7.6
            c.rect((x, 6, x + 3.5, 9), fill=(230, 232, 236))
            c.rect((x, ctx.h - 9, x + 3.5, ctx.h - 6), fill=(230, 232, 236))
        for i in range(3):
            x = 5 + i * 22
            c.rect((x, 11, x + 19, ctx.h - 11), fill=(150, 190, 240))
    else:
        left = variant == "arrow-left"
        pts = [(10, 2), (10, 13), (3, 7.5)] if left else [(3, 2), (3, 13), (10, 7.5)]
        c.polygon(pts, fill=ACCENT)
    return c.finish()


@painter("label")
def label(ctx):
    c = Canvas(ctx.w, ctx.h, PANEL)
    _text(c, ctx, (2, ctx.h / 2), ctx.label(), 12, "bold", TEXT_DIM, max_width=ctx.w - 4)
    c.line([(2, ctx.h - 2.5), (ctx.w - 6, ctx.h - 2.5)], PANEL_BORDER)
    return c.finish()


@painter("slider")
def slider(ctx):
    c = Canvas(ctx.w, ctx.h, PANEL)
    if ctx.entry.variant == "channel":
        mid = ctx.h / 2
        c.rect((2, mid - 2.5, ctx.w - 2, mid + 2.5), fill=(150, 156, 166), outline=(110, 116, 126), radius=2.5)
        c.line([(4, mid - 1), (ctx.w - 4, mid - 1)], (120, 126, 136), 0.75)
    else:
        w, h = ctx.w, ctx.h
        c.gradient((1, 0.5, w - 1, h - 0.5), (252, 252, 253), (206, 212, 222), radius=3)
        c.rect((1, 0.5, w - 1, h - 0.5), outline=ACCENT_DARK, radius=3)
        for x in (w / 2 - 3, w / 2, w / 2 + 3):
            c.line([(x, 4), (x, h - 4)], (110, 120, 140), 0.8)
    return c.finish()


@painter("item")
def item(ctx):
    c = Canvas(ctx.w, ctx.h, ITEM)
    variant, st = ctx.entry.variant, ctx.state
    if variant == "frame":
        c.rect((2, 2, ctx.w, ctx.h), fill=(200, 200, 200), radius=2)
        c.rect((0, 0, ctx.w - 2, ctx.h - 2), fill=(255, 255, 255), outline=(150, 154, 160), radius=2)
        c.rect((2, 2, ctx.w - 4, ctx.h - 4), fill=(244, 244, 244))
        return c.finish()
    base = (46, 116, 204) if variant == "info" else (196, 58, 58)
    disc = mix(base, (255, 255, 255), 0.25) if st == "hover" else base
    if st == "hover":
        c.ellipse((0.5, 1, 35.5, 36), fill=mix(base, ITEM, 0.7))
    c.ellipse((4, 4.5, 32, 32.5), fill=disc)
    icons.draw(c, variant, (9, 9.5, 27, 27.5), (255, 255, 255))
    return c.finish()
