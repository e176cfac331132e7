"""The icons of the icon font (U+F0xx) and the product's UI glyphs (U+E9xx).
Units per em 1000; every icon is centred on (500, 360), the middle of a text
line between the ascender 860 and the descender -140, inside a circle of
radius 430."""
import math

from drawing import Drawing
from geometry import arc, ellipse, rect, regular_polygon, rotate, rounded_rect, stroke

CX, CY = 500, 360
R = 420
PEN = 110

METRICS = dict(ascender=860, descender=-140, pen=PEN)


def outline(points, width=PEN):
    """The single outline of an open stroke (for holes cut out of a disc)."""
    return stroke(points, width)[0]


def plus_shape(cx, cy, half_length, half_width):
    l, w = half_length, half_width
    pts = [(w, w), (w, l), (-w, l), (-w, w), (-l, w), (-l, -w), (-w, -w), (-w, -l), (w, -l), (w, -w), (l, -w), (l, w)]
    return [(cx + x, cy + y) for x, y in pts]


def cross_shape(cx, cy, half_length, half_width):
    return rotate(plus_shape(cx, cy, half_length, half_width), 45, cx, cy)


def arrow_shape(cx, tail, tip, shaft, head, head_length):
    """An arrow along x = cx from the tail to the tip (upwards when tip > tail)."""
    s = 1 if tip > tail else -1
    base = tip - s * head_length
    return [(cx - shaft, tail), (cx - shaft, base), (cx - head, base), (cx, tip), (cx + head, base),
            (cx + shaft, base), (cx + shaft, tail)]


def gear(cx, cy, r_out, r_in, teeth, hole):
    pts = []
    step = 360.0 / teeth
    for k in range(teeth):
        a = 90 + k * step
        pts += [(cx + r_in * math.cos(math.radians(a - step * 0.5)), cy + r_in * math.sin(math.radians(a - step * 0.5))),
                (cx + r_in * math.cos(math.radians(a - step * 0.27)), cy + r_in * math.sin(math.radians(a - step * 0.27))),
                (cx + r_out * math.cos(math.radians(a - step * 0.17)), cy + r_out * math.sin(math.radians(a - step * 0.17))),
                (cx + r_out * math.cos(math.radians(a + step * 0.17)), cy + r_out * math.sin(math.radians(a + step * 0.17))),
                (cx + r_in * math.cos(math.radians(a + step * 0.27)), cy + r_in * math.sin(math.radians(a + step * 0.27)))]
    return pts, ellipse(cx, cy, hole, hole)


def heart(cx, cy, size, inset=0.0):
    """A heart of about 2 x size across, pointing down."""
    pts = []
    for i in range(72):
        t = 2 * math.pi * i / 72
        x = 16 * math.sin(t) ** 3
        y = 13 * math.cos(t) - 5 * math.cos(2 * t) - 2 * math.cos(3 * t) - math.cos(4 * t)
        pts.append((x, y))
    k = (size - inset) / 16.0
    return [(cx + x * k, cy + 40 + y * k - inset * 0.15) for x, y in pts]


def star(cx, cy, r_out, r_in):
    pts = []
    for i in range(10):
        r = r_out if i % 2 == 0 else r_in
        a = math.radians(90 + 36 * i)
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return pts


def disc(drawing, r=R):
    return drawing.fill(ellipse(CX, CY, r, r))


def icon(advance=1000):
    return Drawing(advance)


def chevron(direction, size=250, cx=CX, cy=CY):
    """Three points of a chevron pointing right, up, left or down."""
    base = [(-size * 0.5, size), (size * 0.5, 0), (-size * 0.5, -size)]
    angle = {'right': 0, 'up': 90, 'left': 180, 'down': 270}[direction]
    return rotate([(cx + x, cy + y) for x, y in base], angle, cx, cy)


def refresh_arrows(drawing, r=300, width=PEN):
    for start in (20, 200):
        pts = arc(CX, CY, r, r, start + 140, start, step=5)
        drawing.path(pts, width)
        end = pts[-1]
        a = math.radians(start)
        # Arrowhead at the clockwise end, pointing along the turn.
        tx, ty = math.sin(a), -math.cos(a)
        nx, ny = math.cos(a), math.sin(a)
        tip = (end[0] + tx * 130, end[1] + ty * 130)
        drawing.fill([tip, (end[0] + nx * 120, end[1] + ny * 120), (end[0] - nx * 120, end[1] - ny * 120)])
    return drawing


def icon_font_drawings():
    g = {}
    check = [(CX - 220, CY + 10), (CX - 60, CY - 150), (CX + 230, CY + 170)]
    g[0xF058] = disc(icon()).hole(outline(check, 120))
    g[0xF00C] = icon().path([(150, 380), (380, 140), (860, 620)], 150)
    g[0xF10C] = icon().ring(CX, CY, R - 55, R - 55, 110)
    g[0xF057] = disc(icon()).hole(cross_shape(CX, CY, 240, 60))
    g[0xF0AA] = disc(icon()).hole(arrow_shape(CX, CY - 250, CY + 270, 55, 190, 190))
    g[0xF0AB] = disc(icon()).hole(arrow_shape(CX, CY + 250, CY - 270, 55, 190, 190))
    g[0xF019] = (icon().fill(arrow_shape(CX, 780, 180, 70, 230, 230))
                 .path([(100, 230), (100, -40), (900, -40), (900, 230)], 110))
    g[0xF07C] = (icon(1060).loop([(80, -40), (80, 700), (380, 700), (440, 620), (880, 620), (880, 430)], 90)
                 .fill([(80, -40), (250, 430), (1020, 430), (850, -40)]))
    g[0xF071] = (icon().fill(rounded_triangle(CX, CY, 450))
                 .hole(rect(CX - 48, CY - 40, CX + 48, CY + 250)).hole(ellipse(CX, CY - 160, 60, 60)))
    g[0xF021] = refresh_arrows(icon())
    g[0xF023] = (icon(800).path(arc(400, 460, 200, 230, 0, 180) + [(200, 360)], 100).path([(600, 460), (600, 360)], 100)
                 .fill(rounded_rect(80, -80, 720, 400, 60)).hole(keyhole(400, 170)))
    g[0xF07A] = (icon(1060).path([(20, 760), (180, 760), (300, 160), (880, 160)], 90)
                 .fill([(220, 660), (1000, 660), (920, 300), (290, 300)])
                 .fill(ellipse(360, 40, 80, 80)).fill(ellipse(800, 40, 80, 80)))
    g[0xF04B] = icon(800).fill([(150, 780), (720, 360), (150, -60)])
    g[0xF04C] = icon(800).fill(rect(100, -40, 330, 760)).fill(rect(470, -40, 700, 760))
    g[0xF01E] = repeat_arrow(icon())
    g[0xF04D] = icon(800).fill(rect(60, -40, 740, 640 + 120))
    g[0xF00D] = icon(800).fill(cross_shape(400, CY, 420, 75))
    g[0xF015] = (icon(1060).path([(60, 420), (530, 820), (1000, 420)], 110)
                 .fill([(190, -60), (190, 420), (530, 700), (870, 420), (870, -60)])
                 .hole(rect(450, -60 + 1, 610, 240)))
    outer, hole = gear(400, 470, 330, 250, 8, 110)
    small, small_hole = gear(820, 90, 200, 150, 6, 65)
    g[0xF085] = icon(1060).fill(outer).hole(hole).fill(small).hole(small_hole)
    outer, hole = gear(CX, CY, 430, 320, 8, 140)
    g[0xF013] = icon().fill(outer).hole(hole)
    g[0xF096] = icon(900).loop(rounded_rect(95, -45, 805, 665, 110), 110)
    g[0xF046] = (icon(1000).loop(rounded_rect(95, -45, 805, 665, 110), 100)
                 .path([(240, 330), (420, 160), (900, 700)], 130))
    g[0xF053] = icon(640).path(chevron('left', 280, 320), 150)
    g[0xF054] = icon(640).path(chevron('right', 280, 320), 150)
    g[0xF077] = icon(1000).path(chevron('up', 300), 150)
    g[0xF078] = icon(1000).path(chevron('down', 300), 150)
    for code, direction in ((0xF137, 'left'), (0xF138, 'right'), (0xF139, 'up'), (0xF13A, 'down')):
        g[code] = disc(icon()).hole(outline(chevron(direction, 180), 120))
    g[0xF067] = icon(800).fill(plus_shape(400, CY, 380, 75))
    g[0xF068] = icon(800).fill(rect(20, CY - 75, 780, CY + 75))
    g[0xF055] = disc(icon()).hole(plus_shape(CX, CY, 260, 60))
    g[0xF056] = disc(icon()).hole(rect(CX - 260, CY - 60, CX + 260, CY + 60))
    g[0xF007] = (icon(800).fill(ellipse(400, 560, 200, 220))
                 .fill(arc(400, 0, 360, 340, 0, 180) + [(40, -60), (760, -60)]))
    g[0xF0AC] = (icon().ring(CX, CY, R - 40, R - 40, 80).ring(CX, CY, 170, R - 40, 70)
                 .line((CX, CY - R + 40), (CX, CY + R - 40), width=70)
                 .line((CX - R + 40, CY), (CX + R - 40, CY), width=70)
                 .path(arc(CX, CY - 560, 620, 620, 62, 118), 60).path(arc(CX, CY + 560, 620, 620, -62, -118), 60))
    g[0xF05A] = (disc(icon()).hole(ellipse(CX, CY + 210, 70, 70))
                 .hole([(CX - 110, CY + 90), (CX + 55, CY + 90), (CX + 55, CY - 200), (CX + 110, CY - 200),
                        (CX + 110, CY - 280), (CX - 110, CY - 280), (CX - 110, CY - 200), (CX - 55, CY - 200),
                        (CX - 55, CY + 10), (CX - 110, CY + 10)]))
    g[0xF002] = icon().ring(420, 440, 280, 280, 110).line((620, 240), (900, -40), width=160)
    g[0xF0B0] = icon(900).fill([(40, 780), (860, 780), (540, 380), (540, -60), (360, 60), (360, 380)])
    g[0xF044] = (icon(1060).path([(560, 620), (120, 620), (120, -40), (780, -40), (780, 300)], 90)
                 .fill(rotate([(460, 290), (460, 430), (1080, 430), (1160, 360), (1080, 290)], 45, 460, 360)))
    g[0xF18E] = icon().ring(CX, CY, R - 50, R - 50, 90).fill(
        rotate(arrow_shape(CX, CY - 230, CY + 250, 55, 170, 180), -90, CX, CY))
    spinner = icon()
    for i in range(8):
        a = math.radians(90 - 45 * i)
        spinner.fill(ellipse(CX + 320 * math.cos(a), CY + 320 * math.sin(a), 95 - 7 * i, 95 - 7 * i))
    g[0xF110] = spinner
    return g


def rounded_triangle(cx, cy, r):
    top = (cx, cy + r)
    left = (cx - r * 1.05, cy - r * 0.85)
    right = (cx + r * 1.05, cy - r * 0.85)
    return [top, right, left]


def keyhole(cx, cy):
    pts = arc(cx, cy + 40, 70, 70, -60, 240, step=10)
    return pts + [(cx - 45, cy - 130), (cx + 45, cy - 130)]


def repeat_arrow(drawing, r=310):
    pts = arc(CX, CY, r, r, 60, -240, step=5)
    drawing.path(pts, 110)
    end = pts[0]
    a = math.radians(60)
    tx, ty = -math.sin(a), math.cos(a)
    nx, ny = math.cos(a), math.sin(a)
    tip = (end[0] - tx * 150, end[1] - ty * 150)
    drawing.fill([tip, (end[0] + nx * 140, end[1] + ny * 140), (end[0] - nx * 140, end[1] - ny * 140)])
    return drawing


def ui_font_drawings():
    g = {}
    g[0xE906] = icon(800).fill([(400, 700), (700, 250), (100, 250)]).fill(rect(330, -40, 470, 260))
    g[0xE913] = icon(800).fill([(400, 20), (700, 470), (100, 470)]).fill(rect(330, 460, 470, 760))
    pencil = [(120, 50), (160, 220), (640, 700), (760, 580), (280, 100)]
    g[0xE907] = icon(900).fill(pencil).hole([(150, 80), (170, 170), (230, 110)])
    g[0xE905] = icon(800).fill(cross_shape(400, CY, 330, 50))
    outline_heart = heart(CX, CY, 440)
    inner_heart = heart(CX, CY, 440, inset=110)
    g[0xE96F] = icon().fill(outline_heart).hole(inner_heart).fill(left_half(inner_heart))
    g[0xE961] = icon().fill(outline_heart)
    g[0xE970] = icon().fill(outline_heart).hole(inner_heart)
    g[0xE900] = icon().fill(star(CX, CY + 20, 450, 190))
    g[0xE90E] = (icon().ring(CX, CY, R - 45, R - 45, 90).fill(ellipse(CX, CY + 200, 65, 65))
                 .fill(rect(CX - 50, CY - 260, CX + 50, CY + 80)))
    return g


def left_half(heart_points):
    """The left half of a heart outline (heart() runs its right side first),
    closed along the axis."""
    n = len(heart_points)
    return heart_points[n // 2:] + [heart_points[0]]
