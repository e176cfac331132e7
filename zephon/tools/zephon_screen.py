#!/usr/bin/env python3
"""Writes the semi-modular synthesizer's screen, data/resources/"Zephon Zorv3_gui.xml".

One page per group of the engine's modules, each module a framed section holding its knobs and
switches and the patch points of its inputs. A patch point is a selector over what feeds the
input: "Unplugged" (nothing, not even the pre-wired source), "Normalled" (the source the panel
is wired to when no cable is plugged in) or one of the 63 module outputs. The curve generators'
shapes are drawn and edited on their own curves, with the generators' play positions over them;
the sequencer's steps light up as it runs.

Usage: zephon_screen.py [output.xml]   (default: the shipped file in data/resources)
"""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "skin"))

from skinlib import (GAP, PAGE_H, WIDTH, BIPOLAR_PERCENT, Blank, Names, Section, cents,  # noqa: E402
                     integer_steps, interpolate, numbered, sampled, steps, synth_main, table, val)

n = Names()
PREFIX = "Zephon"
ACCENT = "ff3fc1c9"

# What the engine is given, through the processor's tables (equal stretches of
# the position): tunings in semitones and cents, times in ms, frequencies in
# Hz, the volume in dB, amounts and shares in percent.
_FINE = [0.9438743, 0.9615, 0.9804, 0.9852, 0.99, 1, 1.01, 1.015, 1.02, 1.04, 1.0594631]
FINE = sampled(lambda p: cents(interpolate(_FINE, p)), "ct", 1, count=100)
PULSE_WIDTH = table([100 * w for w in (0.95, 0.9, 0.8, 0.7, 0.6, 0.5, 0.46, 0.38, 0.3, 0.2, 0.02)], "%", 0)
SEQ_WIDTH = table([100 * w for w in (0.001, 0.01, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.99)], "%", 1)
AMOUNT = table([100 * a for a in (0, 0.01, 0.025, 0.05, 0.1, 0.2, 0.3, 0.5, 0.7, 0.8, 1)], "%")
BIPOLAR = table([100 * a for a in (-1, -0.8, -0.7, -0.5, -0.3, -0.2, -0.1, -0.05, -0.025, -0.01, 0, 0.01, 0.025, 0.05,
                                   0.1, 0.2, 0.3, 0.5, 0.7, 0.8, 1)], "%")
DRY_WET = table([100 * a for a in (0, 0.01, 0.05, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.8, 1)], "%", 0)
LOW_FREQUENCY = table([0.03, 0.05, 0.1, 0.3, 0.5, 1, 3, 5, 10, 20, 30], "Hz", 2)
RATE = table([0.001, 0.1, 0.5, 1, 2, 5, 10, 12, 15, 20, 100], "Hz", 2)
LAG = table([0.01, 2, 5, 10, 20, 50, 100, 200, 500, 1000, 5000], "s-ms", 1)
ATTACK = table([0.5, 5, 10, 50, 100, 500, 1000, 5000, 10000], "s-ms", 1)
DECAY = table([1, 7, 20, 50, 100, 500, 1000, 5000, 30000], "s-ms", 1)
DELAY_TIME = table([1, 20, 50, 70, 100, 200, 500, 700, 1000, 2000, 3000], "s-ms", 0)
# The resonance of the 12 dB types, 0 to 1 as the processor shows it, in percent.
RESONANCE = table([5 * r for r in (0, 0.1, 0.2, 0.5, 1, 2, 3, 5, 10, 15, 20)], "%", 1)
CUTOFF = table([10, 30, 100, 300, 1000, 3000, 20000], "Hz", 0)
# The notch's frequency against the cutoff, in semitones.
NOTCH = sampled(lambda p: 12 * math.log2(interpolate([0.25, 0.33333334, 0.5, 1, 2, 3, 4], p)), "st", 1, count=60)
VOLUME = table([-200, -80, -60, -40, -30, -20, -10, 0, 5, 10, 20], "dB", 1)
# A step's semitones: trunc(48 v - 23.5) from the middle up, trunc(48 v - 24.5) below.
STEP = integer_steps(lambda v: int(48 * v - 23.5) if v >= 0.5 else int(48 * v - 24.5), "st")

# The engine's patch sources in their order (source k is cable position k + 2).
SOURCES = (["O%d %s" % (k, w) for k in (1, 2, 3) for w in ("sine", "saw", "tri", "square", "sync")] +
           ["Filter", "Env 1", "Env 2", "VCA", "Mixer 1", "Mixer 2", "Out R", "Out L", "Reverb R", "Ext. in",
            "Follower", "Ring mod", "Noise", "S&H clock", "S&H out", "Switch", "VP 1", "VP 3", "VP 5", "VP 7",
            "Curve 1", "Curve 2", "Curve 3", "Curve 4", "LFO sine", "LFO saw", "LFO square", "LFO clock", "LFO tri",
            "Seq bus 1", "Seq bus 2", "Seq bus 3", "Seq gate", "Seq clock", "Seq first", "Seq note 1",
            "Seq note 2", "Seq val 1", "Seq val 2", "Key pitch", "Key filter", "Trigger", "Gate", "Velocity",
            "Pressure", "Mod wheel", "Pitch bend", "Hold"])
assert len(SOURCES) == 63
CABLE = ["Unplugged", "Normalled"] + SOURCES
RANGES = ["Low", "-2 oct", "-1 oct", "Tuned", "+1 oct"]
VOICES = numbered(8) + ["16", "32"]
BUSES = ["Bus 3", "Bus 2", "Bus 1"]


def cable(param, label):
    return n.C(param, label, CABLE, kind="steps")


def oscillator(o):
    p = "_OSC%d" % o
    return Section("Oscillator %d" % o, 4, [
        n.C("RANGE" + p, "Range", RANGES, kind="bins"),
        n.B("COARSE_TUNE" + p, "Coarse", steps(-24, 24, "st")),
        n.B("FINE_TUNE" + p, "Fine", FINE), n.K("WIDTH" + p, "Width", PULSE_WIDTH),
        n.T("SYNCHRO" + p, "Sync", "Free", "Synced"), n.T("OSC%d_INVERT_SAW" % o, "Saw", "Up", "Down"),
        n.K("AMOUNT_PWM" + p, "PWM", AMOUNT), cable("IN_PWM" + p, "PWM in")] +
        [c for k in range(1, 5) for c in (n.K("AMOUNT_FM%d%s" % (k, p), "FM %d" % k, AMOUNT),
                                          cable("IN_FM%d%s" % (k, p), "FM %d in" % k))])


OSCILLATORS = [[oscillator(1), oscillator(2), oscillator(3)]]

FILTER_TYPES = ["Notch", "Band pass", "High pass", "Low 12 dB", "Low 24 dB"]
FILTER_AND_AMP = [
    [Section("Filter", 6, [n.C("TYPE_FILTER", "Type", FILTER_TYPES, kind="bins"),
                           n.K("COARSE_TUNE_FILTER", "Cutoff", CUTOFF),
                    n.B("FINE_TUNE_FILTER", "Fine", FINE), n.K("RESONANCE_FILTER", "Resonance", RESONANCE),
                    n.B("NOTCH_FREQ_FILTER", "Notch", NOTCH), Blank()] +
      [c for k in range(1, 6) for c in (n.K("AMOUNT_AUDIO%d_FILTER" % k, "Audio %d" % k, AMOUNT),
                                        cable("IN_AUDIO%d_FILTER" % k, "In %d" % k))] +
      [c for k in range(1, 4) for c in (n.K("AMOUNT_FM%d_FILTER" % k, "FM %d" % k, AMOUNT),
                                        cable("IN_FM%d_FILTER" % k, "FM %d in" % k))]),
     Section("Envelopes", 4, [n.K("ATTACK_ENVELOPPE1", "1 attack", ATTACK), n.K("DECAY_ENVELOPPE1", "1 decay", DECAY),
                       n.K("SUSTAIN_ENVELOPPE1", "1 sustain"), n.K("RELEASE_ENVELOPPE1", "1 release", DECAY),
                       n.K("ATTACK_ENVELOPPE2", "2 attack", ATTACK), n.K("RELEASE_ENVELOPPE2", "2 release", DECAY),
                       n.C("START_ENVELOPPES", "Start", ["Keys", "S&H"], kind="bins"),
                       n.C("CHOIX_TRIGG_ENVELOPPES", "Trigger", ["S&H", "Keys"], kind="bins"),
                       cable("IN_TRIGG_ENVELOPPE_ADSR", "1 trigger"), cable("IN_TRIGG_ENVELOPPE_ALL", "All trig.")])],
    [Section("Amplifier", 10, [n.K("AMOUNT_AUDIO1_VCA", "Audio 1", AMOUNT), cable("IN_AUDIO1_VCA", "In 1"),
                        n.K("AMOUNT_AUDIO2_VCA", "Audio 2", AMOUNT), cable("IN_AUDIO2_VCA", "In 2"),
                        n.K("AMOUNT_AM_LIN_VCA", "Lin. AM", AMOUNT), cable("IN_AM_LIN_VCA", "Lin. in"),
                        n.K("AMOUNT_AM_EXP_VCA", "Exp. AM", AMOUNT), cable("IN_AM_EXP_VCA", "Exp. in"),
                        n.T("MODE_AM1_VCA", "AM mode 1"), n.T("MODE_AM2_VCA", "AM mode 2")])],
]

MIXER_AND_EFFECTS = [
    [Section("Mixer", 5, [n.K("AMOUNT_AUDIO1_MIXER", "Audio 1", AMOUNT), cable("IN_AUDIO1_MIXER", "In 1"),
                   n.K("AMOUNT_AUDIO2_MIXER", "Audio 2", AMOUNT), cable("IN_AUDIO2_MIXER", "In 2"),
                   n.B("AMOUNT_PAN_MIXER", "Pan", BIPOLAR_PERCENT), cable("IN_PAN_MIXER", "Pan in"),
                   cable("IN_LEFT_MIXER", "Left in"), cable("IN_RIGHT_MIXER", "Right in")]),
     Section("Spring reverb", 3, [n.K("AMOUNT_LEFT_REVERB", "Left", AMOUNT),
                                  n.K("AMOUNT_RIGHT_REVERB", "Right", AMOUNT),
                           cable("IN_AUDIO_REVERB", "Reverb in")]),
     Section("Master", 4, [n.K("VOLUME_GENERAL", "Volume", VOLUME), n.B("TUNE_GENERAL", "Tune", FINE),
                           n.K("AMOUNT_EXTERNAL_AUDIO", "Ext. in", AMOUNT),
                    n.L("LED_EXTERNAL", "Ext. signal")])],
    [Section("Effects", 1, [n.T("TRAPPE_EFFETS", "Effects")]),
     Section("Chorus", 3, [n.K("RATE_CHORUS", "Rate", LOW_FREQUENCY), n.K("DEPTH_CHORUS", "Depth"),
                           n.K("DRY_WET_CHORUS", "Dry/wet", DRY_WET)]),
     Section("Delay", 6, [n.T("SYNCHRO_DELAY", "Tempo"), n.K("TIME_LEFT_DELAY", "Time L", DELAY_TIME, engine_text=True),
                          n.K("FEEDBACK_LEFT_DELAY", "Feedback L"),
                   n.K("TIME_RIGHT_DELAY", "Time R", DELAY_TIME, engine_text=True),
                   n.K("FEEDBACK_RIGHT_DELAY", "Feedback R"),
                   n.K("DRY_WET_DELAY", "Dry/wet", DRY_WET)])],
]

MODULATORS = [
    [Section("Noise", 2, [n.K("CUTOFFF_NOISE", "Colour", engine_text=True), n.K("LEVEL_NOISE", "Level")]),
     Section("Sample and hold", 3, [n.K("LEVEL_SAMPLE_HOLD", "Level"),
                                    n.K("RATE_SAMPLE_HOLD", "Rate", RATE, engine_text=True),
                             n.T("SYNCHRO_SAMPLE_HOLD", "Clock", "Tempo", "Free"),
                             cable("IN_AUDIO_SAMPLE_HOLD", "Signal in"), cable("IN_CLOCK_SAMPLE_HOLD", "Clock in")]),
     Section("Ring modulator", 3, [n.K("AMOUNT_AUDIO1_RINGMOD", "Audio 1", AMOUNT),
                                   n.K("AMOUNT_AUDIO2_RINGMOD", "Audio 2", AMOUNT),
                            n.T("SELECT_HQ_RINGMOD", "Quality", "Normal", "High"),
                            cable("IN_AUDIO1_RINGMOD", "In 1"), cable("IN_AUDIO2_RINGMOD", "In 2")]),
     Section("Follower", 1, [n.K("AMOUNT_AUDIO_ENV_FOLLOW", "Lag", LAG), cable("IN_AUDIO_ENV_FOLLOW", "Signal in")]),
     Section("Switch", 1, [cable("IN_A_ELECT_SWITCH", "A in"), cable("IN_B_ELECT_SWITCH", "B in"),
                    cable("IN_CLK_ELECT_SWITCH", "Clock in")])],
    [Section("Vibrato LFO", 7, [n.K("SPEED_LFO", "Rate", RATE, engine_text=True), n.T("SYNCHRO_LFO", "Tempo"),
                                n.K("DEPTH_VIBRATO", "Vibrato"),
                         n.K("DELAI_VIBRATO", "Delay", DELAY_TIME), n.K("AMOUNT_AM_LFO", "AM", AMOUNT),
                         cable("IN_EXTERNE_VIBRATO", "Vib. in"),
                         cable("IN_AM_LFO", "AM in")])],
]


def voltage_pair(first):
    second = first + 1
    label = "%d-%d" % (first, second) if first < 7 else "7"
    name = "%d_%d" % (first, second) if first < 7 else "7"
    controls = [n.K(("MIXE_%s" if first < 7 else "LEVEL_%s") % name + "_VOLTAGE_PROCESSOR",
                    "Mix" if first < 7 else "Level"),
                n.K("LAG_%s_VOLTAGE_PROCESSOR" % name, "Lag"),
                n.B("AMOUNT_AM_%d_VOLTAGE_PROCESSOR" % first, "AM", BIPOLAR),
                n.T("INV_%s_VOLTAGE_PROCESSOR" % name, "Invert"),
                cable("IN_%d_VOLTAGE_PROCESSOR" % first, "In %d" % first),
                cable("IN_%d_VOLTAGE_PROCESSOR" % second,
                      "In %d" % second), cable("IN_AM_%d_VOLTAGE_PROCESSOR" % first, "AM in")]
    if first > 1:
        controls.append(n.T("LINK_%s_VOLTAGE_PROCESSOR" % name, "Link", "Apart", "Linked"))
    return Section("Channels %s" % label, 4, controls)


VOLTAGE = [[voltage_pair(1), voltage_pair(3), voltage_pair(5)], [voltage_pair(7)]]

KEYBOARD = [
    [Section("Voices", 4, [n.C("MONO_UNI_POLY", "Mode", ["Poly", "Unison", "Mono"], kind="bins"),
                    n.C("NBR_VOICES", "Voices", VOICES, kind="round"),
                    n.K("VOICE_DETUNE", "Detune"), n.T("SELECT_A440", "A 440")]),
     Section("Glide", 4, [n.K("PORTAMENTO", "Time"), n.T("PORTAMENTO_ON", "Glide"),
                          n.T("PORTAMENTO_MANUEL", "Manual"),
                   cable("IN_TRIGG_PORTAMENTO", "Glide in")])],
    [Section("Keyboard", 7, [n.T("LEGATO_ON", "Notes", "Retrigger", "Legato"),
                      n.T("KEYBOARD_HOLD", "Hold", "Hold", "Off"),
                      n.C("KEYB_AUTO_REPEAT", "Repeat", ["On", "Off", "Key gate"], kind="bins"),
                      n.K("COARSE_BENDER_OSC", "Bend", val(1, 48, "st", "Steps(47)", 0)),
                      n.B("PITCH_WHEEL_CONTROL", "Pitch whl"),
                      n.K("MODULATION_WHEEL_CONTROL", "Mod wheel"), cable("IN_LATCH_KEYBOARD", "Latch in")])],
]


def sequencer(w, depth, page):
    """Sixteen steps, each its lamp, its value and its bus, above the sequencer's settings and inputs."""
    steps = []
    for s in range(1, 17):
        steps += [n.L("SEQ_LED%d" % s, "Step %d" % s)]
    for s in range(1, 17):
        steps += [n.B("SET_PAS%d_SEQUENCEUR" % s, "Value", STEP)]
    for s in range(1, 17):
        steps += [n.C("SWITCH_PAS%d_SEQUENCEUR" % s, "Bus", BUSES, kind="bins")]
    _, h = w.section(depth, page, Section("Steps", 16, steps, cell_w=60, cell_h=70), GAP, 4)
    w.rows(depth, page, [
        [Section("Sequencer", 8, [n.T("ON_OFF_SEQUENCEUR", "Run"),
                                  n.C("SEQ_START", "Start", ["Trigger", "Gate"], kind="bins"),
                           n.K("RATE_SEQUENCEUR", "Rate", RATE, engine_text=True), n.T("SYNCHRO_SEQUENCEUR", "Tempo"),
                           n.C("SELECT_16_SEQUENCEUR", "Steps", ["16 x 1", "8 x 2"], kind="bins"),
                           n.C("SELECT_RANDOM_SEQUENCEUR", "Order", ["In turn", "Random"], kind="bins"),
                           n.C("SKIP_RESET_SEQUENCEUR", "Bus 3", ["Reset", "Off", "Skip"], kind="bins"),
                           n.L("SEQ_LED_CLOCK", "Clock"),
                           n.T("STEP_SEQUENCEUR", "Step"), n.T("RESET_SEQUENCEUR", "Reset"),
                           n.K("AMOUNT_FM_SEQUENCEUR", "Clock FM", AMOUNT, engine_text=True),
                           n.B("AMOUNT_PWM_SEQUENCEUR", "Clock PWM", BIPOLAR),
                           n.K("WIDTH_SEQUENCEUR", "Width", SEQ_WIDTH)]),
         Section("Sequencer inputs", 5, [cable("IN_KEYBOARD_SEQUENCEUR", "Keys in"),
                                         cable("IN_CLOCK_FM_SEQUENCEUR", "FM in"),
                                  cable("IN_CLOCK_PWM_SEQUENCEUR", "PWM in"), cable("IN_A_SEQUENCEUR", "A in"),
                                  cable("IN_B_SEQUENCEUR", "B in"), cable("IN_TRIGG_ON_SEQUENCEUR", "On in"),
                                  cable("IN_TRIGG_OFF_SEQUENCEUR", "Off in"),
                                  cable("IN_TRIGG_ON_OFF_SEQUENCEUR", "On/off in"),
                                  cable("IN_TRIGG_STEP_SEQUENCEUR", "Step in"),
                                  cable("IN_TRIGG_RESET_SEQUENCEUR", "Reset in")])]], y=4 + h + 6)


def curves(w, depth, page):
    """The four curve generators behind buttons of their own: settings, input and the drawn shape."""
    key = PREFIX + " Curves"
    names = ["Curve %d" % k for k in range(1, 5)]
    bodies = ["%s Page %s" % (key, name) for name in names]
    w.tabs(depth, key, names, bodies)
    top = 32
    for k, body in enumerate(bodies, 1):
        w.body(depth, body, top, k == 1)
        controls = [n.B("AMOUNT_%d_TRACKING" % k, "Amount", BIPOLAR), n.K("SMOOTH_%d_TRACKING" % k, "Smooth"),
                    n.K("FREQ_%d_TRACKING" % k, "Rate", RATE, engine_text=True), n.T("SYNCHRO_%d_TRACKING" % k, "Tempo"),
                    cable("IN_%d_TRACKING" % k, "Mod in")]
        y = w.rows(depth + 1, page, [[Section("Curve generator %d" % k, 5, controls)]], y=0, stretch=True)
        w.curve(depth + 1, body + " Shape", "Shape (draw on it; the lit trail follows the generator)", GAP, y,
                WIDTH - 2 * GAP, PAGE_H - top - y - 4,
                [("Curve", "COURBE%d_TRACKING" % k), ("Tracking", "TRACKING_POS%d" % k),
                 ("Active", "TRACKING_ACTIVE%d" % k)])
        w.emit(depth, '</smartcomponent>')


PAGES = [("Oscillators", OSCILLATORS), ("Filter", FILTER_AND_AMP), ("Mixer", MIXER_AND_EFFECTS),
         ("Modulators", MODULATORS), ("Voltages", VOLTAGE), ("Curves", curves), ("Sequencer", sequencer),
         ("Keyboard", KEYBOARD)]

# Settings of the engine's table that no control takes, because the engine does nothing with
# them: the chorus and delay switches (the effects follow the effects switch and their dry/wet)
# and the ring modulator's DC switch.
NOT_ON_SCREEN = {"ON_CHORUS", "ON_DELAY", "SELECT_DC_RINGMOD"}


def main():
    synth_main(PREFIX, "Semi-modular", ACCENT,
               "The semi-modular synthesizer's screen: its modules with their knobs and patch points, the\n"
               "curve generators' shapes and the step sequencer.",
               "zephon/tools/zephon_screen.py", "Zephon Zorv3", PAGES, "VOLUME_GENERAL", NOT_ON_SCREEN)


if __name__ == "__main__":
    main()
