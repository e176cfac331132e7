"""Glyph drawings: a glyph is a list of primitives over its centre lines,
turned into outlines with a pen width at the end, so that a drawing can be
moved and scaled (accents, superscripts) without thinning its strokes."""
from geometry import ellipse, oriented, stroke, transform


class Drawing:
    def __init__(self, advance, parts=None):
        self.advance = advance
        self.parts = list(parts or [])

    # Primitives ------------------------------------------------------------
    # Strokes take the drawing's pen unless given a width of their own.
    def line(self, *points, width=None):
        """An open stroke through the points."""
        self.parts.append(('stroke', list(points), (False, width)))
        return self

    def path(self, points, width=None):
        self.parts.append(('stroke', list(points), (False, width)))
        return self

    def loop(self, points, width=None):
        """A closed stroke (a ring)."""
        self.parts.append(('stroke', list(points), (True, width)))
        return self

    def ring(self, cx, cy, rx, ry, width=None):
        return self.loop(ellipse(cx, cy, rx, ry), width)

    def dot(self, cx, cy, r):
        self.parts.append(('dot', (cx, cy), r))
        return self

    def fill(self, points):
        self.parts.append(('fill', list(points), True))
        return self

    def hole(self, points):
        self.parts.append(('hole', list(points), True))
        return self

    # Composition -------------------------------------------------------------
    def add(self, other, t=(1, 1, 0, 0)):
        """The parts of another drawing, moved by t = (sx, sy, dx, dy)."""
        for kind, data, extra in other.parts:
            if kind == 'dot':
                (x, y), r = data, extra
                self.parts.append(('dot', transform([(x, y)], t)[0], r * (abs(t[0]) + abs(t[1])) / 2))
            else:
                self.parts.append((kind, transform(data, t), extra))
        return self

    def contours(self, pen):
        out = []
        for kind, data, extra in self.parts:
            if kind == 'stroke':
                closed, width = extra
                out += stroke(data, width or pen, closed=closed)
            elif kind == 'dot':
                (x, y), r = data, extra
                out.append(oriented(ellipse(x, y, r, r, step=10.0), True))
            elif kind == 'fill':
                out.append(oriented(data, True))
            elif kind == 'hole':
                out.append(oriented(data, False))
        return out
