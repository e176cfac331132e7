#!/usr/bin/env python3
"""Writes the poly synthesizer's screen, data/resources/"Orrery Zorv3_gui.xml".

Pages after the engine's sections: the two analogue oscillators and the four wave oscillators
(each with the wave the engine reports for it), the two filters with their envelopes, the vector
section (its pad with the mixer envelope's five points on it, the mixer and the architecture),
the two point envelopes, the modulation sources with the matrix amounts, the voices with their
pans, and the effects. Every control binds the engine's parameter of that name.

Usage: orrery_screen.py [output.xml]   (default: the shipped file in data/resources)
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "skin"))

from xml.sax.saxutils import quoteattr  # noqa: E402

from skinlib import (CELL_W, GAP, PAGE_H, WIDTH, Names, Section, at_least, numbered, steps, synth_main,  # noqa: E402
                     val)

n = Names()
PREFIX = "Orrery"
ACCENT = "ffb07cc6"
# The processor's own ranges (its value texts): the cutoff in Hz, 8.3 Hz times
# 2 to the position times ten; positions read 0 to 99; levels 0 to 1.
CUTOFF = val(8.3, 8499.2, "Hz", "Exp(6.931472)", 0)
RANGE_99 = steps(0, 99)
LEVEL = val(0, 1, precision=2)
AMOUNT = val(-1, 1, precision=2)
SEMITONES = steps(-24, 24, "st")

LOOP_MODES = numbered(7, 0)
REPEATS = numbered(8, 0)
VS_LFO_WAVES = ["Triangle", "Square", "Saw up", "Saw down", "Random"]
VOICES = numbered(8) + ["16", "32"]
# The matrix lines by the source each one carries, in the engine's order.
LINE_SOURCES = ["LFO 1", "LFO 2", "Pressure", "Velocity", "Key", "P.env 1", "P.env 2", "Mod wheel", "Main LFO",
                "Amp env", "Filter env"]


def wave_oscillator(k):
    p = "_OSC_TABLE%d" % k
    return Section("Wave %d" % k, 3, [n.K("WIDTH" + p, "Position", steps(32, 127)), n.K("FINE_TUNE" + p, "Fine"),
                                      n.B("COARSE_TUNE" + p, "Coarse", SEMITONES)])


def oscillators(w, depth, page):
    y = w.rows(depth, page, [
        [Section("Oscillator A", 5, [n.K("WIDTH_OSC1", "Width"), n.B("COARSE_TUNE_OSC1", "Coarse"),
                              n.T("SAW_OSC1", "Saw"), n.T("SQUARE_OSC1", "Square"),
                              n.T("SYNCHRO_OSC1", "Sync")]),
         Section("Oscillator B", 8, [n.K("WIDTH_OSC2", "Width"), n.B("COARSE_TUNE_OSC2", "Coarse"),
                              n.K("FINE_TUNE_OSC2", "Fine"), n.T("SAW_OSC2", "Saw"), n.T("SQUARE_OSC2", "Square"),
                              n.T("TRIANGLE_OSC2", "Triangle"), n.T("LOFREQ_OSC2", "Low freq"),
                              n.T("KEYB_OSC2", "Keys")])]])
    # The wave oscillators, each over the wave the engine reports for it.
    x = GAP
    for k in range(1, 5):
        sw, sh = w.section(depth, page, wave_oscillator(k), x, y)
        w.curve(depth, "%s %s Wave %d View" % (PREFIX, page, k), "Wave %d" % k, x, y + sh + 6, sw, 120,
                [("Curve", "WAVE_OSC_TABLE%d" % k)], element="curve-small-view")
        x += sw + GAP
    assert y + sh + 6 + 120 <= PAGE_H


FILTERS = [
    [Section("Ladder filter", 6, [n.K("CUTOFF_FILTER", "Cutoff", CUTOFF), n.B("CUTOFF_FINE_FILTER", "Fine"),
                                  n.K("RESONANCE_FILTER", "Resonance", val(0, 10, precision=2)),
                           n.K("AMOUNT_ENVELOPPE_FILTER", "Env amount"), n.K("KEYB_FILTER", "Keys"),
                           n.T("NOISE_ON_FILTER_KAEL", "Noise")]),
     Section("Vector filter", 5, [n.K("VS_FILTER_CUT", "Cutoff", RANGE_99),
                                  n.K("VS_FILTER_REZ", "Resonance", RANGE_99),
                           n.C("VS_FILTER_TYPE", "Type", ["Low pass", "High pass", "Band pass", "Notch"],
                               kind="round"),
                           n.K("VS_FILTER_AMOUNT", "Env amount", RANGE_99), n.T("NOISE_ON_FILTER_VS", "Noise")])],
    [Section("Filter envelope", 4, [n.K("ATTACK_ENV_FILTER", "Attack"), n.K("DECAY_ENV_FILTER", "Decay"),
                             n.K("SUSTAIN_ENV_FILTER", "Sustain", LEVEL), n.K("RELEASE_ENV_FILTER", "Release")]),
     Section("Amplifier envelope", 4, [n.K("ATTACK_ENV_VCA", "Attack"), n.K("DECAY_ENV_VCA", "Decay"),
                                n.K("SUSTAIN_ENV_VCA", "Sustain", LEVEL), n.K("RELEASE_ENV_VCA", "Release")])],
    [Section("Filter paths", 3, [n.T("PAD_MIXE_FILTRE_KAEL", "To ladder"), n.T("PAD_MIXE_FILTRE_VS", "To vector"),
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
         Section("Amplifier", 1, [n.K("VS_VCA_VOL", "Level", RANGE_99)])],
        [Section("Mixer envelope", 5, [n.T("MIXER_ENV_ON", "Envelope"),
                                       n.C("MIXER_ENV_LOOP_MODE", "Loop", LOOP_MODES, kind="round"),
                                n.C("MIXER_ENV_LOOP_REPEAT", "Repeats", REPEATS, kind="round"),
                                n.K("MIXER_ENV_T1", "Time 1"), n.K("MIXER_ENV_T2", "Time 2"),
                                n.K("MIXER_ENV_T3", "Time 3"),
                                n.K("MIXER_ENV_T4", "Time 4"), n.K("MIXER_ENV_T4A", "Release")])]])
    x0 = GAP + 5 * CELL_W + 8 + GAP
    fw, fh = WIDTH - GAP - x0, PAGE_H - 8
    key = PREFIX + " Vector Pad"
    w.frame(depth, key + " Frame", "Vector pad: drag the mix point, or an envelope point", x0, 4, fw, fh)
    size = min(fw - 16, fh - 30)
    w.pad(depth + 1, key, (fw - size) // 2, 24, size, ("PAD_X", "PAD_Y"),
          [("%d" % k, "Point %d of the mixer envelope" % k, ("MIXER_ENV_PX%d" % k, "MIXER_ENV_PY%d" % k))
           for k in range(5)])
    w.emit(depth, '</smartcomponent>')
    assert y <= PAGE_H + 6


def point_envelope(k):
    p = "_ENV%d" % k
    return Section("Point envelope %d" % k, 6, [
        n.K("NIVEAU_POINT0" + p, "Level 0"), n.K("TEMPS_POINT1" + p, "Time 1"), n.K("NIVEAU_POINT1" + p, "Level 1"),
        n.K("TEMPS_POINT2" + p, "Time 2"), n.K("NIVEAU_POINT2" + p, "Level 2"), n.K("TEMPS_POINT3" + p, "Time 3"),
        n.K("NIVEAU_POINT3" + p, "Level 3"), n.K("TEMPS_POINT4" + p, "Time 4")] +
        ([n.K("NIVEAU_POINT4" + p, "Level 4")] if k == 1 else []) +
        [n.K("TEMPS_POINT4A" + p, "Release"), n.C("VS_ENV%d_LOOP_MODE" % k, "Loop", LOOP_MODES, kind="round"),
         n.C("VS_ENV%d_LOOP_REPEAT" % k, "Repeats", REPEATS, kind="round")])


ENVELOPES = [[point_envelope(1), point_envelope(2)]]

MODULATION = [
    [Section("LFO", 5, [n.K("SPEED_LFO", "Rate"), n.T("SYNCHRO_LFO", "Tempo"), n.T("TRIANGLE_LFO", "Triangle"),
                 n.T("SAW_LFO", "Saw"), n.T("SQUARE_LFO", "Square")]),
     Section("Vector LFO 1", 3, [n.K("VS_LFO1_RATE", "Rate", RANGE_99), n.T("VS_LFO1_SYNC", "Tempo"),
                          n.C("VS_LFO1_WAVE", "Wave", VS_LFO_WAVES, kind="round")]),
     Section("Vector LFO 2", 3, [n.K("VS_LFO2_RATE", "Rate", RANGE_99), n.T("VS_LFO2_SYNC", "Tempo"),
                          n.C("VS_LFO2_WAVE", "Wave", VS_LFO_WAVES, kind="round")])],
    [Section("Wheel", 6, [n.K("WHEEL_LFO_NOISE", "LFO/noise"), n.T("WHEEL_FREQ_A", "Freq A"),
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
                          'param-tooltip-name=%s/>'
               % (w.title("%s Line %d" % (key, line)), line, cells_x, y, 23 * spacing + cell, cell, MASK_SCALE,
                  ACCENT, quoteattr("Matrix line %d (%s)" % (line, source))))
        w.bind("MATRIX_LINE_%d" % line)
    w.emit(depth, '</smartcomponent>')



def voices(w, depth, page):
    y = w.rows(depth, page, [
        [Section("Voices", 6, [n.C("NBR_VOICES", "Voices", VOICES, kind="round"),
                               n.C("MODE_JEUX", "Assign", numbered(5), kind="round"),
                        n.T("UNISSON", "Unison"), n.K("VOICE_DETUNE", "Detune"), n.T("LEGATO_ON", "Legato"),
                        n.T("SELECT_A440", "A 440")]),
         Section("Glide", 2, [n.K("PORTAMENTO", "Time"), n.T("PORTAMENTO_ON", "Glide")])],
        [Section("Keyboard", 8, [n.T("KEYBOARD_HOLD", "Hold"), n.T("RELEASE_ON", "Release"),
                          n.T("LEGACY_SUSTAIN", "Pedal", "Hold", "Release"), n.T("ADAPT_PROGRAM_ON", "Adapt"),
                          n.C("PITCH_BEND_RANGE", "Bend", ["%d st" % k for k in range(1, 13)],
                                   bounds=[0.0] + [at_least((k - 0.1) / 11) for k in range(1, 12)], kind="steps"),
                          n.K("COARSE_BENDER_OSC", "Bend oct."), n.B("PITCH_WHEEL_CONTROL", "Pitch whl", AMOUNT),
                          n.K("MODULATION_WHEEL_CONTROL", "Mod wheel", LEVEL),
                          n.K("FOOT_WHEEL_CONTROL", "Pedal", LEVEL), n.K("AFTERTOUCH_CONTROL", "Pressure", LEVEL)])]])
    pans = [n.B("VS_VCA_PAN0", "All")] + [n.B("VS_VCA_PAN%d" % k, "V %d" % k) for k in range(1, 33)]
    w.section(depth, page, Section("Pan of each voice", 17, pans, cell_w=56, cell_h=70), GAP, y)


EFFECTS = [
    [Section("Chorus", 5, [n.T("ON_CHORUS", "Chorus"),
                           n.C("CHORUS_TYPE", "Type", ["1", "2", "3"],
                               bounds=[0.0, at_least(0.23333333), at_least(0.56666666)], writes=[0.0, 0.4, 1.0]),
                           n.K("RATE_CHORUS", "Rate"), n.K("DEPTH_CHORUS", "Depth"), n.K("DRY_WET_CHORUS", "Dry/wet")]),
     Section("Master", 2, [n.K("VOLUME_GENERAL", "Volume"), n.B("TUNE_GENERAL", "Tune")])],
    [Section("Delay", 7, [n.T("ON_DELAY", "Delay"), n.T("SYNCHRO_DELAY", "Tempo"), n.K("TIME_LEFT_DELAY", "Time L"),
                   n.K("FEEDBACK_LEFT_DELAY", "Feedback L"), n.K("TIME_RIGHT_DELAY", "Time R"),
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
