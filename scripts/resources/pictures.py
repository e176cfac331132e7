"""The built-in pictures of "bitmap/predefined/": the three states of the
window close button (PNG) and the single-colour menu and toolbar icons (SVG,
black, so that a menu can draw them in its text colour)."""
import os

from drawing import Drawing
from geometry import arc, ellipse, oriented, rasterize, rect, rounded_rect, write_png
from icons import arrow_shape, gear, plus_shape, cross_shape

# Close button: a cross, on a disc while hovered or pressed. 18 x 18 pixels.
CLOSE_SIZE = 18
CLOSE_STATES = {
    'CrossBtn_Inactive.png': (None, (0xA6, 0xA6, 0xA6)),
    'CrossBtn_Hover.png': ((0xC2, 0x45, 0x3C), (0xFF, 0xFF, 0xFF)),
    'CrossBtn_Pressed.png': ((0x86, 0x2C, 0x27), (0xE6, 0xE6, 0xE6)),
}


def close_button(disc_colour, cross_colour):
    c = CLOSE_SIZE / 2.0
    layers = []
    if disc_colour:
        layers.append(([oriented(ellipse(c, c, c - 0.5, c - 0.5, step=4.0))], disc_colour))
    layers.append(([oriented(cross_shape(c, c, 5.4, 0.85))], cross_colour))
    pixels = [[(0.0, 0.0, 0.0, 0.0)] * CLOSE_SIZE for _ in range(CLOSE_SIZE)]
    for contours, colour in layers:
        cover = rasterize(contours, CLOSE_SIZE, CLOSE_SIZE, lambda p: (p[0], CLOSE_SIZE - p[1]), samples=8)
        for y in range(CLOSE_SIZE):
            for x in range(CLOSE_SIZE):
                a = min(1.0, cover[y][x])
                r0, g0, b0, a0 = pixels[y][x]
                out_a = a + a0 * (1 - a)
                if out_a > 0:
                    mix = lambda src, dst: (src * a + dst * a0 * (1 - a)) / out_a
                    pixels[y][x] = (mix(colour[0], r0), mix(colour[1], g0), mix(colour[2], b0), out_a)
    return [[(int(round(r)), int(round(g)), int(round(b)), int(round(a * 255))) for r, g, b, a in row]
            for row in pixels]


# Icons on a 24-unit grid, y up.
PEN = 2.0


def icon_export():
    return (Drawing(24).line((3, 10), (3, 3), (21, 3), (21, 10))
            .fill(arrow_shape(12, 7, 21, 1.0, 4.5, 5.5)))


def icon_import():
    return (Drawing(24).line((3, 10), (3, 3), (21, 3), (21, 10))
            .fill(arrow_shape(12, 21, 7, 1.0, 4.5, 5.5)))


def icon_infos():
    return (Drawing(24).ring(12, 12, 9.5, 9.5).dot(12, 16.6, 1.5)
            .fill(rect(10.9, 6, 13.1, 13.8)))


def icon_save():
    return (Drawing(24).fill([(3, 3), (3, 21), (17, 21), (21, 17), (21, 3)])
            .hole(rect(7, 14.5, 16, 21 - 1.6)).fill(rect(12.5, 15.5, 14.5, 18.5))
            .hole(rounded_rect(6, 5, 18, 11.5, 1.0)))


def icon_settings():
    outer, hole = gear(12, 12, 10.5, 8.2, 8, 3.4)
    return Drawing(24).fill(outer).hole(hole)


def icon_zoom():
    return (Drawing(24).ring(10, 14, 6.6, 6.6, 2.2).line((14.7, 9.3), (21, 3), width=3.2)
            .fill(plus_shape(10, 14, 3.6, 0.95)))


def icon_choice():
    d = Drawing(24)
    for y in (18, 12, 6):
        d.line((9, y), (21, y))
    d.dot(4.5, 18, 2.3)
    d.ring(4.5, 12, 1.8, 1.8, 1.2)
    d.ring(4.5, 6, 1.8, 1.8, 1.2)
    return d


def icon_firmware():
    d = Drawing(24).fill(rect(6, 6, 18, 18)).hole(rect(9, 9, 15, 15)).fill(rect(10.5, 10.5, 13.5, 13.5))
    for p in (8.5, 12, 15.5):
        d.fill(rect(p - 0.8, 2.5, p + 0.8, 6.2)).fill(rect(p - 0.8, 17.8, p + 0.8, 21.5))
        d.fill(rect(2.5, p - 0.8, 6.2, p + 0.8)).fill(rect(17.8, p - 0.8, 21.5, p + 0.8))
    return d


ICONS = {
    'Export.svg': icon_export,
    'Import.svg': icon_import,
    'Infos.svg': icon_infos,
    'Save.svg': icon_save,
    'Settings.svg': icon_settings,
    'Zoom.svg': icon_zoom,
    'Choice.svg': icon_choice,
    'Firmware.svg': icon_firmware,
}


def svg_text(drawing, size=24):
    commands = []
    for contour in drawing.contours(PEN):
        pts = [(x, size - y) for x, y in contour]
        commands.append('M' + ' L'.join('%.2f %.2f' % p for p in pts) + ' Z')
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">\n'
            '  <path fill="#000000" d="%s"/>\n</svg>\n' % (size, size, size, size, ' '.join(commands)))


def write_all(folder):
    os.makedirs(folder, exist_ok=True)
    for name, (disc_colour, cross_colour) in CLOSE_STATES.items():
        write_png(os.path.join(folder, name), close_button(disc_colour, cross_colour))
    for name, make in ICONS.items():
        with open(os.path.join(folder, name), 'w') as f:
            f.write(svg_text(make()))
