"""Outline geometry shared by the font and picture generators.

Shapes are lists of contours; a contour is a list of (x, y) points in a y-up
frame. Filled areas run clockwise, holes counter-clockwise, and the outlines
are filled with the non-zero rule, so overlapping strokes merge. A hole
("knock-out") must lie inside exactly one filled area and must not overlap
another hole.
"""
import math


def signed_area(points):
    total = 0.0
    for i, (x0, y0) in enumerate(points):
        x1, y1 = points[(i + 1) % len(points)]
        total += x0 * y1 - x1 * y0
    return total / 2.0


def oriented(points, clockwise=True):
    """The contour running clockwise (filled) or counter-clockwise (hole)."""
    if (signed_area(points) < 0) == clockwise:
        return list(points)
    return list(reversed(points))


def dedup(points, closed=False, eps=1e-6):
    out = []
    for p in points:
        if not out or abs(p[0] - out[-1][0]) > eps or abs(p[1] - out[-1][1]) > eps:
            out.append(p)
    if closed and len(out) > 1 and abs(out[0][0] - out[-1][0]) < eps and abs(out[0][1] - out[-1][1]) < eps:
        out.pop()
    return out


def arc(cx, cy, rx, ry, a0, a1, step=6.0):
    """Points of an elliptic arc from angle a0 to a1 (degrees, counter-clockwise
    when a1 > a0), both ends included."""
    n = max(2, int(math.ceil(abs(a1 - a0) / step)) + 1)
    return [(cx + rx * math.cos(math.radians(a0 + (a1 - a0) * i / (n - 1))),
             cy + ry * math.sin(math.radians(a0 + (a1 - a0) * i / (n - 1)))) for i in range(n)]


def ellipse(cx, cy, rx, ry, step=6.0):
    return arc(cx, cy, rx, ry, 90, 450, step)[:-1]


def cubic(p0, p1, p2, p3, n=16):
    pts = []
    for i in range(n + 1):
        t = i / n
        u = 1 - t
        pts.append((u * u * u * p0[0] + 3 * u * u * t * p1[0] + 3 * u * t * t * p2[0] + t * t * t * p3[0],
                    u * u * u * p0[1] + 3 * u * u * t * p1[1] + 3 * u * t * t * p2[1] + t * t * t * p3[1]))
    return pts


def _unit(dx, dy):
    length = math.hypot(dx, dy)
    return (dx / length, dy / length)


def _offset_side(points, d, side, closed, miter_limit=2.0):
    """The points at distance d on one side (+1 left, -1 right) of a polyline,
    with mitred joins; the outer side of a sharp turn is bevelled."""
    n = len(points)
    out = []
    for i in range(n):
        p = points[i]
        has_prev = closed or i > 0
        has_next = closed or i < n - 1
        if has_prev:
            q = points[i - 1]
            u = _unit(p[0] - q[0], p[1] - q[1])
        if has_next:
            q = points[(i + 1) % n]
            v = _unit(q[0] - p[0], q[1] - p[1])
        if not has_prev:
            u = v
        if not has_next:
            v = u
        a = (-u[1] * side, u[0] * side)
        b = (-v[1] * side, v[0] * side)
        mx, my = a[0] + b[0], a[1] + b[1]
        m_len = math.hypot(mx, my)
        cos_half = m_len / 2.0
        turn = u[0] * v[1] - u[1] * v[0]
        inner = turn * side > 0
        if m_len > 1e-9 and (inner or 1.0 / cos_half <= miter_limit):
            k = d / cos_half / m_len
            out.append((p[0] + mx * k, p[1] + my * k))
        else:
            out.append((p[0] + a[0] * d, p[1] + a[1] * d))
            out.append((p[0] + b[0] * d, p[1] + b[1] * d))
    return out


def stroke(points, width, closed=False):
    """The outline of a polyline drawn with a pen of that width (butt ends)."""
    points = dedup(points, closed)
    d = width / 2.0
    if closed:
        left = _offset_side(points, d, 1, True)
        right = _offset_side(points, d, -1, True)
        outer, inner = (left, right) if abs(signed_area(left)) > abs(signed_area(right)) else (right, left)
        return [oriented(outer, True), oriented(inner, False)]
    left = _offset_side(points, d, 1, False)
    right = _offset_side(points, d, -1, False)
    return [oriented(left + list(reversed(right)), True)]


def transform(points, t):
    """t = (scale x, scale y, offset x, offset y), or a callable."""
    if callable(t):
        return [t(p) for p in points]
    sx, sy, ox, oy = t
    return [(p[0] * sx + ox, p[1] * sy + oy) for p in points]


def rotate(points, degrees, cx, cy):
    c, s = math.cos(math.radians(degrees)), math.sin(math.radians(degrees))
    return [(cx + (x - cx) * c - (y - cy) * s, cy + (x - cx) * s + (y - cy) * c) for x, y in points]


def rect(x0, y0, x1, y1):
    return [(x0, y0), (x0, y1), (x1, y1), (x1, y0)]


def rounded_rect(x0, y0, x1, y1, r, step=10.0):
    pts = []
    pts += arc(x1 - r, y1 - r, r, r, 0, 90, step)
    pts += arc(x0 + r, y1 - r, r, r, 90, 180, step)
    pts += arc(x0 + r, y0 + r, r, r, 180, 270, step)
    pts += arc(x1 - r, y0 + r, r, r, 270, 360, step)
    return dedup(pts, True)


def regular_polygon(cx, cy, r, n, start=90.0):
    return [(cx + r * math.cos(math.radians(start + 360.0 * i / n)),
             cy + r * math.sin(math.radians(start + 360.0 * i / n))) for i in range(n)]


def rasterize(contours, width, height, to_pixel, samples=4):
    """Coverage (0..1) of each pixel of a width x height picture for the
    contours under the non-zero rule; to_pixel maps outline points to pixel
    coordinates (y down). Rows of `samples` sub-scanlines, exact crossings."""
    edges = []
    for contour in contours:
        pts = [to_pixel(p) for p in contour]
        for i in range(len(pts)):
            (x0, y0), (x1, y1) = pts[i], pts[(i + 1) % len(pts)]
            if y0 != y1:
                edges.append((x0, y0, x1, y1))
    cover = [[0.0] * width for _ in range(height)]
    sub = samples
    for row in range(height):
        for s in range(sub):
            y = row + (s + 0.5) / sub
            crossings = []
            for x0, y0, x1, y1 in edges:
                if (y0 <= y < y1) or (y1 <= y < y0):
                    x = x0 + (y - y0) * (x1 - x0) / (y1 - y0)
                    crossings.append((x, 1 if y1 > y0 else -1))
            crossings.sort()
            winding = 0
            for i, (x, w) in enumerate(crossings):
                before = winding
                winding += w
                if before == 0 and winding != 0:
                    start = x
                elif before != 0 and winding == 0:
                    _add_span(cover[row], start, x, 1.0 / sub)
    return cover


def _add_span(line, x0, x1, weight):
    width = len(line)
    x0 = max(0.0, x0)
    x1 = min(float(width), x1)
    if x1 <= x0:
        return
    i0, i1 = int(x0), int(x1)
    if i0 == i1:
        line[i0] += (x1 - x0) * weight
        return
    line[i0] += (i0 + 1 - x0) * weight
    for i in range(i0 + 1, min(i1, width)):
        line[i] += weight
    if i1 < width:
        line[i1] += (x1 - i1) * weight


def write_png(path, rows):
    """rows: list of lists of (r, g, b, a) bytes."""
    import struct
    import zlib

    height = len(rows)
    width = len(rows[0])
    raw = b''.join(b'\x00' + bytes(c for px in row for c in px) for row in rows)

    def chunk(tag, data):
        body = tag + data
        return struct.pack('>I', len(data)) + body + struct.pack('>I', zlib.crc32(body) & 0xFFFFFFFF)

    data = (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 6, 0, 0, 0)) +
            chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))
    with open(path, 'wb') as f:
        f.write(data)
