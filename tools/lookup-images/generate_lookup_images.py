#!/usr/bin/env python3
"""Writes the built-in lookup-table filter images.

The folders list, sorted byte-wise, in the system's filter numbering: <out>/<n>-<name> for the
categories 0 "Basic", 1 "Glitch", 2 "Duotone", 3 "B&W", 4 "Summer", 5 "Vintage" and 6 "Western".
Each category folder starts with three entries that are not filters (about.txt, category.txt,
display-name.txt), which the catalogue skips, and then filterNN/lookup.png for row NN: filter00 is
the identity (the "Original" row), filter01 to filter05 are colour grades. "Glitch" holds no
lookup images: its rows are the compositor's glitch passes. Anything else in <out> is removed, so
a bundle made by an older layout lists the same.
With --mirror the same images are also written where the content server keeps them,
<mirror>/Filters/<number>/filterNN/lookup.png, together with the catalogue fragment
<mirror>/database.d/filters.json ("FilterURL": the content base, "Filter": each category's name
and row count). The Glitch rows there are preview pictures, one per compositor glitch look.
Each image is the standard 512 x 512 lookup layout: an 8 x 8 grid of 64 x 64 squares, square k
(row-major) holding blue k / 63, red growing to the right and green downwards in each square.
"""

import argparse
import json
import os
import shutil
import struct
import sys
import zlib

import numpy as np


def identity():
    x = np.arange(512)
    xx, yy = np.meshgrid(x, x)  # yy: row, xx: column
    r = (xx % 64) / 63.0
    g = (yy % 64) / 63.0
    b = ((yy // 64) * 8 + (xx // 64)) / 63.0
    return np.stack([r, g, b], axis=-1)


def luma(c):
    return c[..., 0] * 0.2126 + c[..., 1] * 0.7152 + c[..., 2] * 0.0722


def saturate(c, amount):
    l = luma(c)[..., None]
    return l + (c - l) * amount


def contrast(c, amount, pivot=0.5):
    return (c - pivot) * amount + pivot


def s_curve(c, strength):
    # smoothstep blended with the straight line
    s = c * c * (3 - 2 * c)
    return c + (s - c) * strength


def lift(c, black, white=1.0):
    return black + c * (white - black)


def tint(c, rgb):
    return c * np.array(rgb)


def duotone(c, dark, light, curve=1.0):
    l = np.clip(luma(c), 0, 1)[..., None] ** curve
    dark = np.array(dark) / 255.0
    light = np.array(light) / 255.0
    return dark + (light - dark) * l


def mono(c, weights=(0.2126, 0.7152, 0.0722)):
    l = c[..., 0] * weights[0] + c[..., 1] * weights[1] + c[..., 2] * weights[2]
    return np.repeat(l[..., None], 3, axis=-1)


def split_tone(c, shadows, highlights, amount):
    l = luma(c)[..., None]
    shadows = np.array(shadows)
    highlights = np.array(highlights)
    return c + amount * ((1 - l) * (shadows - 0.5) + l * (highlights - 0.5))


def grades():
    ident = lambda c: c
    return {
        "Basic": [
            ident,
            lambda c: s_curve(saturate(c, 1.35), 0.35),                       # vivid
            lambda c: lift(tint(c, (1.08, 1.0, 0.88)), 0.02),                  # warm
            lambda c: tint(contrast(c, 1.05), (0.9, 1.0, 1.1)),                # cool
            lambda c: saturate(lift(contrast(c, 0.8), 0.08, 0.95), 0.85),      # fade
            lambda c: s_curve(s_curve(c, 1.0), 0.6),                           # punch
        ],
        "Duotone": [
            ident,
            lambda c: duotone(c, (27, 42, 107), (255, 126, 182)),
            lambda c: duotone(c, (59, 28, 90), (255, 210, 63)),
            lambda c: duotone(c, (11, 79, 92), (255, 165, 82)),
            lambda c: duotone(c, (92, 10, 20), (251, 231, 198), 0.9),
            lambda c: duotone(c, (16, 51, 31), (199, 244, 100), 1.1),
        ],
        "B&W": [
            ident,
            lambda c: mono(c),
            lambda c: s_curve(s_curve(mono(c), 1.0), 0.8),                     # high contrast
            lambda c: lift(mono(c), 0.12, 0.92),                               # soft
            lambda c: s_curve(mono(c, (0.6, 0.3, 0.1)), 0.5),                  # red filter
            lambda c: tint(lift(mono(c), 0.04), (0.92, 0.98, 1.08)),           # cool tone
        ],
        "Summer": [
            ident,
            lambda c: tint(saturate(c, 1.2), (1.1, 1.04, 0.9)) + 0.03,         # sunny
            lambda c: split_tone(saturate(c, 1.15), (0.3, 0.6, 0.7), (0.75, 0.6, 0.4), 0.35),  # beach
            lambda c: s_curve(tint(c, (1.18, 0.98, 0.72)), 0.3),               # golden hour
            lambda c: saturate(tint(c, (0.95, 1.08, 1.05)), 1.5),              # tropical
            lambda c: tint(saturate(lift(c, 0.15), 0.6), (1.05, 0.97, 1.0)),   # pastel
        ],
        "Vintage": [
            ident,
            lambda c: np.stack([c[..., 0] * 0.393 + c[..., 1] * 0.769 + c[..., 2] * 0.189,
                                c[..., 0] * 0.349 + c[..., 1] * 0.686 + c[..., 2] * 0.168,
                                c[..., 0] * 0.272 + c[..., 1] * 0.534 + c[..., 2] * 0.131], axis=-1),  # sepia
            lambda c: split_tone(lift(contrast(c, 0.85), 0.1, 0.93), (0.4, 0.6, 0.45), (0.6, 0.55, 0.45), 0.3),  # faded film
            lambda c: tint(lift(c, 0.05), (1.08, 1.02, 0.7)),                  # seventies
            lambda c: np.stack([s_curve(c[..., 0], 0.9), s_curve(c[..., 1], 0.4),
                                lift(1 - s_curve(1 - c[..., 2], 0.5), 0.15, 0.8)], axis=-1),  # cross process
            lambda c: split_tone(saturate(c, 0.85), (0.6, 0.4, 0.6), (0.65, 0.62, 0.45), 0.3),  # instant photo
        ],
        "Western": [
            ident,
            lambda c: tint(saturate(c, 0.6), (1.1, 0.98, 0.8)),                # dusty
            lambda c: s_curve(tint(saturate(c, 0.9), (1.15, 0.95, 0.7)), 0.5), # desert
            lambda c: split_tone(c, (0.45, 0.4, 0.5), (0.9, 0.55, 0.3), 0.45), # sundown
            lambda c: tint(s_curve(saturate(c, 0.45), 0.7), (1.05, 1.0, 0.9)), # bleached
            lambda c: duotone(c, (40, 24, 12), (240, 214, 170)),               # old print
        ],
    }


def write_png(path, rgb):
    height, width, _ = rgb.shape
    pixels = np.clip(np.rint(rgb * 255.0), 0, 255).astype(np.uint8)
    raw = np.concatenate([np.zeros((height, 1), np.uint8), pixels.reshape(height, width * 3)], axis=1)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = (b"\x89PNG\r\n\x1a\n"
           + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
           + chunk(b"IDAT", zlib.compress(raw.tobytes(), 6))
           + chunk(b"IEND", b""))
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(png)
    os.replace(tmp, path)


CATEGORIES = ["Basic", "Glitch", "Duotone", "B&W", "Summer", "Vintage", "Western"]


def write_text(path, text):
    with open(path, "w", encoding="utf-8") as f:
        f.write(text + "\n")


def remove_stale(out, keep):
    for name in os.listdir(out):
        if name not in keep:
            path = os.path.join(out, name)
            if os.path.isdir(path) and not os.path.islink(path):
                shutil.rmtree(path)
            else:
                os.remove(path)


# The compositor's glitch looks: rows 1...GLITCH_LOOKS of the Glitch category.
GLITCH_LOOKS = 19


def glitch_preview(look):
    """A 112 x 160 test card shifted the way glitch look `look` (0 = none) tears a frame."""
    height, width = 160, 112
    y, x = np.mgrid[0:height, 0:width]
    card = np.stack([x / (width - 1.0), y / (height - 1.0), 1.0 - x / (width - 1.0)], axis=-1)
    card[(y // 20 + x // 28) % 2 == 0] *= 0.8
    if look == 0:
        return card
    rng = np.random.default_rng(look)
    out = card.copy()
    shift = 2 + look % 7
    out[..., 0] = np.roll(card[..., 0], shift, axis=1)
    out[..., 2] = np.roll(card[..., 2], -shift, axis=1)
    for _ in range(2 + look % 4):
        top = int(rng.integers(0, height - 12))
        band = int(rng.integers(4, 12))
        out[top:top + band] = np.roll(out[top:top + band], int(rng.integers(-30, 30)), axis=1)
    return np.clip(out, 0.0, 1.0)


def write_mirror(mirror, table, base):
    filters = os.path.join(mirror, "Filters")
    os.makedirs(filters, exist_ok=True)
    remove_stale(filters, {str(number) for number in range(len(CATEGORIES))})
    entries = []
    for number, name in enumerate(CATEGORIES):
        category = os.path.join(filters, str(number))
        if name == "Glitch":
            pictures = [glitch_preview(look) for look in range(GLITCH_LOOKS + 1)]
        else:
            pictures = [np.clip(grade(base.copy()), 0.0, 1.0) for grade in table[name]]
        rows = ["filter%02d" % row for row in range(len(pictures))]
        os.makedirs(category, exist_ok=True)
        remove_stale(category, set(rows))
        for row, picture in zip(rows, pictures):
            os.makedirs(os.path.join(category, row), exist_ok=True)
            write_png(os.path.join(category, row, "lookup.png"), picture)
        entries.append({"Name": name, "seqCount": len(pictures)})
    fragment = os.path.join(mirror, "database.d")
    os.makedirs(fragment, exist_ok=True)
    document = {"FilterURL": [{"URL": "./"}], "Filter": entries}
    tmp = os.path.join(fragment, "filters.json.tmp")
    with open(tmp, "w", encoding="utf-8") as f:
        json.dump(document, f, indent=1)
    os.replace(tmp, os.path.join(fragment, "filters.json"))


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--out", required=True, help="the bundle's filters folder")
    parser.add_argument("--mirror", help="the content mirror folder")
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    folders = ["%d-%s" % (number, name) for number, name in enumerate(CATEGORIES)]
    remove_stale(args.out, set(folders))
    base = identity()
    table = grades()
    for number, name in enumerate(CATEGORIES):
        category = os.path.join(args.out, folders[number])
        os.makedirs(category, exist_ok=True)
        functions = table.get(name, [])
        rows = ["filter%02d" % index for index in range(len(functions))]
        remove_stale(category, {"about.txt", "category.txt", "display-name.txt", *rows})
        write_text(os.path.join(category, "about.txt"),
                   "Filter category %d: filterNN/lookup.png is row NN of the category." % number)
        write_text(os.path.join(category, "category.txt"), str(number))
        write_text(os.path.join(category, "display-name.txt"), name)
        for row, grade in zip(rows, functions):
            folder = os.path.join(category, row)
            os.makedirs(folder, exist_ok=True)
            write_png(os.path.join(folder, "lookup.png"), np.clip(grade(base.copy()), 0.0, 1.0))
    if args.mirror:
        write_mirror(args.mirror, table, base)
    return 0


if __name__ == "__main__":
    sys.exit(main())
