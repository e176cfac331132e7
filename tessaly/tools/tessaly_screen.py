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

from skinlib import (CELL_W, GAP, PAGE_H, WIDTH, BIPOLAR_PERCENT, PERCENT, Names, Section, cents,  # noqa: E402
                     integer_steps, interpolate, level_db, numbered, sampled, segments, synth_main, table, val)

n = Names()
PREFIX = "Tessaly"
ACCENT = "ffe67e22"

# What the engine is given, through the processor's curves: the cutoff from 40 Hz to 20 kHz,
# 50.09 Hz times 19.99 to twice the position, less 10.09 Hz; levels in dB; times in ms from
# its tables; tunings in semitones and cents; plain amounts in percent.
CUTOFF = val(40, 20000, "Hz", "Exp(5.9901)", 0)
UNIT = PERCENT
LEVEL = level_db(lambda p: interpolate([0, 0.45, 0.85, 1, 3, 6], p))


def two_sided(up, down):
    """A tuning ratio that reads the up table above the middle and the down table below it."""
    return lambda p: interpolate(up, 2 * (p - 0.5)) if p >= 0.5 else interpolate(down, 2 * (0.5 - p))


FINE = sampled(lambda p: cents(two_sided([1, 1.0001, 1.001, 1.01, 1.02, 1.0594631],
                                         [1, 0.9999, 0.999, 0.99, 0.98, 0.9438743])(p)), "ct", 1, count=160)
TUNE = sampled(lambda p: cents(two_sided([1, 1.0293, 1.0514631, 1.102462, 1.122462, 1.1892071],
                                         [1, 0.9715319, 0.9438743, 0.92, 0.89089, 0.848964])(p)), "ct", 0, count=160)
# The coarse tune of oscillators 2 and 3: trunc(24 c - 11.5) from the middle up, trunc(24 c - 12.5) below.
COARSE = integer_steps(lambda c: int(24 * c - 11.5) if c >= 0.5 else int(24 * c - 12.5), "st")
SUSTAIN = table([0, 0, 0, 10.78, 24.43, 39.21, 54.34, 72.43, 93.04, 98, 100], "%", 0)
GLIDE = table([0, 1.3, 8, 16, 24, 40, 120, 240, 450, 750, 2000], "s-ms", 1)
FILTER_ATTACK = table([0.52, 2, 5, 8, 10, 40, 65, 150, 230, 500, 830, 1100, 1500, 2500, 3500, 5000, 7300, 9000, 12000,
                       18000, 25000], "s-ms", 1)
FILTER_DECAY = table([0, 5, 10, 20, 50, 90, 130, 350, 600, 1200, 2100, 2600, 3600, 6500, 8500, 12500, 16500, 18000,
                      21000, 25000, 28000], "s-ms", 1)
AMP_ATTACK = table([0.52, 0.7, 1.1, 2.9, 5.4, 12, 20, 50, 96, 150, 272, 400, 688, 1076, 1600, 2263, 3340, 5000, 8000,
                    10000, 18000], "s-ms", 1)
AMP_DECAY = table([0, 5, 10, 16, 40.5, 90, 135, 250, 400, 900, 1200, 1800, 2500, 4600, 6668, 9162, 13100, 15000, 18000,
                   21000, 28000], "s-ms", 1)
LFO_RATE = table([0.0125, 0.25, 1, 4, 25, 50], "Hz", 2)
CHORUS_RATE = segments([(0, 0.0000001), (0.01, 0.1), (0.1, 0.2), (0.3, 1.0), (1, 5)], "Hz", 2)
TIME = segments([(0, 0.2), (0.1, 100), (0.5, 500), (0.8, 2000), (1, 5000)], "s-ms", 1)
# The arpeggio's step: the same times read from the other end.
ARP_TIME = segments([(0, 5000), (0.2, 2000), (0.5, 500), (0.9, 100), (1, 0.2)], "s-ms", 1)
_MATRIX = [-1, -0.8, -0.7, -0.6, -0.5, -0.4, -0.3, -0.2, -0.19, -0.18, -0.17, -0.16, -0.15, -0.14, -0.13, -0.12, -0.09,
           -0.08, -0.07, -0.06, -0.05, -0.04, -0.03, -0.02, -0.015, -0.0125, -0.01, -0.008, -0.006, -0.004, -0.002,
           -0.0005]
MATRIX_AMOUNT = table([100 * a for a in _MATRIX + [-a for a in reversed(_MATRIX)]], "%")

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
                n.K("LEVEL" + p, "Level", LEVEL)]
    if k == 1:
        controls += [n.T("SYNCHRO_OSC1", "Sync 2", "Free", "Synced")]
    else:
        # Oscillator 3's two low ranges tune four times as far: the processor's text says so.
        controls += [n.B("ACCORD" + p, "Coarse", COARSE, engine_text=k == 3),
                     n.B("FINE" + p, "Fine", FINE), n.T("KEYB" + p, "Keys")]
    return Section("Oscillator %d" % k, 4, controls)


OSCILLATORS = [
    [oscillator(1), oscillator(2), oscillator(3)],
    [Section("Mixer", 6, [n.T("ON_NOISE", "Noise"), n.T("ON_ROSE", "Colour", "White", "Pink"),
                          n.K("LEVEL_NOISE", "Noise lvl", LEVEL),
                   n.C("ON_EXT", "External", ["Off", "Feedback",
                                              "Input"], kind="bins"), n.K("defVolExt", "Ext. level", LEVEL),
                   n.T("SOFT_DIST", "Soft clip"), n.K("MIXE_MODULATION", "Mod mix", UNIT), n.T("MODUL_OSC", "Osc mod"),
                   n.T("MODUL_FILTRE", "Filter mod"), n.L("OVERLOAD_ON", "Overload")]),
     Section("Master", 4, [n.K("VOLUME", "Volume", LEVEL), n.B("TUNE", "Tune", TUNE), n.K("DETUNE_VOIES", "Detune", UNIT),
                    n.T("ON_A440", "A 440")])],
]

FILTER = [
    [Section("Filter", 5, [n.K("CUT_OFF", "Cutoff", CUTOFF), n.K("EMPHASIS", "Emphasis"),
                           n.K("AMOUNT", "Env amount"),
                    n.T("KEYB_FOLLOW1_ON", "Key 1/3"), n.T("KEYB_FOLLOW2_ON", "Key 2/3")]),
     Section("Filter envelope", 3, [n.K("TEMPS_ATTAQUE_VCF", "Attack", FILTER_ATTACK),
                                    n.K("TEMPS_DECAY_VCF", "Decay", FILTER_DECAY),
                             n.K("LEVEL_SUSTAIN_VCF", "Sustain", SUSTAIN)])],
    [Section("Amplifier envelope", 5, [n.K("TEMPS_ATTAQUE_VCA", "Attack", AMP_ATTACK),
                                       n.K("TEMPS_DECAY_VCA", "Decay", AMP_DECAY),
                                n.K("LEVEL_SUSTAIN_VCA", "Sustain", SUSTAIN), n.T("ON_RELEASE", "Release"),
                                n.T("PEDAL_RELEASE", "Pedal rel.")])],
]


def matrix(first):
    controls = []
    for k in range(first, first + 4):
        controls += [n.C("MODULATION%02d_INPUT" % k, "%d from" % k, SOURCES, span=2, kind="steps"),
                     n.C("MODULATION%02d_OUTPUT" % k, "%d to" % k, DESTINATIONS, span=2, kind="steps"),
                     n.B("MODULATION%02d_AMOUNT" % k, "Amount", MATRIX_AMOUNT)]
    return Section("Matrix slots %d-%d" % (first, first + 3), 5, controls)


MODULATION = [
    [matrix(1), matrix(5), Section("Matrix", 1, [n.T("TRAPPE_MODUL", "Matrix")])],
    [Section("LFO", 3, [n.K("LFO_RATE", "Rate", LFO_RATE, engine_text=True),
                        n.C("LFO_WAVE_EXT", "Wave", LFO_WAVES, kind="bins"),
                        n.T("LFO_SYNC", "Tempo")]),
     Section("Controllers", 6, [n.B("PITCH_WHEEL_CONTROL", "Pitch whl", BIPOLAR_PERCENT),
                                n.K("MODULATION_WHEEL_CONTROL", "Mod wheel", UNIT),
                         n.K("FOOT_WHEEL_CONTROL", "Pedal", UNIT),
                         n.K("PITCH_BEND_COARSE", "Bend", val(0, 12, "st", precision=0)),
                         n.T("PITCH_BEND_ACTIF", "Bend")])],
]

PLAY = [
    [Section("Voices", 5, [n.T("POLY_ON", "Poly"), n.T("UNISSON_ON", "Unison"),
                           n.C("NBR_VOIES", "Voices", VOICES, kind="steps"),
                    n.C("MODE_ZONE", "Priority", ["Low", "High", "Last"], kind="steps"),
                    n.C("MODE_LEGATO", "Legato", ["Off", "On", "Glide"], kind="bins")]),
     Section("Glide", 3, [n.K("PORTAMENTO", "Time", GLIDE), n.T("ON_GLIDE", "Glide"), n.T("PEDAL_GLIDE", "Pedal")])],
    [Section("Arpeggiator", 7, [n.T("ARP_PLAY", "Arpeggio"),
                         n.C("ARP_MODE", "Order", ["As played", "Random", "Up-down", "Down", "Up"], kind="bins"),
                         n.K("ARP_SPEED", "Speed", ARP_TIME, engine_text=True), n.T("ARP_SYNC", "Tempo"),
                         n.C("ARP_HOLD", "Hold", ["Off", "Legato", "On"], kind="bins"),
                         n.C("ARP_OCTAVE", "Octaves", numbered(5), kind="bins"),
                         n.C("ARP_REPEAT", "Repeats", numbered(5), kind="bins")])],
]

EFFECTS_SECTIONS = [
    [Section("Chorus", 5, [n.T("ON_CHORUS", "Chorus"), n.C("TYPE_CHORUS", "Type", ["1", "2", "3"], kind="bins"),
                    n.K("SPEED_CHORUS", "Rate", CHORUS_RATE), n.K("DEPTH_CHORUS", "Depth", UNIT),
                    n.K("DRY_WET_CHORUS", "Dry/wet")])],
    [Section("Delay", 5, [n.T("ON_DELAI", "Delay"), n.T("SYNC_DELAI", "Tempo"), n.K("DRY_WET_DELAI", "Dry/wet"),
                   n.K("SPEED_DELAI_LEFT", "Time L", TIME, engine_text=True),
                   n.K("DEPTH_DELAI_LEFT", "Feedback L", UNIT),
                   n.K("SPEED_DELAI_RIGHT", "Time R", TIME, engine_text=True),
                   n.K("DEPTH_DELAI_RIGHT", "Feedback R", UNIT)])],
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
           for vowel in VOWELS], name="Vowel pad")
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
        curve_y = w.rows(depth + 1, page, [[Section("Recorder %d" % k, 8, recorder_controls(k))]], y=0, stretch=True)
        p = "COURBE%d_" % k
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
               'glow-size="0.2" alpha-value="1" param-tooltip="0" tooltip="Recorder %d: draw the recording on it">'
               % (w.title(frame + " Range_Child"), inner_w, curve_h - 30, ACCENT, k))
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
