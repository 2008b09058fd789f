"""Drawing primitives of the bitmap generator: a supersampled canvas for shapes, text at the
final size, the palette and the signature block."""
from PIL import Image, ImageDraw, ImageFont

SS = 4  # shapes are drawn at 4x and reduced, so edges are smooth

# The palette of every window.
BAND_TOP, BAND_BOTTOM = (40, 60, 96), (22, 35, 60)
BAND_TEXT, BAND_SUBTEXT = (255, 255, 255), (150, 180, 225)
SUBBAR = (226, 230, 236)
TOOLBAR_TOP, TOOLBAR_BOTTOM = (218, 222, 229), (204, 209, 217)
BODY = (236, 237, 240)
PANEL = (246, 247, 249)
PANEL_BORDER = (196, 201, 210)
LINE = (178, 184, 194)
WELL = (72, 75, 82)
WELL_RIM = (52, 54, 60)
TEXT = (38, 42, 50)
TEXT_DIM = (96, 102, 112)
ACCENT = (46, 116, 204)
ACCENT_DARK = (28, 76, 146)
ITEM = (232, 232, 232)  # multi-scan items and film panels

# Faces of the buttons by state: top, bottom, border, content colour.
FACES = {
    "normal": ((251, 251, 252), (224, 227, 232), (140, 147, 158), (40, 44, 52)),
    "hover": ((255, 255, 255), (226, 237, 252), (46, 116, 204), (20, 70, 150)),
    "pressed": ((188, 199, 216), (212, 220, 233), (30, 72, 138), (16, 36, 76)),
    "disabled": ((233, 233, 235), (233, 233, 235), (200, 202, 206), (170, 172, 178)),
}
ACCENT_FACES = {
    "normal": ((84, 154, 236), (38, 100, 186), (24, 66, 134), (255, 255, 255)),
    "hover": ((116, 180, 248), (54, 126, 214), (28, 82, 158), (255, 255, 255)),
    "pressed": ((28, 78, 150), (48, 108, 190), (14, 46, 102), (214, 228, 248)),
    "disabled": ((214, 218, 224), (214, 218, 224), (190, 194, 200), (160, 164, 172)),
}


def face(state, accent=False):
    return (ACCENT_FACES if accent else FACES)[state if state in FACES else "normal"]


def mix(a, b, t):
    return tuple(round(a[i] + (b[i] - a[i]) * t) for i in range(3))


class Fonts:
    """The pinned fonts; every text of the Chinese build uses the CJK font."""

    def __init__(self, paths, language):
        self.paths, self.language = paths, language
        self.cache = {}

    def get(self, kind, size):
        if self.language == "zh-CN":
            kind = "cjk"
        key = (kind, size)
        if key not in self.cache:
            path = self.paths[{"regular": "sans", "bold": "sans-bold", "narrow": "narrow-bold",
                               "cjk": "cjk"}[kind]]
            self.cache[key] = ImageFont.truetype(path, size)
        return self.cache[key]

    def fit(self, text, kind, size, max_width, smallest=7):
        """The largest size up to size at which the text fits into max_width."""
        while size > smallest and self.get(kind, size).getlength(text) > max_width:
            size -= 1
        return self.get(kind, size)


class Canvas:
    """Shapes go onto a 4x image that finish() reduces; texts are drawn at the final size.
    Boxes are (left, top, right, bottom) in final pixels, right and bottom exclusive."""

    def __init__(self, width, height, background):
        self.width, self.height = width, height
        self.big = Image.new("RGB", (width * SS, height * SS), background)
        self.draw = ImageDraw.Draw(self.big)
        self.texts = []

    @staticmethod
    def _box(box):
        x0, y0, x1, y1 = box
        return (round(x0 * SS), round(y0 * SS), round(x1 * SS) - 1, round(y1 * SS) - 1)

    @staticmethod
    def _pts(points):
        return [(round(x * SS), round(y * SS)) for x, y in points]

    def rect(self, box, fill=None, outline=None, width=1, radius=0):
        b = self._box(box)
        if radius:
            self.draw.rounded_rectangle(b, radius * SS, fill=fill, outline=outline, width=round(width * SS))
        else:
            self.draw.rectangle(b, fill=fill, outline=outline, width=round(width * SS))

    def gradient(self, box, top, bottom, radius=0, horizontal=False):
        x0, y0, x1, y1 = self._box(box)
        w, h = x1 - x0 + 1, y1 - y0 + 1
        strip = Image.new("RGB", (w, h))
        d = ImageDraw.Draw(strip)
        n = w if horizontal else h
        for i in range(n):
            c = mix(top, bottom, i / max(1, n - 1))
            d.line([(i, 0), (i, h)] if horizontal else [(0, i), (w, i)], fill=c)
        mask = Image.new("L", (w, h), 0)
        ImageDraw.Draw(mask).rounded_rectangle((0, 0, w - 1, h - 1), radius * SS, fill=255)
        self.big.paste(strip, (x0, y0), mask)

    def button(self, box, state, accent=False, radius=4):
        top, bottom, border, _ = face(state, accent)
        self.gradient(box, top, bottom, radius)
        self.rect(box, outline=border, radius=radius)
        if state == "pressed":  # an inner shadow along the top
            x0, y0, x1, _ = box
            self.line([(x0 + radius, y0 + 1.5), (x1 - radius, y0 + 1.5)], mix(top, (0, 0, 0), 0.18), 1)
        elif state in ("normal", "hover"):  # a highlight under the top edge
            x0, y0, x1, _ = box
            self.line([(x0 + radius, y0 + 1.5), (x1 - radius, y0 + 1.5)], mix(top, (255, 255, 255), 0.7), 1)

    def line(self, points, fill, width=1):
        self.draw.line(self._pts(points), fill=fill, width=max(1, round(width * SS)))

    def polygon(self, points, fill=None, outline=None):
        self.draw.polygon(self._pts(points), fill=fill, outline=outline)

    def ellipse(self, box, fill=None, outline=None, width=1):
        self.draw.ellipse(self._box(box), fill=fill, outline=outline, width=round(width * SS))

    def arc(self, box, start, end, fill, width=1):
        self.draw.arc(self._box(box), start, end, fill=fill, width=max(1, round(width * SS)))

    def paste(self, image, x, y):
        """An image drawn at 4x scale, placed at final pixel (x, y)."""
        self.big.paste(image, (x * SS, y * SS))

    def text(self, xy, text, font, fill, anchor="lm"):
        self.texts.append((xy, text, font, fill, anchor))

    def finish(self):
        image = self.big.resize((self.width, self.height), Image.BOX)
        d = ImageDraw.Draw(image)
        for xy, text, font, fill, anchor in self.texts:
            d.text(xy, text, font=font, fill=fill, anchor=anchor)
        return image


def sign(image, number, language):
    """The 4x4 signature block in the top-left corner."""
    colour = (number >> 8, number & 0xFF, 0x5A if language == "en" else 0xA5)
    for y in range(4):
        for x in range(4):
            image.putpixel((x, y), colour)


def save_bmp(image, path):
    image.convert("RGB").save(path, "BMP")
