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

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "skin"))

from skinlib import CELL_W, GAP, PAGE_H, WIDTH, Names, Section, numbered, synth_main, val  # noqa: E402

n = Names()
PREFIX = "Tessaly"
ACCENT = "ffe67e22"

# The processor's own ranges (its value texts): the cutoff from 40 Hz to 20 kHz, 50.09 Hz times
# 19.99 to twice the position, less 10.09 Hz; plain amounts 0 to 1.
CUTOFF = val(40, 20000, "Hz", "Exp(5.9901)", 0)
UNIT = val(0, 1, precision=2)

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
VOICES = numbered(8) + ["16", "32"]
VOWELS = "AEIOU"


def oscillator(k):
    p = "_OSC%d" % k
    controls = [n.T("ON" + p, "Osc %d" % k), n.C("RANGE" + p, "Range", RANGES_3 if k == 3 else RANGES, kind="bins"),
                n.C("WAVE" + p, "Wave", WAVES_3 if k == 3 else WAVES, kind="bins"), n.K("WIDTH" + p, "Width"),
                n.K("LEVEL" + p, "Level")]
    if k == 1:
        controls += [n.T("SYNCHRO_OSC1", "Sync 2", "Free", "Synced")]
    else:
        controls += [n.B("ACCORD" + p, "Coarse", val(-12, 12, "st", precision=0)),
                     n.B("FINE" + p, "Fine"), n.T("KEYB" + p, "Keys")]
    return Section("Oscillator %d" % k, 4, controls)


OSCILLATORS = [
    [oscillator(1), oscillator(2), oscillator(3)],
    [Section("Mixer", 6, [n.T("ON_NOISE", "Noise"), n.T("ON_ROSE", "Colour", "White", "Pink"),
                          n.K("LEVEL_NOISE", "Noise lvl"),
                   n.C("ON_EXT", "External", ["Off", "Feedback",
                                              "Input"], kind="bins"), n.K("defVolExt", "Ext. level"),
                   n.T("SOFT_DIST", "Soft clip"), n.K("MIXE_MODULATION", "Mod mix", UNIT), n.T("MODUL_OSC", "Osc mod"),
                   n.T("MODUL_FILTRE", "Filter mod"), n.L("OVERLOAD_ON", "Overload")]),
     Section("Master", 4, [n.K("VOLUME", "Volume"), n.B("TUNE", "Tune", val(-5, 5, precision=2)), n.K("DETUNE_VOIES", "Detune", UNIT),
                    n.T("ON_A440", "A 440")])],
]

FILTER = [
    [Section("Filter", 5, [n.K("CUT_OFF", "Cutoff", CUTOFF), n.K("EMPHASIS", "Emphasis", val(0, 10, precision=1)), n.K("AMOUNT", "Env amount"),
                    n.T("KEYB_FOLLOW1_ON", "Key 1/3"), n.T("KEYB_FOLLOW2_ON", "Key 2/3")]),
     Section("Filter envelope", 3, [n.K("TEMPS_ATTAQUE_VCF", "Attack"), n.K("TEMPS_DECAY_VCF", "Decay"),
                             n.K("LEVEL_SUSTAIN_VCF", "Sustain")])],
    [Section("Amplifier envelope", 5, [n.K("TEMPS_ATTAQUE_VCA", "Attack"), n.K("TEMPS_DECAY_VCA", "Decay"),
                                n.K("LEVEL_SUSTAIN_VCA", "Sustain"), n.T("ON_RELEASE", "Release"),
                                n.T("PEDAL_RELEASE", "Pedal rel.")])],
]


def matrix(first):
    controls = []
    for k in range(first, first + 4):
        controls += [n.C("MODULATION%02d_INPUT" % k, "%d from" % k, SOURCES, span=2, kind="steps"),
                     n.C("MODULATION%02d_OUTPUT" % k, "%d to" % k, DESTINATIONS, span=2, kind="steps"),
                     n.B("MODULATION%02d_AMOUNT" % k, "Amount")]
    return Section("Matrix slots %d-%d" % (first, first + 3), 5, controls)


MODULATION = [
    [matrix(1), matrix(5), Section("Matrix", 1, [n.T("TRAPPE_MODUL", "Matrix")])],
    [Section("LFO", 3, [n.K("LFO_RATE", "Rate"), n.C("LFO_WAVE_EXT", "Wave", LFO_WAVES, kind="bins"),
                        n.T("LFO_SYNC", "Tempo")]),
     Section("Controllers", 6, [n.B("PITCH_WHEEL_CONTROL", "Pitch whl", val(-1, 1, precision=2)), n.K("MODULATION_WHEEL_CONTROL", "Mod wheel", UNIT),
                         n.K("FOOT_WHEEL_CONTROL", "Pedal", UNIT),
                         n.K("PITCH_BEND_COARSE", "Bend", val(0, 12, "st", precision=0)),
                         n.T("PITCH_BEND_ACTIF", "Bend")])],
]

PLAY = [
    [Section("Voices", 5, [n.T("POLY_ON", "Poly"), n.T("UNISSON_ON", "Unison"),
                           n.C("NBR_VOIES", "Voices", VOICES, kind="steps"),
                    n.C("MODE_ZONE", "Priority", ["Low", "High", "Last"], kind="steps"),
                    n.C("MODE_LEGATO", "Legato", ["Off", "On", "Glide"], kind="bins")]),
     Section("Glide", 3, [n.K("PORTAMENTO", "Time"), n.T("ON_GLIDE", "Glide"), n.T("PEDAL_GLIDE", "Pedal")])],
    [Section("Arpeggiator", 7, [n.T("ARP_PLAY", "Arpeggio"),
                         n.C("ARP_MODE", "Order", ["As played", "Random", "Up-down", "Down", "Up"], kind="bins"),
                         n.K("ARP_SPEED", "Speed"), n.T("ARP_SYNC", "Tempo"),
                         n.C("ARP_HOLD", "Hold", ["Off", "Legato", "On"], kind="bins"),
                         n.C("ARP_OCTAVE", "Octaves", numbered(5), kind="bins"),
                         n.C("ARP_REPEAT", "Repeats", numbered(5), kind="bins")])],
]

EFFECTS_SECTIONS = [
    [Section("Chorus", 5, [n.T("ON_CHORUS", "Chorus"), n.C("TYPE_CHORUS", "Type", ["1", "2", "3"], kind="bins"),
                    n.K("SPEED_CHORUS", "Rate"), n.K("DEPTH_CHORUS", "Depth", UNIT), n.K("DRY_WET_CHORUS", "Dry/wet")])],
    [Section("Delay", 5, [n.T("ON_DELAI", "Delay"), n.T("SYNC_DELAI", "Tempo"), n.K("DRY_WET_DELAI", "Dry/wet"),
                   n.K("SPEED_DELAI_LEFT", "Time L"), n.K("DEPTH_DELAI_LEFT", "Feedback L", UNIT),
                   n.K("SPEED_DELAI_RIGHT", "Time R"), n.K("DEPTH_DELAI_RIGHT", "Feedback R", UNIT)])],
    [Section("Vowel filter", 5, [n.T("ON_FORMANT_FILTER", "Vowels"), n.K("FORMANT_DRY_WET", "Dry/wet"),
                          n.K("FORMANT_Q", "Width"), n.T("FORMANT_LFO_ON", "Rotate"),
                          n.K("FORMANT_LFO_RATE", "Speed")])],
]


def effects(w, depth, page):
    w.rows(depth, page, EFFECTS_SECTIONS)
    # The vowel pad: the listening point (dragged on the pad, moved by the rotation) and the
    # five vowels (each pin dragged to where that vowel sits).
    x0 = GAP + 5 * CELL_W + 8 + GAP
    w_pad, h_pad = WIDTH - GAP - x0, PAGE_H - 8
    key = PREFIX + " Vowel Pad"
    w.frame(depth, key + " Frame", "Vowel pad: drag the point, or a vowel", x0, 4, w_pad, h_pad)
    size = min(w_pad - 16, h_pad - 30)
    w.pad(depth + 1, key, (w_pad - size) // 2, 24, size, ("FORMANT_LISTENER_X", "FORMANT_LISTENER_Y"),
          [(vowel, "Where the vowel %s sits" % vowel, ("FORMANT_%s_X" % vowel, "FORMANT_%s_Y" % vowel))
           for vowel in VOWELS])
    w.emit(depth, '</smartcomponent>')


def recorder_controls(k):
    p = "COURBE%d_" % k
    return [n.T(p + "READ", "Play"), n.T(p + "WRITE", "Record"), n.T(p + "LOOP", "Loop"),
            n.C(p + "DEST", "Goes to", DESTINATIONS, span=2, kind="steps"), n.K(p + "AMOUNT", "Amount"),
            n.B(p + "SPEED", "Speed"), n.C(p + "QUANT", "Steps", QUANTISE, kind="steps")]


def motion(w, depth, page):
    """The four recorders behind buttons of their own, each its curve over the page's width."""
    w.rows(depth, page, [[Section("Motion recorders", 2, [n.T("ON_MOTION_RECORDER", "Recorders"),
                                                         n.T("MOTION_REC_START_STOP", "Arm next")])]])
    key = PREFIX + " Motion"
    names = ["Recorder %d" % k for k in range(1, 5)]
    bodies = ["%s Page %s" % (key, name) for name in names]
    w.tabs(depth, key, names, bodies, x0=200, width=WIDTH - 200 - GAP)
    top = 104
    for k, body in enumerate(bodies, 1):
        w.body(depth, body, top, k == 1)
        _, h = w.section(depth + 1, page, Section("Recorder %d" % k, 8, recorder_controls(k)), GAP, 0)
        p = "COURBE%d_" % k
        curve_y = h + 6
        curve_h = PAGE_H - top - curve_y - 4
        frame = body + " Curve"
        w.frame(depth + 1, frame, "Recording (draw on it; drag the handles to set the played stretch)", GAP,
                curve_y, WIDTH - 2 * GAP, curve_h)
        inner_w = WIDTH - 2 * GAP - 16
        w.emit(depth + 2, '<rangeselector title=%s x="8" y="22" w="%d" h="%d" param-id-start="%sSTART" '
               'param-id-stop="%sSTOP" selector-color="ffffc040">' % (w.title(frame + " Range"), inner_w,
                                                                      curve_h - 30, p, p))
        w.bind(p + "START", p + "STOP")
        w.emit(depth + 3, '<curve-editor title=%s x="0" y="0" w="%d" h="%d" bg-color="ff0f1318" color="%s" '
               'glow-size="0.2" alpha-value="1">' % (w.title(frame + " Range_Child"), inner_w, curve_h - 30, ACCENT))
        for role, name in (("Curve", "RECORDER"), ("Remanence", "REMANENCE")):
            w.emit(depth + 4, '<multiple_params param="%s%s" title="%s"/>' % (p, name, role))
            w.bind(p + name)
        w.emit(depth + 3, '</curve-editor>')
        w.emit(depth + 2, '</rangeselector>')
        w.emit(depth + 1, '</smartcomponent>')
        w.emit(depth, '</smartcomponent>')


PAGES = [("Oscillators", OSCILLATORS), ("Filter", FILTER), ("Modulation", MODULATION), ("Motion", motion),
         ("Play", PLAY), ("Effects", effects)]

# Settings of the engine's table that no control takes: the first LFO wave switch, which the
# engine does not read (the second one is the wave); the recorders' left and right, which it
# only stores; the pressure and hold the keyboard sends.
NOT_ON_SCREEN = {"LFO_WAVE", "AFTERTOUCH_CONTROL", "HOLD_CONTROL"} | {
    "COURBE%d_%s" % (k, side) for k in range(1, 5) for side in ("LEFT", "RIGHT")}


def main():
    synth_main(PREFIX, "Mono synth", ACCENT,
               "The mono synthesizer's screen: oscillators and mixer, filter and envelopes, the modulation\n"
               "matrix, the motion recorders, voices and arpeggiator, effects and the vowel pad.",
               "tessaly/tools/tessaly_screen.py", "Tessaly Zorv3", PAGES, "VOLUME", NOT_ON_SCREEN)


if __name__ == "__main__":
    main()
