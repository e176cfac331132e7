#!/usr/bin/python3
"""Makes the interface's shipped fonts and built-in pictures from the
drawings under scripts/resources/:

  data/resources/fonts/RobotoCondensed-Regular.ttf   condensed text font
  data/resources/fonts/fontawesome-webfont.ttf       icon font (U+F0xx)
  data/resources/fonts/Norvane.ttf                   the product's UI glyphs (U+E9xx)
  data/resources/bitmap/predefined/*.png, *.svg      close-button pictures, menu icons

The output is committed; the build needs neither this script nor its one
dependency, Debian's python3-fonttools (scripts/install-deps.sh --generators).
The output is the same on every run.

  scripts/generate-ui-resources.py [--out DIR] [--preview FOLDER]
"""
import argparse
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), 'resources'))

from fontTools.fontBuilder import FontBuilder  # noqa: E402
from fontTools.pens.ttGlyphPen import TTGlyphPen  # noqa: E402

import geometry  # noqa: E402
import icons  # noqa: E402
import pictures  # noqa: E402
import text_font  # noqa: E402

# 2024-01-01, in seconds since 1904 (the font clock), so that runs agree.
FONT_TIMESTAMP = 3786825600


def glyph_name(code):
    return 'uni%04X' % code


def build_font(path, family, drawings, metrics, pen):
    """drawings: code point -> Drawing."""
    codes = sorted(drawings)
    order = ['.notdef'] + [glyph_name(c) for c in codes]
    glyphs = {}
    advances = {}

    notdef = TTGlyphPen(None)
    for contour in [geometry.oriented(geometry.rect(60, 0, 440, 700), True),
                    geometry.oriented(geometry.rect(120, 60, 380, 640), False)]:
        _draw_contour(notdef, contour)
    glyphs['.notdef'] = notdef.glyph()
    advances['.notdef'] = 500

    for code in codes:
        drawing = drawings[code]
        ttpen = TTGlyphPen(None)
        for contour in drawing.contours(pen):
            _draw_contour(ttpen, contour)
        glyphs[glyph_name(code)] = ttpen.glyph()
        advances[glyph_name(code)] = int(round(drawing.advance))

    fb = FontBuilder(1000, isTTF=True)
    fb.updateHead(created=FONT_TIMESTAMP, modified=FONT_TIMESTAMP)
    fb.setupGlyphOrder(order)
    fb.setupCharacterMap({c: glyph_name(c) for c in codes})
    fb.setupGlyf(glyphs)
    glyf = fb.font['glyf']
    fb.setupHorizontalMetrics({name: (advances[name], getattr(glyf[name], 'xMin', 0)) for name in order})
    ascender, descender = metrics['ascender'], metrics['descender']
    fb.setupHorizontalHeader(ascent=ascender, descent=descender)
    fb.setupNameTable({'familyName': family, 'styleName': 'Regular',
                       'uniqueFontIdentifier': family.replace(' ', '') + '-Regular-1.0',
                       'fullName': family + ' Regular', 'psName': family.replace(' ', '') + '-Regular',
                       'version': 'Version 1.000', 'copyright': 'Authored for Polyvault'})
    fb.setupOS2(sTypoAscender=ascender, sTypoDescender=descender, sTypoLineGap=0, usWinAscent=ascender,
                usWinDescent=-descender, sxHeight=metrics.get('x_height', 0), sCapHeight=metrics.get('cap_height', 0),
                usWeightClass=400, fsType=0, achVendID='NORV')
    fb.setupPost()
    os.makedirs(os.path.dirname(path), exist_ok=True)
    fb.save(path)
    return fb.font


def _draw_contour(pen, contour):
    points = geometry.dedup([(int(round(x)), int(round(y))) for x, y in contour], closed=True)
    if len(points) < 3:
        return
    pen.moveTo(points[0])
    for p in points[1:]:
        pen.lineTo(p)
    pen.closePath()


def preview(path, drawings, metrics, pen, size=48, columns=16):
    """A sheet of every glyph, for looking at the drawings."""
    codes = sorted(drawings)
    scale = size / (metrics['ascender'] - metrics['descender'])
    cell = size + 8
    rows = (len(codes) + columns - 1) // columns
    width, height = columns * cell, rows * cell
    sheet = [[(255, 255, 255, 255)] * width for _ in range(height)]
    for i, code in enumerate(codes):
        drawing = drawings[code]
        ox = (i % columns) * cell + 4
        oy = (i // columns) * cell + 4
        contours = drawing.contours(pen)
        cover = geometry.rasterize(contours, cell - 4, cell - 4,
                                   lambda p: (p[0] * scale, (metrics['ascender'] - p[1]) * scale))
        advance = int(drawing.advance * scale)
        for y in range(cell - 4):
            for x in range(cell - 4):
                c = min(1.0, cover[y][x])
                v = int(255 * (1 - c))
                if x == advance and c == 0:
                    v = 200
                if sheet[oy + y][ox + x] == (255, 255, 255, 255):
                    sheet[oy + y][ox + x] = (v, v, v if x != advance else 255, 255)
    geometry.write_png(path, sheet)


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser()
    parser.add_argument('--out', default=os.path.join(root, 'data', 'resources'))
    parser.add_argument('--preview', help='folder for sheets of every glyph')
    args = parser.parse_args()

    fonts = os.path.join(args.out, 'fonts')
    sets = [
        ('RobotoCondensed-Regular.ttf', 'Norvane Condensed', text_font.glyph_drawings(), text_font.METRICS),
        ('fontawesome-webfont.ttf', 'Norvane Icons', icons.icon_font_drawings(), icons.METRICS),
        ('Norvane.ttf', 'Norvane UI', icons.ui_font_drawings(), icons.METRICS),
    ]
    for file_name, family, drawings, metrics in sets:
        build_font(os.path.join(fonts, file_name), family, drawings, metrics, metrics['pen'])
        if args.preview:
            os.makedirs(args.preview, exist_ok=True)
            preview(os.path.join(args.preview, file_name + '.png'), drawings, metrics, metrics['pen'])
    pictures.write_all(os.path.join(args.out, 'bitmap', 'predefined'))


if __name__ == '__main__':
    main()
