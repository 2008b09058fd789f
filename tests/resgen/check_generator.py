#!/usr/bin/python3
"""The bitmap generator: the same manifest gives the same files byte for byte, and a manifest that
disagrees with the resource header or names a font other than the pinned one is refused.

    check_generator.py <source root> <work folder>"""
import filecmp
import os
import shutil
import subprocess
import sys

root, work = sys.argv[1], sys.argv[2]
resgen = os.path.join(root, "tools", "resgen", "resgen.py")
manifest = os.path.join(root, "datasource", "res", "bitmaps.manifest")
header = os.path.join(root, "datasource", "ui", "ResourceIds.h")
failures = 0


def run(out, lang, manifest=manifest, header=header):
    return subprocess.run([sys.executable, resgen, "--manifest", manifest, "--header", header, "--lang", lang,
                           "--out", out], capture_output=True, text=True)


def check(name, ok, detail=""):
    global failures
    print(("ok: " if ok else "FAILED: ") + name + ("" if ok else f" ({detail})"))
    failures += not ok


shutil.rmtree(work, ignore_errors=True)
for lang in ("en", "zh-CN"):
    a, b = os.path.join(work, "a", lang), os.path.join(work, "b", lang)
    ra, rb = run(a, lang), run(b, lang)
    check(f"{lang}: the generator runs", ra.returncode == 0 and rb.returncode == 0, ra.stderr + rb.stderr)
    for sub in ("bitmaps", "cursors"):
        names = sorted(os.listdir(os.path.join(a, sub)))
        _, mismatch, errors = filecmp.cmpfiles(os.path.join(a, sub), os.path.join(b, sub), names, shallow=False)
        check(f"{lang}: {len(names)} {sub} the same byte for byte", names and not mismatch and not errors,
              mismatch + errors)

# A header whose number for a manifest name differs.
with open(header, encoding="utf-8") as f:
    text = f.read()
bad_header = os.path.join(work, "ResourceIds.h")
with open(bad_header, "w", encoding="utf-8") as f:
    f.write(text.replace("#define IDB_SCAN_N 10053", "#define IDB_SCAN_N 10057"))
r = run(os.path.join(work, "h"), "en", header=bad_header)
check("a manifest line that disagrees with the header is refused",
      r.returncode == 1 and "IDB_SCAN_N is 10057 in the header, not 10053" in r.stderr, r.stderr)

# A font file other than the pinned one.
with open(manifest, encoding="utf-8") as f:
    lines = f.read().splitlines()
bad_manifest = os.path.join(work, "bitmaps.manifest")
with open(bad_manifest, "w", encoding="utf-8") as f:
    for line in lines:
        if line.startswith("@font sans "):
            line = line[:-8] + "00000000"
        f.write(line + "\n")
r = run(os.path.join(work, "f"), "en", manifest=bad_manifest)
check("a font that is not the pinned file is refused", r.returncode == 1 and "not the pinned file" in r.stderr,
      r.stderr)
sys.exit(1 if failures else 0)
