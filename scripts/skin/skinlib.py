"""What the instrument screens' generators share: the look, the controls and
the layout of a screen on an instrument slot (1000 x 532, the size of the main
window's "Slot n View"), written as a skin the UI builder reads.

A screen is a row of page buttons over pages; a page is rows of framed
sections; a section is a grid of cells, one control per cell:

- Knob: a soft knob (or, with fader=True, a vertical bar) with its name above
  and its value below in the instrument's own units (Value) or in percent;
- Toggle: a button that switches a parameter off and on;
- Choice: a text field showing the name of a stepped parameter's position;
  a drag moves it from position to position;
- Widget: any other skin element (curve editors, LEDs...) placed in a cell
  area of its own.

Values are written as the instruments' processors read a stepped parameter:
position (i + 0.5) / n for step i of n, the centre of the step, which is also
what the factory presets hold.

Each generator builds a Screen, adds its pages and calls write(); the writer
asserts that every title is unique, every section fits its page and every
name fits its cell, and returns the parameters the screen binds.
"""
from xml.sax.saxutils import quoteattr

WIDTH = 1000
HEIGHT = 532
TAB_Y = 5
TAB_H = 26
PAGE_Y = 38
PAGE_H = HEIGHT - PAGE_Y
CELL_W = 72
CELL_H = 84
# The smallest cell: its knob (the cell less its name and value) 24 pixels.
MIN_CELL_H = 64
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

# Rough width of a character of the screen's font, in pixels per pixel of
# font size: a text longer than this allows would be cut.
CHAR_WIDTH = 0.58


def fits(text, size, width):
    return len(text) * size * CHAR_WIDTH <= width


def centre(i, n):
    """The normalised position of step i of n: the middle of the step, as
    seven significant digits (the factory presets' writing)."""
    return "%.7g" % ((i + 0.5) / n)


class Value:
    """A value in the instrument's own units: the position through the knob
    curve onto lo..hi (a curve text of the product's knob curves)."""

    def __init__(self, lo, hi, unit="", curve="linear", precision=None):
        self.lo, self.hi, self.unit, self.curve, self.precision = lo, hi, unit, curve, precision

    def attributes(self):
        text = 'mapping-min="%g" mapping-max="%g"' % (self.lo, self.hi)
        if self.curve != "linear":
            text += ' mapping=%s' % quoteattr(self.curve)
        if self.precision is not None:
            text += ' mapping-precision="%d"' % self.precision
        if self.unit:
            text += ' unit=%s' % quoteattr(self.unit)
        return text


PERCENT = Value(0, 100, "%", precision=0)
BIPOLAR_PERCENT = Value(-100, 100, "%", precision=0)


class Knob:
    def __init__(self, param, label, value=None, bipolar=False, fader=False, tip=None):
        self.param, self.label, self.bipolar, self.fader = param, label, bipolar, fader
        self.value = value or (BIPOLAR_PERCENT if bipolar else PERCENT)
        self.tip = tip or label
        self.span = 1


class Toggle:
    def __init__(self, param, label, off="Off", on="On", tip=None, span=1):
        self.param, self.label, self.off, self.on, self.span = param, label, off, on, span
        self.tip = tip or label


class Choice:
    """positions: the normalised position of each item, when the processor
    reads the parameter otherwise than as n steps (a linear index range,
    say); by default item i of n is at centre(i, n)."""

    def __init__(self, param, label, items, span=1, tip=None, positions=None, also=None):
        self.param, self.label, self.items, self.span = param, label, list(items), span
        self.tip = tip or label
        # The screens' test tells a step's name from a bare position by the '.'.
        assert all("." not in item for item in self.items), (param, self.items)
        n = len(self.items)
        self.positions = ["%.7g" % p for p in positions] if positions else [centre(i, n) for i in range(n)]
        assert len(self.positions) == n, (param, self.positions)
        # Other positions that name the same items (six digits, as the
        # content files write defaults).
        self.also = ["%.6g" % p for p in also] if also else []
        assert not also or len(also) == n, (param, also)


def index_positions(count, top):
    """The positions of the indices 0 .. count - 1 of a parameter whose value
    runs linearly from 0 to top and is truncated to an index: the middle of
    each index's stretch, the last one at the end."""
    return [min(1.0, (i + 0.5) / top) for i in range(count)]


def index_starts(count, top):
    """Where each index's stretch starts, i / top (what a content file's
    default names)."""
    return [i / top for i in range(count)]


class Widget:
    """A skin element of its own over cols x rows cells; `element` is a
    function (title, x, y, w, h) returning its lines, `params` the
    parameters it binds."""

    def __init__(self, label, cols, rows, element, params=()):
        self.label, self.span, self.rows, self.element, self.params = label, cols, rows, element, list(params)


class Section:
    def __init__(self, title, cols, controls):
        self.title, self.cols, self.controls = title, cols, [c for c in controls if c is not None]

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
        self.cell_h = CELL_H

    # -------------------------------------------------------------- output
    def title(self, text):
        assert text not in self.titles, text
        self.titles.add(text)
        return quoteattr(text)

    def emit(self, depth, text):
        self.lines.append("  " * depth + text)

    def label(self, depth, key, x, y, w, h, text, size=11, colour=NAME_TEXT, justify="c"):
        assert fits(text, size, w), (key, text, w)
        self.emit(depth, '<label title=%s x="%d" y="%d" w="%d" h="%d" text=%s fontsize="%d" text-justify="%s" '
                         'text-color="%s"/>' % (self.title(key), x, y, w, h, quoteattr(text), size, justify, colour))

    # -------------------------------------------------------------- controls
    def cell(self, depth, control, x, y, key):
        w = CELL_W * control.span
        if isinstance(control, Widget):
            h = self.cell_h * control.rows
            self.params += control.params
            self.label(depth, key + " Name", x, y + 2, w, 14, control.label)
            for line in control.element(self.title(key), x + 4, y + 18, w - 8, h - 22):
                self.emit(depth, line)
            return
        knob = self.cell_h - 40
        middle = y + 18 + knob // 2
        self.params.append(control.param)
        self.label(depth, key + " Name", x, y + 2, w, 14, control.label, 11 if fits(control.label, 11, w) else 10)
        tip = 'param-tooltip-name=%s' % quoteattr(control.tip)
        if isinstance(control, Knob):
            if control.fader:
                self.emit(depth, '<slider title=%s view="softbar" param=%s x="%d" y="%d" w="18" h="%d" bg-color="%s" '
                                 'fg-color="%s" %s%s/>'
                          % (self.title(key), quoteattr(control.param), x + (w - 18) // 2, y + 18, knob, KNOB_BG,
                             self.accent, tip, ' bipolar="1"' if control.bipolar else ""))
            else:
                self.emit(depth, '<softknob title=%s param=%s x="%d" y="%d" w="%d" h="%d" bg-color="%s" fg-color="%s" '
                                 'ring-thickness="0.28" %s%s/>'
                          % (self.title(key), quoteattr(control.param), x + (w - knob) // 2, y + 18, knob, knob,
                             KNOB_BG, self.accent, tip, ' bipolar="1"' if control.bipolar else ""))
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
        else:
            n = len(control.items)
            longest = max(len(item) for item in control.items)
            size = 11 if longest * 11 * CHAR_WIDTH <= w - 12 else 10
            assert longest * size * CHAR_WIDTH <= w - 10, (key, control.items)
            texts = dict(zip(control.positions, control.items))
            for position, item in zip(control.also, control.items):
                texts.setdefault(position, item)
            # A value at either end (a preset may store one) shows its step too.
            texts.setdefault("0", control.items[0])
            texts.setdefault("1", control.items[-1])
            table = " ".join('text-for-value=%s' % quoteattr("%s;%s" % (v, t)) for v, t in texts.items())
            self.emit(depth, '<textslider title=%s type="magnetic" param=%s x="%d" y="%d" w="%d" h="24" fontsize="%d" '
                             'bg-color="%s" text-color="%s" border="1" border-color="%s" precision-displayed="2" '
                             'display-mapping="1" %s %s>'
                      % (self.title(key), quoteattr(control.param), x + 4, middle - 12, w - 8, size, FIELD_BG,
                         VALUE_TEXT, FIELD_BORDER, tip, table))
            for i in range(n):
                self.emit(depth + 1, '<zone from="%.7g" to="%.7g" val="%s"/>'
                          % (i / n, (i + 1) / n, control.positions[i]))
            self.emit(depth, '</textslider>')

    def section(self, depth, page, sec, x, y):
        w = sec.cols * CELL_W + 8
        h = TITLE_H + sec.cell_rows() * self.cell_h + 4
        key = "%s %s %s" % (self.prefix, page, sec.title)
        assert fits(sec.title, 13, w - 16), (page, sec.title)
        self.emit(depth, '<smartcomponent title=%s x="%d" y="%d" w="%d" h="%d" bg-color="%s" border="1" '
                         'border-color="%s" rounded-corners="1" rounded-corners-size="5">'
                  % (self.title(key), x, y, w, h, SECTION_BG, SECTION_BORDER))
        self.label(depth + 1, key + " Title", 8, 2, w - 16, 16, sec.title, 13, TITLE_TEXT, "l")
        col = row = 0
        # Cells a widget of several rows holds: (row, col).
        taken = set()
        for c in sec.controls:
            while True:
                if col + c.span > sec.cols:
                    col, row = 0, row + 1
                if not any((row, col + k) in taken for k in range(c.span)):
                    break
                col += 1
            for r in range(getattr(c, "rows", 1)):
                for k in range(c.span):
                    taken.add((row + r, col + k))
            name = c.param if hasattr(c, "param") else c.label
            self.cell(depth + 1, c, 4 + col * CELL_W, TITLE_H + row * self.cell_h, "%s %s" % (key, name))
            col += c.span
        self.emit(depth, '</smartcomponent>')
        return w, h

    # -------------------------------------------------------------- pages
    def page(self, name, rows, cell_h=None):
        """A page of rows of sections; the cells take the room the page leaves
        (from 64 to 108 pixels high), unless cell_h is given."""
        self.pages.append((name, rows, cell_h))

    def write_page(self, depth, index, name, rows, cell_h):
        self.emit(depth, '<smartcomponent title=%s x="0" y="%d" w="%d" h="%d"%s>'
                  % (self.title("%s Page %s" % (self.prefix, name)), PAGE_Y, WIDTH, PAGE_H,
                     "" if index == 0 else ' hide="1"'))
        grid = sum(max(sec.cell_rows() for sec in row) for row in rows)
        frames = len(rows) * (TITLE_H + 4 + 6) + 4
        self.cell_h = cell_h or max(MIN_CELL_H, min(108, (PAGE_H - frames) // grid))
        y = 4
        for row in rows:
            x = GAP
            tallest = 0
            for sec in row:
                w, h = self.section(depth + 1, name, sec, x, y)
                x += w + GAP
                tallest = max(tallest, h)
            assert x <= WIDTH, (name, row[0].title, x)
            y += tallest + 6
        assert y <= PAGE_H + 6, (name, y)
        self.emit(depth, '</smartcomponent>')

    def connect(self, title, src, signal, dest, slot):
        self.actions.append('<connect title=%s src=%s signal="%s" dest=%s slot="%s"/>'
                            % (quoteattr(title), quoteattr(src), signal, quoteattr(dest), slot))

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
            self.emit(2, '<smartcomponent title="bottomtoolbarfile" x="0" y="0" w="220" h="34" hide="1">')
            self.emit(3, '<smartcomponent title="Toolbar_bottom_BG" x="0" y="0" w="220" h="34">')
            self.emit(4, '<smartcomponent title="Toolbar_bottom_Specific" x="0" y="0" w="220" h="34">')
            self.emit(5, '<label title=%s x="4" y="9" w="50" h="16" text="Volume" fontsize="11" text-justify="l" '
                         'text-color="%s"/>' % (self.title(p + " Bottom Volume Name"), NAME_TEXT))
            self.emit(5, '<slider title=%s view="softbar" param=%s x="56" y="8" w="150" h="18" horizontal="1" '
                         'margin-height="6" bg-color="%s" fg-color="%s" param-tooltip-name="Volume"/>'
                      % (self.title(p + " Bottom Volume"), quoteattr(volume_param), KNOB_BG, self.accent))
            self.emit(4, '</smartcomponent>')
            self.emit(3, '</smartcomponent>')
            self.emit(2, '</smartcomponent>')
        self.label(2, p + " Screen Name", GAP, TAB_Y, 220, TAB_H, self.name, 15, VALUE_TEXT, "l")
        tab_x = 240
        tab_w = min(120, (WIDTH - GAP - tab_x) // max(1, len(self.pages)))
        for i, (name, _, _) in enumerate(self.pages):
            assert fits(name, 13, tab_w - 12), name
            self.emit(2, '<button title=%s x="%d" y="%d" w="%d" h="%d" text=%s fontsize="13" bg-color="%s" '
                         'bg-active-color="%s" text-color="%s" text-color-active="%s" rounded-corners="1" '
                         'rounded-corners-size="4" tooltip=%s/>'
                      % (self.title("%s Tab %s" % (p, name)), tab_x + i * tab_w, TAB_Y, tab_w - 4, TAB_H,
                         quoteattr(name), KNOB_BG, self.accent, VALUE_TEXT, ON_TEXT,
                         quoteattr("Show the %s page" % name.lower())))
        for i, (name, rows, cell_h) in enumerate(self.pages):
            self.write_page(2, i, name, rows, cell_h)
        self.emit(1, '</components>')
        self.emit(1, '<actions>')
        if len(self.pages) > 1:
            self.emit(2, '<tabbed_group title=%s>' % self.title(p + " Pages"))
            for name, _, _ in self.pages:
                self.emit(3, '<controller control=%s component=%s/>'
                          % (quoteattr("%s Tab %s" % (p, name)), quoteattr("%s Page %s" % (p, name))))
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
