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

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "scripts", "skin"))
import screen_kit as kit  # noqa: E402
from screen_kit import K, B, Toggle, Choice, quoteattr  # noqa: E402

PREFIX = "Orrery"
ACCENT = "ffb07cc6"

LOOP_MODES = kit.numbered(7, 0)
REPEATS = kit.numbered(8, 0)
VS_LFO_WAVES = ["Triangle", "Square", "Saw up", "Saw down", "Random"]
VOICES = [str(n) for n in range(1, 9)] + ["16", "32"]
# The matrix lines by the source each one carries, in the engine's order.
LINE_SOURCES = ["LFO 1", "LFO 2", "Pressure", "Velocity", "Key", "P.env 1", "P.env 2", "Mod wheel", "Main LFO",
                "Amp env", "Filter env"]


def wave_oscillator(n):
    p = "_OSC_TABLE%d" % n
    return ("Wave %d" % n, 3, [K("WIDTH" + p, "Position"), B("FINE_TUNE" + p, "Fine"),
                               K("COARSE_TUNE" + p, "Coarse", bipolar=True, low=-24, high=24, unit="st")])


def oscillators(w, depth, page):
    y = w.rows(depth, page, [
        [("Oscillator A", 5, [K("WIDTH_OSC1", "Width"), K("COARSE_TUNE_OSC1", "Coarse", bipolar=True, low=-24, high=24,
                                                           unit="st"),
                              Toggle("SAW_OSC1", "Saw"), Toggle("SQUARE_OSC1", "Square"),
                              Toggle("SYNCHRO_OSC1", "Sync")]),
         ("Oscillator B", 8, [K("WIDTH_OSC2", "Width"), K("COARSE_TUNE_OSC2", "Coarse", bipolar=True, low=-24, high=24,
                                                           unit="st"),
                              K("FINE_TUNE_OSC2", "Fine"), Toggle("SAW_OSC2", "Saw"), Toggle("SQUARE_OSC2", "Square"),
                              Toggle("TRIANGLE_OSC2", "Triangle"), Toggle("LOFREQ_OSC2", "Low freq"),
                              Toggle("KEYB_OSC2", "Keys")])]])
    # The wave oscillators, each over the wave the engine reports for it.
    x = kit.GAP
    for n in range(1, 5):
        title, cols, controls = wave_oscillator(n)
        sw, sh = w.section(depth, page, title, cols, controls, x, y)
        key = "%s %s Wave %d View" % (PREFIX, page, n)
        w.frame(depth, key, "Wave %d" % n, x, y + sh + 6, sw, 120)
        w.emit(depth + 1, '<curve-small-view title=%s x="8" y="22" w="%d" h="90" bg-color="%s" color="%s">'
               % (w.title(key + " Curve"), sw - 16, kit.FIELD_BG, ACCENT))
        w.emit(depth + 2, '<multiple_params param="WAVE_OSC_TABLE%d" title="Curve"/>' % n)
        w.params.append("WAVE_OSC_TABLE%d" % n)
        w.emit(depth + 1, '</curve-small-view>')
        w.emit(depth, '</smartcomponent>')
        x += sw + kit.GAP
    assert y + 100 + 6 + 120 <= kit.PAGE_H


FILTERS = [
    [("Ladder filter", 6, [K("CUTOFF_FILTER", "Cutoff"), B("CUTOFF_FINE_FILTER", "Fine"), K("RESONANCE_FILTER", "Resonance"),
                           K("AMOUNT_ENVELOPPE_FILTER", "Env amount"), K("KEYB_FILTER", "Keys"),
                           Toggle("NOISE_ON_FILTER_KAEL", "Noise")]),
     ("Vector filter", 5, [K("VS_FILTER_CUT", "Cutoff"), K("VS_FILTER_REZ", "Resonance"),
                           Choice("VS_FILTER_TYPE", "Type", ["Low pass", "High pass", "Band pass", "Notch"], kind="round"),
                           K("VS_FILTER_AMOUNT", "Env amount"), Toggle("NOISE_ON_FILTER_VS", "Noise")])],
    [("Filter envelope", 4, [K("ATTACK_ENV_FILTER", "Attack"), K("DECAY_ENV_FILTER", "Decay"),
                             K("SUSTAIN_ENV_FILTER", "Sustain"), K("RELEASE_ENV_FILTER", "Release")]),
     ("Amplifier envelope", 4, [K("ATTACK_ENV_VCA", "Attack"), K("DECAY_ENV_VCA", "Decay"),
                                K("SUSTAIN_ENV_VCA", "Sustain"), K("RELEASE_ENV_VCA", "Release")])],
    [("Filter paths", 3, [Toggle("PAD_MIXE_FILTRE_KAEL", "To ladder"), Toggle("PAD_MIXE_FILTRE_VS", "To vector"),
                          Toggle("FILTRE_VS_FILTRE_KAEL", "Routing", "Parallel", "Series")])],
]


def vector(w, depth, page):
    """The vector pad (the mix point and the five points of the mixer envelope on it) beside the
    mixer, the architecture and the mixer envelope's times."""
    y = w.rows(depth, page, [
        [("Architecture", 5, [Choice("SYNTH_MODE", "Voice", ["Analogue", "Vector", "Hybrid"], kind="round"),
                              Choice("SOURCE_AUDIO1", "Source 1", ["Wave 1", "Osc A", "None"], kind="round"),
                              Choice("SOURCE_AUDIO2", "Source 2", ["Wave 2", "Osc B", "None"], kind="round"),
                              Choice("SOURCE_AUDIO3", "Source 3", ["Wave 3", "None"], kind="round"),
                              Choice("SOURCE_AUDIO4", "Source 4", ["Wave 4", "None"], kind="round")])],
        [("Mixer", 3, [K("MIXER_OSCA", "Osc A"), K("MIXER_OSCB", "Osc B"), K("MIXER_NOISE", "Noise")]),
         ("Amplifier", 1, [K("VS_VCA_VOL", "Level")])],
        [("Mixer envelope", 5, [Toggle("MIXER_ENV_ON", "Envelope"), Choice("MIXER_ENV_LOOP_MODE", "Loop", LOOP_MODES, kind="round"),
                                Choice("MIXER_ENV_LOOP_REPEAT", "Repeats", REPEATS, kind="round"),
                                K("MIXER_ENV_T1", "Time 1"), K("MIXER_ENV_T2", "Time 2"), K("MIXER_ENV_T3", "Time 3"),
                                K("MIXER_ENV_T4", "Time 4"), K("MIXER_ENV_T4A", "Release")])]])
    x0 = kit.GAP + 5 * kit.CELL_W + 8 + kit.GAP
    fw, fh = kit.WIDTH - kit.GAP - x0, kit.PAGE_H - 8
    key = PREFIX + " Vector Pad"
    w.frame(depth, key + " Frame", "Vector pad: drag the mix point, or an envelope point", x0, 4, fw, fh)
    size = min(fw - 16, fh - 30)
    kit.pad_field(w, depth + 1, key, (fw - size) // 2, 24, size)
    w.emit(depth + 2, '<vocalfilter title=%s x="0" y="0" w="%d" h="%d" fg-color="%s">' % (w.title(key), size, size, ACCENT))
    for axis in "XY":
        w.emit(depth + 2, '<multiple_params param="PAD_%s"/>' % axis)
        w.params.append("PAD_" + axis)
    for k in range(5):
        w.emit(depth + 2, '<xyparameterpin title=%s x="0" y="0" w="22" h="22" text="%d" fontsize="12" bold="1" '
               'text-color="%s" bg-color="ffd8dce4" rounded-corners="1" rounded-corners-size="11" tooltip=%s>'
               % (w.title("%s Point %d" % (key, k)), k, kit.TAB_ON_TEXT,
                  quoteattr("Point %d of the mixer envelope" % k)))
        for axis in "XY":
            name = "MIXER_ENV_P%s%d" % (axis, k)
            w.emit(depth + 3, '<multiple_params param="%s"/>' % name)
            w.params.append(name)
        w.emit(depth + 2, '</xyparameterpin>')
    w.emit(depth + 2, '</vocalfilter>')
    w.emit(depth + 1, '</smartcomponent>')
    w.emit(depth, '</smartcomponent>')
    assert y <= kit.PAGE_H + 6


def point_envelope(n):
    p = "_ENV%d" % n
    return ("Point envelope %d" % n, 6, [
        K("NIVEAU_POINT0" + p, "Level 0"), K("TEMPS_POINT1" + p, "Time 1"), K("NIVEAU_POINT1" + p, "Level 1"),
        K("TEMPS_POINT2" + p, "Time 2"), K("NIVEAU_POINT2" + p, "Level 2"), K("TEMPS_POINT3" + p, "Time 3"),
        K("NIVEAU_POINT3" + p, "Level 3"), K("TEMPS_POINT4" + p, "Time 4")] +
        ([K("NIVEAU_POINT4" + p, "Level 4")] if n == 1 else []) +
        [K("TEMPS_POINT4A" + p, "Release"), Choice("VS_ENV%d_LOOP_MODE" % n, "Loop", LOOP_MODES, kind="round"),
         Choice("VS_ENV%d_LOOP_REPEAT" % n, "Repeats", REPEATS, kind="round")])


ENVELOPES = [[point_envelope(1), point_envelope(2)]]

MODULATION = [
    [("LFO", 5, [K("SPEED_LFO", "Rate"), Toggle("SYNCHRO_LFO", "Tempo"), Toggle("TRIANGLE_LFO", "Triangle"),
                 Toggle("SAW_LFO", "Saw"), Toggle("SQUARE_LFO", "Square")]),
     ("Vector LFO 1", 3, [K("VS_LFO1_RATE", "Rate"), Toggle("VS_LFO1_SYNC", "Tempo"),
                          Choice("VS_LFO1_WAVE", "Wave", VS_LFO_WAVES, kind="round")]),
     ("Vector LFO 2", 3, [K("VS_LFO2_RATE", "Rate"), Toggle("VS_LFO2_SYNC", "Tempo"),
                          Choice("VS_LFO2_WAVE", "Wave", VS_LFO_WAVES, kind="round")])],
    [("Wheel", 6, [K("WHEEL_LFO_NOISE", "LFO/noise"), Toggle("WHEEL_FREQ_A", "Freq A"), Toggle("WHEEL_FREQ_B", "Freq B"),
                   Toggle("WHEEL_PW_A", "Width A"), Toggle("WHEEL_PW_B", "Width B"), Toggle("WHEEL_FILTRE", "Filter")]),
     ("Poly modulation", 5, [K("POLY_ENV_FILTER", "Filter env"), K("POLY_OSC_B", "Osc B"),
                             Toggle("POLY_FREQ_A", "Freq A"), Toggle("POLY_PW_A", "Width A"),
                             Toggle("POLY_FILTRE", "Filter")])],
    [("Matrix amounts", 11, [K("MATRIX_AMOUNT%d" % (k + 1), source) if k in (0, 1, 6, 7, 8)
                             else B("MATRIX_AMOUNT%d" % (k + 1), source)
                             for k, source in enumerate(LINE_SOURCES)])],
]


def voices(w, depth, page):
    y = w.rows(depth, page, [
        [("Voices", 6, [Choice("NBR_VOICES", "Voices", VOICES, kind="round"), Choice("MODE_JEUX", "Assign", kit.numbered(5), kind="round"),
                        Toggle("UNISSON", "Unison"), K("VOICE_DETUNE", "Detune"), Toggle("LEGATO_ON", "Legato"),
                        Toggle("SELECT_A440", "A 440")]),
         ("Glide", 2, [K("PORTAMENTO", "Time"), Toggle("PORTAMENTO_ON", "Glide")])],
        [("Keyboard", 8, [Toggle("KEYBOARD_HOLD", "Hold"), Toggle("RELEASE_ON", "Release"),
                          Toggle("LEGACY_SUSTAIN", "Pedal", "Hold", "Release"), Toggle("ADAPT_PROGRAM_ON", "Adapt"),
                          Choice("PITCH_BEND_RANGE", "Bend", ["%d st" % n for n in range(1, 13)],
                                 bounds=[0.0] + [kit.at_least((n - 0.1) / 11) for n in range(1, 12)]),
                          K("COARSE_BENDER_OSC", "Bend oct."), B("PITCH_WHEEL_CONTROL", "Pitch whl"),
                          K("MODULATION_WHEEL_CONTROL", "Mod wheel"), K("FOOT_WHEEL_CONTROL", "Pedal"),
                          K("AFTERTOUCH_CONTROL", "Pressure")])]])
    pans = [B("VS_VCA_PAN0", "All")] + [B("VS_VCA_PAN%d" % k, "V %d" % k) for k in range(1, 33)]
    w.section(depth, page, "Pan of each voice", 17, pans, kit.GAP, y, cell_w=56, cell_h=70)


EFFECTS = [
    [("Chorus", 5, [Toggle("ON_CHORUS", "Chorus"), Choice("CHORUS_TYPE", "Type", ["1", "2", "3"], bounds=[0.0, kit.at_least(0.23333333), kit.at_least(0.56666666)],
                           writes=[0.0, 0.4, 1.0]),
                    K("RATE_CHORUS", "Rate"), K("DEPTH_CHORUS", "Depth"), K("DRY_WET_CHORUS", "Dry/wet")]),
     ("Master", 2, [K("VOLUME_GENERAL", "Volume"), B("TUNE_GENERAL", "Tune")])],
    [("Delay", 7, [Toggle("ON_DELAY", "Delay"), Toggle("SYNCHRO_DELAY", "Tempo"), K("TIME_LEFT_DELAY", "Time L"),
                   K("FEEDBACK_LEFT_DELAY", "Feedback L"), K("TIME_RIGHT_DELAY", "Time R"),
                   K("FEEDBACK_RIGHT_DELAY", "Feedback R"), K("DRY_WET_DELAY", "Dry/wet")])],
]

PAGES = [("Oscillators", oscillators), ("Filters", FILTERS), ("Vector", vector), ("Envelopes", ENVELOPES),
         ("Modulation", MODULATION), ("Voices", voices), ("Effects", EFFECTS)]

# Settings of the engine's table that no control takes: the matrix lines, whose values are
# masks of destinations (every bit a destination of that line's source) that no control of
# the framework edits on a normalised parameter.
NOT_ON_SCREEN = {"MATRIX_LINE_%d" % k for k in range(1, 12)}


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "..", "data", "resources",
                                                             "Orrery Zorv3_gui.xml")
    text, params = kit.build(PREFIX, ACCENT, "The poly synthesizer's screen: oscillators, filters, the vector "
                             "section, point\n     envelopes, modulation, voices and effects.", PAGES,
                             "VOLUME_GENERAL", "orrery/tools/orrery_screen.py")
    settings = kit.content_settings(os.path.join(HERE, "..", "..", "data", "resources", "Orrery Zorv3.xml"))
    missing = [s for s in settings if s not in params and s not in NOT_ON_SCREEN]
    assert not missing, missing
    kit.write(out, text, params)


if __name__ == "__main__":
    main()
