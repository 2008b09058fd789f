"""Reading the resource manifest and checking it against the resource header."""
import hashlib
import re
from dataclasses import dataclass

LANGUAGES = ("en", "zh-CN")
STATES = ("normal", "pressed", "hover", "disabled", "-")


class ManifestError(Exception):
    pass


@dataclass
class Entry:
    resource: object      # int, or str for a named resource
    name: str             # header name: the number itself, or the signature number of a name
    number: int           # the number the signature block carries
    width: int
    height: int
    role: str
    variant: str
    state: str            # for a cursor: the hot spot "x,y"
    labels: dict          # language -> list of texts
    line: int

    @property
    def is_cursor(self):
        return self.role == "cursor"

    def file_stem(self):
        return str(self.resource) if isinstance(self.resource, int) else self.resource.lower()


@dataclass
class Manifest:
    fonts: dict           # name -> path
    texts: dict           # key -> {language: text}
    entries: list


def read_header(path):
    """The #define NAME NUMBER lines of the resource header."""
    numbers = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            m = re.match(r"\s*#define\s+(\w+)\s+(\d+)\b", line)
            if m:
                numbers[m.group(1)] = int(m.group(2))
    return numbers


def _labels(en, zh):
    def split(text):
        return [] if text.strip() == "-" else [t.strip() for t in text.split(";")]
    return {"en": split(en), "zh-CN": split(zh)}


def read(path, header_path, check_fonts=True):
    header = read_header(header_path)
    fonts, texts, entries = {}, {}, []
    seen = set()
    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            line = raw.rstrip("\n")
            if not line.strip() or line.lstrip().startswith("#"):
                continue
            where = f"{path}:{number}"
            if line.startswith("@font"):
                parts = line.split()
                if len(parts) != 4:
                    raise ManifestError(f"{where}: @font NAME PATH SHA256")
                _, name, font_path, digest = parts
                if check_fonts:
                    try:
                        with open(font_path, "rb") as ff:
                            actual = hashlib.sha256(ff.read()).hexdigest()
                    except OSError as e:
                        raise ManifestError(f"{where}: font {font_path} missing ({e}); run scripts/setup")
                    if actual != digest:
                        raise ManifestError(f"{where}: font {font_path} is not the pinned file "
                                            f"(sha256 {actual}); the bitmaps would differ")
                fonts[name] = font_path
                continue
            if line.startswith("@text"):
                parts = [p.strip() for p in line[len("@text"):].split("|")]
                if len(parts) != 3:
                    raise ManifestError(f"{where}: @text KEY | English | Chinese")
                texts[parts[0]] = {"en": parts[1], "zh-CN": parts[2]}
                continue
            parts = [p.strip() for p in line.split(" | ")]
            if len(parts) != 7:
                raise ManifestError(f"{where}: expected 7 fields, found {len(parts)}")
            res, name, size, role, state, en, zh = parts
            m = re.fullmatch(r"(\d+)x(\d+)", size)
            if not m:
                raise ManifestError(f"{where}: size {size!r} is not WxH")
            width, height = int(m.group(1)), int(m.group(2))
            if name not in header:
                raise ManifestError(f"{where}: {name} is not defined in {header_path}")
            if res.startswith('"'):
                resource = res.strip('"')
                if resource in header:
                    raise ManifestError(f"{where}: the named resource {resource} must not be a number")
            else:
                resource = int(res)
                if header[name] != resource:
                    raise ManifestError(f"{where}: {name} is {header[name]} in the header, not {resource}")
            role_name, _, variant = role.partition(":")
            if role_name != "cursor" and state not in STATES:
                raise ManifestError(f"{where}: unknown state {state!r}")
            key = (role_name == "cursor", resource)
            if key in seen:
                raise ManifestError(f"{where}: resource {resource} listed twice")
            seen.add(key)
            entries.append(Entry(resource, name, header[name], width, height, role_name, variant,
                                 state, _labels(en, zh), number))
    return Manifest(fonts, texts, entries)
