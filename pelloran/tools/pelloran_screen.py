#!/usr/bin/env python3
"""Writes the large modular synthesizer's screen, data/resources/"Pelloran Zorv3_gui.xml".

One page per group of modules. Every module is a framed section with its knobs and switches
and the patch points of its inputs: a patch point is a selector over the module output that
feeds the input ("None" for no cable). The lamps the engine drives (the sequencer's steps and
clock, the LFO cycles, the filters' audio inputs, the followers' triggers, the audio inputs)
sit beside the controls of their module. Every control binds the engine's parameter of that
name.

Usage: pelloran_screen.py [output.xml]   (default: the shipped file in data/resources)
"""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "skin"))

from skinlib import (GAP, NAME_TEXT, PAGE_H, VALUE_TEXT, WIDTH, Blank, Choice, Names, Section, above,  # noqa: E402
                     at_least, cents, mirror, numbered, pct, sampled, segments, staircase, steps, synth_main, val)

n = Names()
PREFIX = "Pelloran"
ACCENT = "ff2ecc71"

# What the engine is given, through the processor's curves: times in ms, levels
# and gains in dB, frequencies in Hz, tunings in semitones and cents, amounts
# and plain levels in percent.
POWER_TIME = val(0, 14 ** 4 - 1, "s-ms", "Exp(%.7f)" % (4 * math.log(14)))       # 14^(4x) - 1
POWER_TIME_69 = val(0, (14 ** 4 - 1) * 6.9, "s-ms", "Exp(%.7f)" % (4 * math.log(14)))
RELEASE_TIME = segments([(0, 13.8), (0.05, 207), (0.2, 2070), (0.7, 34500), (1, 483000)], "s-ms")
LEVEL_DB = segments([(0, -100), (0.05, -80), (0.5, -12), (1, 12)], "dB", 1)
# The same to a whole decibel, in narrow cells.
NARROW_DB = segments([(0, -100), (0.05, -80), (0.5, -12), (1, 12)], "dB", 0)
GAIN_DB = segments([(0, -60), (0.2, -20), (0.5, 0), (0.8, 6), (1, 24)], "dB", 1)
FILTER_FREQ = segments([(0, 20), (0.05, 40), (0.2, 200), (0.3, 1000), (1, 22045)], "Hz", 0)
# The resonance 0 to 20 as a share of its top.
RESONANCE = segments([(0, 0), (0.1, 20), (0.5, 90), (0.8, 99), (1, 100)], "%", 0)
PULSE_WIDTH = segments([(0, 0), (0.1, 1), (0.5, 25), (0.9, 49), (1, 50)], "%", 0)
RING_FREQ = segments([(0, 0.01), (0.05, 5), (0.2, 50), (0.3, 500), (1, 5000)], "Hz")
LFO_RATE = segments([(0, 0.00625), (0.1, 0.025), (0.2, 0.1), (0.3, 1), (1, 20)], "Hz")
SAMPLE_RATE = segments([(0, 0.0625), (0.1, 0.25), (0.2, 1), (0.3, 10), (1, 200)], "Hz")
FOLLOWER_TIME = segments([(0, 2), (0.1, 10), (0.2, 30), (0.7, 50), (1, 300)], "s-ms")
START_DELAY = segments([(0, 0), (0.1, 100), (0.2, 500), (0.7, 1000), (1, 3000)], "s-ms")
SUSTAIN_TIME = segments([(0, 0), (0.1, 25), (0.5, 125), (0.8, 500), (1, 1250)], "s-ms")
CHORUS_DELAY = segments([(0, 0), (0.3, 1), (0.5, 5), (0.8, 20), (1, 30)], "s-ms", 2)
MOD_RATE = segments([(0, 0.0000001), (0.01, 0.1), (0.1, 0.2), (0.3, 5), (1, 15)], "Hz")
STEREO_RATE = segments([(0, 0.00000001), (0.01, 0.01), (0.1, 0.02), (0.3, 0.5), (1, 1.5)], "Hz")
# The key follower's slope 0 to 4 (with its plateaus) as a share of the key's own.
FOLLOWER_SLOPE = segments([(0, 0), (0.075, 50), (0.175, 50), (0.2, 100), (0.3, 100), (0.45, 200), (0.55, 200),
                           (0.7, 300), (0.8, 300), (0.95, 400), (1, 400)], "%", 0)
# A note number, 0 to 127, rounded as the engine reads it.
NOTE = val(0, 127, precision=0)
SHIFTER = val(2, 1024, "Hz", "Exp(%.7f)" % (9 * math.log(2)), 1)


def bipolar_amount(d):
    """The inner table of the bipolar amounts (d from the middle, 0 to 0.5), in percent."""
    if d < 0.05:
        a = 0.0019999999 * d
    elif d < 0.3:
        a = 0.99959993 * d - 0.049879998
    elif d < 0.45:
        a = 2.333334 * d - 0.4500002
    else:
        a = 7.9999976 * d - 2.9999988
    return 100 * a if a >= 0.00009 else 0.0


def fine_tune(d):
    """The inner table of the fine tunes (d from the middle, 0 to 0.5): the ratio's departure from 1."""
    if d < 0.1:
        return 0.0050000004 * d
    if d < 0.2:
        return 0.025 * d - 0.0019999999
    if d < 0.3:
        return 0.16999999 * d - 0.030999996
    return 0.19731548 * d - 0.03919465


AMOUNT = mirror(bipolar_amount, "%")
FINE = sampled(lambda p: cents(1 + fine_tune(p - 0.5)) if p > 0.5 else cents(1 - fine_tune(0.5 - p)), "ct", 1)
# A step row's semitones: trunc(24 x + 0.5) - 12.
STEP_SEMITONES = staircase([0] + [(k + 0.5) / 24 for k in range(24)], list(range(-12, 13)), "st")

# The engine's patch sources in their order (source k is cable position k + 1; 0 is no cable).
SOURCES = ([name for n in range(1, 10) for name in ("O%d saw" % n, "O%d pulse" % n, "O%d sine" % n, "O%d tri" % n,
                                                    "O%d sync" % n)] +
           ["Filter %d" % n for n in range(1, 5)] + ["VCA1 env",
                                                     "VCA2 env"] + ["Aux%d env" % n for n in range(1, 7)] +
           ["Mix %d" % n for n in range(1, 17)] + ["Follow %d" % n for n in range(1, 5)] +
           ["Key gate", "Key rel."] + ["F.trig %d" % n for n in range(1, 5)] +
           ["Mod whl", "Velocity", "Pressure", "T.dly 1", "T.dly 2",
            "White 1", "White 2", "Pink 1", "Pink 2", "Noise LP", "Noise HP"] +
           ["L%d %s" % (n, w) for n in (1, 2) for w in ("sine", "saw", "sq.", "tri", "rnd")] +
           ["Seq r%d" % n for n in range(1, 5)] + ["Seq clk"] + ["Seq g%d" % n for n in range(1, 9)] +
           ["Pad1 X", "Pad1 Y", "Pad2 X", "Pad2 Y", "Play", "Stop", "L1 gate", "L2 gate"] +
           ["O%d gate" % n for n in range(1, 10)] + ["In gate1", "In gate2", "Audio L", "Audio R"] +
           [name for n in range(1, 5) for name in ("E.fol %d" % n, "E.gate %d" % n, "E.inv %d" % n)] +
           ["S&H 1", "S&H 2", "Ring mod", "Formant", "Shift up", "Shift dn", "Shift mx", "Out L", "Out R"])
assert len(SOURCES) == 159, len(SOURCES)
CABLE = ["None"] + SOURCES

KEY_CHOICE = ["LFO", "Off", "K1", "K2", "K3", "K4"]
KEY_CHOICE_FILTER = ["Off", "K1", "K2", "K3", "K4"]
SEQ_CHOICE = ["Off", "S1", "S2", "S3", "S4"]
RANGES = ["Low", "-2 oct", "-1 oct", "Tuned", "+1 oct", "+2 oct"]
FILTER_TYPES = ["LP 12", "BP 12", "Notch", "HP 12", "Low shelf", "Hi shelf", "Bell"]


def cable(param, label):
    return n.C(param, label, CABLE, kind="steps")


def oscillator(k):
    p = "_OSC%d" % k
    return Section("Oscillator %d" % k, 4, [
        n.C("RANGE" + p, "Range", RANGES, kind="bins"), n.B("FREQ" + p, "Tune step", steps(-12, 12, "st")),
        n.B("ACCORD" + p, "Coarse", steps(-12, 12, "st")), n.B("TUNE" + p, "Fine", FINE),
        n.T("RANGE_ACCORD" + p, "Steps", "Oct-5th", "Semis"), n.K("WIDTH" + p, "Width", PULSE_WIDTH),
        n.C("CHOIX_KEYB" + p, "Keys", KEY_CHOICE, kind="steps"),
        n.C("CHOIX_SEQ" + p, "Sequencer", SEQ_CHOICE, kind="steps")] +
        [n.B("AMOUNT_FM%d%s" % (k, p), "FM %d" % k, AMOUNT) for k in range(1, 6)] +
        [n.B("AMOUNT_PWM%d%s" % (k, p), "PWM %d" % k, AMOUNT) for k in (1, 2)] + [n.T("SYNC_ON" + p, "Sync")] +
        [cable("IN_FM%d%s" % (k, p), "FM %d in" % k) for k in range(1, 6)] +
        [cable("IN_PWM%d%s" % (k, p), "PWM %d in" % k) for k in (1, 2)] + [cable("IN_SYNC" + p, "Sync in")])


def oscillator_page(first):
    return [[oscillator(k) for k in range(first, first + 3)]]


def filter_section(k):
    p = "_FILTRE%d" % k
    return Section("Filter %d" % k, 4, [
        n.C("SELECT" + p, "Kind", ["Multimode",
                                   "Ladder", "Coupler"], bounds=[0.0, 0.25, above(0.75)], writes=[0.0, 0.5, 1.0]),
        n.C("TYPE" + p, "Type", FILTER_TYPES, kind="bins"),
        n.K("FREQ" + p, "Cutoff", FILTER_FREQ), n.K("RES" + p, "Resonance", RESONANCE), n.B("GAIN" + p, "Gain", GAIN_DB),
        n.B("AMOUNT_GAIN" + p, "Gain mod", AMOUNT),
        n.C("CHOIX_KEYB" + p, "Keys", KEY_CHOICE_FILTER, kind="steps"),
        n.C("CHOIX_SEQ" + p, "Sequencer", SEQ_CHOICE, kind="steps")] +
        [n.B("AMOUNT_FM%d%s" % (k, p), "FM %d" % k, AMOUNT) for k in range(1, 4)] +
        [n.B("AMOUNT_RES" + p, "Input 4", AMOUNT)] +
        [cable("IN_FM%d%s" % (k, p), "FM %d in" % k) for k in range(1, 4)] + [cable("IN_RM1" + p, "Input 4 in")] +
        [cable("INPUT" + p, "Audio in"), n.L("LED_FILTER_CUTOFF%d" % k, "Audio")])


FILTERS = [[filter_section(1), filter_section(2), filter_section(3)]]

BANK = [
    [Section("Filter bank", 15,
    [n.K("RES_GAIN_BANDE%d" % b, "Gain %d" % b, GAIN_DB) for b in range(1, 15)] +
      [n.K("RES_VOLUME", "Level", NARROW_DB)] +
      [n.K("RES_QUAL_BANDE%d" % b, "Width %d" % b) for b in range(1, 15)], cell_w=60)],
    [Section("Noise", 4, [n.K("FREQ_NOISE_PASSE_HAUT", "High-pass", FILTER_FREQ),
                          cable("INPUT_NOISE_PASSE_HAUT", "HP mod in"),
                   n.K("FREQ_NOISE_PASSE_BAS", "Low-pass", FILTER_FREQ), cable("INPUT_NOISE_PASSE_BAS", "LP mod in")]),
     Section("Ring modulator", 5, [n.K("RINGMOD_FREQ", "Frequency", RING_FREQ), n.K("RINGMOD_DEPTH", "Depth"),
                                   n.B("RINGMOD_FM_AMOUNT", "FM", AMOUNT),
                            n.B("RINGMOD_DEPTH_AMOUNT", "Depth mod", AMOUNT),
                            n.T("RINGMOD_SURECH", "Quality", "Normal", "High"),
                            cable("INPUT_AUDIO_RINGMOD", "Audio in"), cable("INPUT_MULT_RINGMOD", "Mult. in"),
                            cable("INPUT_FM_RINGMOD", "FM in"), cable("INPUT_DEPTH_RINGMOD", "Depth in")])],
]


def envelope(name, title):
    controls = [n.K("TEMPS_ATTAQUE_" + name, "Attack", POWER_TIME_69), n.K("TEMPS_DECAY_" + name, "Decay", POWER_TIME_69),
                n.K("NIVEAU_SUSTAIN_" + name, "Sustain"), n.K("TEMPS_RELEASE_" + name, "Release", RELEASE_TIME),
                n.K("TEMPS_SLOP_" + name, "Slope", POWER_TIME), n.K("NIVEAU_SLOP_" + name, "Slope lvl"),
                n.T("BOUCLAGE_" + name, "Loop"), n.T("RETRIGG_" + name, "Retrigger"),
                cable("IN_TRIGG_ADSR_" + name, "Gate in")]
    return Section(title, 3, controls, cell_h=70)


ENVELOPES = [
    [envelope("VCA1", "VCA 1 envelope"), envelope("VCA2", "VCA 2 envelope"),
     envelope("AUX1", "Aux envelope 1"), envelope("AUX2", "Aux envelope 2")],
    [envelope("AUX%d" % n, "Aux envelope %d" % n) for n in range(3, 7)],
]


def vca(k):
    p = "_VCA%d" % k
    return Section("VCA %d" % k, 5, [n.K("VOLUME" + p, "Level", LEVEL_DB), n.B("AMOUNT_AM" + p, "AM", AMOUNT),
                                     n.B("ROUTAGE_PAN" + p, "Pan"),
                              cable("INPUT" + p, "Audio in"), cable("INPUT_AM" + p, "AM in"),
                              n.T("CHORUS" + p, "Chorus"), n.T("DELAI" + p, "Delay"), n.T("RES" + p, "Bank"),
                              n.T("CLIP" + p, "Clip")])


OUTPUTS = [
    [vca(1), vca(2)],
    [Section("Keyboard", 8, [n.C("CHOIX_NBR_POLYPHONIE", "Voices", numbered(12) + ["16", "32"], kind="round"),
                      n.C("POLYPHONIE", "Mode", ["Mono", "Unison", "Poly"], kind="bins"), n.T("LEGATO", "Legato"),
                      n.T("RETRIGG", "Retrigger"), n.K("PORTAMENTO", "Glide", POWER_TIME),
                      n.T("PORTAMENTO_ON", "Glide"),
                      n.K("DETUNE_VOIES", "Detune"), n.T("SELECT_A440", "A 440"),
                      n.K("COARSE_BENDER_OSC", "Bend osc", val(1, 48, "st", "Steps(47)", 0)),
                      n.K("COARSE_BENDER_FILTRE", "Bend filter", val(1, 16, "st", precision=1)),
                      n.B("PITCH_WHEEL_CONTROL", "Pitch whl"), n.K("MODULATION_WHEEL_CONTROL", "Mod wheel"),
                      n.K("NBR_NOTES_RELEASE", "Releases", staircase([0] + [(k + 0.5) / 63 for k in range(63)],
                                                                    list(range(1, 65))))]),
     Section("Master", 2, [n.K("VOLUME_GENERAL", "Volume", GAIN_DB), n.B("TUNE_GENERAL", "Tune", FINE),
                           n.L("LED_INPUT_LEFT", "Input L"),
                    n.L("LED_INPUT_RIGHT", "Input R")])],
]


def mixer_page():
    rows = [[cable("INPUT%d_SUPERMIXE" % c, "In %d" % c) for c in range(1, 17)],
            [n.K("GAIN%d_SUPERMIXE" % c, "Gain %d" % c, NARROW_DB) for c in range(1, 17)],
            [cable("IN_AM%d_SUPERMIXE" % c, "AM in %d" % c) for c in range(1, 17)],
            [n.B("GAIN_AM%d_SUPERMIXE" % c, "AM %d" % c, AMOUNT) for c in range(1, 17)],
            [n.T("CLIP%d_SUPERMIXE" % c, "Clip") for c in range(1, 17)],
            [n.T("INV%d_SUPERMIXE" % c, "Invert") for c in range(1, 17)],
            [Blank()] + [n.T("LINK%d_SUPERMIXE" % c, "Link") for c in range(2, 17)]]
    return [[Section("Mixer with 16 channels", 16, [c for row in rows for c in row], cell_w=60, cell_h=66)]]


def lfo(k):
    p = "_LFO%d" % k
    return Section("LFO %d" % k, 4, [n.K("RATE" + p, "Rate", LFO_RATE, engine_text=True),
                                     n.C("SYNC_TEMPO" + p, "Clock", ["Slow", "Free", "Tempo"], kind="bins"),
                              n.K("WIDTH" + p, "Width", PULSE_WIDTH), n.K("DELAI" + p, "Delay", START_DELAY),
                              n.K("FADE" + p, "Fade", POWER_TIME_69),
                              n.B("AMOUNT_FM" + p, "FM", AMOUNT), n.B("AMOUNT_PWM" + p, "PWM", AMOUNT),
                              n.L("LED_LFO%d" % k, "Cycle"),
                              cable("INPUT_FM" + p, "FM in"), cable("INPUT_PWM" + p, "PWM in"),
                              cable("IN_TRIGG" + p, "Trigger in")])


def sample_hold(k):
    p = "SAMPLE%d_" % k
    return Section("Sample and hold %d" % k, 3, [n.K(p + "RATE", "Rate", SAMPLE_RATE), n.K(p + "GLIDE", "Glide", POWER_TIME),
                                                 n.T(p + "TRIGG", "Trigger"),
                                         cable("INPUT_SAMPLE%d" % k, "Signal in"),
                                         cable("INPUT_FM_SAMPLE%d" % k, "FM in"),
                                         cable("INPUT_TRIGG_SAMPLE%d" % k, "Trigger in")])


MODULATORS = [
    [lfo(1), lfo(2)],
    [sample_hold(1), sample_hold(2),
     Section("Trigger delay", 3, [n.K("TEMPS1_TRIGG_DELAI1", "Time 1", START_DELAY),
                                  n.K("TEMPS2_TRIGG_DELAI1", "Time 2", START_DELAY),
                           n.C("MODE_TRIGG_DELAI1", "Mode", ["Separate", "Parallel", "Series"], kind="bins"),
                           cable("INPUT1_TRIGG_DELAI1", "In 1"), cable("INPUT2_TRIGG_DELAI1", "In 2")])],
]


def follower(k):
    return Section("Env follower %d" % k, 3, [n.K("SUIVEUR%d_TEMPS" % k, "Time", FOLLOWER_TIME, engine_text=True),
                                              n.K("SUIVEUR%d_SEUIL" % k, "Threshold", LEVEL_DB),
                                       n.T("SUIVEUR%d_MODE" % k, "Mode", "Short", "Long"),
                                       cable("INPUT_SUIVEUR%d" % k, "Audio in"),
                                       cable("INPUT_CONTROL_SUIVEUR%d" % k, "Control in"),
                                       n.L("LED_ENV_FOLLOW%d" % k, "Trigger")], cell_h=70)


def key_follower(k):
    # The glide and bend switches: three positions by thirds (follower 4's glide turns at a half).
    glide = n.C("PORTAMENTO_SUIVIT%d" % k, "Glide", ["Glide", "Steps", "Off"],
                **({} if k != 4 else {"bounds": [0.0, 0.5, at_least(2 / 3)], "writes": [0.25, 0.58, 0.84]}))
    return Section("Key follower %d" % k, 4, [n.K("SEUIL_SUIVIT%d" % k, "Threshold", NOTE),
                                              n.K("PENTE_SUIVIT%d" % k, "Slope", FOLLOWER_SLOPE),
                                       n.K("PIVOT_SUIVIT%d" % k, "Pivot", NOTE), glide,
                                       n.K("SEUIL_INF_TRIG%d" % k, "Trig low", NOTE),
                                       n.K("SEUIL_SUP_TRIG%d" % k, "Trig high", NOTE),
                                       n.C("PITCH_BEND_SUIVIT%d" % k, "Bend", ["Up", "Inverted", "Off"])],
                   cell_h=70, cell_w=58)


FOLLOWERS = [[follower(n) for n in range(1, 5)], [key_follower(n) for n in range(1, 5)]]


def formant_band(k):
    return Section("Band %d" % k, 3, [n.K("FORMANT%d_FREQ" % k, "Frequency", FILTER_FREQ),
                                      n.K("FORMANT%d_GAIN" % k, "Gain", GAIN_DB),
                               n.K("FORMANT%d_RES" % k, "Resonance", RESONANCE),
                               n.B("FORMANT%d_FM_AMOUNT" % k, "Freq mod", AMOUNT),
                               n.B("FORMANT%d_GM_AMOUNT" % k, "Gain mod", AMOUNT),
                               n.B("FORMANT%d_RM_AMOUNT" % k, "Res mod", AMOUNT),
                               cable("INPUT_FMOD%d_FORMANT" % k, "Freq in"),
                               cable("INPUT_GMOD%d_FORMANT" % k, "Gain in"),
                               cable("INPUT_RMOD%d_FORMANT" % k, "Res in")], cell_h=70)


SHAPERS = [
    [Section("Formant filter", 2, [n.C("FORMANT_VOYELLE", "Vowel", ["a", "e", "i", "o", "u"], kind="steps"),
                            n.B("FORMANT_VM_AMOUNT", "Vowel mod", AMOUNT), cable("INPUT_AUDIO_FORMANT", "Audio in"),
                            cable("INPUT_VM_FORMANT", "Vowel in")], cell_h=70)] +
    [formant_band(n) for n in (1, 2, 3)],
    [formant_band(4),
     Section("Frequency shifter", 5, [n.K("BODSHIFT_FREQ", "Shift", SHIFTER, engine_text=True),
                                      n.C("BODSHIFT_RANGE", "Range", numbered(5), kind="bins"),
                               n.K("BODSHIFT_DEPTH", "Depth")] +
      [n.B("BODSHIFT_FM_AMOUNT%d" % k, "Mod %d" % k, AMOUNT) for k in (1, 2, 3)] +
      [cable("INPUT_BOD_SHIFT", "Audio in")] +
      [cable("INPUT_FM%d_BOD_SHIFT" % k, "Mod %d in" % k) for k in (1, 2, 3)], cell_h=70)],
]

NEXT_STEP = ["Stop"] + ["Step %d" % s for s in range(1, 9)] + ["Random"]


def sequencer(w, depth, page):
    """The eight steps (their lamps, three rows of values, their successors and lengths) beside
    the clock and the rows' settings."""
    steps = [n.L("LED_SEQ_STEP%d" % s, "Step %d" % s) for s in range(1, 9)]
    for r in (1, 2, 3):
        steps += [n.B("SORTIE%d_PAS%d_SEQUENCEUR" % (r, s), "Row %d" % r, STEP_SEMITONES)
                  for s in range(1, 9)]
    steps += [n.C("SUIVANT_PAS%d_SEQUENCEUR" % s, "Next", NEXT_STEP, kind="bins") for s in range(1, 9)]
    # The pulses a step lasts: trunc(7 x + 1.5), 1 to 8.
    length = staircase([0] + [(k + 0.5) / 7 for k in range(7)], list(range(1, 9)))
    steps += [n.K("ATTENTE_PAS%d_SEQUENCEUR" % s, "Length", length) for s in range(1, 9)]
    sw, _ = w.section(depth, page, Section("Steps", 8, steps, cell_w=66, cell_h=70), GAP, 4)
    clock = [n.T("ON_LFO_SEQUENCEUR", "Start"), n.T("OFF_LFO_SEQUENCEUR", "Stop"), n.L("LED_OSC_FREQ", "Clock"),
             n.K("RATE_LFO_SEQUENCEUR", "Rate", LFO_RATE, engine_text=True),
             n.T("SYNC_TEMPO_SEQUENCEUR", "Clock", "Tempo", "Free"),
             n.B("AMOUNT_FM_LFO_SEQUENCEUR", "Rate mod", AMOUNT), n.K("TEMPS_SUSTAIN_SEQUENCEUR", "Sustain", SUSTAIN_TIME),
             n.T("PROGRESSION_SEQUENCEUR", "Order", "Forward", "Pendulum"),
             n.C("TYPE_SORTIE4_SEQUENCEUR", "Row 4", numbered(12, 0), kind="bins")] + \
        [n.K("LISSAGE%d_SEQUENCEUR" % r, "Smooth %d" % r, POWER_TIME) for r in range(1, 5)] + \
        [n.T("SET_LIGNE%d_SEQUENCEUR" % r, "Set row %d" % r) for r in (1, 2, 3)]
    x = GAP + sw + GAP
    cols = (WIDTH - GAP - x - 8) // 66
    _, ch = w.section(depth, page, Section("Clock and rows", cols, clock, cell_w=66, cell_h=70), x, 4)
    inputs = [cable("INPUT_FM_LFO_SEQUENCEUR", "Rate in"), cable("INPUT_TRIG_ON_LFO_SEQUENCEUR", "Start in"),
              cable("INPUT_TRIG_OFF_LFO_SEQUENCEUR", "Stop in"), cable("INPUT_TRIG_NEXT_SEQUENCEUR", "Next in")] + \
        [cable("IN_TRIG_LIGNE%d_SEQUENCEUR" % r, "Row %d in" % r) for r in (1, 2, 3)]
    w.section(depth, page, Section("Clock inputs", cols, inputs, cell_w=66, cell_h=70), x, 4 + ch + 6)


def sequencer_steps(w, depth, page):
    """Each step's pulse switches and its jump: a switch and a trigger input that make it the next step."""
    controls = [n.T("LIAISON_PAS%d_SEQUENCEUR" % s, "End pulse", "Pulse", "Tie") for s in range(1, 9)] + \
        [n.T("REPET_PAS%d_SEQUENCEUR" % s, "Repeat", "Pulse", "Hold") for s in range(1, 9)] + \
        [n.T("SET_PAS%d_SEQUENCEUR" % s, "Jump %d" % s) for s in range(1, 9)] + \
        [cable("INPUT_TRIG_SET%d_SEQUENCEUR" % s, "Jump %d in" % s) for s in range(1, 9)]
    w.section(depth, page, Section("Pulses and jumps of the steps", 8, controls, cell_w=120, cell_h=112), GAP, 4)


EFFECTS = [
    [Section("Stereo delay", 5, [n.T("DELAI_SYNC_TEMPO", "Clock", "Tempo", "Free"),
                                 n.K("DELAI_FREQ0", "Time L", START_DELAY, engine_text=True),
                          n.K("DELAI_FREQ1", "Time R", START_DELAY, engine_text=True),
                          n.K("DELAI_LEVEL0", "Feedback L", LEVEL_DB), n.K("DELAI_LEVEL1", "Feedback R", LEVEL_DB),
                          n.K("DELAI_CROSS0", "Cross L", LEVEL_DB), n.K("DELAI_CROSS1", "Cross R", LEVEL_DB),
                          n.K("DELAI_DRY", "Dry", LEVEL_DB), n.K("DELAI_WET", "Wet", LEVEL_DB)]),
     Section("Path effect", 2, [n.T("CHORUS_PHASER_SELECT", "Effect", "Chorus", "Phaser")])],
    [Section("Chorus", 4, [n.C("CHORUS_TYPE", "Type", ["Simple", "Middle", "Complex"], kind="bins"),
                           n.K("CHORUS_RATE", "Rate", MOD_RATE),
                    n.K("CHORUS_PROF", "Depth"), n.K("CHORUS_DELAI", "Delay", CHORUS_DELAY),
                    n.K("CHORUS_STEREO_RATE", "St. rate", STEREO_RATE),
                    n.K("CHORUS_STEREO_PROF", "St. depth"), n.K("CHORUS_DRY", "Dry", LEVEL_DB),
                    n.K("CHORUS_WET", "Wet", LEVEL_DB)]),
     Section("Phaser", 4, [n.C("PHASER_TYPE", "Stages", ["6", "12"], kind="bins"),
                           n.K("PHASER_SWEEP", "Sweep", FILTER_FREQ), n.K("PHASER_RES", "Resonance"),
                    n.K("PHASER_RATE", "Rate", MOD_RATE), n.K("PHASER_AMOUNT", "Amount"),
                    n.K("PHASER_STEREO_PROF", "St. depth"),
                    n.K("PHASER_WET", "Wet", LEVEL_DB)])],
]


def pads(w, depth, page):
    """The two X/Y pads, with the values the engine reports for them."""
    width = (WIDTH - 3 * GAP) // 2
    for k in (1, 2):
        x = GAP + (k - 1) * (width + GAP)
        key = "%s Pad %d" % (PREFIX, k)
        w.frame(depth, key + " Frame", "Pad %d: its X and Y are patch sources" % k, x, 4, width, PAGE_H - 8)
        size = min(width - 16, PAGE_H - 8 - 60)
        w.pad(depth + 1, key, (width - size) // 2, 24, size, ("PAD%d_X" % k, "PAD%d_Y" % k), name="Pad %d" % k)
        for i, axis in enumerate("XY"):
            name = "TEXT_2DPAD%d_%s" % (k, axis)
            w.emit(depth + 1, '<label title=%s x="%d" y="%d" w="60" h="16" text="%s" fontsize="11" text-justify="r" '
                   'text-color="%s"/>' % (w.title(key + " " + axis + " Name"), 8 + i * (width // 2), PAGE_H - 8 - 28,
                                         axis, NAME_TEXT))
            w.emit(depth + 1, '<param-label title=%s param="%s" x="%d" y="%d" w="80" h="16" %s fontsize="11" '
                   'text-justify="l" text-color="%s" param-tooltip="0"/>'
                   % (w.title(key + " " + axis), name, 74 + i * (width // 2), PAGE_H - 8 - 28,
                      val(0, 100, "%", precision=0).attributes(), VALUE_TEXT))
            w.bind(name)
        w.emit(depth, '</smartcomponent>')


PAGES = [("Osc 1-3", oscillator_page(1)), ("Osc 4-6", oscillator_page(4)), ("Osc 7-9", oscillator_page(7)),
         ("Filters", FILTERS), ("Bank", BANK), ("Envelopes", ENVELOPES), ("Outputs", OUTPUTS),
         ("Mixer", mixer_page()), ("LFOs", MODULATORS), ("Followers", FOLLOWERS), ("Shapers", SHAPERS),
         ("Sequence", sequencer), ("Seq steps", sequencer_steps), ("Pads", pads), ("Effects", EFFECTS)]

# Settings of the engine's table that no control takes: the selectors the engine only stores
# (the two TRANCHE banks and the filters' CHOIX switches).
NOT_ON_SCREEN = {"TRANCHE2U_%d" % n for n in range(1, 5)} | {"TRANCHE1U_%d" % n for n in range(1, 9)} | {
    "CHOIX_FILTRE%d" % n for n in (1, 2, 3)}


def main():
    synth_main(PREFIX, "Modular", ACCENT,
               "The large modular synthesizer's screen: its modules with their knobs, switches, patch points\n"
               "and lamps, one page per group of modules.",
               "pelloran/tools/pelloran_screen.py", "Pelloran Zorv3", PAGES, "VOLUME_GENERAL", NOT_ON_SCREEN)


if __name__ == "__main__":
    main()
