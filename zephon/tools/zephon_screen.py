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
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "scripts", "skin"))
import screen_kit as kit  # noqa: E402
from screen_kit import K, B, Toggle, Choice, Lamp  # noqa: E402

PREFIX = "Zephon"
ACCENT = "ff3fc1c9"

# The engine's patch sources in their order (source k is cable position k + 2).
SOURCES = (["O%d %s" % (n, w) for n in (1, 2, 3) for w in ("sine", "saw", "tri", "square", "sync")] +
           ["Filter", "Env 1", "Env 2", "VCA", "Mixer 1", "Mixer 2", "Out R", "Out L", "Reverb R", "Ext. in",
            "Follower", "Ring mod", "Noise", "S&H clock", "S&H out", "Switch", "VP 1", "VP 3", "VP 5", "VP 7",
            "Curve 1", "Curve 2", "Curve 3", "Curve 4", "LFO sine", "LFO saw", "LFO square", "LFO clock", "LFO tri",
            "Seq bus 1", "Seq bus 2", "Seq bus 3", "Seq gate", "Seq clock", "Seq first", "Seq note 1",
            "Seq note 2", "Seq val 1", "Seq val 2", "Key pitch", "Key filter", "Trigger", "Gate", "Velocity",
            "Pressure", "Mod wheel", "Pitch bend", "Hold"])
assert len(SOURCES) == 63
CABLE = ["Unplugged", "Normalled"] + SOURCES
RANGES = ["Low", "-2 oct", "-1 oct", "Tuned", "+1 oct"]
VOICES = [str(n) for n in range(1, 9)] + ["16", "32"]
BUSES = ["Bus 3", "Bus 2", "Bus 1"]


def cable(param, label):
    return Choice(param, label, CABLE)


def oscillator(n):
    p = "_OSC%d" % n
    return ("Oscillator %d" % n, 4, [
        Choice("RANGE" + p, "Range", RANGES, kind="bins"), K("COARSE_TUNE" + p, "Coarse", bipolar=True, low=-24, high=24, unit="st"),
        B("FINE_TUNE" + p, "Fine"), K("WIDTH" + p, "Width"),
        Toggle("SYNCHRO" + p, "Sync", "Free", "Synced"), Toggle("OSC%d_INVERT_SAW" % n, "Saw", "Up", "Down"),
        K("AMOUNT_PWM" + p, "PWM"), cable("IN_PWM" + p, "PWM in")] +
        [c for k in range(1, 5) for c in (K("AMOUNT_FM%d%s" % (k, p), "FM %d" % k), cable("IN_FM%d%s" % (k, p), "FM %d in" % k))])


OSCILLATORS = [[oscillator(1), oscillator(2), oscillator(3)]]

FILTER_TYPES = ["Notch", "Band pass", "High pass", "Low 12 dB", "Low 24 dB"]
FILTER_AND_AMP = [
    [("Filter", 6, [Choice("TYPE_FILTER", "Type", FILTER_TYPES, kind="bins"), K("COARSE_TUNE_FILTER", "Cutoff"),
                    B("FINE_TUNE_FILTER", "Fine"), K("RESONANCE_FILTER", "Resonance"),
                    B("NOTCH_FREQ_FILTER", "Notch"), kit.Blank()] +
      [c for k in range(1, 6) for c in (K("AMOUNT_AUDIO%d_FILTER" % k, "Audio %d" % k),
                                        cable("IN_AUDIO%d_FILTER" % k, "In %d" % k))] +
      [c for k in range(1, 4) for c in (K("AMOUNT_FM%d_FILTER" % k, "FM %d" % k), cable("IN_FM%d_FILTER" % k, "FM %d in" % k))]),
     ("Envelopes", 4, [K("ATTACK_ENVELOPPE1", "1 attack"), K("DECAY_ENVELOPPE1", "1 decay"),
                       K("SUSTAIN_ENVELOPPE1", "1 sustain"), K("RELEASE_ENVELOPPE1", "1 release"),
                       K("ATTACK_ENVELOPPE2", "2 attack"), K("RELEASE_ENVELOPPE2", "2 release"),
                       Choice("START_ENVELOPPES", "Start", ["Keys", "S&H"], kind="bins"),
                       Choice("CHOIX_TRIGG_ENVELOPPES", "Trigger", ["S&H", "Keys"], kind="bins"),
                       cable("IN_TRIGG_ENVELOPPE_ADSR", "1 trigger"), cable("IN_TRIGG_ENVELOPPE_ALL", "All trig.")])],
    [("Amplifier", 10, [K("AMOUNT_AUDIO1_VCA", "Audio 1"), cable("IN_AUDIO1_VCA", "In 1"),
                        K("AMOUNT_AUDIO2_VCA", "Audio 2"), cable("IN_AUDIO2_VCA", "In 2"),
                        K("AMOUNT_AM_LIN_VCA", "Lin. AM"), cable("IN_AM_LIN_VCA", "Lin. in"),
                        K("AMOUNT_AM_EXP_VCA", "Exp. AM"), cable("IN_AM_EXP_VCA", "Exp. in"),
                        Toggle("MODE_AM1_VCA", "AM mode 1"), Toggle("MODE_AM2_VCA", "AM mode 2")])],
]

MIXER_AND_EFFECTS = [
    [("Mixer", 5, [K("AMOUNT_AUDIO1_MIXER", "Audio 1"), cable("IN_AUDIO1_MIXER", "In 1"),
                   K("AMOUNT_AUDIO2_MIXER", "Audio 2"), cable("IN_AUDIO2_MIXER", "In 2"),
                   K("AMOUNT_PAN_MIXER", "Pan"), cable("IN_PAN_MIXER", "Pan in"),
                   cable("IN_LEFT_MIXER", "Left in"), cable("IN_RIGHT_MIXER", "Right in")]),
     ("Spring reverb", 3, [K("AMOUNT_LEFT_REVERB", "Left"), K("AMOUNT_RIGHT_REVERB", "Right"),
                           cable("IN_AUDIO_REVERB", "Reverb in")]),
     ("Master", 4, [K("VOLUME_GENERAL", "Volume"), B("TUNE_GENERAL", "Tune"), K("AMOUNT_EXTERNAL_AUDIO", "Ext. in"),
                    Lamp("LED_EXTERNAL", "Ext. signal")])],
    [("Effects", 1, [Toggle("TRAPPE_EFFETS", "Effects")]),
     ("Chorus", 3, [K("RATE_CHORUS", "Rate"), K("DEPTH_CHORUS", "Depth"), K("DRY_WET_CHORUS", "Dry/wet")]),
     ("Delay", 6, [Toggle("SYNCHRO_DELAY", "Tempo"), K("TIME_LEFT_DELAY", "Time L"), K("FEEDBACK_LEFT_DELAY", "Feedback L"),
                   K("TIME_RIGHT_DELAY", "Time R"), K("FEEDBACK_RIGHT_DELAY", "Feedback R"),
                   K("DRY_WET_DELAY", "Dry/wet")])],
]

MODULATORS = [
    [("Noise", 2, [K("CUTOFFF_NOISE", "Colour"), K("LEVEL_NOISE", "Level")]),
     ("Sample and hold", 3, [K("LEVEL_SAMPLE_HOLD", "Level"), K("RATE_SAMPLE_HOLD", "Rate"),
                             Toggle("SYNCHRO_SAMPLE_HOLD", "Clock", "Tempo", "Free"),
                             cable("IN_AUDIO_SAMPLE_HOLD", "Signal in"), cable("IN_CLOCK_SAMPLE_HOLD", "Clock in")]),
     ("Ring modulator", 3, [K("AMOUNT_AUDIO1_RINGMOD", "Audio 1"), K("AMOUNT_AUDIO2_RINGMOD", "Audio 2"),
                            Toggle("SELECT_HQ_RINGMOD", "Quality", "Normal", "High"),
                            cable("IN_AUDIO1_RINGMOD", "In 1"), cable("IN_AUDIO2_RINGMOD", "In 2")]),
     ("Follower", 1, [K("AMOUNT_AUDIO_ENV_FOLLOW", "Lag"), cable("IN_AUDIO_ENV_FOLLOW", "Signal in")]),
     ("Switch", 1, [cable("IN_A_ELECT_SWITCH", "A in"), cable("IN_B_ELECT_SWITCH", "B in"),
                    cable("IN_CLK_ELECT_SWITCH", "Clock in")])],
    [("Vibrato LFO", 7, [K("SPEED_LFO", "Rate"), Toggle("SYNCHRO_LFO", "Tempo"), K("DEPTH_VIBRATO", "Vibrato"),
                         K("DELAI_VIBRATO", "Delay"), K("AMOUNT_AM_LFO", "AM"), cable("IN_EXTERNE_VIBRATO", "Vib. in"),
                         cable("IN_AM_LFO", "AM in")])],
]


def voltage_pair(first):
    second = first + 1
    label = "%d-%d" % (first, second) if first < 7 else "7"
    name = "%d_%d" % (first, second) if first < 7 else "7"
    controls = [K(("MIXE_%s" if first < 7 else "LEVEL_%s") % name + "_VOLTAGE_PROCESSOR", "Mix" if first < 7 else "Level"),
                K("LAG_%s_VOLTAGE_PROCESSOR" % name, "Lag"), B("AMOUNT_AM_%d_VOLTAGE_PROCESSOR" % first, "AM"),
                Toggle("INV_%s_VOLTAGE_PROCESSOR" % name, "Invert"),
                cable("IN_%d_VOLTAGE_PROCESSOR" % first, "In %d" % first),
                cable("IN_%d_VOLTAGE_PROCESSOR" % second, "In %d" % second), cable("IN_AM_%d_VOLTAGE_PROCESSOR" % first, "AM in")]
    if first > 1:
        controls.append(Toggle("LINK_%s_VOLTAGE_PROCESSOR" % name, "Link", "Apart", "Linked"))
    return ("Channels %s" % label, 4, controls)


VOLTAGE = [[voltage_pair(1), voltage_pair(3), voltage_pair(5)], [voltage_pair(7)]]

KEYBOARD = [
    [("Voices", 4, [Choice("MONO_UNI_POLY", "Mode", ["Poly", "Unison", "Mono"], kind="bins"),
                    Choice("NBR_VOICES", "Voices", VOICES, kind="round"),
                    K("VOICE_DETUNE", "Detune"), Toggle("SELECT_A440", "A 440")]),
     ("Glide", 4, [K("PORTAMENTO", "Time"), Toggle("PORTAMENTO_ON", "Glide"), Toggle("PORTAMENTO_MANUEL", "Manual"),
                   cable("IN_TRIGG_PORTAMENTO", "Glide in")])],
    [("Keyboard", 7, [Toggle("LEGATO_ON", "Notes", "Retrigger", "Legato"),
                      Toggle("KEYBOARD_HOLD", "Hold", "Hold", "Off"),
                      Choice("KEYB_AUTO_REPEAT", "Repeat", ["On", "Off", "Key gate"], kind="bins"),
                      K("COARSE_BENDER_OSC", "Bend", low=1, high=48, unit="st"), B("PITCH_WHEEL_CONTROL", "Pitch whl"),
                      K("MODULATION_WHEEL_CONTROL", "Mod wheel"), cable("IN_LATCH_KEYBOARD", "Latch in")])],
]


def sequencer(w, depth, page):
    """Sixteen steps, each its lamp, its value and its bus, above the sequencer's settings and inputs."""
    steps = []
    for s in range(1, 17):
        steps += [Lamp("SEQ_LED%d" % s, "Step %d" % s)]
    for s in range(1, 17):
        steps += [K("SET_PAS%d_SEQUENCEUR" % s, "Value", bipolar=True, low=-24, high=24, unit="st")]
    for s in range(1, 17):
        steps += [Choice("SWITCH_PAS%d_SEQUENCEUR" % s, "Bus", BUSES, kind="bins")]
    _, h = w.section(depth, page, "Steps", 16, steps, kit.GAP, 4, cell_w=60, cell_h=70)
    w.rows(depth, page, [
        [("Sequencer", 8, [Toggle("ON_OFF_SEQUENCEUR", "Run"), Choice("SEQ_START", "Start", ["Trigger", "Gate"], kind="bins"),
                           K("RATE_SEQUENCEUR", "Rate"), Toggle("SYNCHRO_SEQUENCEUR", "Tempo"),
                           Choice("SELECT_16_SEQUENCEUR", "Steps", ["16 x 1", "8 x 2"], kind="bins"),
                           Choice("SELECT_RANDOM_SEQUENCEUR", "Order", ["In turn", "Random"], kind="bins"),
                           Choice("SKIP_RESET_SEQUENCEUR", "Bus 3", ["Reset", "Off", "Skip"], kind="bins"),
                           Lamp("SEQ_LED_CLOCK", "Clock"),
                           Toggle("STEP_SEQUENCEUR", "Step"), Toggle("RESET_SEQUENCEUR", "Reset"),
                           K("AMOUNT_FM_SEQUENCEUR", "Clock FM"), B("AMOUNT_PWM_SEQUENCEUR", "Clock PWM"),
                           K("WIDTH_SEQUENCEUR", "Width")]),
         ("Sequencer inputs", 5, [cable("IN_KEYBOARD_SEQUENCEUR", "Keys in"), cable("IN_CLOCK_FM_SEQUENCEUR", "FM in"),
                                  cable("IN_CLOCK_PWM_SEQUENCEUR", "PWM in"), cable("IN_A_SEQUENCEUR", "A in"),
                                  cable("IN_B_SEQUENCEUR", "B in"), cable("IN_TRIGG_ON_SEQUENCEUR", "On in"),
                                  cable("IN_TRIGG_OFF_SEQUENCEUR", "Off in"), cable("IN_TRIGG_ON_OFF_SEQUENCEUR", "On/off in"),
                                  cable("IN_TRIGG_STEP_SEQUENCEUR", "Step in"),
                                  cable("IN_TRIGG_RESET_SEQUENCEUR", "Reset in")])]], y=4 + h + 6)


def curves(w, depth, page):
    """The four curve generators behind buttons of their own: settings, input and the drawn shape."""
    key = PREFIX + " Curves"
    tabs = w.tabs(depth, ["Curve %d" % n for n in range(1, 5)], y=4, key=key + " Tab", height=24, size=12)
    bodies = []
    top = 32
    for n in range(1, 5):
        body = "%s Page Curve %d" % (key, n)
        bodies.append(body)
        w.emit(depth, '<smartcomponent title=%s x="0" y="%d" w="%d" h="%d"%s>'
               % (w.title(body), top, kit.WIDTH, kit.PAGE_H - top, "" if n == 1 else ' hide="1"'))
        controls = [B("AMOUNT_%d_TRACKING" % n, "Amount"), K("SMOOTH_%d_TRACKING" % n, "Smooth"),
                    K("FREQ_%d_TRACKING" % n, "Rate"), Toggle("SYNCHRO_%d_TRACKING" % n, "Tempo"),
                    cable("IN_%d_TRACKING" % n, "Mod in")]
        _, h = w.section(depth + 1, page, "Curve generator %d" % n, 5, controls, kit.GAP, 0)
        y = h + 6
        frame = body + " Shape"
        height = kit.PAGE_H - top - y - 4
        w.frame(depth + 1, frame, "Shape (draw on it; the lit trail follows the generator)", kit.GAP, y,
                kit.WIDTH - 2 * kit.GAP, height)
        w.emit(depth + 2, '<curve-editor title=%s x="8" y="22" w="%d" h="%d" bg-color="%s" color="%s" glow-size="0.2" '
               'alpha-value="1">' % (w.title(frame + " Editor"), kit.WIDTH - 2 * kit.GAP - 16, height - 30, kit.FIELD_BG,
                                     ACCENT))
        for role, name in (("Curve", "COURBE%d_TRACKING" % n), ("Tracking", "TRACKING_POS%d" % n),
                           ("Active", "TRACKING_ACTIVE%d" % n)):
            w.emit(depth + 3, '<multiple_params param="%s" title="%s"/>' % (name, role))
            w.params.append(name)
        w.emit(depth + 2, '</curve-editor>')
        w.emit(depth + 1, '</smartcomponent>')
        w.emit(depth, '</smartcomponent>')
    w.tab_groups.append((key + " Generators", tabs, bodies))


PAGES = [("Oscillators", OSCILLATORS), ("Filter", FILTER_AND_AMP), ("Mixer", MIXER_AND_EFFECTS),
         ("Modulators", MODULATORS), ("Voltages", VOLTAGE), ("Curves", curves), ("Sequencer", sequencer),
         ("Keyboard", KEYBOARD)]

# Settings of the engine's table that no control takes, because the engine does nothing with
# them: the chorus and delay switches (the effects follow the effects switch and their dry/wet)
# and the ring modulator's DC switch.
NOT_ON_SCREEN = {"ON_CHORUS", "ON_DELAY", "SELECT_DC_RINGMOD"}


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "..", "data", "resources",
                                                             "Zephon Zorv3_gui.xml")
    text, params = kit.build(PREFIX, ACCENT, "The semi-modular synthesizer's screen: its modules with their "
                             "knobs and patch\n     points, the curve generators' shapes and the step sequencer.",
                             PAGES, "VOLUME_GENERAL", "zephon/tools/zephon_screen.py")
    settings = kit.content_settings(os.path.join(HERE, "..", "..", "data", "resources", "Zephon Zorv3.xml"))
    missing = [s for s in settings if s not in params and s not in NOT_ON_SCREEN]
    assert not missing, missing
    kit.write(out, text, params)


if __name__ == "__main__":
    main()
