"""What the instrument screens' generators share: the look, the controls and
the layout of a screen on an instrument slot (1000 x 532, the size of the main
window's "Slot n View"), written as a skin the UI builder reads, and the
pieces several instruments' screens have in common.

A screen is a row of page buttons over pages; a page is rows of framed
sections, or a function that lays out its own panels (curve editors, pads)
with the screen's helpers; a section is a grid of cells, one control per
cell:

- Knob: a soft knob (or, with fader=True, a vertical bar) with its name above
  and its value below in the instrument's own units (Value) or in percent;
- Toggle: a button that switches a parameter off and on;
- Choice: a text field showing the name of a stepped parameter's position;
  a drag moves it from position to position, and every value the processor
  may hold shows the name of the position it decodes to;
- Lamp: a light the processor sets (an output parameter);
- Blank: an empty cell, to line sections up;
- Widget: any other skin element (curve editors, LEDs...) placed in a cell
  area of its own.

Names(prefix) makes the controls of one instrument from its processor's
names. Each generator builds a Screen, adds its pages and calls write() (or
main()); the writer asserts that every title is unique, every section fits
its page, every name fits its cell and no parameter has two controls, and
returns the parameters the screen binds.
"""
import math
import os
import re
import struct
import sys
from xml.sax.saxutils import quoteattr

WIDTH = 1000
HEIGHT = 532
TAB_Y = 5
TAB_H = 26
PAGE_Y = 38
PAGE_H = HEIGHT - PAGE_Y
CELL_W = 72
CELL_H = 84
# Cells of a page that lays itself out (sections of fixed height).
FIXED_CELL_H = 78
# The smallest cell: its knob (the cell less its name and value) 24 pixels.
MIN_CELL_H = 64
# The largest cells a page that has room gives its sections.
MAX_CELL_W = 200
MAX_CELL_H = 200
# The largest knob: a taller or wider cell centres its name, knob and value.
MAX_KNOB = 96
TITLE_H = 18
GAP = 8

BG = "ff1b2129"
SECTION_BG = "ff222a34"
SECTION_BORDER = "ff36424f"
TITLE_TEXT = "ffc8d3de"
NAME_TEXT = "ff9fb0c2"
VALUE_TEXT = "ffe8edf2"
KNOB_BG = "ff2c3a48"
FIELD_BG = "ff0f1318"
FIELD_BORDER = "ff3d4a57"
ON_TEXT = "ff10161c"
LAMP_OFF = "ff2b1a18"
LAMP_ON = "ffff5a36"
PIN_BG = "ffd8dce4"

# Rough width of a character of the screen's font, in pixels per pixel of
# font size: a text longer than this allows would be cut.
CHAR_WIDTH = 0.58
DIGIT_WIDTH = 0.64

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
RESOURCES = os.path.join(ROOT, "data", "resources")


def fits(text, size, width):
    return len(text) * size * CHAR_WIDTH <= width


# ------------------------------------------------------------------ floats
def f32(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


def _next_f32(v):
    return struct.unpack("<f", struct.pack("<I", struct.unpack("<I", struct.pack("<f", v))[0] + 1))[0]


def at_least(x):
    """The smallest 32-bit float not below x."""
    v = f32(x)
    while v < x:
        v = _next_f32(v)
    return v


def above(x):
    """The smallest 32-bit float above x."""
    v = at_least(x)
    return _next_f32(v) if v == x else v


def position(i, last):
    """Position i of last + 1 as the processor receives it (a 32-bit float):
    never below i / last, so that a processor that scales it by last and
    truncates gets i."""
    v = f32(i / last)
    while f32(v * last) < i:
        v = _next_f32(v)
    return v


def numbered(count, first=1):
    return [str(first + i) for i in range(count)]


def index_positions(count, top):
    """The positions of the indices 0 .. count - 1 of a parameter whose value
    runs linearly from 0 to top and is truncated to an index: the middle of
    each index's stretch, the last one at the end."""
    return [min(1.0, (i + 0.5) / top) for i in range(count)]


def index_starts(count, top):
    """Where each index's stretch starts, i / top."""
    return [i / top for i in range(count)]


# ------------------------------------------------------------------ values
class Value:
    """A value in the instrument's own units: the position through the knob
    curve onto lo..hi (a curve text of the product's knob curves)."""

    def __init__(self, lo, hi, unit="", curve="linear", precision=None):
        # A level reads to a tenth of a decibel unless the caller says otherwise.
        if precision is None and unit == "dB":
            precision = 1
        self.lo, self.hi, self.unit, self.curve, self.precision = lo, hi, unit, curve, precision

    def attributes(self, prefix=""):
        """The param-label's attributes; with the prefix "text-", those that
        give a control the same text for its tooltip."""
        text = '%smapping-min="%.9g" %smapping-max="%.9g"' % (prefix, self.lo, prefix, self.hi)
        if self.curve != "linear":
            text += ' %smapping=%s' % (prefix, quoteattr(self.curve))
        if self.precision is not None:
            text += ' %smapping-precision="%d"' % (prefix, self.precision)
        if self.unit:
            text += ' %sunit=%s' % (prefix, quoteattr(self.unit))
        return text

    def text(self, position):
        """The text the screen shows at a position, as the value texts write
        it (math/mapping/Mapping.h, ValueText), for the generators' check that
        it fits its cell."""
        value = self.at(position)
        decimals = self.precision
        if decimals is None:
            a = abs(value)
            decimals = 1 if self.unit == "dB" else 2 if a == 0 else 3 if a < 1 else 2 if a < 10 else 1 if a < 100 else 0
        # Rounded half away from zero, and never "-0".
        shown = math.copysign(math.floor(abs(value) * 10 ** decimals + 0.5) / 10 ** decimals, value) + 0.0
        if self.unit == "s-ms" and abs(shown) >= 1000:
            return "%.2f s" % (shown / 1000.0)
        number = "%.*f" % (decimals, shown)
        unit = "ms" if self.unit == "s-ms" else self.unit
        return number + (" " + unit if unit else "")

    def widest(self):
        """The longest text along the knob's travel."""
        return max((self.text(i / 64) for i in range(65)), key=len)

    def at(self, position):
        """The value shown at a position (for the generators' own checks)."""
        lo, hi, curve = self.lo, self.hi, self.curve
        p = min(1.0, max(0.0, position))
        if curve.startswith("Segments("):
            points = [tuple(float(v) for v in pair.split(":")) for pair in curve[9:-1].split(";")]
            for (p0, v0), (p1, v1) in zip(points, points[1:]):
                if p <= p1:
                    return v0 + (v1 - v0) * (p - p0) / (p1 - p0)
            return points[-1][1]
        if curve.startswith("Steps("):
            n = float(curve[6:-1])
            y = 1.0 if p >= 1.0 else int(p * n) / n
        elif curve.startswith("Exp("):
            a = float(curve[4:-1])
            y = (math.exp(a * p) - 1) / (math.exp(a) - 1)
        elif curve.startswith("X("):
            y = p ** float(curve[2:-1])
        elif curve.startswith("InvX("):
            y = 1 - (1 - p) ** float(curve[5:-1])
        elif curve.startswith("BipolarX("):
            x = 2 * p - 1
            y = 0.5 + 0.5 * math.copysign(abs(x) ** float(curve[9:-1]), x)
        elif curve.startswith("BipolarVariableCenterInvPow("):
            exponent, z = (float(v) for v in curve[28:-1].split(","))
            y = z + (1 - z) * (1 - (1 - (p - z) / (1 - z)) ** exponent) if p > z else z * (p / z) ** exponent
        elif curve == "linear":
            y = p
        else:
            raise ValueError(curve)
        return lo + (hi - lo) * y


def val(lo, hi, unit="", curve="linear", precision=None):
    return Value(lo, hi, unit, curve, precision)


def pct(curve="linear"):
    return Value(0, 100, "%", curve, precision=0)


def steps(lo, hi, unit=""):
    """A whole number lo..hi that the processor takes as lo + trunc(position x
    (hi - lo)): the label names the number the processor plays."""
    return Value(lo, hi, unit, "Steps(%d)" % (hi - lo), precision=0)


def segments(points, unit="", precision=None):
    """A value the processor reads through a curve straight between points
    (position, value), in the unit shown."""
    assert points[0][0] == 0 and points[-1][0] == 1, points
    text = ";".join("%.9g:%.9g" % (p, v) for p, v in points)
    return Value(points[0][1], points[-1][1], unit, "Segments(%s)" % text, precision)


def sampled(function, unit="", precision=None, count=64, positions=None):
    """A value the processor reads through a curve of its own (function of the
    position), drawn straight between count + 1 of its points (or at the
    positions given, from 0 to 1)."""
    positions = positions or [i / count for i in range(count + 1)]
    return segments([(p, function(p)) for p in positions], unit, precision)


def table(values, unit="", precision=None):
    """A value the processor interpolates in a table of values at equal
    positions (0, 1/(n - 1), ... 1)."""
    last = len(values) - 1
    return segments([(i / last, v) for i, v in enumerate(values)], unit, precision)


def staircase(starts, values, unit="", precision=0):
    """A whole number that the processor reads from stretches of the position:
    values[k] from starts[k] up to the next start (starts[0] is 0)."""
    assert starts[0] == 0 and len(starts) == len(values), (starts, values)
    points = []
    for k, (start, value) in enumerate(zip(starts, values)):
        end = starts[k + 1] if k + 1 < len(starts) else 1.0
        points.append((start, value))
        if k + 1 < len(starts):
            points.append((end - 1e-6, value))
    if points[-1][0] != 1:
        points.append((1.0, values[-1]))
    return segments(points, unit, precision)


def interpolate(values, position):
    """A table of values at equal positions, read straight between them."""
    last = len(values) - 1
    x = min(1.0, max(0.0, position)) * last
    i = min(int(x), last - 1)
    return values[i] + (values[i + 1] - values[i]) * (x - i)


def integer_steps(function, unit="", resolution=24000):
    """A whole number that the processor computes from the position by a
    function of its own: its stretches found by reading it finely."""
    starts, values = [0.0], [function(0.0)]
    for i in range(1, resolution + 1):
        p = i / resolution
        v = function(p)
        if v != values[-1]:
            # The exact start lies in the last step read: halve it down.
            lo, hi = (i - 1) / resolution, p
            for _ in range(30):
                mid = (lo + hi) / 2
                if function(mid) == v:
                    hi = mid
                else:
                    lo = mid
            starts.append(hi)
            values.append(v)
    return staircase(starts, values, unit)


def level_db(gain, precision=1, floor=-100.0):
    """A gain (function of the position, 0 at silence) in dB, read closely
    near silence."""
    positions = [0, 0.0005, 0.001, 0.002, 0.005, 0.01, 0.02, 0.035, 0.05, 0.075] + [round(0.1 + 0.025 * i, 6)
                                                                                     for i in range(37)]
    return sampled(lambda p: decibels(gain(p), floor), "dB", precision, positions=positions)


def cents(ratio):
    """A frequency ratio in cents."""
    return 1200.0 * math.log2(ratio)


def decibels(gain, floor=-100.0):
    """A gain in dB, no lower than the floor (silence)."""
    return max(floor, 20.0 * math.log10(gain)) if gain > 0 else floor


def mirror(inner, unit="", precision=None, sign=-1.0):
    """A bipolar value that a table folds about the middle: inner(d) for
    positions above 0.5 (d = position - 0.5), sign x inner(d) below."""
    return sampled(lambda p: inner(p - 0.5) if p > 0.5 else sign * inner(0.5 - p), unit, precision)


def times(lo, hi, curve="linear"):
    """A factor of the processor's own (a gain, a ratio, a distance against
    its usual one) shown in percent of 1: 0.2 to 2 reads 20 % to 200 %."""
    return Value(100.0 * lo, 100.0 * hi, "%", curve, precision=0)


PERCENT = Value(0, 100, "%", precision=0)
BIPOLAR_PERCENT = Value(-100, 100, "%", precision=0)
VELOCITY = Value(0, 127, "", precision=0)


# ------------------------------------------------------------------ controls
class Knob:
    """engine_text: the tooltip line shows the processor's own text of the
    value instead of the knob's (for a value whose meaning another switch
    changes, such as a rate that follows the tempo)."""

    def __init__(self, param, label, value=None, bipolar=False, fader=False, tip=None, engine_text=False):
        self.param, self.label, self.bipolar, self.fader = param, label, bipolar, fader
        self.value = value or (BIPOLAR_PERCENT if bipolar else PERCENT)
        self.tip = tip
        self.engine_text = engine_text
        self.span = 1


class Toggle:
    def __init__(self, param, label, off="Off", on="On", tip=None, span=1):
        self.param, self.label, self.off, self.on, self.span = param, label, off, on, span
        self.tip = tip


class Choice:
    """A switch of several positions. kind says how the processor decodes the
    value:
    "bins"   n equal stretches, item i from i / n up (the processor truncates
             the value times n); a drag writes the middle of each stretch,
             (i + 0.5) / n, which is also what the factory presets hold;
    "steps"  item i at i / (n - 1), the processor truncating the value times
             n - 1;
    "round"  item i at i / (n - 1), the processor rounding the value times
             n - 1;
    or bounds: the value from which each item starts, and writes: the value
    a drag to each item writes (by default the middle of a bin, the item's
    own position for the others). Every value shows the item it decodes to."""

    def __init__(self, param, label, items, span=1, kind="bins", bounds=None, writes=None, tip=None):
        self.param, self.label, self.items, self.span = param, label, list(items), span
        self.tip = tip
        n = len(self.items)
        assert n >= 2, param
        last = n - 1
        if bounds is None:
            if kind == "bins":
                bounds = [at_least(i / n) for i in range(n)]
            elif kind == "steps":
                bounds = [position(i, last) for i in range(n)]
            elif kind == "round":
                bounds = [0.0] + [at_least((i - 0.5) / last) for i in range(1, n)]
            else:
                raise ValueError(kind)
        if writes is None:
            writes = [f32((i + 0.5) / n) for i in range(n)] if kind == "bins" else \
                [position(i, last) for i in range(n)]
        bounds, writes = [f32(b) for b in bounds], [f32(w) for w in writes]
        assert len(bounds) == n and len(writes) == n, param
        assert all(a < b for a, b in zip(bounds, bounds[1:])), param
        # Every written value shows its own item.
        for i, value in enumerate(writes):
            assert bounds[i] <= value and (i == last or value < bounds[i + 1]), (param, i)
        self.bounds, self.writes = bounds, writes


def index_choice(param, label, items, top, **kw):
    """A choice over a parameter whose value runs linearly from 0 to top and
    is truncated to an index."""
    n = len(items)
    return Choice(param, label, items, bounds=index_starts(n, top), writes=index_positions(n, top), **kw)


class Lamp:
    def __init__(self, param, label, colour=LAMP_ON, tip=None):
        self.param, self.label, self.colour, self.span = param, label, colour, 1
        self.tip = tip


class Blank:
    def __init__(self, span=1):
        self.param, self.label, self.span = None, "", span


class Widget:
    """A skin element of its own over cols x rows cells; `element` is a
    function (title, x, y, w, h) returning its lines, `params` the
    parameters it binds."""

    def __init__(self, label, cols, rows, element, params=()):
        self.label, self.span, self.rows, self.element, self.params = label, cols, rows, element, list(params)


class Names:
    """The controls of one instrument by its processor's parameter names.
    With a prefix, the plug-in's name of a processor parameter is
    "<prefix>_<name>" with every character other than a letter or digit
    made "_"; without one, the processor's name as it stands. A control's
    tooltip names it as the screen does: its section's title and its own
    name (tip= gives another)."""

    def __init__(self, prefix=None):
        self.prefix = prefix

    def P(self, name):
        return self.prefix + "_" + re.sub(r"[^A-Za-z0-9]", "_", name) if self.prefix else name

    def K(self, name, label, value=None, **kw):
        return Knob(self.P(name), label, value, **kw)

    def B(self, name, label, value=None, **kw):
        """A bipolar amount, centred at half the knob's travel."""
        return Knob(self.P(name), label, value, bipolar=True, **kw)

    def T(self, name, label, off="Off", on="On", **kw):
        return Toggle(self.P(name), label, off, on, **kw)

    def C(self, name, label, items, span=1, **kw):
        return Choice(self.P(name), label, items, span, **kw)

    def I(self, name, label, items, top, **kw):
        return index_choice(self.P(name), label, items, top, **kw)

    def L(self, name, label, **kw):
        return Lamp(self.P(name), label, **kw)


def screen_name(section, label):
    """How the tooltip line names a control: its section's title and its own
    name; the longer one alone when it holds the other ("Chorus", "Mixer
    envelope" for its "Envelope" switch)."""
    if not section or section.lower() in label.lower():
        return label
    if label.lower() in section.lower():
        return section
    return "%s %s" % (section, label)


# ------------------------------------------------------------------ layout
class Section:
    """A framed grid of cells, cols to a row; cell_w and cell_h give it cells
    of its own size (else the page's)."""

    def __init__(self, title, cols, controls, cell_w=None, cell_h=None):
        self.title, self.cols = title, cols
        self.controls = [c for c in controls if c is not None]
        self.cell_w, self.cell_h = cell_w, cell_h

    def cell_rows(self):
        """The grid rows the controls take, widgets over several rows included."""
        rows, col, row = 1, 0, 0
        for c in self.controls:
            if col + c.span > self.cols:
                col, row = 0, row + 1
            rows = max(rows, row + getattr(c, "rows", 1))
            col += c.span
        return rows


class Screen:
    def __init__(self, prefix, name, accent, comment):
        self.prefix, self.name, self.accent, self.comment = prefix, name, accent, comment
        self.lines = []
        self.params = []
        self.titles = set()
        self.pages = []
        self.actions = []
        self.tab_groups = []
        self.shared_lines = []
        self.cell_w = CELL_W
        self.cell_h = CELL_H

    # -------------------------------------------------------------- output
    def title(self, text):
        assert text not in self.titles, text
        self.titles.add(text)
        return quoteattr(text)

    def emit(self, depth, text):
        self.lines.append("  " * depth + text)

    def bind(self, *params):
        """Parameters a hand-written element binds."""
        self.params += params

    def label(self, depth, key, x, y, w, h, text, size=11, colour=NAME_TEXT, justify="c"):
        assert fits(text, size, w), (key, text, w)
        self.emit(depth, '<label title=%s x="%d" y="%d" w="%d" h="%d" text=%s fontsize="%d" text-justify="%s" '
                         'text-color="%s"/>' % (self.title(key), x, y, w, h, quoteattr(text), size, justify, colour))

    # -------------------------------------------------------------- controls
    def cell(self, depth, control, x, y, key, section=None):
        if isinstance(control, Blank):
            return
        w = self.cell_w * control.span
        if isinstance(control, Widget):
            h = self.cell_h * control.rows
            self.params += control.params
            self.label(depth, key + " Name", x, y + 2, w, 14, control.label)
            for line in control.element(self.title(key), x + 4, y + 18, w - 8, h - 22):
                self.emit(depth, line)
            return
        # The knob takes the cell's height less its name and value, and no
        # more than the cell's width or MAX_KNOB; the three stand in the
        # middle of a cell that has more room.
        knob = min(self.cell_h - 40, self.cell_w - 4, MAX_KNOB)
        y += (self.cell_h - 40 - knob) // 2
        middle = y + 18 + knob // 2
        self.params.append(control.param)
        self.label(depth, key + " Name", x, y + 2, w, 14, control.label,
                   11 if fits(control.label, 11, w - 2) else 10)
        tip = 'param-tooltip-name=%s' % quoteattr(control.tip or screen_name(section, control.label))
        if isinstance(control, Knob):
            # The knob's tooltip reads its value as the label below it does.
            if not control.engine_text:
                tip += " " + control.value.attributes("text-")
            if control.fader:
                self.emit(depth, '<slider title=%s view="softbar" param=%s x="%d" y="%d" w="18" h="%d" bg-color="%s" '
                                 'fg-color="%s" %s%s/>'
                          % (self.title(key), quoteattr(control.param), x + (w - 18) // 2, y + 18, knob, KNOB_BG,
                             self.accent, tip, ' bipolar="1"' if control.bipolar else ""))
            else:
                self.emit(depth,
                          '<softknob title=%s param=%s x="%d" y="%d" w="%d" h="%d" bg-color="%s" fg-color="%s" '
                                 'ring-thickness="0.28" %s%s/>'
                          % (self.title(key), quoteattr(control.param), x + (w - knob) // 2, y + 18, knob, knob,
                             KNOB_BG, self.accent, tip, ' bipolar="1"' if control.bipolar else ""))
            # Every value along the knob's travel fits below it (digits are
            # wider than the average character).
            widest = control.value.widest()
            assert len(widest) * 11 * DIGIT_WIDTH <= w - 2, (key, widest, w)
            self.emit(depth, '<param-label title=%s param=%s x="%d" y="%d" w="%d" h="16" %s fontsize="11" '
                             'text-color="%s" param-tooltip="0"/>'
                      % (self.title(key + " Value"), quoteattr(control.param), x, y + 20 + knob, w,
                         control.value.attributes(), VALUE_TEXT))
        elif isinstance(control, Toggle):
            assert fits(control.off, 11, w - 14) and fits(control.on, 11, w - 14), key
            self.emit(depth, '<buttoncontrolled title=%s param=%s x="%d" y="%d" w="%d" h="24" text=%s text-active=%s '
                             'fontsize="11" bg-color="%s" bg-active-color="%s" text-color="%s" text-color-active="%s" '
                             'rounded-corners="1" rounded-corners-size="4" %s/>'
                      % (self.title(key), quoteattr(control.param), x + 6, middle - 12, w - 12,
                         quoteattr(control.off), quoteattr(control.on), KNOB_BG, self.accent, VALUE_TEXT, ON_TEXT, tip))
        elif isinstance(control, Lamp):
            # The socket stays drawn while the processor has not lit the lamp.
            size = 18
            self.emit(depth, '<smartcomponent title=%s x="%d" y="%d" w="%d" h="%d" bg-color="%s" rounded-corners="1" '
                             'rounded-corners-size="%d">' % (self.title(key + " Socket"), x + (w - size) // 2,
                                                            middle - size // 2, size, size, LAMP_OFF, size // 2))
            self.emit(depth + 1, '<led title=%s param=%s x="0" y="0" w="%d" h="%d" bg-color="%s" fg-color="%s" %s/>'
                      % (self.title(key), quoteattr(control.param), size, size, LAMP_OFF, control.colour, tip))
            self.emit(depth, '</smartcomponent>')
        else:
            self.choice(depth, control, x + 4, middle - 12, w - 8, 24, key, tip)

    def choice(self, depth, control, x, y, w, h, key, tip):
        """A text slider over the items of a switch: each stretch of the drag
        writes one item's value, and every value names the item the
        processor makes of it."""
        longest = max(len(item) for item in control.items)
        size = 11 if longest * 11 * CHAR_WIDTH <= w - 4 else 10
        assert longest * size * CHAR_WIDTH <= w - 2, (key, control.items)
        n = len(control.items)
        texts = " ".join('text-for-value=%s' % quoteattr("%.9g;%s" % (bound, item))
                         for bound, item in zip(control.bounds, control.items))
        self.emit(depth, '<textslider title=%s type="magnetic" param=%s x="%d" y="%d" w="%d" h="%d" fontsize="%d" '
                         'bg-color="%s" text-color="%s" border="1" border-color="%s" precision-displayed="2" '
                         'text-for-range="1" %s %s>'
                  % (self.title(key), quoteattr(control.param), x, y, w, h, size, FIELD_BG, VALUE_TEXT, FIELD_BORDER,
                     tip, texts))
        for i in range(n):
            self.emit(depth + 1, '<zone from="%.9g" to="%.9g" val="%.9g"/>' % (i / n, (i + 1) / n, control.writes[i]))
        self.emit(depth, '</textslider>')

    # -------------------------------------------------------------- panels
    def section_size(self, sec):
        cell_w, cell_h = sec.cell_w or self.cell_w, sec.cell_h or self.cell_h
        return sec.cols * cell_w + 8, TITLE_H + sec.cell_rows() * cell_h + 4

    def section(self, depth, page, sec, x, y):
        """Writes a framed section at x, y of the page; returns its size."""
        saved = self.cell_w, self.cell_h
        self.cell_w, self.cell_h = sec.cell_w or self.cell_w, sec.cell_h or self.cell_h
        try:
            return self._section(depth, page, sec, x, y)
        finally:
            self.cell_w, self.cell_h = saved

    def _section(self, depth, page, sec, x, y):
        w, h = self.section_size(sec)
        key = "%s %s %s" % (self.prefix, page, sec.title)
        assert fits(sec.title, 13, w - 12), (page, sec.title)
        self.frame(depth, key, sec.title, x, y, w, h)
        col = row = 0
        # Cells a widget of several rows holds: (row, col).
        taken = set()
        for i, c in enumerate(sec.controls):
            while True:
                if col + c.span > sec.cols:
                    col, row = 0, row + 1
                if not any((row, col + k) in taken for k in range(c.span)):
                    break
                col += 1
            for r in range(getattr(c, "rows", 1)):
                for k in range(c.span):
                    taken.add((row + r, col + k))
            name = c.param if getattr(c, "param", None) else c.label or "Blank %d" % i
            self.cell(depth + 1, c, 4 + col * self.cell_w, TITLE_H + row * self.cell_h, "%s %s" % (key, name),
                      sec.title)
            col += c.span
        self.emit(depth, '</smartcomponent>')
        return w, h

    def frame(self, depth, key, title, x, y, w, h):
        """Opens a framed panel with a title; the caller writes its body and
        closes it."""
        self.emit(depth, '<smartcomponent title=%s x="%d" y="%d" w="%d" h="%d" bg-color="%s" border="1" '
                         'border-color="%s" rounded-corners="1" rounded-corners-size="5">'
                  % (self.title(key), x, y, w, h, SECTION_BG, SECTION_BORDER))
        self.label(depth + 1, key + " Title", 6, 2, w - 12, 16, title, 13, TITLE_TEXT, "l")

    def field(self, depth, key, x, y, w, h):
        """Opens the dark field a pad or a curve lies on; the caller writes the
        element at 0, 0 and closes the field."""
        self.emit(depth, '<smartcomponent title=%s x="%d" y="%d" w="%d" h="%d" bg-color="%s" rounded-corners="1" '
                         'rounded-corners-size="4">' % (self.title(key + " Field"), x, y, w, h, FIELD_BG))

    def pad(self, depth, key, x, y, size, xy, pins=(), name="Point"):
        """A square X/Y pad bound to the pair of parameters xy (the tooltip
        line names its point so), with pins (text, tooltip, (x param,
        y param)) that drag pairs of their own."""
        self.field(depth, key, x, y, size, size)
        self.emit(depth + 1, '<vocalfilter title=%s x="0" y="0" w="%d" h="%d" fg-color="%s" param-tooltip-name=%s>'
                  % (self.title(key), size, size, self.accent, quoteattr(name)))
        for param in xy:
            self.emit(depth + 2, '<multiple_params param=%s/>' % quoteattr(param))
        self.bind(*xy)
        for i, (text, tooltip, pair) in enumerate(pins):
            self.emit(depth + 2, '<xyparameterpin title=%s x="0" y="0" w="22" h="22" text=%s fontsize="12" bold="1" '
                                 'text-color="%s" bg-color="%s" rounded-corners="1" rounded-corners-size="11" '
                                 'tooltip=%s param-tooltip-name=%s>'
                      % (self.title("%s Pin %d" % (key, i)), quoteattr(text), ON_TEXT, PIN_BG, quoteattr(tooltip),
                         quoteattr(tooltip)))
            for param in pair:
                self.emit(depth + 3, '<multiple_params param=%s/>' % quoteattr(param))
            self.bind(*pair)
            self.emit(depth + 2, '</xyparameterpin>')
        self.emit(depth + 1, '</vocalfilter>')
        self.emit(depth, '</smartcomponent>')

    def rows(self, depth, page, rows, y=4, stretch=False):
        """Rows of sections side by side, from y down; returns the y below
        the last row. With stretch, the cells of the sections that do not
        give their own width widen (up to MAX_CELL_W) so that each row takes
        the page's width."""
        for row in rows:
            saved = self.cell_w
            if stretch:
                flexible = [sec for sec in row if not sec.cell_w]
                cols = sum(sec.cols for sec in flexible)
                fixed = sum(self.section_size(sec)[0] for sec in row if sec.cell_w)
                room = WIDTH - GAP * (len(row) + 1) - fixed - 8 * len(flexible)
                # Even widths keep every edge on a whole pixel at 150 %.
                if cols:
                    self.cell_w = max(self.cell_w, min(MAX_CELL_W, room // cols // 2 * 2))
            x = GAP
            tallest = 0
            for sec in row:
                w, h = self.section(depth, page, sec, x, y)
                x += w + GAP
                tallest = max(tallest, h)
            self.cell_w = saved
            assert x <= WIDTH, (page, row[0].title, x)
            y += tallest + 6
        assert y <= PAGE_H + 6, (page, y)
        return y

    def tabs(self, depth, key, names, bodies, x0=GAP, y=4, width=WIDTH - 2 * GAP, height=24):
        """Buttons over bodies of a page that take the same place, one shown
        at a time (the bodies are "<key> Page <name>" smart components the
        caller writes, the first one shown)."""
        tab_w = width // len(names)
        size = next(s for s in (13, 12, 11, 10) if all(fits(n, s, tab_w - 12) for n in names))
        titles = []
        for i, name in enumerate(names):
            title = "%s Tab %s" % (key, name)
            titles.append(title)
            self.emit(depth, '<button title=%s x="%d" y="%d" w="%d" h="%d" text=%s fontsize="%d" bg-color="%s" '
                             'bg-active-color="%s" text-color="%s" text-color-active="%s" rounded-corners="1" '
                             'rounded-corners-size="4"/>'
                      % (self.title(title), x0 + i * tab_w, y, tab_w - 4, height, quoteattr(name), size, KNOB_BG,
                         self.accent, VALUE_TEXT, ON_TEXT))
        self.tab_groups.append((key + " Group", titles, bodies))
        return titles

    def body(self, depth, key, y, first):
        """Opens one of the bodies of a page's tabs, from y to the page's
        foot; the caller closes it."""
        self.emit(depth, '<smartcomponent title=%s x="0" y="%d" w="%d" h="%d"%s>'
                  % (self.title(key), y, WIDTH, PAGE_H - y, "" if first else ' hide="1"'))

    def curve(self, depth, key, title, x, y, w, h, roles, element="curve-editor", tooltip=None):
        """A framed curve editor (or view) bound to (role, parameter) pairs;
        the tooltip line says what it shows (a curve has no one value)."""
        self.frame(depth, key, title, x, y, w, h)
        self.emit(depth + 1, '<%s title=%s x="8" y="22" w="%d" h="%d" bg-color="%s" color="%s" glow-size="0.2" '
                             'alpha-value="1" param-tooltip="0" tooltip=%s>'
                  % (element, self.title(key + " Editor"), w - 16, h - 30, FIELD_BG, self.accent,
                     quoteattr(tooltip or title)))
        for role, param in roles:
            self.emit(depth + 2, '<multiple_params param=%s title=%s/>' % (quoteattr(param), quoteattr(role)))
            self.bind(param)
        self.emit(depth + 1, '</%s>' % element)
        self.emit(depth, '</smartcomponent>')

    # -------------------------------------------------------------- pages
    def page(self, name, body, cell_h=None):
        """A page: rows of sections, whose cells take the room the page leaves
        (from 64 to 200 pixels high) unless cell_h is given; or a function
        (screen, depth, page name) that writes the page's panels."""
        self.pages.append((name, body, cell_h))

    def write_page(self, depth, index, name, body, cell_h):
        self.emit(depth, '<smartcomponent title=%s x="0" y="%d" w="%d" h="%d"%s>'
                  % (self.title("%s Page %s" % (self.prefix, name)), PAGE_Y, WIDTH, PAGE_H,
                     "" if index == 0 else ' hide="1"'))
        if callable(body):
            self.cell_h = cell_h or FIXED_CELL_H
            body(self, depth + 1, name)
        else:
            # The cells take the room the page leaves, in height and in width.
            grid = sum(max(sec.cell_rows() for sec in row) for row in body)
            frames = len(body) * (TITLE_H + 4 + 6) + 4
            self.cell_h = cell_h or max(MIN_CELL_H, min(MAX_CELL_H, (PAGE_H - frames) // grid))
            self.rows(depth + 1, name, body, stretch=True)
        self.emit(depth, '</smartcomponent>')

    def connect(self, title, src, signal, dest, slot):
        self.actions.append('<connect title=%s src=%s signal="%s" dest=%s slot="%s"/>'
                            % (quoteattr(title), quoteattr(src), signal, quoteattr(dest), slot))

    def page_tabs(self, depth):
        """The page buttons beside the screen's name, or over the whole width
        when there are too many pages for that."""
        names = [name for name, _, _ in self.pages]
        for x0, show_name in ((240, True), (GAP, False)):
            tab_w = min(120, (WIDTH - GAP - x0) // max(1, len(names)))
            size = next((s for s in (13, 12, 11, 10) if all(fits(n, s, tab_w - 8) for n in names)), None)
            if size:
                break
        assert size, names
        if show_name:
            self.label(depth, self.prefix + " Screen Name", GAP, TAB_Y, 220, TAB_H, self.name, 15, VALUE_TEXT, "l")
        for i, name in enumerate(names):
            self.emit(depth, '<button title=%s x="%d" y="%d" w="%d" h="%d" text=%s fontsize="%d" bg-color="%s" '
                             'bg-active-color="%s" text-color="%s" text-color-active="%s" rounded-corners="1" '
                             'rounded-corners-size="4" tooltip=%s/>'
                      % (self.title("%s Tab %s" % (self.prefix, name)), x0 + i * tab_w, TAB_Y, tab_w - 4, TAB_H,
                         quoteattr(name), size, KNOB_BG, self.accent, VALUE_TEXT, ON_TEXT,
                         quoteattr("Show the %s page" % name.lower())))

    # -------------------------------------------------------------- screen
    def write(self, path, volume_param=None, tooltip_params=None):
        """Writes the skin; returns the parameters bound on the pages.

        volume_param: the instrument's output level, shown in the slot
        page's bottom bar. tooltip_params: the pair of parameters through
        which the instrument answers with the text of the value under the
        mouse (the id asked for, the text); without it the tooltip line
        shows the parameter's name and value as the plug-in knows them."""
        p = self.prefix
        self.emit(0, '<?xml version="1.0" encoding="utf-8"?>')
        self.emit(0, "<!-- " + self.comment.strip().replace("\n", "\n     ") + " -->")
        self.emit(0, '<rootnode>')
        self.emit(1, '<sharedcomponents>')
        # The line the host product shows in the slot page's bottom bar:
        # the name and value of the control under the mouse.
        if tooltip_params:
            self.emit(2, '<messagemanager x="0" y="5" w="370" h="24" fontsize="12" text-color="%s" bg-color="%s" '
                         'text-justify="l" text-x="6">' % (VALUE_TEXT, FIELD_BG))
            for param in tooltip_params:
                self.emit(3, '<multiple_params param=%s/>' % quoteattr(param))
            self.emit(2, '</messagemanager>')
        else:
            self.emit(2, '<messagemanager x="0" y="5" w="370" h="24" fontsize="12" text-color="%s" bg-color="%s" '
                         'text-justify="l" text-x="6"/>' % (VALUE_TEXT, FIELD_BG))
        self.emit(1, '</sharedcomponents>')
        self.emit(1, '<components x="0" y="0" w="%d" h="%d" bg-color="%s">' % (WIDTH, HEIGHT, BG))
        # The parts the host product moves into the slot page's header and
        # bottom bar: the name of the preset playing on the slot, the level.
        self.emit(2, '<smartcomponent title="toolbarfile" x="0" y="0" w="400" h="34" hide="1">')
        self.emit(3, '<smartcomponent title="Toolbar_BG" x="0" y="0" w="400" h="34">')
        self.emit(4, '<smartcomponent title="Toolbar_Specific" x="0" y="0" w="400" h="34">')
        self.emit(5, '<simple_browser_toolbar_preset title=%s x="0" y="5" w="300" h="24" hide="1"/>'
                  % self.title(p + " Slot Toolbar"))
        self.emit(5, '<label title=%s x="0" y="5" w="300" h="24" fontsize="13" text-justify="l" text-x="6" '
                     'text-color="%s" bg-color="%s" border="1" border-color="%s" tooltip="The preset on this slot"/>'
                  % (self.title(p + " Slot Preset Name"), VALUE_TEXT, FIELD_BG, FIELD_BORDER))
        self.emit(4, '</smartcomponent>')
        self.emit(3, '</smartcomponent>')
        self.emit(2, '</smartcomponent>')
        if volume_param:
            # The level in the unit of the knob that sets it on the pages, beside the bar.
            value = self.knob_value(volume_param)
            self.emit(2, '<smartcomponent title="bottomtoolbarfile" x="0" y="0" w="280" h="34" hide="1">')
            self.emit(3, '<smartcomponent title="Toolbar_bottom_BG" x="0" y="0" w="280" h="34">')
            self.emit(4, '<smartcomponent title="Toolbar_bottom_Specific" x="0" y="0" w="280" h="34">')
            self.emit(5, '<label title=%s x="4" y="9" w="50" h="16" text="Volume" fontsize="11" text-justify="l" '
                         'text-color="%s"/>' % (self.title(p + " Bottom Volume Name"), NAME_TEXT))
            self.emit(5, '<slider title=%s view="softbar" param=%s x="56" y="8" w="150" h="18" horizontal="1" '
                         'margin-height="6" bg-color="%s" fg-color="%s" param-tooltip-name="Volume" %s/>'
                      % (self.title(p + " Bottom Volume"), quoteattr(volume_param), KNOB_BG, self.accent,
                         value.attributes("text-")))
            self.emit(5, '<param-label title=%s param=%s x="210" y="9" w="66" h="16" %s fontsize="11" '
                         'text-justify="l" text-color="%s" param-tooltip="0"/>'
                      % (self.title(p + " Bottom Volume Value"), quoteattr(volume_param), value.attributes(),
                         VALUE_TEXT))
            self.emit(4, '</smartcomponent>')
            self.emit(3, '</smartcomponent>')
            self.emit(2, '</smartcomponent>')
        self.page_tabs(2)
        for i, (name, body, cell_h) in enumerate(self.pages):
            self.write_page(2, i, name, body, cell_h)
        self.emit(1, '</components>')
        self.emit(1, '<actions>')
        groups = [(p + " Pages", ["%s Tab %s" % (p, name) for name, _, _ in self.pages],
                   ["%s Page %s" % (p, name) for name, _, _ in self.pages])] if len(self.pages) > 1 else []
        for key, tabs, bodies in groups + self.tab_groups:
            self.emit(2, '<tabbed_group title=%s>' % self.title(key))
            for tab, body in zip(tabs, bodies):
                self.emit(3, '<controller control=%s component=%s/>' % (quoteattr(tab), quoteattr(body)))
            self.emit(3, '<default idx="0"/>')
            self.emit(2, '</tabbed_group>')
        for signal in ("ChangeCurrentPresetName", "ChangeCurrentPresetMultiName"):
            self.connect("%s Slot Toolbar %s" % (p, signal), p + " Slot Toolbar", signal, p + " Slot Preset Name",
                         "SetText")
        for line in self.actions:
            self.emit(2, line)
        self.emit(1, '</actions>')
        self.emit(0, '</rootnode>')
        doubles = sorted({q for q in self.params if self.params.count(q) > 1})
        assert not doubles, doubles
        with open(path, "w", encoding="utf-8") as f:
            f.write("\n".join(self.lines) + "\n")
        return list(self.params)

    def knob_value(self, param):
        """The Value of the knob of the pages (of sections) bound to param."""
        for _, body, _ in self.pages:
            if callable(body):
                continue
            for row in body:
                for sec in row:
                    for c in sec.controls:
                        if isinstance(c, Knob) and c.param == param:
                            return c.value
        raise AssertionError("no knob for %s on the pages" % param)

    def main(self, label, volume_param=None, tooltip_params=None, not_on_screen=None):
        """Writes the skin of the product `label` to data/resources (or the
        path the command line gives) and prints how many controls it binds.
        With not_on_screen, every host parameter of the product's content
        file but those must have a control."""
        out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(RESOURCES, label + "_gui.xml")
        params = self.write(out, volume_param, tooltip_params)
        if not_on_screen is not None:
            missing = [s for s in content_settings(os.path.join(RESOURCES, label + ".xml"))
                       if s not in params and s not in not_on_screen]
            assert not missing, missing
        print("%s: %d bound controls" % (out, len(params)))
        return params


def synth_main(prefix, name, accent, what, tool, label, pages, volume_param, not_on_screen, cell_h=None):
    """Writes the screen of a synthesizer whose processor answers the tooltip
    line through its TOOLTIP_UPDATE / TOOLTIP_TEXT pair. Pages of sections get
    cells cell_h high, or by default cells that take the room the page leaves;
    pages that lay themselves out keep their own."""
    screen = Screen(prefix, name, accent, comment(what, tool))
    for page, body in pages:
        screen.page(page, body, cell_h=None if callable(body) or cell_h is None else cell_h)
    return screen.main(label, volume_param=volume_param, tooltip_params=["TOOLTIP_UPDATE", "TOOLTIP_TEXT"],
                       not_on_screen=not_on_screen)


def content_settings(content_path):
    """The names of the host parameters of a content file (its <vst> section)."""
    with open(content_path, encoding="utf-8") as f:
        text = f.read()
    vst = text[text.index("<vst>"):text.index("</vst>")]
    return re.findall(r'<param name="([^"]+)"', vst)


def comment(what, tool):
    """The comment at the head of a skin: what it shows, and that it is
    written by its tool."""
    return "%s\nWritten by %s; change the tool and run it again\nrather than editing this file." % (what, tool)


# ------------------------------------------------------------------ shared pieces
# The keyboards' tables: polyphony and MIDI channel positions, the ten-band
# equaliser, the five-point velocity curve and the effects the tine piano and
# the clavichord share.
VOICES = ["1", "2", "4", "8", "16", "24", "32", "48", "64", "96", "128", "256"]
CHANNELS = ["All"] + [str(n) for n in range(1, 17)]
EQ_BANDS = [("32 Hz low shelf gain", "32 Hz"), ("63 Hz peak gain", "63 Hz"), ("125 Hz peak gain", "125 Hz"),
            ("250 Hz peak gain", "250 Hz"), ("500 Hz peak gain", "500 Hz"), ("1 kHz peak gain", "1 kHz"),
            ("2 kHz peak gain", "2 kHz"), ("4 kHz peak gain", "4 kHz"), ("8 kHz peak gain", "8 kHz"),
            ("16 kHz high shelf gain", "16 kHz")]
EQ_GAIN = Value(-20, 20, "dB", "BipolarX(3)", 1)
EXP1, EXP3, EXP5, EXP6, EXP65, EXPM3 = "Exp(1)", "Exp(3)", "Exp(5)", "Exp(6)", "Exp(6.5)", "Exp(-3)"


def equaliser(n):
    return Section("Equaliser", 10, [n.K(name, label, EQ_GAIN, fader=True, bipolar=True) for name, label in EQ_BANDS])


def velocity_curve(n, points):
    """The velocity curve's point count (a choice given by the instrument)
    and its five points: each output level, and the input of the three
    middle points (the end points sit at 0 and 127)."""
    return Section("Velocity curve", 9, [points] +
                   [n.K("Velocity Curve Point %d Y" % k, "Out %d" % k, VELOCITY, fader=True) for k in range(1, 6)] +
                   [n.K("Velocity Curve Point %d X" % k, "In %d" % k, VELOCITY) for k in range(2, 5)])


def effect_order(n, names, first=None):
    """The four effect positions of a rack (slots 2 to 5), after the pedal
    slot's choice when there is one."""
    return Section("Effect order", 4 + (first is not None),
                   ([first] if first else []) +
                   [n.C("FX in slot %d" % (k + 1), "Position %d" % k, names) for k in range(1, 5)])


def guitar_amp(n, treble="Guitar Amp Treble"):
    """The tine piano's and the clavichord's guitar amp."""
    return Section("Guitar amp", 12, [
        n.T("Guitar Amp On", "Amp"), n.K("Guitar Amp Volume", "Volume"), n.K("Guitar Amp Bass", "Bass"),
        n.K("Guitar Amp Mid", "Mid"), n.K(treble, "Treble"), n.T("Guitar Amp Bright", "Bright"),
        n.K("Guitar Amp Reverb", "Reverb"), n.K("Guitar Amp Speed", "Speed"), n.K("Guitar Amp Intensity",
                                                                                  "Intensity"),
        n.K("Guitar Amp Master Volume", "Master"), n.T("Guitar Amp MvPulled", "Master", "Normal", "Pulled"),
        n.T("Guitar Amp On Axis", "Mic", "Off axis", "On axis")])


def rack_effects(n, switch, chorus_rate=pct(EXP3), flanger=(None, None), phaser_rate=None, compressor=(None, None),
                 delay_lfo=pct(EXP65), auto_wah=("Auto-Wah On/Off", val(0, -32, "dB", precision=1))):
    """The chorus, flanger, phaser, compressor, overdrive and delay of the
    tine piano's and the clavichord's rack, and their auto-wah. switch(name)
    is the effect's on/off parameter; the values the racks read differently
    are given."""
    flanger_rate, flanger_depth = flanger
    attack, release = compressor
    wah_switch, wah_threshold = auto_wah
    return [
        [Section("Chorus", 8, [
            n.T(switch("Chorus"), "Chorus"), n.K("Chorus Type", "Type"), n.K("Chorus Rate", "Rate", chorus_rate),
            n.K("Chorus Amount", "Amount"), n.K("Chorus Stereo Rate", "St. rate"), n.K("Chorus Stereo Width",
                                                                                       "Width"),
            n.K("Chorus Delay", "Delay", pct(EXP1)), n.K("Chorus Mix", "Mix")])],
        [Section("Flanger", 5, [
            n.T(switch("Flanger"), "Flanger"), n.K("Flanger Rate", "Rate", flanger_rate),
            n.K("Flanger Depth", "Depth", flanger_depth), n.K("Flanger Res", "Resonance"),
            n.K("Flanger Delay", "Delay")]),
         Section("Phaser", 5, [
             n.T(switch("Phaser"), "Phaser"), n.K("Phaser Rate", "Rate", phaser_rate), n.K("Phaser Depth", "Depth"),
             n.K("Phaser Feedback", "Feedback"), n.K("Phaser Stereo", "Stereo")])],
        [Section("Compressor", 7, [
            n.T(switch("Compressor"), "Compressor"), n.K("Compressor Thresh", "Threshold"),
            n.K("Compressor Attack", "Attack", attack), n.K("Compressor Release", "Release", release),
            n.K("Compressor Ratio", "Ratio"), n.K("Compressor Input", "Input"), n.K("Compressor Makeup", "Makeup")]),
         Section("Overdrive", 4, [
             n.T(switch("Overdrive"), "Overdrive"), n.K("Overdrive Drive", "Drive"), n.K("Overdrive Tone", "Tone"),
             n.K("Overdrive Output", "Output")])],
        [Section("Delay", 7, [
            n.T(switch("Delay"), "Delay"), n.K("Delay Time", "Time", pct("X(2)")), n.K("Delay Feedback", "Feedback"),
            n.K("Delay FB Tone", "Fb tone"), n.K("Delay LFO Depth", "LFO depth"),
            n.K("Delay LFO Rate", "LFO rate", delay_lfo), n.K("Delay Mix", "Mix")]),
         Section("Auto-wah", 5, [
             n.T(wah_switch, "Auto-wah"), n.K("Auto Wah Frequency", "Frequency"),
             n.K("Auto Wah Threshold", "Threshold", wah_threshold), n.K("Auto Wah Modulation Depth", "Depth"),
             n.K("Auto Wah Auto Rate", "Rate", val(0, 14, "Hz", precision=1))])],
    ]


def vowels(n, section, switch, lfo_rate):
    """The vocal filter of the reed piano and the clavichord, and the five
    vowels' positions on its pad."""
    return [Section("Vocal filter", 7, [
        n.T(switch, "Vocal"), n.T("Vocal Filter LFO", "LFO"),
        n.K("Vocal Filter LFO rate", "LFO rate", lfo_rate), n.K("Vocal Filter Resonance", "Resonance"),
        n.K("Vocal Filter Mix", "Mix"), n.K("Vocal Filter Current X position", "Vowel X"),
        n.K("Vocal Filter Current Y position", "Vowel Y")])], [
        Section("Vowel positions", 10, [n.K("Vowel position %d %s" % (k, axis), "%d %s" % (k, axis))
                                        for k in range(1, 6) for axis in ("X", "Y")])]
