"""Writes an instrument screen ("<product label>_gui.xml") from tables of its controls.

The generators under each product's tools/ folder describe their screen as pages of framed
sections, each section a grid of cells; this module lays the cells out, checks that they fit,
and writes the skin. The look is the west-coast screen's: knobs with their name above and their
value below, two-position switches as buttons, position selectors as text sliders whose drag
snaps to the positions and shows their names, lamps for the values an engine reports.

Cells:
    Knob(param, label, bipolar=False, low=None, high=None, unit="%")
    Toggle(param, label, off="Off", on="On", span=1)
    Choice(param, label, items, span=1)  # positions spread evenly over 0 .. 1
    Lamp(param, label)                   # an output parameter the engine sets
    Blank(span=1)                        # an empty cell, to line sections up
Pages are either a list of rows of sections (title, columns, cells) or a function that emits
the page body itself through the Writer (a custom panel such as a curve editor).

Every control binds its parameter by the engine's name; Writer.params lists them so that a
generator can check that the table it was given is covered.
"""
import struct
from xml.sax.saxutils import quoteattr

WIDTH = 1000
HEIGHT = 532
TAB_H = 34
PAGE_Y = 40
PAGE_H = HEIGHT - PAGE_Y
CELL_W = 72
TITLE_H = 18
GAP = 8

BG = "ff1b2733"
SECTION_BG = "ff223140"
SECTION_BORDER = "ff34495e"
TITLE_TEXT = "ffc8d3de"
NAME_TEXT = "ff9fb0c2"
VALUE_TEXT = "ffe8edf2"
KNOB_BG = "ff2c3e50"
FIELD_BG = "ff0f1318"
FIELD_BORDER = "ff3d4a57"
TAB_ON_TEXT = "ff10161c"
LAMP_OFF = "ff2b1a18"


class Knob:
    def __init__(self, param, label, bipolar=False, low=None, high=None, unit="%"):
        self.param, self.label, self.bipolar, self.unit = param, label, bipolar, unit
        self.low = (-100 if bipolar else 0) if low is None else low
        self.high = 100 if high is None else high
        self.span = 1


class Toggle:
    def __init__(self, param, label, off="Off", on="On", span=1):
        self.param, self.label, self.off, self.on, self.span = param, label, off, on, span


class Choice:
    """A switch of several positions. kind says how the engine decodes the value:
    "steps"  position i of n at i / (n - 1), the engine truncating the value times n - 1;
    "bins"   n equal ranges, position i from i / n up (the engine compares with those bounds);
    "round"  position i at i / (n - 1), the engine rounding the value times n - 1;
    or bounds: the value from which each position starts. writes: the value a drag to each
    position writes (by default the position of "steps" and "round", the middle of a bin)."""

    def __init__(self, param, label, items, span=1, kind="steps", bounds=None, writes=None):
        self.param, self.label, self.items, self.span = param, label, list(items), span
        n = len(self.items)
        assert n >= 2, param
        last = n - 1
        if bounds is None:
            if kind == "steps":
                bounds = [position(i, last) for i in range(n)]
            elif kind == "bins":
                bounds = [at_least(i / n) for i in range(n)]
            elif kind == "round":
                bounds = [0.0] + [at_least((i - 0.5) / last) for i in range(1, n)]
            else:
                raise ValueError(kind)
        if writes is None:
            writes = [f32((i + 0.5) / n) for i in range(n)] if kind == "bins" else [position(i, last) for i in range(n)]
        assert len(bounds) == n and len(writes) == n, param
        assert all(a < b for a, b in zip(bounds, bounds[1:])), param
        # Every written value shows its own position.
        for i, value in enumerate(writes):
            assert bounds[i] <= value and (i == last or value < bounds[i + 1]), (param, i)
        self.bounds, self.writes = bounds, writes


class Lamp:
    def __init__(self, param, label):
        self.param, self.label, self.span = param, label, 1


class Blank:
    def __init__(self, span=1):
        self.param, self.span = None, span


def K(param, label, **kw):
    return Knob(param, label, **kw)


def B(param, label):
    """A bipolar amount, centred at half the knob's travel."""
    return Knob(param, label, bipolar=True)


def f32(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


def position(i, last):
    """Position i of last + 1 as the engine receives it (a 32-bit float): never below i / last, so
    that an engine that scales it by last and truncates gets i."""
    v = f32(i / last)
    while f32(v * last) < i:
        v = struct.unpack("<f", struct.pack("<I", struct.unpack("<I", struct.pack("<f", v))[0] + 1))[0]
    return v


def at_least(x):
    """The smallest 32-bit float not below x."""
    v = f32(x)
    while v < x:
        v = struct.unpack("<f", struct.pack("<I", struct.unpack("<I", struct.pack("<f", v))[0] + 1))[0]
    return v


def above(x):
    """The smallest 32-bit float above x."""
    v = at_least(x)
    if v == x:
        v = struct.unpack("<f", struct.pack("<I", struct.unpack("<I", struct.pack("<f", v))[0] + 1))[0]
    return v


def numbered(count, first=1):
    return [str(first + i) for i in range(count)]


class Writer:
    def __init__(self, prefix, accent, cell_h=78):
        self.prefix = prefix
        self.accent = accent
        self.cell_h = cell_h
        self.cell_w = CELL_W
        self.lines = []
        self.params = []
        self.titles = set()
        self.tab_groups = []

    def title(self, text):
        assert text not in self.titles, text
        self.titles.add(text)
        return quoteattr(text)

    def emit(self, depth, text):
        self.lines.append("  " * depth + text)

    # -------------------------------------------------------------- cells
    def cell(self, depth, control, x, y, key):
        if isinstance(control, Blank):
            return
        w = self.cell_w * control.span
        knob = self.cell_h - 38
        middle = y + 18 + knob // 2
        self.params.append(control.param)
        longest = (self.cell_w * control.span - 6) // 7
        self.emit(depth, '<label title=%s x="%d" y="%d" w="%d" h="14" text=%s fontsize="%d" text-color="%s"/>'
                  % (self.title(key + " Name"), x, y + 2, w, quoteattr(control.label),
                     11 if len(control.label) <= longest else 10, NAME_TEXT))
        assert len(control.label) <= longest + 2, "label too long for its cell: " + control.label
        if isinstance(control, Knob):
            self.emit(depth, '<softknob title=%s param=%s x="%d" y="%d" w="%d" h="%d" bg-color="%s" fg-color="%s" '
                      'ring-thickness="0.28"%s/>'
                      % (self.title(key), quoteattr(control.param), x + (w - knob) // 2, y + 18, knob, knob, KNOB_BG,
                         self.accent, ' bipolar="1"' if control.bipolar else ""))
            unit = ' unit=%s' % quoteattr(control.unit) if control.unit else ""
            self.emit(depth, '<param-label title=%s param=%s x="%d" y="%d" w="%d" h="16" min-val="%s" max-val="%s"%s '
                      'fontsize="11" text-color="%s"/>'
                      % (self.title(key + " Value"), quoteattr(control.param), x, y + 20 + knob, w,
                         "%g" % control.low, "%g" % control.high, unit, VALUE_TEXT))
        elif isinstance(control, Toggle):
            self.emit(depth, '<buttoncontrolled title=%s param=%s x="%d" y="%d" w="%d" h="24" text=%s text-active=%s '
                      'fontsize="11" bg-color="%s" bg-active-color="%s" text-color="%s" text-color-active="%s" '
                      'rounded-corners="1" rounded-corners-size="4"/>'
                      % (self.title(key), quoteattr(control.param), x + 5, middle - 12, w - 10, quoteattr(control.off),
                         quoteattr(control.on), KNOB_BG, self.accent, VALUE_TEXT, TAB_ON_TEXT))
        elif isinstance(control, Lamp):
            # The lamp's socket stays drawn while the engine has not yet lit the lamp.
            self.emit(depth, '<smartcomponent title=%s x="%d" y="%d" w="18" h="18" bg-color="%s" rounded-corners="1" '
                      'rounded-corners-size="9">' % (self.title(key + " Socket"), x + (w - 18) // 2, middle - 9, LAMP_OFF))
            self.emit(depth + 1, '<led title=%s param=%s x="0" y="0" w="18" h="18" bg-color="%s" fg-color="ffff5a36"/>'
                      % (self.title(key), quoteattr(control.param), LAMP_OFF))
            self.emit(depth, '</smartcomponent>')
        else:
            self.choice(depth, control, x + 4, middle - 12, w - 8, 24, key)

    def choice(self, depth, control, x, y, w, h, key):
        """A text slider over the positions of a switch: each stretch of the drag gives one position,
        and every value names the position the engine makes of it."""
        n = len(control.items)
        texts = " ".join('text-for-value=%s' % quoteattr("%.9g;%s" % (bound, item))
                         for bound, item in zip(control.bounds, control.items))
        longest = max(len(item) for item in control.items)
        # Roughly 6 pixels per character at 11 pixels, 5.5 at 10.
        size = 11 if longest * 6 <= w - 6 else 10
        assert longest * 5.5 <= w - 4, (control.param, max(control.items, key=len), w)
        self.emit(depth, '<textslider title=%s type="magnetic" param=%s x="%d" y="%d" w="%d" h="%d" fontsize="%d" '
                  'bg-color="%s" text-color="%s" border="1" border-color="%s" precision-displayed="2" '
                  'text-for-range="1" %s>'
                  % (self.title(key), quoteattr(control.param), x, y, w, h, size, FIELD_BG, VALUE_TEXT,
                     FIELD_BORDER, texts))
        for i in range(n):
            self.emit(depth + 1, '<zone from="%.9g" to="%.9g" val="%.9g"/>' % (i / n, (i + 1) / n, control.writes[i]))
        self.emit(depth, '</textslider>')

    # ----------------------------------------------------------- sections
    def section_size(self, cols, controls):
        slots = 0
        col = 0
        rows = 1
        for c in controls:
            if col + c.span > cols:
                col, rows = 0, rows + 1
            col += c.span
        return cols * self.cell_w + 8, TITLE_H + rows * self.cell_h + 4

    def section(self, depth, page, title, cols, controls, x, y, cell_w=None, cell_h=None):
        """A framed section of cells, cols to a row; cell_w and cell_h size its cells (the writer's
        sizes otherwise)."""
        saved = self.cell_w, self.cell_h
        self.cell_w = cell_w or self.cell_w
        self.cell_h = cell_h or self.cell_h
        try:
            return self._section(depth, page, title, cols, controls, x, y)
        finally:
            self.cell_w, self.cell_h = saved

    def _section(self, depth, page, title, cols, controls, x, y):
        w, h = self.section_size(cols, controls)
        key = "%s %s %s" % (self.prefix, page, title)
        assert len(title) * 7 <= w - 16, (page, title)
        self.emit(depth, '<smartcomponent title=%s x="%d" y="%d" w="%d" h="%d" bg-color="%s" border="1" '
                  'border-color="%s" rounded-corners="1" rounded-corners-size="5">'
                  % (self.title(key), x, y, w, h, SECTION_BG, SECTION_BORDER))
        self.emit(depth + 1, '<label title=%s x="8" y="2" w="%d" h="16" text=%s fontsize="13" text-justify="l" '
                  'text-color="%s"/>' % (self.title(key + " Title"), w - 16, quoteattr(title), TITLE_TEXT))
        col = row = 0
        for i, c in enumerate(controls):
            if col + c.span > cols:
                col, row = 0, row + 1
            name = c.param if c.param else "Blank %d" % i
            self.cell(depth + 1, c, 4 + col * self.cell_w, TITLE_H + row * self.cell_h, "%s %s" % (key, name))
            col += c.span
        self.emit(depth, '</smartcomponent>')
        return w, h

    def frame(self, depth, key, title, x, y, w, h):
        """Opens a framed panel with a title; the caller emits its body and closes it."""
        self.emit(depth, '<smartcomponent title=%s x="%d" y="%d" w="%d" h="%d" bg-color="%s" border="1" '
                  'border-color="%s" rounded-corners="1" rounded-corners-size="5">'
                  % (self.title(key), x, y, w, h, SECTION_BG, SECTION_BORDER))
        self.emit(depth + 1, '<label title=%s x="8" y="2" w="%d" h="16" text=%s fontsize="13" text-justify="l" '
                  'text-color="%s"/>' % (self.title(key + " Title"), w - 16, quoteattr(title), TITLE_TEXT))

    def rows(self, depth, page, rows, y=4):
        """Rows of sections side by side, from y down; returns the y below the last row."""
        for row in rows:
            x = GAP
            tallest = 0
            for title, cols, controls, *sizes in row:
                w, h = self.section(depth, page, title, cols, controls, x, y, **(sizes[0] if sizes else {}))
                x += w + GAP
                tallest = max(tallest, h)
            assert x <= WIDTH, (page, row[0][0], x)
            y += tallest + 6
        assert y <= PAGE_H + 6, (page, y)
        return y

    # --------------------------------------------------------------- pages
    def page(self, depth, name, body, first):
        key = "%s Page %s" % (self.prefix, name)
        self.emit(depth, '<smartcomponent title=%s x="0" y="%d" w="%d" h="%d"%s>'
                  % (self.title(key), PAGE_Y, WIDTH, PAGE_H, "" if first else ' hide="1"'))
        if callable(body):
            body(self, depth + 1, name)
        else:
            self.rows(depth + 1, name, body)
        self.emit(depth, '</smartcomponent>')

    def tabs(self, depth, names, y=4, x0=GAP, width=WIDTH - 2 * GAP, key=None, height=TAB_H - 4, size=None):
        key = key or "%s Tab" % self.prefix
        tab_w = width // len(names)
        size = size or (13 if len(names) <= 10 else 12 if len(names) <= 13 else 11)
        titles = []
        for i, name in enumerate(names):
            title = "%s %s" % (key, name)
            titles.append(title)
            # About 0.55 of the font size per character.
            assert len(name) * size * 0.55 <= tab_w - 8, name
            self.emit(depth, '<button title=%s x="%d" y="%d" w="%d" h="%d" text=%s fontsize="%d" bg-color="%s" '
                      'bg-active-color="%s" text-color="%s" text-color-active="%s" rounded-corners="1" '
                      'rounded-corners-size="4"/>'
                      % (self.title(title), x0 + i * tab_w, y, tab_w - 4, height, quoteattr(name), size, KNOB_BG,
                         self.accent, VALUE_TEXT, TAB_ON_TEXT))
        return titles

    def bottom_toolbar(self, depth, volume_param):
        """The part the host product moves into the slot's bottom bar: the instrument's volume."""
        p = self.prefix
        self.emit(depth, '<smartcomponent title="bottomtoolbarfile" x="0" y="0" w="200" h="30" hide="1">')
        self.emit(depth + 1, '<smartcomponent title="Toolbar_bottom_BG" x="0" y="0" w="200" h="30">')
        self.emit(depth + 2, '<smartcomponent title="Toolbar_bottom_Specific" x="0" y="0" w="200" h="30">')
        self.emit(depth + 3, '<label title=%s x="4" y="7" w="50" h="16" text="Volume" fontsize="11" '
                  'text-justify="l" text-color="%s"/>' % (self.title(p + " Bottom Volume Name"), NAME_TEXT))
        self.emit(depth + 3, '<slider title=%s view="softbar" param=%s x="56" y="6" w="130" h="18" '
                  'horizontal="1" margin-height="6" bg-color="%s" fg-color="%s"/>'
                  % (self.title(p + " Bottom Volume"), quoteattr(volume_param), KNOB_BG, self.accent))
        self.emit(depth + 2, '</smartcomponent>')
        self.emit(depth + 1, '</smartcomponent>')
        self.emit(depth, '</smartcomponent>')


def pad_field(writer, depth, key, x, y, size):
    """Opens the dark field a pad lies on (the pad draws only its point and circle); the caller
    emits the pad at 0, 0 with the given size and closes the field."""
    writer.emit(depth, '<smartcomponent title=%s x="%d" y="%d" w="%d" h="%d" bg-color="%s" rounded-corners="1" '
                'rounded-corners-size="4">' % (writer.title(key + " Field"), x, y, size, size, FIELD_BG))


def build(prefix, accent, what, pages, volume_param, tool, cell_h=78, extra_actions=None):
    """The whole skin: the bottom toolbar part, the page buttons and the pages.

    pages: [(name, body)] with body a list of rows of sections or a function (writer, depth, name).
    Returns the text and the bound parameters."""
    w = Writer(prefix, accent, cell_h)
    w.emit(0, '<?xml version="1.0" encoding="utf-8"?>')
    w.emit(0, '<!-- %s Written by %s; change' % (what, tool))
    w.emit(0, '     the tool and run it again rather than editing this file. -->')
    w.emit(0, '<rootnode>')
    w.emit(1, '<components x="0" y="0" w="%d" h="%d" bg-color="%s">' % (WIDTH, HEIGHT, BG))
    w.bottom_toolbar(2, volume_param)
    names = [name for name, _ in pages]
    tabs = w.tabs(2, names)
    for i, (name, body) in enumerate(pages):
        cell_before = w.cell_h
        w.page(2, name, body, i == 0)
        w.cell_h = cell_before
    w.emit(1, '</components>')
    w.emit(1, '<actions>')
    w.emit(2, '<tabbed_group title=%s>' % quoteattr(prefix + " Pages"))
    for tab, (name, _) in zip(tabs, pages):
        w.emit(3, '<controller control=%s component=%s/>' % (quoteattr(tab), quoteattr("%s Page %s" % (prefix, name))))
    w.emit(3, '<default idx="0"/>')
    w.emit(2, '</tabbed_group>')
    for key, tab_titles, bodies in w.tab_groups:
        w.emit(2, '<tabbed_group title=%s>' % quoteattr(key))
        for tab, body in zip(tab_titles, bodies):
            w.emit(3, '<controller control=%s component=%s/>' % (quoteattr(tab), quoteattr(body)))
        w.emit(3, '<default idx="0"/>')
        w.emit(2, '</tabbed_group>')
    for line in extra_actions or []:
        w.emit(2, line)
    w.emit(1, '</actions>')
    w.emit(0, '</rootnode>')
    return "\n".join(w.lines) + "\n", w.params


def content_settings(content_path):
    """The names of the host parameters of a content file (its <vst> section)."""
    import re
    with open(content_path, encoding="utf-8") as f:
        text = f.read()
    vst = text[text.index("<vst>"):text.index("</vst>")]
    return re.findall(r'<param name="([^"]+)"', vst)


def write(out, text, params):
    # One control per parameter: a second control of the same parameter is a layout slip.
    duplicates = sorted({p for p in params if params.count(p) > 1})
    assert not duplicates, duplicates
    with open(out, "w", encoding="utf-8") as f:
        f.write(text)
    print("%s: %d bound controls" % (out, len(params)))
