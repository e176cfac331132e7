#!/usr/bin/env python3
"""Writes the mono synthesizer's screen, data/resources/"Tessaly Zorv3_gui.xml".

Six pages after the engine's sections: the three oscillators with the mixer, the filter and the
two envelopes, the modulation matrix with the LFO, the four motion recorders (each recording
drawn and edited on its curve, the trails of the playing voices over it, the played stretch
between the two handles), the voice modes with the arpeggiator, and the effects with the vowel
pad. Every control binds the engine's parameter of that name.

Usage: tessaly_screen.py [output.xml]   (default: the shipped file in data/resources)
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "scripts", "skin"))
import screen_kit as kit  # noqa: E402
from screen_kit import K, B, Toggle, Choice, Lamp, quoteattr  # noqa: E402

PREFIX = "Tessaly"
ACCENT = "ffe67e22"

RANGES = ["Low", "32'", "16'", "8'", "4'", "2'"]
RANGES_3 = ["Low mono", "Low", "32'", "16'", "8'", "4'", "2'"]
WAVES = ["Triangle", "Saw-tri", "Saw", "Square", "Wide", "Narrow"]
WAVES_3 = ["Triangle", "Inv. saw", "Saw", "Square", "Wide", "Narrow"]
LFO_WAVES = ["Sine", "Saw down", "Saw up", "Square", "Noise", "S&H", "Triangle"]
# Where a matrix slot or a recorder sends its signal, in the engine's order (position 32 is none).
DESTINATIONS = ["Osc 1 pitch", "Osc 1 width", "Osc 1 level", "Osc 2 pitch", "Osc 2 width", "Osc 2 level",
                "Osc 3 pitch", "Osc 3 width", "Osc 3 level", "Noise level", "Ext. level", "Cutoff", "Emphasis",
                "F.env attack", "F.env decay", "F.env sustain", "F.env amount", "A.env attack", "A.env decay",
                "A.env sustain", "A.env amount", "Glide time", "Mod mix", "Osc 3 depth", "Amp level", "LFO rate",
                "LFO level", "Osc 1+2 pitch", "All pitch", "Osc 1+2 width", "All width", "Osc 1+2 level",
                "None", "Pan", "Vowel X", "Vowel Y"]
# What a matrix slot takes, in the engine's order (position 12 is none).
SOURCES = ["Osc 3", "Filter env", "Amp env", "Pitch wheel", "Mod wheel", "Pressure", "Pedal", "Velocity", "LFO",
           "Key", "Ext. input", "Feedback", "None", "Voice spread", "Random 1", "Random 2"]
QUANTISE = ["Free", "1/16", "1/12", "1/8", "1/6", "1/4", "1/3", "1/2"]
VOICES = [str(n) for n in range(1, 9)] + ["16", "32"]
VOWELS = "AEIOU"


def oscillator(n):
    p = "_OSC%d" % n
    controls = [Toggle("ON" + p, "Osc %d" % n), Choice("RANGE" + p, "Range", RANGES_3 if n == 3 else RANGES, kind="bins"),
                Choice("WAVE" + p, "Wave", WAVES_3 if n == 3 else WAVES, kind="bins"), K("WIDTH" + p, "Width"),
                K("LEVEL" + p, "Level")]
    if n == 1:
        controls += [Toggle("SYNCHRO_OSC1", "Sync 2", "Free", "Synced")]
    else:
        controls += [K("ACCORD" + p, "Coarse", bipolar=True, low=-12, high=12, unit="st"),
                     B("FINE" + p, "Fine"), Toggle("KEYB" + p, "Keys")]
    return ("Oscillator %d" % n, 4, controls)


OSCILLATORS = [
    [oscillator(1), oscillator(2), oscillator(3)],
    [("Mixer", 6, [Toggle("ON_NOISE", "Noise"), Toggle("ON_ROSE", "Colour", "White", "Pink"), K("LEVEL_NOISE", "Noise lvl"),
                   Choice("ON_EXT", "External", ["Off", "Feedback", "Input"], kind="bins"), K("defVolExt", "Ext. level"),
                   Toggle("SOFT_DIST", "Soft clip"), K("MIXE_MODULATION", "Mod mix"), Toggle("MODUL_OSC", "Osc mod"),
                   Toggle("MODUL_FILTRE", "Filter mod"), Lamp("OVERLOAD_ON", "Overload")]),
     ("Master", 4, [K("VOLUME", "Volume"), B("TUNE", "Tune"), K("DETUNE_VOIES", "Detune"),
                    Toggle("ON_A440", "A 440")])],
]

FILTER = [
    [("Filter", 5, [K("CUT_OFF", "Cutoff"), K("EMPHASIS", "Emphasis"), K("AMOUNT", "Env amount"),
                    Toggle("KEYB_FOLLOW1_ON", "Key 1/3"), Toggle("KEYB_FOLLOW2_ON", "Key 2/3")]),
     ("Filter envelope", 3, [K("TEMPS_ATTAQUE_VCF", "Attack"), K("TEMPS_DECAY_VCF", "Decay"),
                             K("LEVEL_SUSTAIN_VCF", "Sustain")])],
    [("Amplifier envelope", 5, [K("TEMPS_ATTAQUE_VCA", "Attack"), K("TEMPS_DECAY_VCA", "Decay"),
                                K("LEVEL_SUSTAIN_VCA", "Sustain"), Toggle("ON_RELEASE", "Release"),
                                Toggle("PEDAL_RELEASE", "Pedal rel.")])],
]


def matrix(first):
    controls = []
    for k in range(first, first + 4):
        controls += [Choice("MODULATION%02d_INPUT" % k, "%d from" % k, SOURCES, span=2),
                     Choice("MODULATION%02d_OUTPUT" % k, "%d to" % k, DESTINATIONS, span=2),
                     B("MODULATION%02d_AMOUNT" % k, "Amount")]
    return ("Matrix slots %d-%d" % (first, first + 3), 5, controls)


MODULATION = [
    [matrix(1), matrix(5), ("Matrix", 1, [Toggle("TRAPPE_MODUL", "Matrix")])],
    [("LFO", 3, [K("LFO_RATE", "Rate"), Choice("LFO_WAVE_EXT", "Wave", LFO_WAVES, kind="bins"), Toggle("LFO_SYNC", "Tempo")]),
     ("Controllers", 6, [B("PITCH_WHEEL_CONTROL", "Pitch whl"), K("MODULATION_WHEEL_CONTROL", "Mod wheel"),
                         K("FOOT_WHEEL_CONTROL", "Pedal"), K("PITCH_BEND_COARSE", "Bend", low=0, high=12, unit="st"),
                         Toggle("PITCH_BEND_ACTIF", "Bend")])],
]

PLAY = [
    [("Voices", 5, [Toggle("POLY_ON", "Poly"), Toggle("UNISSON_ON", "Unison"), Choice("NBR_VOIES", "Voices", VOICES),
                    Choice("MODE_ZONE", "Priority", ["Low", "High", "Last"]),
                    Choice("MODE_LEGATO", "Legato", ["Off", "On", "Glide"], kind="bins")]),
     ("Glide", 3, [K("PORTAMENTO", "Time"), Toggle("ON_GLIDE", "Glide"), Toggle("PEDAL_GLIDE", "Pedal")])],
    [("Arpeggiator", 7, [Toggle("ARP_PLAY", "Arpeggio"),
                         Choice("ARP_MODE", "Order", ["As played", "Random", "Up-down", "Down", "Up"], kind="bins"),
                         K("ARP_SPEED", "Speed"), Toggle("ARP_SYNC", "Tempo"),
                         Choice("ARP_HOLD", "Hold", ["Off", "Legato", "On"], kind="bins"),
                         Choice("ARP_OCTAVE", "Octaves", kit.numbered(5), kind="bins"),
                         Choice("ARP_REPEAT", "Repeats", kit.numbered(5), kind="bins")])],
]

EFFECTS_SECTIONS = [
    [("Chorus", 5, [Toggle("ON_CHORUS", "Chorus"), Choice("TYPE_CHORUS", "Type", ["1", "2", "3"], kind="bins"),
                    K("SPEED_CHORUS", "Rate"), K("DEPTH_CHORUS", "Depth"), K("DRY_WET_CHORUS", "Dry/wet")])],
    [("Delay", 5, [Toggle("ON_DELAI", "Delay"), Toggle("SYNC_DELAI", "Tempo"), K("DRY_WET_DELAI", "Dry/wet"),
                   K("SPEED_DELAI_LEFT", "Time L"), K("DEPTH_DELAI_LEFT", "Feedback L"),
                   K("SPEED_DELAI_RIGHT", "Time R"), K("DEPTH_DELAI_RIGHT", "Feedback R")])],
    [("Vowel filter", 5, [Toggle("ON_FORMANT_FILTER", "Vowels"), K("FORMANT_DRY_WET", "Dry/wet"),
                          K("FORMANT_Q", "Width"), Toggle("FORMANT_LFO_ON", "Rotate"), K("FORMANT_LFO_RATE", "Speed")])],
]


def effects(w, depth, page):
    y = w.rows(depth, page, EFFECTS_SECTIONS)
    # The vowel pad: the listening point (dragged on the pad, moved by the rotation) and the
    # five vowels (each pin dragged to where that vowel sits).
    x0 = kit.GAP + 5 * kit.CELL_W + 8 + kit.GAP
    w_pad, h_pad = kit.WIDTH - kit.GAP - x0, kit.PAGE_H - 8
    key = PREFIX + " Vowel Pad"
    w.frame(depth, key + " Frame", "Vowel pad: drag the point, or a vowel", x0, 4, w_pad, h_pad)
    size = min(w_pad - 16, h_pad - 30)
    kit.pad_field(w, depth + 1, key, (w_pad - size) // 2, 24, size)
    w.emit(depth + 2, '<vocalfilter title=%s x="0" y="0" w="%d" h="%d" fg-color="%s">' % (w.title(key), size, size, ACCENT))
    for axis in "XY":
        w.emit(depth + 2, '<multiple_params param="FORMANT_LISTENER_%s"/>' % axis)
        w.params.append("FORMANT_LISTENER_" + axis)
    for vowel in VOWELS:
        w.emit(depth + 2, '<xyparameterpin title=%s x="0" y="0" w="22" h="22" text="%s" fontsize="12" bold="1" '
               'text-color="%s" bg-color="%s" rounded-corners="1" rounded-corners-size="11" tooltip=%s>'
               % (w.title(key + " " + vowel), vowel, kit.TAB_ON_TEXT, "ffd8dce4",
                  quoteattr("Where the vowel %s sits" % vowel)))
        for axis in "XY":
            name = "FORMANT_%s_%s" % (vowel, axis)
            w.emit(depth + 3, '<multiple_params param="%s"/>' % name)
            w.params.append(name)
        w.emit(depth + 2, '</xyparameterpin>')
    w.emit(depth + 2, '</vocalfilter>')
    w.emit(depth + 1, '</smartcomponent>')
    w.emit(depth, '</smartcomponent>')


def recorder_controls(n):
    p = "COURBE%d_" % n
    return [Toggle(p + "READ", "Play"), Toggle(p + "WRITE", "Record"), Toggle(p + "LOOP", "Loop"),
            Choice(p + "DEST", "Goes to", DESTINATIONS, span=2), K(p + "AMOUNT", "Amount"),
            B(p + "SPEED", "Speed"), Choice(p + "QUANT", "Steps", QUANTISE)]


def motion(w, depth, page):
    """The four recorders behind buttons of their own, each its curve over the page's width."""
    w.rows(depth, page, [[("Motion recorders", 2, [Toggle("ON_MOTION_RECORDER", "Recorders"),
                                                    Toggle("MOTION_REC_START_STOP", "Arm next")])]])
    key = PREFIX + " Motion"
    tabs = w.tabs(depth, ["Recorder %d" % n for n in range(1, 5)], y=4, x0=200, width=kit.WIDTH - 200 - kit.GAP,
                  key=key + " Tab", height=24, size=12)
    bodies = []
    top = 104
    for n in range(1, 5):
        body = "%s Page Recorder %d" % (key, n)
        bodies.append(body)
        w.emit(depth, '<smartcomponent title=%s x="0" y="%d" w="%d" h="%d"%s>'
               % (w.title(body), top, kit.WIDTH, kit.PAGE_H - top, "" if n == 1 else ' hide="1"'))
        _, h = w.section(depth + 1, page, "Recorder %d" % n, 8, recorder_controls(n), kit.GAP, 0)
        curve_y = h + 6
        curve_h = kit.PAGE_H - top - curve_y - 4
        frame = body + " Curve"
        w.frame(depth + 1, frame, "Recording (draw on it; drag the handles to set the played stretch)", kit.GAP,
                curve_y, kit.WIDTH - 2 * kit.GAP, curve_h)
        p = "COURBE%d_" % n
        inner_w = kit.WIDTH - 2 * kit.GAP - 16
        w.emit(depth + 2, '<rangeselector title=%s x="8" y="22" w="%d" h="%d" param-id-start="%sSTART" '
               'param-id-stop="%sSTOP" selector-color="ffffc040">' % (w.title(frame + " Range"), inner_w,
                                                                       curve_h - 30, p, p))
        w.params += [p + "START", p + "STOP"]
        w.emit(depth + 3, '<curve-editor title=%s x="0" y="0" w="%d" h="%d" bg-color="%s" color="%s" '
               'glow-size="0.2" alpha-value="1">' % (w.title(frame + " Range_Child"), inner_w, curve_h - 30,
                                                    kit.FIELD_BG, ACCENT))
        for role, name in (("Curve", "RECORDER"), ("Remanence", "REMANENCE")):
            w.emit(depth + 4, '<multiple_params param="%s%s" title="%s"/>' % (p, name, role))
            w.params.append(p + name)
        w.emit(depth + 3, '</curve-editor>')
        w.emit(depth + 2, '</rangeselector>')
        w.emit(depth + 1, '</smartcomponent>')
        w.emit(depth, '</smartcomponent>')
    w.tab_groups.append((key + " Recorders", tabs, bodies))


PAGES = [("Oscillators", OSCILLATORS), ("Filter", FILTER), ("Modulation", MODULATION), ("Motion", motion),
         ("Play", PLAY), ("Effects", effects)]

# Settings of the engine's table that no control takes: the first LFO wave switch, which the
# engine does not read (the second one is the wave); the recorders' left and right, which it
# only stores; the pressure and hold the keyboard sends.
NOT_ON_SCREEN = {"LFO_WAVE", "AFTERTOUCH_CONTROL", "HOLD_CONTROL"} | {
    "COURBE%d_%s" % (n, side) for n in range(1, 5) for side in ("LEFT", "RIGHT")}


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "..", "data", "resources",
                                                             "Tessaly Zorv3_gui.xml")
    text, params = kit.build(PREFIX, ACCENT, "The mono synthesizer's screen: oscillators and mixer, filter and "
                             "envelopes, the\n     modulation matrix, the motion recorders, voices and arpeggiator, "
                             "effects and the vowel pad.", PAGES, "VOLUME", "tessaly/tools/tessaly_screen.py")
    settings = kit.content_settings(os.path.join(HERE, "..", "..", "data", "resources", "Tessaly Zorv3.xml"))
    missing = [s for s in settings if s not in params and s not in NOT_ON_SCREEN]
    assert not missing, missing
    kit.write(out, text, params)


if __name__ == "__main__":
    main()
