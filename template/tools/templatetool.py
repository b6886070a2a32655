#!/usr/bin/env python3
"""Helpers of template/build.sh and of the template tests (Python 3 standard library only).

  pictures DRAWABLE_DIR RAW_DIR     draw the template's default pictures and the page-flip sound
  fill R_JAVA SRC DST               replace @TYPE_NAME@ marks in SRC with resource ids from R.java
  page R_JAVA READER_DIR ADS DST    the reader page: reader.html with reader.css and reader.js inlined
  rc4 KEY_FILE SRC DST              encipher (or decipher) SRC into DST with the template key
  header OUT_H TEMPLATE_DIR...      measure the templates and write the C++ numbers header
  check HEADER TEMPLATE_DIR...      measure the templates and compare them with the header
"""
import hashlib
import math
import os
import re
import struct
import sys
import zlib

# Placeholders of the template manifests (template/manifest/*.xml); the builder replaces them.
PLACEHOLDERS = {
    "PackageIndex": "org.quillbox.placeholder.packagename",
    "VersionNameIndex": "placeholder-version-name",
    "AppIndex": "Placeholder application label",
    "ShowIndex": "Placeholder label shown to the user",
}
NUMBER_ORDER = ["PackageIndex", "VersionNameIndex", "AppIndex", "ShowIndex", "VersionCodePosition"]
CODE_FILE = "classes_reg.dex"
KEY_LENGTH = 11


# ---------------------------------------------------------------- pictures and sound
def write_png(path, width, height, pixel):
    """pixel(x, y) -> (r, g, b, a); a deterministic RGBA PNG without ancillary chunks."""
    raw = bytearray()
    for y in range(height):
        raw.append(0)
        for x in range(width):
            raw.extend(pixel(x, y))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(data)


def inside_round_rect(x, y, w, h, r):
    cx = min(max(x, r), w - 1 - r)
    cy = min(max(y, r), h - 1 - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def icon_pixel(x, y):
    # An open magazine: two white pages on a deep blue tile.
    if not inside_round_rect(x, y, 96, 96, 18):
        return (0, 0, 0, 0)
    if 18 <= y <= 76 and (14 <= x <= 46 or 50 <= x <= 82):
        if (y - 26) % 8 < 3 and y <= 66 and (20 <= x <= 40 or 56 <= x <= 76):
            return (120, 140, 190, 255)
        return (250, 250, 250, 255)
    return (28, 64, 140, 255)


def load_pixel(x, y):
    # A ring with a gap, the classic "busy" sign.
    d = math.hypot(x - 15.5, y - 15.5)
    if 9 <= d <= 14 and not (x > 15.5 and y < 15.5 and abs((x - 15.5) - (15.5 - y)) < 6):
        return (60, 110, 200, 255)
    return (0, 0, 0, 0)


def thumbnail_pixel(x, y):
    # A blank page with text lines, for pages without their own thumbnail; as large as the
    # thumbnails the builder makes, so it is as sharp in the strip.
    if x < 3 or y < 3 or x > 236 or y > 296:
        return (150, 150, 150, 255)
    if 36 <= x <= 203 and 48 <= y <= 255 and (y - 48) % 30 < 12:
        return (190, 190, 200, 255)
    return (255, 255, 255, 255)


def write_flip_sound(path):
    # 0.2 s of decaying, gently filtered noise: a paper rustle. Fixed seed, so the file is stable.
    rate, n = 22050, 4410
    seed, last, samples = 12345, 0.0, bytearray()
    for i in range(n):
        seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
        noise = (seed / 0x7FFFFFFF) * 2 - 1
        last = last * 0.6 + noise * 0.4
        env = math.exp(-i / (n / 4)) * min(1.0, i / 200)
        samples.append(int(128 + 110 * last * env) & 0xFF)
    header = b"RIFF" + struct.pack("<I", 36 + n) + b"WAVEfmt " + struct.pack("<IHHIIHH", 16, 1, 1, rate, rate, 1, 8)
    with open(path, "wb") as f:
        f.write(header + b"data" + struct.pack("<I", n) + bytes(samples))


def cmd_pictures(drawable_dir, raw_dir):
    write_png(drawable_dir + "/icon.png", 96, 96, icon_pixel)
    write_png(drawable_dir + "/load.png", 32, 32, load_pixel)
    write_png(drawable_dir + "/thumbnail.png", 240, 300, thumbnail_pixel)
    write_flip_sound(raw_dir + "/flip.wav")


# ---------------------------------------------------------------- resource ids
def read_r_java(path):
    ids, kind = {}, None
    for line in open(path, encoding="utf-8"):
        m = re.search(r"public static final class (\w+)", line)
        if m:
            kind = m.group(1)
        m = re.search(r"public static final int (\w+)\s*=\s*(0x[0-9a-fA-F]+);", line)
        if m and kind:
            ids["%s_%s" % (kind.upper(), m.group(1).upper())] = m.group(2).lower()
    return ids


def cmd_fill(r_java, src, dst):
    ids = read_r_java(r_java)
    text = open(src, encoding="utf-8").read()

    def repl(m):
        if m.group(1) not in ids:
            sys.exit("templatetool: no resource id for @%s@ in %s" % (m.group(1), src))
        return ids[m.group(1)]

    with open(dst, "w", encoding="utf-8", newline="\n") as f:
        f.write(re.sub(r"@([A-Z]+_[A-Z0-9_]+)@", repl, text))


def cmd_page(r_java, reader_dir, ads, dst):
    # One self-contained page: the activity hands it to the WebView as a string.
    page = open(reader_dir + "/reader.html", encoding="utf-8").read()
    style = open(reader_dir + "/reader.css", encoding="utf-8").read()
    script = open(reader_dir + "/reader.js", encoding="utf-8").read()
    page = page.replace("<!--@STYLE@-->", "<style>\n" + style + "</style>")
    page = page.replace("<!--@SCRIPT@-->", "<script>\nvar QB_ADS = %s;\n%s</script>" % (
        "true" if ads == "1" else "false", script))
    tmp = dst + ".in"
    with open(tmp, "w", encoding="utf-8", newline="\n") as f:
        f.write(page)
    cmd_fill(r_java, tmp, dst)
    os.remove(tmp)


# ---------------------------------------------------------------- cipher
def read_key(path):
    with open(path, "rb") as f:
        key = f.read().rstrip(b"\r\n")
    if len(key) != KEY_LENGTH or any(c < 0x21 or c > 0x7E for c in key):
        sys.exit("templatetool: %s must hold %d printable ASCII characters" % (path, KEY_LENGTH))
    return key


def rc4(key, data):
    s = list(range(256))
    j = 0
    for i in range(256):
        j = (j + s[i] + key[i % len(key)]) & 0xFF
        s[i], s[j] = s[j], s[i]
    out = bytearray(len(data))
    i = j = 0
    for n, b in enumerate(data):
        i = (i + 1) & 0xFF
        j = (j + s[i]) & 0xFF
        s[i], s[j] = s[j], s[i]
        out[n] = b ^ s[(s[i] + s[j]) & 0xFF]
    return bytes(out)


def cmd_rc4(key_file, src, dst):
    with open(src, "rb") as f:
        data = rc4(read_key(key_file), f.read())
    with open(dst, "wb") as f:
        f.write(data)


# ---------------------------------------------------------------- binary manifest
def string_pool(data, offset):
    kind, header_size, size, count, _styles, flags, strings_start, _ = struct.unpack_from("<HHIIIIII", data, offset)
    if kind != 0x0001:
        raise ValueError("no string pool at %d" % offset)
    utf8 = bool(flags & 0x100)
    result = []
    for k in range(count):
        pos = offset + strings_start + struct.unpack_from("<I", data, offset + header_size + 4 * k)[0]
        if utf8:
            pos += 2 if data[pos] & 0x80 else 1
            n = data[pos]
            if n & 0x80:
                n = ((n & 0x7F) << 8) | data[pos + 1]
                pos += 1
            result.append(data[pos + 1:pos + 1 + n].decode("utf-8"))
        else:
            n = struct.unpack_from("<H", data, pos)[0]
            if n & 0x8000:
                n = ((n & 0x7FFF) << 16) | struct.unpack_from("<H", data, pos + 2)[0]
                pos += 2
            result.append(data[pos + 2:pos + 2 + 2 * n].decode("utf-16-le"))
    return result, offset + size


def measure_manifest(data):
    kind, header_size, total = struct.unpack_from("<HHI", data, 0)
    if kind != 0x0003 or total != len(data):
        raise ValueError("not a binary XML file")
    pool, pos = string_pool(data, header_size)
    numbers = {}
    for name, text in PLACEHOLDERS.items():
        if pool.count(text) != 1:
            raise ValueError("placeholder %r occurs %d times in the string pool" % (text, pool.count(text)))
        numbers[name] = pool.index(text)
    while pos < len(data):
        kind, header_size, size = struct.unpack_from("<HHI", data, pos)
        if kind == 0x0102:  # start element
            ext = pos + header_size
            _ns, name, attr_start, attr_size, attr_count = struct.unpack_from("<IIHHH", data, ext)
            if pool[name] == "manifest":
                for a in range(attr_count):
                    attr = ext + attr_start + a * attr_size
                    if pool[struct.unpack_from("<I", data, attr + 4)[0]] == "versionCode":
                        if data[attr + 15] != 0x10:  # TYPE_INT_DEC
                            raise ValueError("versionCode is not a decimal integer")
                        numbers["VersionCodePosition"] = attr + 16
        pos += size
    if "VersionCodePosition" not in numbers:
        raise ValueError("no versionCode attribute on the manifest element")
    return numbers


def measure_template(folder):
    with open(folder + "/AndroidManifest.xml", "rb") as f:
        numbers = measure_manifest(f.read())
    with open(folder + "/" + CODE_FILE, "rb") as f:
        numbers["ClassesMd5"] = hashlib.md5(f.read()).hexdigest()
    return numbers


def template_name(folder):
    return folder.rstrip("/").split("/")[-1]


def render_header(folders):
    lines = [
        "// Generated by template/build.sh from the committed app templates; do not edit.",
        "// String-pool indices and the version-code byte offset belong to each template's binary",
        "// AndroidManifest.xml; ClassesMd5 is the digest of its enciphered classes_reg.dex.",
        "#pragma once",
        "",
        "namespace TemplateNumbers {",
    ]
    for folder in folders:
        n = measure_template(folder)
        lines.append("namespace %s {" % template_name(folder))
        for key in NUMBER_ORDER:
            lines.append("constexpr int %s = %d;" % (key, n[key]))
        lines.append('constexpr const char ClassesMd5[] = "%s";' % n["ClassesMd5"])
        lines.append("} // namespace %s" % template_name(folder))
    lines.append("} // namespace TemplateNumbers")
    return "\n".join(lines) + "\n"


def cmd_header(out, *folders):
    with open(out, "w", encoding="utf-8", newline="\n") as f:
        f.write(render_header(folders))


def cmd_check(header, *folders):
    stored = open(header, encoding="utf-8").read()
    fresh = render_header(folders)
    if stored != fresh:
        sys.stdout.write("The committed templates do not match %s. Measured:\n%s" % (header, fresh))
        return 1
    print("templates match %s" % header)
    return 0


COMMANDS = {"pictures": cmd_pictures, "fill": cmd_fill, "page": cmd_page, "rc4": cmd_rc4, "header": cmd_header, "check": cmd_check}

if __name__ == "__main__":
    if len(sys.argv) < 2 or sys.argv[1] not in COMMANDS:
        sys.exit(__doc__)
    sys.exit(COMMANDS[sys.argv[1]](*sys.argv[2:]) or 0)
