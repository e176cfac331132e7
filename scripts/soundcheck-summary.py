#!/usr/bin/env python3
"""The worst figure per product for each measure of the factory sound check.

Reads the figures the sound check keeps per preset (one "name = value" file
per preset in <build>/testdata/plugin_factory_sound_check/soundcheck/) and
prints, per product, the worst preset of each measure, as a Markdown table.

    scripts/soundcheck-summary.py [folder]
"""
import os
import re
import sys
from collections import defaultdict

folder = sys.argv[1] if len(sys.argv) > 1 else "build/testdata/plugin_factory_sound_check/soundcheck"


def number(text):
    m = re.match(r"\s*(-?[0-9.]+(?:e[-+]?[0-9]+)?)", text)
    return float(m.group(1)) if m else None


presets = []
for name in sorted(os.listdir(folder)):
    if not name.endswith(".txt"):
        continue
    figures = {}
    with open(os.path.join(folder, name), encoding="utf-8") as f:
        for line in f:
            if " = " in line:
                key, value = line.rstrip("\n").split(" = ", 1)
                figures[key] = value
    if "preset" in figures:
        presets.append(figures)

if not presets:
    sys.exit(f"no figures in {folder}")

# Each measure: (heading, how a preset's figure is read, higher is worse?, unit)
# How far the first note from block 0 lies outside what it is held to: the
# same note later, or, where the preset's modulation runs on its own, the
# range of that note and of the repeats.
def first_gap(p):
    a, b = number(p.get("first 50 ms at block 0 dBFS", "")), number(p.get("first 50 ms later dBFS", ""))
    if a is None or b is None or (a < -200 and b < -200):
        return None
    low = high = b
    if p.get("first note starts where its modulation stands") == "yes":
        m = re.match(r"\s*(\S+) to (\S+)", p.get("first 50 ms of the repeats dBFS", ""))
        if m and float(m.group(1)) <= float(m.group(2)):
            low, high = min(low, float(m.group(1))), max(high, float(m.group(2)))
    return max(low - a, a - high, 0.0)


# Repeats are held alike unless the preset promises movement.
def repeat_spread(p):
    if p.get("repeats held alike", "yes") != "yes":
        return None
    return number(p.get("repeated notes spread dB", ""))


def pitch(p):
    c = number(p.get("worst pitch cents", ""))
    allowance = number(p.get("detune allowance cents", "0")) or 0.0
    return None if c is None else abs(c) - allowance


def loudness_gap(p):
    l, m = number(p.get("loudness LUFS", "")), number(p.get("library median loudness LUFS", ""))
    return None if l is None or m is None else abs(l - m)


def plain(key, absolute=False):
    def read(p):
        v = number(p.get(key, ""))
        return None if v is None else (abs(v) if absolute else v)
    return read


measures = [
    ("chord peak dBFS", plain("close chord peak dBFS"), "dBFS"),
    ("hard note peak dBFS", plain("hard note peak dBFS"), "dBFS"),
    ("pitch beyond allowance c", pitch, "c"),
    ("first 50 ms outside its range dB", first_gap, "dB"),
    ("repeat spread dB (held presets)", repeat_spread, "dB"),
    ("loudness from median dB", loudness_gap, "dB"),
    ("no-note peak dBFS", plain("no note peak dBFS"), "dBFS"),
    ("real time vs offline", plain("real time against offline", True), ""),
]

by_product = defaultdict(list)
for p in presets:
    product = p["preset"].split("/")[0]
    by_product[product].append(p)

print("| product (presets) | " + " | ".join(m[0] for m in measures) + " |")
print("|---" * (len(measures) + 1) + "|")
for product in sorted(by_product):
    cells = []
    for heading, read, unit in measures:
        worst, who = None, ""
        for p in by_product[product]:
            v = read(p)
            if v is not None and (worst is None or v > worst):
                worst, who = v, p["preset"].split("/")[-1]
        cells.append("—" if worst is None else f"{worst:.3g} ({who})")
    print(f"| {product} ({len(by_product[product])}) | " + " | ".join(cells) + " |")
