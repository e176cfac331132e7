#!/usr/bin/env python3
"""Writes the sampling workstation's screen, data/resources/Halvex Zorv_gui.xml.

Three pages, chosen by the tabs at the top right:
- Sample: the first voice's sample (waveform with its markers, the portion
  picker, the 3-D view and the voice's main controls) and the keyboard
  picture whose letter keys play short factory sounds.
- Sequencer: the pattern chain, the beat grid over a pattern's steps and
  the time-synthesis envelope of the first voice's edited harmonic.
- Library: the instrument library (search, sortable list, drop zone), at
  the whole width so that every column title fits beside its sort arrow.
- Voices: the preset of each of the ten voices, with a button that saves a
  voice as an instrument of its own (its samples copied into the bank's
  sample folder) through the save popup.
Every control is bound to the parameter of that name (strict names).
Run it again after changing it rather than editing the skin.
"""
import math
import os
import sys
from xml.sax.saxutils import quoteattr

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "skin"))

from skinlib import val  # noqa: E402

W, H = 1000, 532
TEXT = "ffe8edf2"
DIM = "ff9fb0c2"
PANEL = "ff1f2b36"
EDGE = "ff34495e"
ACCENT = "ff3fc1c9"
FIELD = "ff0f1318"
VOICE = "Voice1_"
# The two panels: the sample on the left, the library on the right.
SAMPLE_W = 560
INNER_W = SAMPLE_W - 16
KEYS_X = 8 + SAMPLE_W + 8
KEYS_W = W - KEYS_X - 8
FULL_W = W - 16
TAB_W = 78
KNOB_STEP = 76
DEPTH_W = INNER_W - 4 * KNOB_STEP - 8


# Attribute names spelt with an underscore; the others use hyphens.
UNDERSCORED = {"attached_comp"}


def attrs(**values):
    return " ".join(f"{k if k in UNDERSCORED else k.replace('_', '-')}={quoteattr(str(v))}"
                    for k, v in values.items())


def el(tag, title, children=None, **values):
    head = f"<{tag} title={quoteattr(title)} {attrs(**values)}".rstrip()
    if not children:
        return [head + "/>"]
    return [head + ">"] + ["  " + line for c in children for line in c] + [f"</{tag}>"]


def params(pairs):
    return [[f"<multiple_params param={quoteattr(p)} title={quoteattr(t)}/>"] for t, p in pairs]


def voice(name):
    return VOICE + "Palmyre_Voice_" + name


def knob(x, y, label, name, shown, bipolar=False):
    """A knob with its name above and its value below in the voice's own
    range and curve (shown: a skinlib Value); its tooltip reads the same."""
    param = voice(name)
    extra = {"bipolar": 1} if bipolar else {}
    return [
        el("label", f"Halvex Knob {name} Name", x=x, y=y, w=72, h=14, text=label, fontsize=11, text_color=DIM),
        [f'<softknob title={quoteattr(f"Halvex Knob {name}")} {attrs(param=param, x=x + 12, y=y + 16, w=48, h=48, bg_color="ff2c3e50", fg_color=ACCENT, ring_thickness="0.28", param_tooltip_name=label, **extra)} '
         f'{shown.attributes("text-")}/>'],
        [f'<param-label title={quoteattr(f"Halvex Knob {name} Value")} {attrs(param=param, x=x, y=y + 66, w=72, h=16)} '
         f'{shown.attributes()} {attrs(fontsize=11, text_color=TEXT, param_tooltip=0)}/>'],
    ]


def toggle(x, y, w, label, name, tip):
    return el("buttoncontrolled", f"Halvex Toggle {name}", param=voice(name), x=x, y=y, w=w, h=24, text=label,
              fontsize=12, bg_color="ff2c3e50", bg_active_color=ACCENT, text_color=TEXT, text_color_active="ff10161c",
              rounded_corners=1, rounded_corners_size=4, tooltip=tip)


def sample_panel():
    wave = dict(x=8, y=28, w=INNER_W, h=200)
    zoom = [("CurrentSegment", voice("CurrentSegment")), ("IsPlaying", voice("IsPlaying"))]
    loop = [("LoopStart", voice("LoopStart")), ("LoopLength", voice("LoopLength")), ("SegStart", voice("StartSeg")),
            ("SampleLength", voice("SampleLength")), ("LoopActive", voice("LoopActive"))]
    trims = [("StartTrim", voice("StartTrim")), ("SampleLengthTrim", voice("SampleLengthTrim")),
             ("LoopStartTrim", voice("LoopStartTrim")), ("LoopLengthTrim", voice("LoopLengthTrim"))]
    update = [("SampleUpdate", "SampleUpdate")]
    children = [
        el("label", "Halvex Sample Title", x=8, y=4, w=300, h=18, text="Voice 1 sample", fontsize=14,
           text_justify="l", text_color=TEXT),
        # Loads a file into voice 1 through the samples manager (a click
        # opens the file chooser; files are dropped on it too).
        el("palmyresampleloader", "Halvex Load Sample", param=VOICE + "AudioSampleObject", x=SAMPLE_W - 182, y=2,
           w=172, h=22, text="Load a sample", fontsize=12, text_color=TEXT, bg_color="ff2c3e50", border=1,
           border_color=EDGE, rounded_corners=1, rounded_corners_size=4, tooltip="Load a sound file into voice 1"),
        # The frame draws only its border: the sample views fill their own
        # areas in the OpenGL pass, which anything painted would cover.
        el("smartcomponent", "Halvex Wave Frame", x=7, y=27, w=INNER_W + 2, h=202, border=1,
           border_color=EDGE),
        # The viewer hands its segment count and zoom on to the markers over it.
        el("palmyre-waveform-viewer", "Halvex Waveform", params(zoom + update), voice=0, curve_color=ACCENT,
           transfer_zoom_to="Halvex Markers", bg_color=FIELD,
           lighter_color="ffa8f0f4", **wave),
        el("markers-editor", "Halvex Markers", params(zoom + loop + trims), voice=0, darker_color="ffffc040",
           **wave),
        el("label", "Halvex Portion Name", x=8, y=232, w=300, h=14, text="Segments (drag to zoom)", fontsize=11,
           text_justify="l", text_color=DIM),
        el("sample-portion-picker", "Halvex Portion", params(zoom + update), voice=0, curve_color=ACCENT,
           x=8, y=248, w=INNER_W, h=40),
        el("label", "Halvex 3D Name", x=8, y=294, w=DEPTH_W, h=14, text="Segments in depth", fontsize=11,
           text_justify="l", text_color=DIM),
        el("sample-3d-viewer", "Halvex 3D", params(zoom + update + loop[:3] + loop[4:5]), voice=0,
           curve_color="ff30a070", bg_color=FIELD, x=8, y=310, w=DEPTH_W, h=166),
    ]
    x0, y0 = 8 + DEPTH_W + 8, 294
    # The voice's own ranges and curves: the level in dB, the tunings, the envelope's times in
    # ms, the filter's cutoff 20 Hz times 2 to the ninefold position.
    row1 = [("Level", "Level", val(-70, 6, "dB", "BipolarVariableCenterInvPow(0.5,0.921053)", 1)),
            ("Octave", "Octave", val(-3, 3, "oct", precision=0)), ("Semitone", "Semitone", val(-12, 12, "st", precision=0)),
            ("Fine", "Fine", val(-99, 99, "ct", precision=0))]
    row2 = [("Attack", "AttackTime", val(0, 16383, "s-ms", "Exp(5.21589)")),
            ("Decay", "Damping1", val(0, 65535, "s-ms", "Exp(5.21589)")),
            ("Cutoff", "FilterCutoff", val(20, 10240, "Hz", "Exp(%.7f)" % (9 * math.log(2)), 0)),
            ("Speed", "Speed", val(0, 100, "%", precision=0))]
    for i, (label, name, shown) in enumerate(row1):
        children += knob(x0 + i * KNOB_STEP, y0, label, name, shown, bipolar=name in ("Octave", "Semitone", "Fine"))
    for i, (label, name, shown) in enumerate(row2):
        children += knob(x0 + i * KNOB_STEP, y0 + 92, label, name, shown)
    children += [
        toggle(8, 484, 90, "Loop", "LoopActive", "Play the loop while the key is held"),
        toggle(104, 484, 90, "Sustain", "Sustain", "Hold the sound while the key is held"),
        toggle(200, 484, 90, "Reverse", "Reverse", "Play the sample backwards"),
    ]
    return el("smartcomponent", "Halvex Sample Panel", children, x=8, y=8, w=SAMPLE_W, h=516, bg_color=PANEL, border=1,
              border_color=EDGE, rounded_corners=1, rounded_corners_size=5)


def library_page():
    width = FULL_W - 16
    usable = width - 8
    padding = int(usable * 0.01)
    edges = [0.25, 0.45, 0.55, 0.65, 0.85, 1.0]
    sorts = []
    for i, edge in enumerate(edges):
        x = int(padding + edge * (usable - 2 * padding)) - 14
        sorts.append(el("button", f"Halvex Browser Header Sort Button {i + 1}", x=x, y=6, w=12, h=16,
                        font="Norvane.ttf", fontsize=10, text_color="ff8a99a8"))
    browser = el("instrumentsbrowser", "Halvex Browser", [
        el("smartsearchbar", "Halvex Browser Searchbar", x=0, y=0, w=360, h=26, empty_text="Search instruments",
           text_color=TEXT, bg_color=FIELD, fontsize=13, text_justify="l", border=1, border_color=EDGE),
        el("button", "Halvex Browser clear_filter_button", x=366, y=0, w=64, h=26, text="Clear", fontsize=12,
           text_color=TEXT, bg_color="ff2c3e50", rounded_corners=1, rounded_corners_size=4),
        el("instrumentsresultlistheader", "Halvex Browser Header", sorts, x=0, y=32, w=width, h=28),
        el("zoomablecomponent", "Halvex Browser View", [
            el("instrumentsresultlist", "Halvex Browser Body", x=0, y=0, w=width, h=24)],
           x=0, y=60, w=width, h=346, attached_comp="Halvex Browser Body", scrollbar_width=8,
           show_scrollbar="vertical", zooming=0),
    ], x=8, y=36, w=width, h=406, bg_color="ff161b21")
    return el("smartcomponent", "Halvex Library Page", [
        el("label", "Halvex Library Title", x=8, y=4, w=300, h=18, text="Instruments", fontsize=14,
           text_justify="l", text_color=TEXT),
        browser,
        el("instrumentdroptarget", "Halvex Drop", x=8, y=450, w=width, h=34, fg_color_drag="801abc9c",
           drag_text="Release to hear it", text="Drag an instrument here to hear it", fontsize=12,
           text_color=DIM, fg_color="00000000", border=1, border_color=EDGE),
        el("label", "Halvex Library Hint", x=8, y=490, w=width, h=16,
           text="Click to hear, double-click to load on this voice", fontsize=11, text_justify="l",
           text_color=DIM),
    ], x=8, y=8, w=FULL_W, h=516, bg_color=PANEL, border=1, border_color=EDGE, rounded_corners=1,
        rounded_corners_size=5, hide=1)


def voices_page():
    """The multi-loader: a row per voice with its preset and a save button.
    Rows are usable while the slot's preset holds a preset per voice."""
    rows = []
    for n in range(1, 11):
        y = 8 + (n - 1) * 40
        rows += [
            el("label", f"Halvex Voice Name {n}", x=0, y=y, w=70, h=30, text=f"Voice {n}", fontsize=13,
               text_justify="l", text_color=DIM),
            el("presetloader", f"PresetMultiLoader_Preset_Single{n}", x=76, y=y, w=360, h=30, mode="single",
               display_multi_child=1, display_preset_name=1, text="-", fontsize=13, text_color=TEXT,
               text_justify="l", text_x=6, bg_color=FIELD, border=1, border_color=EDGE, rounded_corners=1,
               rounded_corners_size=4, tooltip=f"The preset of voice {n}"),
            el("button", f"PresetMultiLoader_Button_save{n}", x=444, y=y, w=64, h=30, text="Save", fontsize=12,
               text_color=TEXT, bg_color="ff2c3e50", rounded_corners=1, rounded_corners_size=4,
               tooltip=f"Save voice {n} as an instrument, with its samples"),
        ]
    return el("smartcomponent", "Halvex Voices Page", [
        el("label", "Halvex Voices Title", x=8, y=4, w=300, h=18, text="Voices", fontsize=14, text_justify="l",
           text_color=TEXT),
        el("palmyrepresetmultiloader", "Halvex Voices", rows, x=8, y=36, w=520, h=410, nb_child=10,
           single_type="voice"),
        el("label", "Halvex Voices Hint", x=8, y=490, w=FULL_W - 16, h=16,
           text="Saving a voice copies its samples into the bank's sample folder", fontsize=11,
           text_justify="l", text_color=DIM),
    ], x=8, y=8, w=FULL_W, h=516, bg_color=PANEL, border=1, border_color=EDGE, rounded_corners=1,
        rounded_corners_size=5, hide=1)


def keys_panel():
    # The keyboard picture at its width here (572 x 232 drawn at 400 x 162);
    # its keys follow its size. Each key previews a factory sound on the
    # preview voice.
    width = KEYS_W - 16
    keys_h = round(width * 232 / 572)
    return el("smartcomponent", "Halvex Keys Panel", [
        el("label", "Halvex Keyboard Title", x=8, y=4, w=60, h=18, text="Keys", fontsize=14, text_justify="l",
           text_color=TEXT),
        el("label", "Halvex Keyboard Hint", x=8, y=40, w=width, h=14, text="Each letter plays a short sound",
           fontsize=11, text_justify="l", text_color=DIM),
        el("Halvex-keyboard", "Halvex Keyboard", params([("SamplePath", "Voice99_AudioSamplePath"),
                                                        ("TrigPreview", "Voice99_Palmyre_Voice_Trig")]),
           x=8, y=60, w=width, h=keys_h, bg_image="bitmap/bmp/__SIZE__/hw_keyboard/keyboard.png"),
    ], x=KEYS_X, y=8, w=KEYS_W, h=516, bg_color=PANEL, border=1, border_color=EDGE, rounded_corners=1,
        rounded_corners_size=5)


def sample_page():
    return el("smartcomponent", "Halvex Sample Page", [sample_panel(), keys_panel()], x=0, y=0, w=W, h=H)


def sequencer_page():
    """The pattern chain (eight patterns, a link between neighbours), the
    beat grid over a pattern's 32 steps with its division and step-line
    switch, and the time-synthesis envelope of the edited harmonic."""
    inner = FULL_W - 16
    chain = []
    for k in range(8):
        chain += el("button", f"Halvex Chain Pattern {k + 1}", x=k * 64, y=0, w=48, h=28, text=str(k + 1),
                    fontsize=13, text_color=TEXT, text_color_active="ff10161c", border=1, rounded_corners=1,
                    rounded_corners_size=4, tooltip=f"Edit pattern {k + 1}")
        if k < 7:
            chain += el("button", f"Halvex Chain Link {k + 1}", x=k * 64 + 51, y=9, w=10, h=10, border=1,
                        tooltip=f"Chain patterns {k + 1} and {k + 2}")
    chain_params = params([("EditedSeq", "Chain_CurrentSequencerEdited"), ("ChainState", "Chain_State"),
                           ("IsRunning", "Chain_IsRunning"), ("NextToEdit", "Chain_SequencerNextToEdit")])
    children = [
        el("label", "Halvex Chain Title", x=8, y=4, w=300, h=18, text="Pattern chain", fontsize=14,
           text_justify="l", text_color=TEXT),
        el("label", "Halvex Chain Hint", x=8, y=26, w=600, h=14,
           text="Click a pattern to edit it; link neighbours to play them one after the other", fontsize=11,
           text_justify="l", text_color=DIM),
        el("sequencerchainer", "Halvex Chainer", chain_params + [chain[i:i + 1] for i in range(len(chain))],
           x=8, y=44, w=7 * 64 + 48, h=28, active_pattern_color="ffffc040", inactive_pattern_color="ff2c3e50",
           inactive_border_color=EDGE),
        el("label", "Halvex Grid Title", x=8, y=84, w=300, h=14, text="Beat grid of a pattern (32 steps)",
           fontsize=11, text_justify="l", text_color=DIM),
        el("smartcomponent", "Halvex Grid Frame", x=7, y=101, w=inner + 2, h=74, bg_color=FIELD, border=1,
           border_color=EDGE),
        el("beatgrid", "Halvex Beat Grid", params([("Resolution", "BeatGrid_Resolution"),
                                                    ("Active", "BeatGrid_Active"),
                                                    ("ShowSync", "BeatGrid_ShowSync")]),
           length=32, grid_color=ACCENT, x=8, y=102, w=inner, h=72),
        el("label", "Halvex Grid Division Name", x=8, y=184, w=60, h=24, text="Division", fontsize=11,
           text_justify="l", text_color=DIM),
        el("combobox", "Halvex Grid Division", param="BeatGrid_Resolution", x=68, y=184, w=90, h=24, fontsize=12,
           text_color=TEXT, bg_color="ff2c3e50", tooltip="Steps per bar the grid marks"),
        el("buttoncontrolled", "Halvex Grid Lines", param="BeatGrid_ShowSync", x=170, y=184, w=100, h=24,
           text="Step lines", fontsize=12, bg_color="ff2c3e50", bg_active_color=ACCENT, text_color=TEXT,
           text_color_active="ff10161c", rounded_corners=1, rounded_corners_size=4,
           tooltip="Show a line at every step"),
    ]
    # The envelope of one harmonic of the first voice: X and Y of each of its
    # 128 points, then the number of points in use and the edited voice.
    points = []
    for n in range(1, 129):
        points += [(f"X{n}", f"AddSynth_Point{n}_X"), (f"Y{n}", f"AddSynth_Point{n}_Y")]
    points += [("EnvelopLastActivePointIndex", "AddSynthLastActivePoint"), ("Current Edit Voice", "CurrentEditVoice")]
    ey = 222
    edit_w = inner - 96
    children += [
        el("label", "Halvex Time Synth Title", x=8, y=ey, w=300, h=18, text="Time synthesis", fontsize=14,
           text_justify="l", text_color=TEXT),
        el("label", "Halvex Time Synth Hint", x=8, y=ey + 22, w=600, h=14,
           text="Level of the edited harmonic of voice 1 over the sound: drag a point", fontsize=11,
           text_justify="l", text_color=DIM),
        el("smartcomponent", "Halvex Time Synth Frame", x=7, y=ey + 41, w=edit_w + 2, h=246, bg_color=FIELD,
           border=1, border_color=EDGE),
        el("timesyntheditor", "Halvex Time Synth", params(points), x=8, y=ey + 42, w=edit_w, h=244, max_points=128,
           has_tension=0, min_points=2, segment_color=ACCENT),
        el("label", "Halvex Harmonic Name", x=edit_w + 20, y=ey + 42, w=72, h=14, text="Harmonic", fontsize=11,
           text_color=DIM),
        el("softknob", "Halvex Harmonic", param="CurrentSynthesisEditIdx", x=edit_w + 32, y=ey + 58, w=48, h=48,
           bg_color="ff2c3e50", fg_color=ACCENT, ring_thickness="0.28"),
        el("param-label", "Halvex Harmonic Value", param="CurrentSynthesisEditIdx", x=edit_w + 20, y=ey + 108,
           w=72, h=16, min_val=1, max_val=32, unit="", fontsize=11, text_color=TEXT),
    ]
    return el("smartcomponent", "Halvex Sequencer Page", children, x=8, y=8, w=FULL_W, h=516, bg_color=PANEL,
              border=1, border_color=EDGE, rounded_corners=1, rounded_corners_size=5, hide=1)


def tabs():
    names = [("Sample", "Halvex Sample Page"), ("Sequencer", "Halvex Sequencer Page"),
             ("Library", "Halvex Library Page"), ("Voices", "Halvex Voices Page")]
    x0 = W - 16 - len(names) * (TAB_W + 4)
    return [el("button", f"Halvex Tab {label}", x=x0 + i * (TAB_W + 4), y=11, w=TAB_W, h=22, text=label,
               fontsize=12, bg_color="ff2c3e50", bg_active_color=ACCENT, text_color=TEXT,
               text_color_active="ff10161c", rounded_corners=1, rounded_corners_size=4,
               tooltip=f"Show the {label.lower()} page")
            for i, (label, _) in enumerate(names)], names


CONSTANTS = """  <constants>
    <string name="RESULTLIST_BG_COLOR" value="ff12171d"/>
    <string name="RESULTLIST_TITLE_COLOR" value="fff4f7fa"/>
    <string name="RESULTLIST_TEXT_COLOR" value="ffc9d3dc"/>
    <string name="RESULTLIST_BAR_COLOR" value="ff3fc1c9"/>
    <string name="RESULTLIST_FONT" value="RobotoCondensed-Regular.ttf"/>
    <string name="RESULTLIST_BG_HOVER_COLOR" value="ff26313d"/>
    <string name="RESULTLIST_BG_ACTIVE_COLOR" value="a01f6f8b"/>
    <string name="RESULTLIST_TEXT_HOVER_COLOR" value="ffffffff"/>
    <string name="RESULTLIST_TEXT_ACTIVE_COLOR" value="ffffc040"/>
    <double name="RESULTLIST_FONTSIZE_TITLE" value="10"/>
    <double name="RESULTLIST_FONTSIZE_TEXT" value="12"/>
    <double name="RESULTLIST_SCROLLBAR_WIDTH" value="8"/>
    <double name="RESULTLIST_ROW_HEIGHT" value="22"/>
    <double name="RESULTLIST_PADDINGX_REL" value="0.01"/>
  </constants>"""

POPUP = """    <message-popup title="MessagePopup" x="340" y="196" w="320" h="140" hide="1" bg-color="ff2c3e50" rounded-corners="1" rounded-corners-size="6">
      <icon-button title="MessagePopup Title" x="0" y="0" w="320" h="34" icon-font="Norvane.ttf" icon-fontsize="16" fontsize="16" text-color="ffe8edf2" bg-color="ff34495e"/>
      <label title="MessagePopup Message" x="20" y="40" w="280" h="52" fontsize="14" text-color="ffdfe6ee" text-justify="tl"/>
      <button title="MessagePopup Buttons 1" x="20" y="100" w="80" h="28" fontsize="13" bg-color="ff1abc9c" text-color="ff10161c"/>
      <button title="MessagePopup Buttons 2" x="120" y="100" w="80" h="28" fontsize="13" bg-color="ff3d566e" text-color="ffe8edf2"/>
      <button title="MessagePopup Buttons 3" x="220" y="100" w="80" h="28" fontsize="13" bg-color="ff3d566e" text-color="ffe8edf2"/>
    </message-popup>"""


SAVE_POPUP = """    <preset-save-popup title="PresetSavePopup" x="280" y="76" w="440" h="380" hide="1" bg-color="ff1f2a36" border="1" border-color="ff34495e" rounded-corners="1" rounded-corners-size="6">
      <button title="Toolbar_Save_Title" x="0" y="0" w="440" h="36" text="Save voice as" fontsize="16" text-color="ffe8edf2" bg-color="ff26313d"/>
      <label title="Save Preset Name Caption" x="20" y="46" w="190" h="16" fontsize="12" text-color="ff9fb0c2" text-justify="l" text="Name"/>
      <textbox title="Save Preset Name Editor" x="20" y="64" w="190" h="26" editable="1" fontsize="13" text-color="ffe8edf2" bg-color="ff0f1318" border="1" border-color="ff34495e" focused-border-color="ff3fc1c9" text-justify="l" text-x="6" empty-text="Preset name"/>
      <label title="Save Author Name Caption" x="230" y="46" w="190" h="16" fontsize="12" text-color="ff9fb0c2" text-justify="l" text="Author"/>
      <textbox title="Save Author Name Editor" x="230" y="64" w="190" h="26" editable="1" fontsize="13" text-color="ffe8edf2" bg-color="ff0f1318" border="1" border-color="ff34495e" focused-border-color="ff3fc1c9" text-justify="l" text-x="6" empty-text="Author"/>
      <label title="Save Pack Caption" x="20" y="100" w="190" h="16" fontsize="12" text-color="ff9fb0c2" text-justify="l" text="Bank"/>
      <browsercombobox title="Save Pack Selector" x="20" y="118" w="190" h="26" item-type="Packs" bg-color="ff0f1318">
        <textbox title="Save Pack Selector text" x="0" y="0" w="164" h="26" editable="1" empty-text="Bank" bg-color="ff0f1318" text-color="ffe8edf2" fontsize="13" text-justify="l" text-x="6" ellipsize="1"/>
        <icon-button title="Save Pack Selector button" x="164" y="0" w="26" h="26" icon-text="&#xF078;" icon-fontsize="12" bg-color="ff26313d" text-color="ffc9d3dc"/>
      </browsercombobox>
      <label title="Save Type Caption" x="230" y="100" w="190" h="16" fontsize="12" text-color="ff9fb0c2" text-justify="l" text="Type"/>
      <browsercombobox title="Save Type Selector" x="230" y="118" w="190" h="26" item-type="Types" bg-color="ff0f1318">
        <textbox title="Save Type Selector text" x="0" y="0" w="164" h="26" editable="1" empty-text="Type" bg-color="ff0f1318" text-color="ffe8edf2" fontsize="13" text-justify="l" text-x="6" ellipsize="1"/>
        <icon-button title="Save Type Selector button" x="164" y="0" w="26" h="26" icon-text="&#xF078;" icon-fontsize="12" bg-color="ff26313d" text-color="ffc9d3dc"/>
      </browsercombobox>
      <label title="Save Characteristics Caption" x="20" y="154" w="400" h="16" fontsize="12" text-color="ff9fb0c2" text-justify="l" text="Characteristics"/>
      <zoomablecomponent title="Save Characteristics View" x="20" y="172" w="400" h="70" attached_comp="Save Viewer Characteristics" scrollbar-width="6" show-scrollbar="vertical" zooming="0">
        <editablesmartfilledcomponent title="Save Viewer Characteristics" x="0" y="0" w="392" item-h="22" elem-by-row="4" padding="2" table="Characteristics" column="c0.name" font="RobotoCondensed-Regular.ttf" fontsize="12" text-color="ffc9d3dc" item-bg-color="ff26313d" item-active-color="ff1f6f8b" text-color-active="ffffffff"/>
      </zoomablecomponent>
      <label title="Save Comment Caption" x="20" y="246" w="400" h="16" fontsize="12" text-color="ff9fb0c2" text-justify="l" text="Comment"/>
      <textbox title="Save Comment Name Editor" x="20" y="264" w="400" h="56" multiline="1" editable="1" fontsize="13" text-color="ffe8edf2" bg-color="ff0f1318" border="1" border-color="ff34495e" focused-border-color="ff3fc1c9" text-justify="l" text-x="6" empty-text="Comment"/>
      <button title="Save Buttons Cancel" x="230" y="334" w="90" h="30" text="Cancel" fontsize="13" bg-color="ff3d566e" text-color="ffe8edf2" rounded-corners="1" rounded-corners-size="4"/>
      <button title="Save Buttons Ok" x="330" y="334" w="90" h="30" text="Save" fontsize="13" bg-color="ff3fc1c9" text-color="ff10161c" rounded-corners="1" rounded-corners-size="4"/>
    </preset-save-popup>"""


def main():
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "data", "resources", "Halvex Zorv_gui.xml")
    lines = ['<?xml version="1.0" encoding="utf-8"?>',
             "<!-- The sampling workstation's screen: the first voice's sample and its controls, the",
             "     sequencer's pattern chain and the time-synthesis envelope, the instrument library and",
             "     the presets of the voices.",
             "     Written by halvex/tools/halvex_screen.py; change the tool and run it again rather than",
             "     editing this file. -->",
             "<rootnode>", CONSTANTS, f'  <components x="0" y="0" w="{W}" h="{H}" bg-color="ff1b2733">']
    body = []
    body += sample_page()
    body += sequencer_page()
    body += library_page()
    body += voices_page()
    tab_buttons, pages = tabs()
    for b in tab_buttons:
        body += b
    body += el("gui-loaded-notifier", "Halvex GUI Loaded", x=0, y=0, w=1, h=1)
    # The engine's "GUILoaded", raised once the screen exists: the engine then
    # publishes every voice's sample (a sample loaded before the screen was
    # built would not show otherwise) and lowers it again.
    body += el("buttoncontrolled", "Halvex GUI Loaded Flag", param="GUILoaded", x=0, y=0, w=1, h=1, hide=1)
    lines += ["    " + line for line in body]
    lines.append(SAVE_POPUP)
    lines.append(POPUP)
    lines.append("  </components>")
    lines.append("  <actions>")
    lines.append('    <tabbed_group title="Halvex Pages">')
    for label, page in pages:
        lines.append(f'      <controller control="Halvex Tab {label}" component="{page}"/>')
    lines.append('      <default component="Halvex Sample Page"/>')
    lines.append("    </tabbed_group>")
    lines.append('    <connect title="Halvex Drag Flashes The Drop" src="Halvex Browser Body" '
                 'signal="StartDraggingInstrument" dest="Halvex Drop" slot="StartDraggingInstrument"/>')
    lines.append('    <connect title="Halvex Screen Tells The Engine" src="Halvex GUI Loaded" signal="GUILoaded" '
                 'dest="Halvex GUI Loaded Flag" slot="SwitchOn"/>')
    lines.append('    <connect title="Halvex Portion Zooms" src="Halvex Portion" signal="PortionPicked" '
                 'dest="Halvex Waveform" slot="NewZoom"/>')
    lines.append('    <connect title="Halvex Drop Previews" src="Halvex Drop" signal="InstrumentDropped" '
                 'dest="Halvex Browser" slot="PreviewExtPreset"/>')
    lines += ["  </actions>", "</rootnode>", ""]
    with open(out, "w", encoding="utf-8") as f:
        f.write("\n".join(lines))


if __name__ == "__main__":
    main()
