#!/usr/bin/env python3
"""Writes the poly synthesizer's screen, data/resources/"Orrery Zorv3_gui.xml".

Pages after the engine's sections: the two analogue oscillators and the four wave oscillators
(each with the wave the engine reports for it), the two filters with their envelopes, the vector
section (its pad with the mixer envelope's five points on it, the mixer and the architecture),
the two point envelopes, the modulation sources with the matrix amounts, the voices with their
pans, and the effects. Every control binds the engine's parameter of that name.

Usage: orrery_screen.py [output.xml]   (default: the shipped file in data/resources)
"""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "skin"))

from xml.sax.saxutils import quoteattr  # noqa: E402

from skinlib import (CELL_W, GAP, PAGE_H, WIDTH, BIPOLAR_PERCENT, PERCENT, Names, Section, at_least,  # noqa: E402
                     cents, decibels, interpolate, numbered, pct, sampled, staircase, steps, synth_main, table, val)

n = Names()
PREFIX = "Orrery"
ACCENT = "ffb07cc6"
# What the engine is given, in the processor's own curves: the cutoff in Hz,
# 8.3 Hz times 2 to the position times ten; the vector filter's 15.38 Hz times
# 1.084 to the hundredfold position; times in ms from the processor's tables;
# the fine tunes 0 to one semitone in cents; amounts and levels in percent.
CUTOFF = val(8.3, 8499.2, "Hz", "Exp(6.931472)", 0)
VS_CUTOFF = val(15.38, 15.38 * 1.084 ** 100, "Hz", "Exp(%.7f)" % (100 * math.log(1.084)), 0)
LEVEL = PERCENT
AMOUNT = BIPOLAR_PERCENT
SEMITONES = steps(-24, 24, "st")
FINE = sampled(lambda p: cents(1 + 0.059463095 * p), "ct", 0)
# The analogue oscillators' coarse tune: 64 steps up and 64 down.
UP = [0, 0, 1, 1, 1, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 6, 6, 6, 7, 7, 7, 8, 8, 9, 9, 9, 10, 10, 10, 11, 11, 12, 12, 12, 13,
      13, 13, 14, 14, 15, 15, 15, 16, 16, 16, 17, 17, 18, 18, 18, 19, 19, 19, 20, 20, 21, 21, 21, 22, 22, 22, 23, 23, 24]
DOWN = [24, 24, 23, 23, 23, 22, 22, 21, 21, 21, 20, 20, 20, 19, 19, 18, 18, 18, 17, 17, 17, 16, 16, 15, 15, 15, 14, 14,
        14, 13, 13, 12, 12, 12, 11, 11, 11, 10, 10, 9, 9, 9, 8, 8, 8, 7, 7, 6, 6, 6, 5, 5, 5, 4, 4, 3, 3, 3, 2, 2, 2, 1, 1,
        0]


def coarse_steps():
    """Stretch k (of 127) reads -DOWN[k] below 64/127, UP[k - 64] from there; the
    equal neighbours merge."""
    starts, values = [], []
    for k in range(128):
        start = 0.0 if k == 0 else (k / 127.00009 if k < 64 else 0.503937 + (k - 64) / 127.00009)
        value = -DOWN[k] if k < 64 else UP[k - 64]
        if not values or value != values[-1]:
            starts.append(start)
            values.append(value)
    return staircase(starts, values, "st")


COARSE = coarse_steps()
PULSE_WIDTH = table([100 * (1 - w) for w in (0.99, 0.897, 0.8, 0.74, 0.616, 0.5, 0.364, 0.248, 0.12, 0.071, 0.0)], "%", 0)
ATTACK = table([1.5, 2, 3, 8, 34, 92, 218, 870, 1300, 5014, 7400], "s-ms", 1)
DECAY = table([0.5, 1, 2, 10, 50, 220, 603, 1700, 4390, 9950, 11000], "s-ms", 1)
RELEASE = table([0.5, 0.7, 1.5, 10, 50, 352, 660, 1820, 4390, 8950, 11000], "s-ms", 1)
PORTAMENTO = table([0, 2, 20, 100, 500, 2000], "s-ms", 1)
LFO_RATE = table([0.00001, 0.0125, 0.02, 0.0833, 0.384, 1, 1.8, 3.84, 10, 25, 31.5], "Hz", 2)
POINT_TIME = table([11, 22, 53, 98, 153, 231, 334, 488, 713, 1038, 1524, 1992, 3129, 3700, 6017, 7900, 11931, 15200,
                    21340, 27435, 40000], "s-ms", 0)
MIXER_TIME = table([0, 57, 170, 348, 779, 1557, 3720, 11584, 22395, 40525], "s-ms", 0)
CHORUS_RATE = table([0.0001, 0.01, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 1.0], "Hz", 2)
DELAY_TIME = table([0, 10, 20, 50, 100, 200, 500, 700, 1000, 2000, 3000], "s-ms", 0)
ENV_AMOUNT = table([0.3, 9, 18.01, 27, 39, 48, 58, 70, 80, 90, 100], "st", 0)
KEY_TRACK = table([100 * k / 48 for k in (0, 3, 7, 12, 24, 48)], "%", 0)
# The master gain 0 to 3 in dB, read closely near silence.
VOLUME = sampled(lambda p: decibels(interpolate([0, 0.25, 0.5, 1, 3], p)), "dB", 1,
                 positions=[0, 0.001, 0.004, 0.01, 0.02, 0.04, 0.07, 0.1, 0.15, 0.2, 0.25] +
                 [0.25 + 0.75 * i / 24 for i in range(1, 25)])


def tune_factor(p):
    w = 63 * p
    if w < 2:
        return 0.002958 * w + 0.97
    if w < 21:
        return 0.001127 * w + 0.974
    if w < 42:
        return 0.0002958 * w + 0.99
    if w < 61:
        return 0.001158 * w + 0.954
    return 0.002958 * w + 0.846


TUNE = sampled(lambda p: cents(tune_factor(p)), "ct", 0,
               positions=sorted({i / 63 for i in range(64)} | {2 / 63 - 1e-6, 21 / 63 - 1e-6, 42 / 63 - 1e-6,
                                                               61 / 63 - 1e-6, 1.0}))

LOOP_MODES = numbered(7, 0)
REPEATS = numbered(8, 0)
VS_LFO_WAVES = ["Triangle", "Square", "Saw up", "Saw down", "Random"]
VOICES = numbered(8) + ["16", "32"]
# The matrix lines by the source each one carries, in the engine's order.
LINE_SOURCES = ["LFO 1", "LFO 2", "Pressure", "Velocity", "Key", "P.env 1", "P.env 2", "Mod wheel", "Main LFO",
                "Amp env", "Filter env"]


def wave_oscillator(k):
    p = "_OSC_TABLE%d" % k
    return Section("Wave %d" % k, 3, [n.K("WIDTH" + p, "Wave", steps(32, 127)), n.K("FINE_TUNE" + p, "Fine", FINE),
                                      n.B("COARSE_TUNE" + p, "Coarse", SEMITONES)])


def oscillators(w, depth, page):
    y = w.rows(depth, page, [
        [Section("Oscillator A", 5, [n.K("WIDTH_OSC1", "Width", PULSE_WIDTH), n.B("COARSE_TUNE_OSC1", "Coarse", COARSE),
                              n.T("SAW_OSC1", "Saw"), n.T("SQUARE_OSC1", "Square"),
                              n.T("SYNCHRO_OSC1", "Sync")]),
         Section("Oscillator B", 8, [n.K("WIDTH_OSC2", "Width", PULSE_WIDTH), n.B("COARSE_TUNE_OSC2", "Coarse", COARSE),
                              n.K("FINE_TUNE_OSC2", "Fine", FINE), n.T("SAW_OSC2", "Saw"), n.T("SQUARE_OSC2", "Square"),
                              n.T("TRIANGLE_OSC2", "Triangle"), n.T("LOFREQ_OSC2", "Low freq"),
                              n.T("KEYB_OSC2", "Keys")])]], stretch=True)
    # The wave oscillators, each over the wave the engine reports for it, the four across the page
    # and their waves down to its foot.
    x = GAP
    cell_w = ((WIDTH - 5 * GAP) // 4 - 8) // 3 // 2 * 2
    for k in range(1, 5):
        section = wave_oscillator(k)
        section.cell_w = cell_w
        sw, sh = w.section(depth, page, section, x, y)
        view_h = PAGE_H - 4 - (y + sh + 6)
        assert view_h >= 120, view_h
        w.curve(depth, "%s %s Wave %d View" % (PREFIX, page, k), "Wave %d" % k, x, y + sh + 6, sw, view_h,
                [("Curve", "WAVE_OSC_TABLE%d" % k)], element="curve-small-view",
                tooltip="The wave that wave oscillator %d plays" % k)
        x += sw + GAP


FILTERS = [
    [Section("Ladder filter", 6, [n.K("CUTOFF_FILTER", "Cutoff", CUTOFF), n.K("CUTOFF_FINE_FILTER", "Fine", FINE),
                                  n.K("RESONANCE_FILTER", "Resonance", pct()),
                           n.K("AMOUNT_ENVELOPPE_FILTER", "Env amount", ENV_AMOUNT),
                           n.K("KEYB_FILTER", "Keys", KEY_TRACK), n.T("NOISE_ON_FILTER_KAEL", "Noise")]),
     Section("Vector filter", 5, [n.K("VS_FILTER_CUT", "Cutoff", VS_CUTOFF),
                                  n.K("VS_FILTER_REZ", "Resonance", pct()),
                           n.C("VS_FILTER_TYPE", "Type", ["Low pass", "High pass", "Band pass", "Notch"],
                               kind="round"),
                           n.K("VS_FILTER_AMOUNT", "Env amount", pct()), n.T("NOISE_ON_FILTER_VS", "Noise")])],
    [Section("Filter envelope", 4, [n.K("ATTACK_ENV_FILTER", "Attack", ATTACK), n.K("DECAY_ENV_FILTER", "Decay", DECAY),
                             n.K("SUSTAIN_ENV_FILTER", "Sustain", LEVEL),
                             n.K("RELEASE_ENV_FILTER", "Release", RELEASE)]),
     Section("Amplifier envelope", 4, [n.K("ATTACK_ENV_VCA", "Attack", ATTACK), n.K("DECAY_ENV_VCA", "Decay", DECAY),
                                n.K("SUSTAIN_ENV_VCA", "Sustain", LEVEL), n.K("RELEASE_ENV_VCA", "Release", RELEASE)]),
     Section("Filter paths", 3, [n.T("PAD_MIXE_FILTRE_KAEL", "To ladder"), n.T("PAD_MIXE_FILTRE_VS", "To vector"),
                          n.T("FILTRE_VS_FILTRE_KAEL", "Routing", "Parallel", "Series")])],
]


def vector(w, depth, page):
    """The vector pad (the mix point and the five points of the mixer envelope on it) beside the
    mixer, the architecture and the mixer envelope's times."""
    y = w.rows(depth, page, [
        [Section("Architecture", 5, [n.C("SYNTH_MODE", "Voice", ["Analogue", "Vector", "Hybrid"], kind="round"),
                              n.C("SOURCE_AUDIO1", "Source 1", ["Wave 1", "Osc A", "None"], kind="round"),
                              n.C("SOURCE_AUDIO2", "Source 2", ["Wave 2", "Osc B", "None"], kind="round"),
                              n.C("SOURCE_AUDIO3", "Source 3", ["Wave 3", "None"], kind="round"),
                              n.C("SOURCE_AUDIO4", "Source 4", ["Wave 4", "None"], kind="round")])],
        [Section("Mixer", 3, [n.K("MIXER_OSCA", "Osc A", LEVEL), n.K("MIXER_OSCB", "Osc B", LEVEL),
                                n.K("MIXER_NOISE", "Noise", LEVEL)]),
         Section("Amplifier", 1, [n.K("VS_VCA_VOL", "Level", LEVEL)])],
        [Section("Mixer envelope", 5, [n.T("MIXER_ENV_ON", "Envelope"),
                                       n.C("MIXER_ENV_LOOP_MODE", "Loop", LOOP_MODES, kind="round"),
                                n.C("MIXER_ENV_LOOP_REPEAT", "Repeats", REPEATS, kind="round"),
                                n.K("MIXER_ENV_T1", "Time 1", MIXER_TIME), n.K("MIXER_ENV_T2", "Time 2", MIXER_TIME),
                                n.K("MIXER_ENV_T3", "Time 3", MIXER_TIME),
                                n.K("MIXER_ENV_T4", "Time 4", MIXER_TIME),
                                n.K("MIXER_ENV_T4A", "Release", MIXER_TIME)])]])
    x0 = GAP + 5 * CELL_W + 8 + GAP
    fw, fh = WIDTH - GAP - x0, PAGE_H - 8
    key = PREFIX + " Vector Pad"
    w.frame(depth, key + " Frame", "Vector pad: drag the mix point, or an envelope point", x0, 4, fw, fh)
    size = min(fw - 16, fh - 30)
    w.pad(depth + 1, key, (fw - size) // 2, 24, size, ("PAD_X", "PAD_Y"),
          [("%d" % k, "Point %d of the mixer envelope" % k, ("MIXER_ENV_PX%d" % k, "MIXER_ENV_PY%d" % k))
           for k in range(5)], name="Vector pad")
    w.emit(depth, '</smartcomponent>')
    assert y <= PAGE_H + 6


def point_envelope(k):
    p = "_ENV%d" % k
    return Section("Point envelope %d" % k, 6, [
        n.K("NIVEAU_POINT0" + p, "Level 0"), n.K("TEMPS_POINT1" + p, "Time 1", POINT_TIME),
        n.K("NIVEAU_POINT1" + p, "Level 1"), n.K("TEMPS_POINT2" + p, "Time 2", POINT_TIME),
        n.K("NIVEAU_POINT2" + p, "Level 2"), n.K("TEMPS_POINT3" + p, "Time 3", POINT_TIME),
        n.K("NIVEAU_POINT3" + p, "Level 3"), n.K("TEMPS_POINT4" + p, "Time 4", POINT_TIME)] +
        ([n.K("NIVEAU_POINT4" + p, "Level 4")] if k == 1 else []) +
        [n.K("TEMPS_POINT4A" + p, "Release", POINT_TIME), n.C("VS_ENV%d_LOOP_MODE" % k, "Loop", LOOP_MODES, kind="round"),
         n.C("VS_ENV%d_LOOP_REPEAT" % k, "Repeats", REPEATS, kind="round")])


ENVELOPES = [[point_envelope(1), point_envelope(2)]]

MODULATION = [
    [Section("LFO", 5, [n.K("SPEED_LFO", "Rate", LFO_RATE, engine_text=True), n.T("SYNCHRO_LFO", "Tempo"),
                        n.T("TRIANGLE_LFO", "Triangle"), n.T("SAW_LFO", "Saw"), n.T("SQUARE_LFO", "Square")]),
     Section("Vector LFO 1", 3, [n.K("VS_LFO1_RATE", "Rate", LFO_RATE, engine_text=True), n.T("VS_LFO1_SYNC", "Tempo"),
                          n.C("VS_LFO1_WAVE", "Wave", VS_LFO_WAVES, kind="round")]),
     Section("Vector LFO 2", 3, [n.K("VS_LFO2_RATE", "Rate", LFO_RATE, engine_text=True), n.T("VS_LFO2_SYNC", "Tempo"),
                          n.C("VS_LFO2_WAVE", "Wave", VS_LFO_WAVES, kind="round")])],
    [Section("Wheel", 6, [n.K("WHEEL_LFO_NOISE", "LFO/noise", engine_text=True), n.T("WHEEL_FREQ_A", "Freq A"),
                          n.T("WHEEL_FREQ_B", "Freq B"),
                   n.T("WHEEL_PW_A", "Width A"), n.T("WHEEL_PW_B", "Width B"), n.T("WHEEL_FILTRE", "Filter")]),
     Section("Poly modulation", 5, [n.K("POLY_ENV_FILTER", "Filter env"), n.K("POLY_OSC_B", "Osc B"),
                             n.T("POLY_FREQ_A", "Freq A"), n.T("POLY_PW_A", "Width A"),
                             n.T("POLY_FILTRE", "Filter")])],
    [Section("Matrix amounts", 11, [n.K("MATRIX_AMOUNT%d" % (k + 1), source, LEVEL) if k in (0, 1, 6, 7, 8)
                             else n.B("MATRIX_AMOUNT%d" % (k + 1), source, AMOUNT)
                             for k, source in enumerate(LINE_SOURCES)])],
]

# The destinations of a matrix line, bit by bit of its mask: the column
# headers (groups over their columns) and each column's full name.
DESTINATION_GROUPS = [(0, 4, "Wave pitch"), (4, 2, "Mix pad"), (6, 1, "Vec."), (7, 1, "Env"), (8, 2, "LFO 1"),
                      (10, 2, "LFO 2"), (12, 1, "Vec."), (13, 1, "Env"), (15, 2, "Osc pitch"), (17, 2, "Osc level"),
                      (19, 2, "Osc width"), (22, 2, "Ladder")]
DESTINATIONS = [("1", "Pitch of wave 1"), ("2", "Pitch of wave 2"), ("3", "Pitch of wave 3"),
                ("4", "Pitch of wave 4"), ("X", "Mix point X"), ("Y", "Mix point Y"),
                ("Cut", "Cutoff of the vector filter"), ("1", "Point envelope 1's times"), ("Rate", "Rate of LFO 1"),
                ("Lvl", "Level of LFO 1"), ("Rate", "Rate of LFO 2"), ("Lvl", "Level of LFO 2"),
                ("Amp", "Level of the vector path"), ("2", "Point envelope 2's times"), ("Pan", "Pan"),
                ("A", "Pitch of oscillator A"), ("B", "Pitch of oscillator B"), ("A", "Level of oscillator A"),
                ("B", "Level of oscillator B"), ("A", "Width of oscillator A"), ("B", "Width of oscillator B"),
                ("Noise", "Noise level"), ("Cut", "Cutoff of the ladder filter"),
                ("Amp", "Level of the analogue path")]
assert len(DESTINATIONS) == 24
# The processor reads a line's mask from its normalised value times 2^24.
MASK_SCALE = 16777216


def matrix(w, depth, page):
    """The eleven lines of the modulation matrix: each its source and a cell
    per destination (lit: the source modulates it); the lines' amounts are on
    the Modulation page. In the vector architecture the first eight lines and the first fifteen
    destinations act, in the hybrid one all of them."""
    key = PREFIX + " Matrix"
    w.frame(depth, key, "Modulation matrix: a lit cell sends the line's source to that destination",
            GAP, 4, WIDTH - 2 * GAP, PAGE_H - 8)
    cells_x, spacing, cell, row_h, top = 104, 36, 22, 38, 58
    for first, count, text in DESTINATION_GROUPS:
        w.label(depth + 1, "%s Group %d" % (key, first), cells_x + first * spacing - 4, 22, count * spacing, 14,
                text, 10, "ff9fb0c2")
    for bit, (text, name) in enumerate(DESTINATIONS):
        w.emit(depth + 1, '<label title=%s x="%d" y="38" w="%d" h="14" text=%s fontsize="10" text-justify="c" '
                          'text-color="ffe8edf2" tooltip=%s/>'
               % (w.title("%s Destination %d" % (key, bit)), cells_x + bit * spacing - 4, spacing, quoteattr(text),
                  quoteattr(name)))
    for k, source in enumerate(LINE_SOURCES):
        line = k + 1
        y = top + k * row_h
        w.label(depth + 1, "%s Line %d Name" % (key, line), 8, y + 3, 90, 16, source, 11, "ffe8edf2", "l")
        w.emit(depth + 1, '<matrixline title=%s param="MATRIX_LINE_%d" x="%d" y="%d" w="%d" h="%d" nb-column="24" '
                          'mask="0xFFFFFF" value-scale="%d" on-color="%s" off-color="ff2c3a48" mouse-to-parent="0" '
                          'param-tooltip="0" tooltip=%s/>'
               % (w.title("%s Line %d" % (key, line)), line, cells_x, y, 23 * spacing + cell, cell, MASK_SCALE,
                  ACCENT, quoteattr("%s: a lit cell sends it to that destination" % source)))
        w.bind("MATRIX_LINE_%d" % line)
    w.emit(depth, '</smartcomponent>')



def voices(w, depth, page):
    y = w.rows(depth, page, [
        [Section("Voices", 6, [n.C("NBR_VOICES", "Voices", VOICES, kind="round"),
                               n.C("MODE_JEUX", "Assign", numbered(5), kind="round"),
                        n.T("UNISSON", "Unison"), n.K("VOICE_DETUNE", "Detune"), n.T("LEGATO_ON", "Legato"),
                        n.T("SELECT_A440", "A 440")]),
         Section("Glide", 2, [n.K("PORTAMENTO", "Time", PORTAMENTO), n.T("PORTAMENTO_ON", "Glide")])],
        [Section("Keyboard", 8, [n.T("KEYBOARD_HOLD", "Hold"), n.T("RELEASE_ON", "Release"),
                          n.T("LEGACY_SUSTAIN", "Pedal", "Hold", "Release"), n.T("ADAPT_PROGRAM_ON", "Adapt"),
                          n.C("PITCH_BEND_RANGE", "Bend", ["%d st" % k for k in range(1, 13)],
                                   bounds=[0.0] + [at_least((k - 0.1) / 11) for k in range(1, 12)], kind="steps"),
                          n.K("COARSE_BENDER_OSC", "Bend oct."), n.B("PITCH_WHEEL_CONTROL", "Pitch whl", AMOUNT),
                          n.K("MODULATION_WHEEL_CONTROL", "Mod wheel", LEVEL),
                          n.K("FOOT_WHEEL_CONTROL", "Pedal", LEVEL), n.K("AFTERTOUCH_CONTROL", "Pressure", LEVEL)])]],
               stretch=True)
    pans = [n.B("VS_VCA_PAN0", "All")] + [n.B("VS_VCA_PAN%d" % k, "V %d" % k) for k in range(1, 33)]
    w.section(depth, page, Section("Pan of each voice", 17, pans, cell_w=56, cell_h=70), GAP, y)


EFFECTS = [
    [Section("Chorus", 5, [n.T("ON_CHORUS", "Chorus"),
                           n.C("CHORUS_TYPE", "Type", ["1", "2", "3"],
                               bounds=[0.0, at_least(0.23333333), at_least(0.56666666)], writes=[0.0, 0.4, 1.0]),
                           n.K("RATE_CHORUS", "Rate", CHORUS_RATE), n.K("DEPTH_CHORUS", "Depth"),
                           n.K("DRY_WET_CHORUS", "Dry/wet")]),
     Section("Master", 2, [n.K("VOLUME_GENERAL", "Volume", VOLUME), n.B("TUNE_GENERAL", "Tune", TUNE)])],
    [Section("Delay", 7, [n.T("ON_DELAY", "Delay"), n.T("SYNCHRO_DELAY", "Tempo"),
                   n.K("TIME_LEFT_DELAY", "Time L", DELAY_TIME, engine_text=True),
                   n.K("FEEDBACK_LEFT_DELAY", "Feedback L"),
                   n.K("TIME_RIGHT_DELAY", "Time R", DELAY_TIME, engine_text=True),
                   n.K("FEEDBACK_RIGHT_DELAY", "Feedback R"), n.K("DRY_WET_DELAY", "Dry/wet")])],
]

PAGES = [("Oscillators", oscillators), ("Filters", FILTERS), ("Vector", vector), ("Envelopes", ENVELOPES),
         ("Modulation", MODULATION), ("Matrix", matrix), ("Voices", voices), ("Effects", EFFECTS)]
NOT_ON_SCREEN = set()


def main():
    synth_main(PREFIX, "Poly synth", ACCENT,
               "The poly synthesizer's screen: oscillators, filters, the vector section, point envelopes,\n"
               "modulation, voices and effects.",
               "orrery/tools/orrery_screen.py", "Orrery Zorv3", PAGES, "VOLUME_GENERAL", NOT_ON_SCREEN)


if __name__ == "__main__":
    main()
