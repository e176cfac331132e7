#!/usr/bin/env python3
"""Writes the main window's mixer page, data/resources/gui_xml/gui-main-page-generated.xml.

The page a musician plays from: the eight macro knobs with the names the preset gives
them, one strip per instrument slot (the preset and instrument it holds, a drop
target for presets, volume, pan, both send levels and taps, key range,
transposition and MIDI channel), the keyboard split, both send buses (effect type,
the effect's main settings, return level, on/off) and the master volume with the
output meter. Every control binds the product's parameter of that name; every
value is shown with its unit.

Usage: main_page.py [output.xml]   (default: the shipped file in data/resources/gui_xml)
"""
import os
import sys
from xml.sax.saxutils import quoteattr

WIDTH = 1000
HEIGHT = 600
GAP = 8

FRAME_BG = "BROWSER_PANE_BG"
FRAME_BORDER = "BROWSER_OUTLINE"
FIELD_BG = "BROWSER_FIELD_BG"
TITLE_TEXT = "BROWSER_TXT_BRIGHT"
NAME_TEXT = "BROWSER_TXT_DIM"
VALUE_TEXT = "BROWSER_TXT_NORMAL"
KNOB_BG = "BROWSER_ITEM_BG"
ACCENT = "BROWSER_ACCENT"
FACE_OFF = "PV_FACE_OFF"
FACE_ON = "PV_FACE_ON"
FONT = "BROWSER_FONT"

# The send effect types in the order of the "SendEffects" list, each with its
# module's block name and its main settings: (parameter, name, display), the
# display being "%" for a proportion shown in percent (0 to 100), "mapped" for
# a value the content file maps to its unit (one decimal; "mapped0" none, "mapped2" two), or a
# unit of INTEGER_SCALES.
SEND_TYPES = [
    ("None", None, []),
    ("Flanger", "FlangerStereo",
     [("rate", "Rate", "mapped2"), ("depth", "Depth", "%"), ("feedback", "Feedback", "%"), ("wet", "Wet", "%")]),
    ("Dual Phaser", "analog-dual-phaser",
     [("rate1", "Rate", "mapped"), ("depth1", "Depth", "%"), ("feedback1", "Feedback", "%"), ("dry/wet", "Mix", "%")]),
    ("Chorus", "teague-modular-chorus",
     [("rate", "Rate", "mapped"), ("amount", "Amount", "%"), ("stereo width", "Width", "%"), ("dry/wet", "Mix", "%")]),
    ("Delay", "delay",
     [("time1", "Time L", "mapped0"), ("time2", "Time R", "mapped0"), ("feedback1", "Feed L", "%"),
      ("feedback2", "Feed R", "%"), ("damping", "Damping", "%"), ("dry/wet", "Mix", "%")]),
    ("Reverb", "dattoro-reverb",
     [("decay", "Decay", "%"), ("damping", "Damping", "%"), ("brightness", "Brightness", "%"),
      ("dry/wet", "Mix", "%")]),
    ("Analog Delay", "AnalogDelay",
     [("delay", "Time", "mapped0"), ("feedback", "Feedback", "%"), ("fb_tone", "Tone", "%"), ("depth", "Wobble", "%"),
      ("wet", "Wet", "%")]),
    ("Overdrive", "TS808", [("drive", "Drive", "%"), ("tone", "Tone", "%"), ("level", "Level", "%")]),
    ("Auto Pan", "mda-round-panner", [("pan", "Pan", "mapped"), ("auto", "Motion", "%")]),
    ("Degrade", "mda-degrade",
     [("clip", "Clip", "mapped"), ("post-filt", "Filter", "mapped0"), ("level", "Level", "mapped")]),
    ("Bit Crusher", "bitcrusher", [("bitdepth", "Depth", "bits"), ("downsample", "Downsample", "times")]),
    ("Equalizer", "param-eq",
     [("LS_gain", "Low", "mapped"), ("P1_gain", "Mid 1", "mapped"), ("P2_gain", "Mid 2", "mapped"),
      ("HS_gain", "High", "mapped")]),
    ("Detune", "mda-detune", [("detune", "Detune", "mapped"), ("mix", "Mix", "%"), ("output", "Output", "%")]),
    ("Vocal Filter", "vocalfilter", [("resonance", "Resonance", "%"), ("lfo_rate", "Motion", "%")]),
]

# Items of the "Instruments" list: no instrument, then the eleven instruments.
INSTRUMENT_COUNT = 12

# Linear integer scales of the settings that param-label shows with their unit.
INTEGER_SCALES = {"bits": ("bits", 1, 8), "times": ("x", 1, 80)}


class Writer:
    def __init__(self):
        self.lines = []
        self.titles = set()
        self.params = []

    def emit(self, depth, text):
        self.lines.append("  " * depth + text)

    def title(self, name):
        assert name not in self.titles, name
        self.titles.add(name)
        return quoteattr(name)

    def frame(self, depth, key, x, y, w, h, title, title_w=None):
        self.emit(depth, '<smartcomponent title=%s x="%d" y="%d" w="%d" h="%d" bg-color="%s" border="1" '
                  'border-color="%s" rounded-corners="1" rounded-corners-size="5">'
                  % (self.title(key), x, y, w, h, FRAME_BG, FRAME_BORDER))
        self.emit(depth + 1, '<label title=%s x="10" y="3" w="%d" h="18" text=%s fontsize="14" font="%s" '
                  'text-justify="l" text-color="%s"/>'
                  % (self.title(key + " Title"), title_w or w - 20, quoteattr(title), FONT, TITLE_TEXT))

    def end(self, depth):
        self.emit(depth, '</smartcomponent>')

    def name(self, depth, key, x, y, w, text):
        # About 6 pixels per character of the 11-pixel names; a pixel of room on each side keeps
        # neighbouring boxes apart once a GUI size scales and rounds them.
        assert len(text) * 6 <= w - 2, (key, text)
        self.emit(depth, '<label title=%s x="%d" y="%d" w="%d" h="14" text=%s fontsize="11" font="%s" '
                  'text-color="%s"/>' % (self.title(key + " Name"), x + 1, y, w - 2, quoteattr(text), FONT, NAME_TEXT))

    def knob(self, depth, key, param, x, y, w, size, label, value, bipolar=False):
        """A named knob with its value below: value is ("%", low, high), (unit text, low, high) for
        param-label, or ("mapped", precision) for the content's mapping and unit."""
        self.params.append(param)
        self.name(depth, key, x, y, w, label)
        self.emit(depth, '<softknob title=%s param=%s x="%d" y="%d" w="%d" h="%d" bg-color="%s" fg-color="%s" '
                  'ring-thickness="0.28"%s/>' % (self.title(key), quoteattr(param), x + (w - size) // 2, y + 15, size,
                                                  size, KNOB_BG, ACCENT, ' bipolar="1"' if bipolar else ""))
        self.value(depth, key, param, x, y + 17 + size, w, value)

    def value(self, depth, key, param, x, y, w, value):
        x, w = x + 1, w - 2
        if value[0] == "mapped":
            self.emit(depth, '<paramtext title=%s param=%s x="%d" y="%d" w="%d" h="16" precision="%d" fontsize="12" '
                      'font="%s" text-color="%s"/>' % (self.title(key + " Value"), quoteattr(param), x, y, w, value[1],
                                                       FONT, VALUE_TEXT))
        else:
            unit, low, high = value
            self.emit(depth, '<param-label title=%s param=%s x="%d" y="%d" w="%d" h="16" min-val="%d" max-val="%d" '
                      'unit=%s fontsize="12" font="%s" text-color="%s"/>'
                      % (self.title(key + " Value"), quoteattr(param), x, y, w, low, high, quoteattr(unit), FONT,
                         VALUE_TEXT))

    def field(self, depth, key, param, x, y, w, tooltip):
        """A text slider showing a discrete parameter's item (a note name, semitones, a channel): drag to change."""
        self.params.append(param)
        self.emit(depth, '<textslider title=%s param=%s x="%d" y="%d" w="%d" h="24" display-mapping="1" '
                  'fontsize="13" font="%s" bg-color="%s" text-color="%s" border="1" border-color="%s" '
                  'rounded-corners="1" rounded-corners-size="3" tooltip=%s/>'
                  % (self.title(key), quoteattr(param), x, y, w, FONT, FIELD_BG, TITLE_TEXT, FRAME_BORDER,
                     quoteattr(tooltip)))

    def toggle(self, depth, key, param, x, y, w, off, on, tooltip, h=24):
        self.params.append(param)
        self.emit(depth, '<buttoncontrolled title=%s param=%s x="%d" y="%d" w="%d" h="%d" text=%s text-active=%s '
                  'fontsize="12" font="%s" bg-color="%s" bg-active-color="%s" text-color="%s" '
                  'text-color-active="%s" rounded-corners="1" rounded-corners-size="3" tooltip=%s/>'
                  % (self.title(key), quoteattr(param), x, y, w, h, quoteattr(off), quoteattr(on), FONT, FACE_OFF,
                     FACE_ON, VALUE_TEXT, TITLE_TEXT, quoteattr(tooltip)))


def macros(w, depth, y, h):
    key = "Main Macros"
    width = WIDTH - 2 * GAP
    w.frame(depth, key, GAP, y, width, h, "Macros", title_w=200)
    # The part whose mappings the macros drive: a two-slot preset's mixer after a load, or one
    # of its slots, whose own mappings the preset may set.
    part_w = 110
    w.params.append("MapControllerTab")
    w.emit(depth + 1, '<label title=%s x="%d" y="3" w="96" h="18" text="Macros play on" fontsize="12" font="%s" '
           'text-justify="r" text-color="%s"/>'
           % (w.title(key + " Part Name"), width - 10 - part_w - 102, FONT, NAME_TEXT))
    w.emit(depth + 1, '<combobox title=%s param="MapControllerTab" x="%d" y="2" w="%d" h="20" fontsize="12" '
           'font="%s" text-color="%s" bg-color="%s" border="1" border-color="%s" rounded-corners="1" '
           'rounded-corners-size="3" tooltip="The part the macros drive: the mixer of a two-slot preset, or the '
           'preset of slot 1 or slot 2"/>'
           % (w.title(key + " Part"), width - 10 - part_w, part_w, FONT, TITLE_TEXT, FIELD_BG, FRAME_BORDER))
    cell = (WIDTH - 2 * GAP - 8) // 8
    for i in range(1, 9):
        x = 4 + (i - 1) * cell
        name = "%s %d" % (key, i)
        w.params.append("MacroName%d" % i)
        # The name the preset gives the macro; empty, the box shows the macro's own name.
        w.emit(depth + 1, '<textbox title=%s param="MacroName%d" x="%d" y="24" w="%d" h="22" editable="1" '
               'empty-text="Macro %d" data-type="string" max-length="31" fontsize="13" font="%s" text-justify="c" '
               'text-color="%s" bg-color="%s" tooltip="The macro\'s name: click to rename it"/>'
               % (w.title(name + " Label"), i, x + 4, cell - 8, i, FONT, TITLE_TEXT, FIELD_BG))
        w.params.append("Macro%d" % i)
        # What the macro moves, from the preset's mappings or the mapping file's defaults:
        # empty while it drives nothing.
        w.emit(depth + 1, '<param-selector title=%s param="Macro%d" show-targets="1" x="%d" y="47" w="%d" h="14" '
               'fontsize="11" font="%s" text-justify="c" text-fitted="1" fitted-max-lines="1" text-color="%s" '
               'tooltip="What the macro moves"/>'
               % (w.title(name + " Targets"), i, x + 2, cell - 4, FONT, NAME_TEXT))
        size = 44
        knob_y = 62
        w.emit(depth + 1, '<softknob title=%s param="Macro%d" x="%d" y="%d" w="%d" h="%d" bg-color="%s" fg-color="%s" '
               'ring-thickness="0.28"/>' % (w.title(name), i, x + (cell - size) // 2, knob_y, size, size, KNOB_BG,
                                           ACCENT))
        w.value(depth + 1, name, "Macro%d" % i, x, knob_y + size + 2, cell, ("%", 0, 100))
    w.end(depth)


def slot(w, depth, n, x, y, width, h):
    key = "Main Slot %d" % n
    w.frame(depth, key, x, y, width, h, "Slot %d" % n, title_w=60)
    # Mute and solo silence the slot before the mixer; its engines keep playing.
    s = "Slot%d_" % n
    w.toggle(depth + 1, key + " Mute", s + "Mute", width - 10 - 2 * 64 - 6, 1, 64, "Mute", "Muted",
             "Silence slot %d" % n, h=21)
    w.toggle(depth + 1, key + " Solo", s + "Solo", width - 10 - 64, 1, 64, "Solo", "Soloed",
             "Hear slot %d alone: the other slot is silenced unless it is soloed too" % n, h=21)
    # The drop target holds the slot's preset and instrument and the way to the browser.
    drop = key + " Drop"
    w.emit(depth + 1, '<droppresetcomponent title=%s x="8" y="24" w="%d" h="52" slot="%d" fg_drag_color="%s" '
           'bg-color="%s" border="1" border-color="%s" rounded-corners="1" rounded-corners-size="4" '
           'tooltip="Drop a preset from the browser here to play it on slot %d">'
           % (w.title(drop), width - 16, n, ACCENT, FIELD_BG, FRAME_BORDER, n))
    # What the slot holds, or (SlotChoice at "no instrument") that it holds nothing.
    w.emit(depth + 2, '<label title=%s x="10" y="4" w="%d" h="24" fontsize="17" font="%s" text-justify="l" '
           'text-color="%s"/>' % (w.title(key + " Preset"), width - 130, FONT, TITLE_TEXT))
    w.emit(depth + 2, '<label title=%s x="10" y="30" w="%d" h="16" fontsize="12" font="%s" text-justify="l" '
           'text-color="%s"/>' % (w.title(key + " Instrument"), width - 130, FONT, NAME_TEXT))
    w.emit(depth + 2, '<label title=%s x="10" y="4" w="%d" h="42" fontsize="13" font="%s" text-justify="l" '
           'text-color="%s"/>' % (w.title(key + " Empty"), width - 130, FONT, VALUE_TEXT))
    w.emit(depth + 2, '<button title=%s x="%d" y="12" w="88" h="28" text="Browse" monostable="1" fontsize="13" '
           'font="%s" bg-color="%s" bg-active-color="%s" hover-color="BROWSER_ITEM_HOVER" text-color="%s" '
           'text-color-active="%s" rounded-corners="1" rounded-corners-size="3" '
           'tooltip="Open the preset browser to choose the preset of slot %d"/>'
           % (w.title(key + " Browse"), width - 16 - 100, FONT, FACE_OFF, FACE_ON, VALUE_TEXT, TITLE_TEXT, n))
    w.emit(depth + 1, '</droppresetcomponent>')

    p = "SLOT%d_" % n
    cell = 76
    top = 84
    w.knob(depth + 1, key + " Volume", p + "GAIN", 6, top, cell, 44, "Volume", ("mapped", 1))
    w.knob(depth + 1, key + " Pan", p + "PAN", 6 + cell, top, cell, 44, "Pan L/R", ("L/R", -100, 100), bipolar=True)
    w.knob(depth + 1, key + " Send 1", p + "SEND1", 6 + 2 * cell, top, cell, 44, "Send 1", ("%", 0, 100))
    w.knob(depth + 1, key + " Send 2", p + "SEND2", 6 + 3 * cell, top, cell, 44, "Send 2", ("%", 0, 100))
    tx = 6 + 4 * cell + 8
    tw = width - tx - 10
    w.name(depth + 1, key + " Taps", tx, top, tw, "Sends taken")
    for bus in (1, 2):
        w.toggle(depth + 1, "%s Send %d Tap" % (key, bus), "%sSEND%d_PREPOST" % (p, bus), tx, top + 18 + (bus - 1) * 30,
                 tw, "Send %d before the fader" % bus, "Send %d after the fader" % bus,
                 "Whether send %d takes the slot's sound before or after its volume and pan" % bus)

    row = top + 82
    s = "Slot%d_" % n
    w.name(depth + 1, key + " Keys", 8, row, 150, "Key range")
    w.field(depth + 1, key + " Low Note", s + "LowNote", 8, row + 16, 64, "The lowest key slot %d plays" % n)
    w.emit(depth + 1, '<label title=%s x="74" y="%d" w="18" h="24" text="to" fontsize="12" font="%s" '
           'text-color="%s"/>' % (w.title(key + " Keys To"), row + 16, FONT, NAME_TEXT))
    w.field(depth + 1, key + " High Note", s + "HighNote", 94, row + 16, 64, "The highest key slot %d plays" % n)
    w.name(depth + 1, key + " Transpose", 174, row, 150, "Transpose")
    w.field(depth + 1, key + " Semitones", s + "Transpose", 174, row + 16, 72, "Transposition in semitones")
    w.field(depth + 1, key + " Octaves", s + "TransposeOctave", 250, row + 16, 72, "Transposition in octaves")
    w.name(depth + 1, key + " Channel", 338, row, 120, "MIDI channel")
    w.field(depth + 1, key + " MIDI Channel", s + "MidiChannel", 338, row + 16, 80,
            "The MIDI channel slot %d listens to" % n)
    w.end(depth)


def split(w, depth, y, h):
    key = "Main Split"
    w.emit(depth, '<smartcomponent title=%s x="%d" y="%d" w="%d" h="%d" bg-color="%s" border="1" border-color="%s" '
           'rounded-corners="1" rounded-corners-size="5">'
           % (w.title(key), GAP, y, WIDTH - 2 * GAP, h, FRAME_BG, FRAME_BORDER))
    w.emit(depth + 1, '<label title=%s x="10" y="0" w="110" h="%d" text="Keyboard split" fontsize="14" font="%s" '
           'text-justify="l" text-color="%s"/>' % (w.title(key + " Title"), h, FONT, TITLE_TEXT))
    w.toggle(depth + 1, key + " Mode", "Split Mode", 124, (h - 24) // 2, 110, "Layered", "Split",
             "Split the keyboard between the two slots, or layer them over the whole keyboard")
    w.emit(depth + 1, '<label title=%s x="246" y="0" w="78" h="%d" text="Split point" fontsize="12" font="%s" '
           'text-justify="r" text-color="%s"/>' % (w.title(key + " Point Name"), h, FONT, NAME_TEXT))
    w.field(depth + 1, key + " Point", "Split Point", 330, (h - 24) // 2, 70,
            "The first key of slot 2: slot 1 plays the keys below it")
    w.emit(depth + 1, '<label title=%s x="412" y="0" w="560" h="%d" text="With the split on, slot 1 plays the keys '
           'below the split point and slot 2 the keys from it up." fontsize="12" font="%s" text-justify="l" '
           'text-color="%s"/>' % (w.title(key + " Help"), h, FONT, NAME_TEXT))
    w.end(depth)


def send(w, depth, bus, x, y, width, h):
    key = "Main Send %d" % bus
    w.frame(depth, key, x, y, width, h, "Send %d" % bus, title_w=64)
    p = "Send%d_" % bus
    w.params.append(p + "FXTYPE")
    w.emit(depth + 1, '<combobox title=%s param="%sFXTYPE" x="80" y="4" w="150" h="24" fontsize="13" font="%s" '
           'text-color="%s" bg-color="%s" border="1" border-color="%s" rounded-corners="1" rounded-corners-size="3" '
           'tooltip="The effect of send %d"/>'
           % (w.title(key + " Type"), p, FONT, TITLE_TEXT, FIELD_BG, FRAME_BORDER, bus))
    w.toggle(depth + 1, key + " Active", p + "ACTIVE", 238, 4, 56, "Off", "On", "Send %d on or off" % bus)
    cell = 76
    w.knob(depth + 1, key + " Return", p + "GAIN", width - cell - 4, 34, cell, 44, "Return", ("mapped", 1))
    pages = []
    area_w = width - cell - 12
    for index, (label, module, settings) in enumerate(SEND_TYPES):
        page = "%s Page %s" % (key, label)
        pages.append(page)
        w.emit(depth + 1, '<smartcomponent title=%s x="4" y="34" w="%d" h="%d"%s>'
               % (w.title(page), area_w, h - 38, "" if index == 0 else ' hide="1"'))
        if not settings:
            w.emit(depth + 2, '<label title=%s x="8" y="0" w="%d" h="40" text="No effect: choose one above." '
                   'fontsize="12" font="%s" text-justify="l" text-color="%s"/>'
                   % (w.title(page + " Empty"), area_w - 16, FONT, NAME_TEXT))
        # Up to four settings take the return knob's cell each; more share the
        # width (the page's children stay inside it).
        step = min(cell, (area_w - 4) // max(len(settings), 1))
        assert 4 + len(settings) * step <= area_w, label
        knob = min(44, step - 12)
        for i, (name, text, display) in enumerate(settings):
            param = "%s%s_%s" % (p, module, name)
            if display == "%":
                value = ("%", 0, 100)
            elif display.startswith("mapped"):
                value = ("mapped", int(display[6:]) if display[6:] else 1)
            else:
                value = INTEGER_SCALES[display]
            w.knob(depth + 2, "%s %s" % (page, name), param, 4 + i * step, 0, step, knob, text, value,
                   bipolar=name.endswith("gain") or name == "pan")
        w.end(depth + 1)
    w.end(depth)
    return key, p + "FXTYPE", pages


def master(w, depth, x, y, width, h):
    key = "Main Master"
    w.frame(depth, key, x, y, width, h, "Master")
    w.knob(depth + 1, key + " Volume", "MasterVolume", 6, 34, 84, 56, "Volume", ("mapped", 1))
    w.name(depth + 1, key + " Meter", 96, 24, width - 104, "Output")
    for i, side in enumerate(("L", "R")):
        param = "digitalPPM_%d_level" % (i + 1)
        w.params.append(param)
        # The meter's track, on which its bar rises.
        w.emit(depth + 1, '<smartcomponent title=%s x="%d" y="42" w="14" h="%d" bg-color="%s"/>'
               % (w.title("%s Meter %s Track" % (key, side)), 104 + i * 22, h - 70, FIELD_BG))
        w.emit(depth + 1, '<vumeter title=%s param="%s" x="%d" y="42" w="14" h="%d" bg-color="%s" show-peak="1" '
               'tooltip="Output level, %s"/>'
               % (w.title("%s Meter %s" % (key, side)), param, 104 + i * 22, h - 70, ACCENT,
                  "left" if side == "L" else "right"))
        w.emit(depth + 1, '<label title=%s x="%d" y="%d" w="14" h="14" text="%s" fontsize="11" font="%s" '
               'text-color="%s"/>' % (w.title("%s Meter %s Name" % (key, side)), 104 + i * 22, h - 24, side, FONT,
                                      NAME_TEXT))
    w.end(depth)


def build():
    w = Writer()
    w.emit(0, '<?xml version="1.0" encoding="utf-8"?>')
    w.emit(0, '<!-- The main window\'s mixer page: macros, the two slots, the keyboard split, the send buses and')
    w.emit(0, '     the master. Written by polyvault2/tools/main_page.py; change the tool and run it again')
    w.emit(0, '     rather than editing this file. -->')
    w.emit(0, '<rootnode>')
    w.emit(1, '<components x="0" y="0" w="%d" h="%d" bg-color="PV_WINDOW_BG">' % (WIDTH, HEIGHT))
    macros(w, 2, 6, 130)
    half = (WIDTH - 3 * GAP) // 2
    slot_y, slot_h = 142, 226
    slot(w, 2, 1, GAP, slot_y, half, slot_h)
    slot(w, 2, 2, 2 * GAP + half, slot_y, half, slot_h)
    split_y = slot_y + slot_h + 6
    split(w, 2, split_y, 34)
    bottom_y = split_y + 34 + 6
    bottom_h = HEIGHT - bottom_y - 6
    master_w = 160
    send_w = (WIDTH - 4 * GAP - master_w) // 2
    groups = [send(w, 2, 1, GAP, bottom_y, send_w, bottom_h),
              send(w, 2, 2, 2 * GAP + send_w, bottom_y, send_w, bottom_h)]
    master(w, 2, 3 * GAP + 2 * send_w, bottom_y, master_w, bottom_h)
    assert bottom_y + bottom_h <= HEIGHT
    w.emit(1, '</components>')

    w.emit(1, '<actions>')
    # Each send shows the settings of the effect its type selects.
    for key, param, pages in groups:
        w.emit(2, '<tabbed_group title=%s>' % quoteattr(key + " Settings"))
        for page in pages:
            w.emit(3, '<controller component=%s/>' % quoteattr(page))
        w.emit(3, '<default param="%s"/>' % param)
        w.emit(2, '</tabbed_group>')
    # The slot strips show what the main toolbar reports for each part.
    for what, signal in (("Preset", "SlotX_PresetNameChanged"), ("Instrument", "SlotX_InstrumentNameChanged")):
        w.emit(2, '<signal_dispatcher title="Main Slot %s Names" slot_transfered="TransfertStringToChildren">' % what)
        for n in (1, 2):
            w.emit(3, '<target title="Main Slot %d %s" slot="SetText"/>' % (n, what))
        w.emit(2, '</signal_dispatcher>')
        w.emit(2, '<connect title=%s src="Browser Toolbar" signal="%s" dest="Main Slot %s Names" '
               'slot="TransfertStringToChildren"/>' % (quoteattr("Main Slot %s Names Link" % what), signal, what))
    for n in (1, 2):
        w.emit(2, '<discrete_param_converter title="Main Slot %d Emptiness" param="SlotChoice%d" type="string" '
               'signal_on_param_changed="1" dest="Main Slot %d Empty" slot="SetText">' % (n, n, n))
        w.emit(3, '<child string="Empty slot: drop a preset here or pick one in the browser"/>')
        for _ in range(INSTRUMENT_COUNT - 1):
            w.emit(3, '<child string=""/>')
        w.emit(2, '</discrete_param_converter>')
    for n in (1, 2):
        w.emit(2, '<connect title="Main Slot %d Drop Loads" src="Main Slot %d Drop" signal="SlotToLoad" '
               'dest="Browser Toolbar" slot="NewPresetToLoad"/>' % (n, n))
    # The "Browse" buttons open the browser page: the main window connects them to its pages.
    w.emit(1, '</actions>')
    w.emit(0, '</rootnode>')
    return "\n".join(w.lines) + "\n", w.params


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "data", "resources", "gui_xml",
                                                             "gui-main-page-generated.xml")
    text, params = build()
    assert len(params) == len(set(params)), sorted(p for p in params if params.count(p) > 1)
    with open(out, "w", encoding="utf-8") as f:
        f.write(text)
    print("%s: %d bound controls" % (out, len(params)))


if __name__ == "__main__":
    main()
