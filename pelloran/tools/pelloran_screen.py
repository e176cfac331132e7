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
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "scripts", "skin"))
import screen_kit as kit  # noqa: E402
from screen_kit import K, B, Toggle, Choice, Lamp, Blank, quoteattr  # noqa: E402

PREFIX = "Pelloran"
ACCENT = "ff2ecc71"

# The engine's patch sources in their order (source k is cable position k + 1; 0 is no cable).
SOURCES = ([name for n in range(1, 10) for name in ("O%d saw" % n, "O%d pulse" % n, "O%d sine" % n, "O%d tri" % n,
                                                    "O%d sync" % n)] +
           ["Filter %d" % n for n in range(1, 5)] + ["VCA1 env", "VCA2 env"] + ["Aux%d env" % n for n in range(1, 7)] +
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
    return Choice(param, label, CABLE)


def oscillator(n):
    p = "_OSC%d" % n
    return ("Oscillator %d" % n, 4, [
        Choice("RANGE" + p, "Range", RANGES, kind="bins"), K("FREQ" + p, "Tune step", bipolar=True, low=-12, high=12, unit="st"),
        K("ACCORD" + p, "Coarse", bipolar=True, low=-12, high=12, unit="st"), B("TUNE" + p, "Fine"),
        Toggle("RANGE_ACCORD" + p, "Steps", "Oct-5th", "Semis"), K("WIDTH" + p, "Width"),
        Choice("CHOIX_KEYB" + p, "Keys", KEY_CHOICE), Choice("CHOIX_SEQ" + p, "Sequencer", SEQ_CHOICE)] +
        [B("AMOUNT_FM%d%s" % (k, p), "FM %d" % k) for k in range(1, 6)] +
        [B("AMOUNT_PWM%d%s" % (k, p), "PWM %d" % k) for k in (1, 2)] + [Toggle("SYNC_ON" + p, "Sync")] +
        [cable("IN_FM%d%s" % (k, p), "FM %d in" % k) for k in range(1, 6)] +
        [cable("IN_PWM%d%s" % (k, p), "PWM %d in" % k) for k in (1, 2)] + [cable("IN_SYNC" + p, "Sync in")])


def oscillator_page(first):
    return [[(*oscillator(n), {"cell_h": 76}) for n in range(first, first + 3)]]


def filter_section(n):
    p = "_FILTRE%d" % n
    return ("Filter %d" % n, 4, [
        Choice("SELECT" + p, "Kind", ["Multimode", "Ladder", "Coupler"], bounds=[0.0, 0.25, kit.above(0.75)],
               writes=[0.0, 0.5, 1.0]),
        Choice("TYPE" + p, "Type", FILTER_TYPES, kind="bins"),
        K("FREQ" + p, "Cutoff"), K("RES" + p, "Resonance"), K("GAIN" + p, "Gain", bipolar=True), B("AMOUNT_GAIN" + p, "Gain mod"),
        Choice("CHOIX_KEYB" + p, "Keys", KEY_CHOICE_FILTER), Choice("CHOIX_SEQ" + p, "Sequencer", SEQ_CHOICE)] +
        [B("AMOUNT_FM%d%s" % (k, p), "FM %d" % k) for k in range(1, 4)] + [B("AMOUNT_RES" + p, "Input 4")] +
        [cable("IN_FM%d%s" % (k, p), "FM %d in" % k) for k in range(1, 4)] + [cable("IN_RM1" + p, "Input 4 in")] +
        [cable("INPUT" + p, "Audio in"), Lamp("LED_FILTER_CUTOFF%d" % n, "Audio")])


FILTERS = [[filter_section(1), filter_section(2), filter_section(3)]]

BANK = [
    [("Filter bank", 15, [K("RES_GAIN_BANDE%d" % b, "Gain %d" % b) for b in range(1, 15)] + [K("RES_VOLUME", "Level")] +
      [K("RES_QUAL_BANDE%d" % b, "Width %d" % b) for b in range(1, 15)], {"cell_w": 60})],
    [("Noise", 4, [K("FREQ_NOISE_PASSE_HAUT", "High-pass"), cable("INPUT_NOISE_PASSE_HAUT", "HP mod in"),
                   K("FREQ_NOISE_PASSE_BAS", "Low-pass"), cable("INPUT_NOISE_PASSE_BAS", "LP mod in")]),
     ("Ring modulator", 5, [K("RINGMOD_FREQ", "Frequency"), K("RINGMOD_DEPTH", "Depth"), B("RINGMOD_FM_AMOUNT", "FM"),
                            B("RINGMOD_DEPTH_AMOUNT", "Depth mod"), Toggle("RINGMOD_SURECH", "Quality", "Normal", "High"),
                            cable("INPUT_AUDIO_RINGMOD", "Audio in"), cable("INPUT_MULT_RINGMOD", "Mult. in"),
                            cable("INPUT_FM_RINGMOD", "FM in"), cable("INPUT_DEPTH_RINGMOD", "Depth in")])],
]


def envelope(name, title):
    controls = [K("TEMPS_ATTAQUE_" + name, "Attack"), K("TEMPS_DECAY_" + name, "Decay"),
                K("NIVEAU_SUSTAIN_" + name, "Sustain"), K("TEMPS_RELEASE_" + name, "Release"),
                K("TEMPS_SLOP_" + name, "Slope"), K("NIVEAU_SLOP_" + name, "Slope lvl"),
                Toggle("BOUCLAGE_" + name, "Loop"), Toggle("RETRIGG_" + name, "Retrigger"),
                cable("IN_TRIGG_ADSR_" + name, "Gate in")]
    return (title, 3, controls, {"cell_h": 70})


ENVELOPES = [
    [envelope("VCA1", "VCA 1 envelope"), envelope("VCA2", "VCA 2 envelope"),
     envelope("AUX1", "Aux envelope 1"), envelope("AUX2", "Aux envelope 2")],
    [envelope("AUX%d" % n, "Aux envelope %d" % n) for n in range(3, 7)],
]


def vca(n):
    p = "_VCA%d" % n
    return ("VCA %d" % n, 5, [K("VOLUME" + p, "Level"), B("AMOUNT_AM" + p, "AM"), K("ROUTAGE_PAN" + p, "Pan", bipolar=True),
                              cable("INPUT" + p, "Audio in"), cable("INPUT_AM" + p, "AM in"),
                              Toggle("CHORUS" + p, "Chorus"), Toggle("DELAI" + p, "Delay"), Toggle("RES" + p, "Bank"),
                              Toggle("CLIP" + p, "Clip")])


OUTPUTS = [
    [vca(1), vca(2)],
    [("Keyboard", 8, [Choice("CHOIX_NBR_POLYPHONIE", "Voices", kit.numbered(12) + ["16", "32"], kind="round"),
                      Choice("POLYPHONIE", "Mode", ["Mono", "Unison", "Poly"], kind="bins"), Toggle("LEGATO", "Legato"),
                      Toggle("RETRIGG", "Retrigger"), K("PORTAMENTO", "Glide"), Toggle("PORTAMENTO_ON", "Glide"),
                      K("DETUNE_VOIES", "Detune"), Toggle("SELECT_A440", "A 440"),
                      K("COARSE_BENDER_OSC", "Bend osc"), K("COARSE_BENDER_FILTRE", "Bend filter"),
                      B("PITCH_WHEEL_CONTROL", "Pitch whl"), K("MODULATION_WHEEL_CONTROL", "Mod wheel"),
                      K("NBR_NOTES_RELEASE", "Releases")]),
     ("Master", 2, [K("VOLUME_GENERAL", "Volume"), B("TUNE_GENERAL", "Tune"), Lamp("LED_INPUT_LEFT", "Input L"),
                    Lamp("LED_INPUT_RIGHT", "Input R")])],
]


def mixer_page():
    rows = [[cable("INPUT%d_SUPERMIXE" % c, "In %d" % c) for c in range(1, 17)],
            [K("GAIN%d_SUPERMIXE" % c, "Gain %d" % c) for c in range(1, 17)],
            [cable("IN_AM%d_SUPERMIXE" % c, "AM in %d" % c) for c in range(1, 17)],
            [B("GAIN_AM%d_SUPERMIXE" % c, "AM %d" % c) for c in range(1, 17)],
            [Toggle("CLIP%d_SUPERMIXE" % c, "Clip") for c in range(1, 17)],
            [Toggle("INV%d_SUPERMIXE" % c, "Invert") for c in range(1, 17)],
            [Blank()] + [Toggle("LINK%d_SUPERMIXE" % c, "Link") for c in range(2, 17)]]
    return [[("Mixer: 16 channels", 16, [c for row in rows for c in row], {"cell_w": 60, "cell_h": 66})]]


def lfo(n):
    p = "_LFO%d" % n
    return ("LFO %d" % n, 4, [K("RATE" + p, "Rate"), Choice("SYNC_TEMPO" + p, "Clock", ["Slow", "Free", "Tempo"], kind="bins"),
                              K("WIDTH" + p, "Width"), K("DELAI" + p, "Delay"), K("FADE" + p, "Fade"),
                              B("AMOUNT_FM" + p, "FM"), B("AMOUNT_PWM" + p, "PWM"), Lamp("LED_LFO%d" % n, "Cycle"),
                              cable("INPUT_FM" + p, "FM in"), cable("INPUT_PWM" + p, "PWM in"),
                              cable("IN_TRIGG" + p, "Trigger in")])


def sample_hold(n):
    p = "SAMPLE%d_" % n
    return ("Sample and hold %d" % n, 3, [K(p + "RATE", "Rate"), K(p + "GLIDE", "Glide"), Toggle(p + "TRIGG", "Trigger"),
                                         cable("INPUT_SAMPLE%d" % n, "Signal in"), cable("INPUT_FM_SAMPLE%d" % n, "FM in"),
                                         cable("INPUT_TRIGG_SAMPLE%d" % n, "Trigger in")])


MODULATORS = [
    [lfo(1), lfo(2)],
    [sample_hold(1), sample_hold(2),
     ("Trigger delay", 3, [K("TEMPS1_TRIGG_DELAI1", "Time 1"), K("TEMPS2_TRIGG_DELAI1", "Time 2"),
                           Choice("MODE_TRIGG_DELAI1", "Mode", ["Separate", "Parallel", "Series"], kind="bins"),
                           cable("INPUT1_TRIGG_DELAI1", "In 1"), cable("INPUT2_TRIGG_DELAI1", "In 2")])],
]


def follower(n):
    return ("Env follower %d" % n, 3, [K("SUIVEUR%d_TEMPS" % n, "Time"), K("SUIVEUR%d_SEUIL" % n, "Threshold"),
                                       Toggle("SUIVEUR%d_MODE" % n, "Mode", "Short", "Long"),
                                       cable("INPUT_SUIVEUR%d" % n, "Audio in"),
                                       cable("INPUT_CONTROL_SUIVEUR%d" % n, "Control in"),
                                       Lamp("LED_ENV_FOLLOW%d" % n, "Trigger")], {"cell_h": 70})


def key_follower(n):
    return ("Key follower %d" % n, 4, [K("SEUIL_SUIVIT%d" % n, "Threshold"), K("PENTE_SUIVIT%d" % n, "Slope"),
                                       K("PIVOT_SUIVIT%d" % n, "Pivot"), K("PORTAMENTO_SUIVIT%d" % n, "Glide"),
                                       K("SEUIL_INF_TRIG%d" % n, "Trig low"), K("SEUIL_SUP_TRIG%d" % n, "Trig high"),
                                       K("PITCH_BEND_SUIVIT%d" % n, "Bend")], {"cell_h": 70, "cell_w": 58})


FOLLOWERS = [[follower(n) for n in range(1, 5)], [key_follower(n) for n in range(1, 5)]]


def formant_band(n):
    return ("Band %d" % n, 3, [K("FORMANT%d_FREQ" % n, "Frequency"), K("FORMANT%d_GAIN" % n, "Gain"),
                               K("FORMANT%d_RES" % n, "Resonance"), B("FORMANT%d_FM_AMOUNT" % n, "Freq mod"),
                               B("FORMANT%d_GM_AMOUNT" % n, "Gain mod"), B("FORMANT%d_RM_AMOUNT" % n, "Res mod"),
                               cable("INPUT_FMOD%d_FORMANT" % n, "Freq in"), cable("INPUT_GMOD%d_FORMANT" % n, "Gain in"),
                               cable("INPUT_RMOD%d_FORMANT" % n, "Res in")], {"cell_h": 70})


SHAPERS = [
    [("Formant filter", 2, [Choice("FORMANT_VOYELLE", "Vowel", ["a", "e", "i", "o", "u"]),
                            B("FORMANT_VM_AMOUNT", "Vowel mod"), cable("INPUT_AUDIO_FORMANT", "Audio in"),
                            cable("INPUT_VM_FORMANT", "Vowel in")], {"cell_h": 70})] +
    [formant_band(n) for n in (1, 2, 3)],
    [formant_band(4),
     ("Frequency shifter", 5, [K("BODSHIFT_FREQ", "Shift"), Choice("BODSHIFT_RANGE", "Range", kit.numbered(5), kind="bins"),
                               K("BODSHIFT_DEPTH", "Depth")] +
      [B("BODSHIFT_FM_AMOUNT%d" % k, "Mod %d" % k) for k in (1, 2, 3)] + [cable("INPUT_BOD_SHIFT", "Audio in")] +
      [cable("INPUT_FM%d_BOD_SHIFT" % k, "Mod %d in" % k) for k in (1, 2, 3)], {"cell_h": 70})],
]

NEXT_STEP = ["Stop"] + ["Step %d" % s for s in range(1, 9)] + ["Random"]


def sequencer(w, depth, page):
    """The eight steps (their lamps, three rows of values, their successors and lengths) beside
    the clock and the rows' settings."""
    steps = [Lamp("LED_SEQ_STEP%d" % s, "Step %d" % s) for s in range(1, 9)]
    for r in (1, 2, 3):
        steps += [K("SORTIE%d_PAS%d_SEQUENCEUR" % (r, s), "Row %d" % r, bipolar=True, low=-12, high=12, unit="st")
                  for s in range(1, 9)]
    steps += [Choice("SUIVANT_PAS%d_SEQUENCEUR" % s, "Next", NEXT_STEP, kind="bins") for s in range(1, 9)]
    steps += [K("ATTENTE_PAS%d_SEQUENCEUR" % s, "Length") for s in range(1, 9)]
    sw, _ = w.section(depth, page, "Steps", 8, steps, kit.GAP, 4, cell_w=66, cell_h=70)
    clock = [Toggle("ON_LFO_SEQUENCEUR", "Start"), Toggle("OFF_LFO_SEQUENCEUR", "Stop"), Lamp("LED_OSC_FREQ", "Clock"),
             K("RATE_LFO_SEQUENCEUR", "Rate"), Toggle("SYNC_TEMPO_SEQUENCEUR", "Clock", "Tempo", "Free"),
             B("AMOUNT_FM_LFO_SEQUENCEUR", "Rate mod"), K("TEMPS_SUSTAIN_SEQUENCEUR", "Sustain"),
             Toggle("PROGRESSION_SEQUENCEUR", "Order", "Forward", "Pendulum"), K("TYPE_SORTIE4_SEQUENCEUR", "Row 4")] + \
        [K("LISSAGE%d_SEQUENCEUR" % r, "Smooth %d" % r) for r in range(1, 5)] + \
        [Toggle("SET_LIGNE%d_SEQUENCEUR" % r, "Set row %d" % r) for r in (1, 2, 3)]
    x = kit.GAP + sw + kit.GAP
    cols = (kit.WIDTH - kit.GAP - x - 8) // 66
    _, ch = w.section(depth, page, "Clock and rows", cols, clock, x, 4, cell_w=66, cell_h=70)
    inputs = [cable("INPUT_FM_LFO_SEQUENCEUR", "Rate in"), cable("INPUT_TRIG_ON_LFO_SEQUENCEUR", "Start in"),
              cable("INPUT_TRIG_OFF_LFO_SEQUENCEUR", "Stop in"), cable("INPUT_TRIG_NEXT_SEQUENCEUR", "Next in")] + \
        [cable("IN_TRIG_LIGNE%d_SEQUENCEUR" % r, "Row %d in" % r) for r in (1, 2, 3)]
    w.section(depth, page, "Clock inputs", cols, inputs, x, 4 + ch + 6, cell_w=66, cell_h=70)


def sequencer_steps(w, depth, page):
    """Each step's pulse switches and its jump: a switch and a trigger input that make it the next step."""
    controls = [Toggle("LIAISON_PAS%d_SEQUENCEUR" % s, "End pulse", "Pulse", "Tie") for s in range(1, 9)] + \
        [Toggle("REPET_PAS%d_SEQUENCEUR" % s, "Repeat", "Pulse", "Hold") for s in range(1, 9)] + \
        [Toggle("SET_PAS%d_SEQUENCEUR" % s, "Jump %d" % s) for s in range(1, 9)] + \
        [cable("INPUT_TRIG_SET%d_SEQUENCEUR" % s, "Jump %d in" % s) for s in range(1, 9)]
    w.section(depth, page, "Pulses and jumps of the steps", 8, controls, kit.GAP, 4, cell_w=90, cell_h=78)


EFFECTS = [
    [("Stereo delay", 5, [Toggle("DELAI_SYNC_TEMPO", "Clock", "Tempo", "Free"), K("DELAI_FREQ0", "Time L"),
                          K("DELAI_FREQ1", "Time R"), K("DELAI_LEVEL0", "Feedback L"), K("DELAI_LEVEL1", "Feedback R"),
                          K("DELAI_CROSS0", "Cross L"), K("DELAI_CROSS1", "Cross R"), K("DELAI_DRY", "Dry"),
                          K("DELAI_WET", "Wet")]),
     ("Path effect", 2, [Toggle("CHORUS_PHASER_SELECT", "Effect", "Chorus", "Phaser")])],
    [("Chorus", 4, [Choice("CHORUS_TYPE", "Type", ["Simple", "Middle", "Complex"], kind="bins"), K("CHORUS_RATE", "Rate"),
                    K("CHORUS_PROF", "Depth"), K("CHORUS_DELAI", "Delay"), K("CHORUS_STEREO_RATE", "St. rate"),
                    K("CHORUS_STEREO_PROF", "St. depth"), K("CHORUS_DRY", "Dry"), K("CHORUS_WET", "Wet")]),
     ("Phaser", 4, [Choice("PHASER_TYPE", "Stages", ["6", "12"], kind="bins"), K("PHASER_SWEEP", "Sweep"), K("PHASER_RES", "Resonance"),
                    K("PHASER_RATE", "Rate"), K("PHASER_AMOUNT", "Amount"), K("PHASER_STEREO_PROF", "St. depth"),
                    K("PHASER_WET", "Wet")])],
]


def pads(w, depth, page):
    """The two X/Y pads, with the values the engine reports for them."""
    width = (kit.WIDTH - 3 * kit.GAP) // 2
    for n in (1, 2):
        x = kit.GAP + (n - 1) * (width + kit.GAP)
        key = "%s Pad %d" % (PREFIX, n)
        w.frame(depth, key + " Frame", "Pad %d (its X and Y are patch sources)" % n, x, 4, width, kit.PAGE_H - 8)
        size = min(width - 16, kit.PAGE_H - 8 - 60)
        kit.pad_field(w, depth + 1, key, (width - size) // 2, 24, size)
        w.emit(depth + 2, '<vocalfilter title=%s x="0" y="0" w="%d" h="%d" fg-color="%s">' % (w.title(key), size, size, ACCENT))
        for axis in "XY":
            w.emit(depth + 3, '<multiple_params param="PAD%d_%s"/>' % (n, axis))
            w.params.append("PAD%d_%s" % (n, axis))
        w.emit(depth + 2, '</vocalfilter>')
        w.emit(depth + 1, '</smartcomponent>')
        for i, axis in enumerate("XY"):
            name = "TEXT_2DPAD%d_%s" % (n, axis)
            w.emit(depth + 1, '<label title=%s x="%d" y="%d" w="60" h="16" text="%s" fontsize="11" text-justify="r" '
                   'text-color="%s"/>' % (w.title(key + " " + axis + " Name"), 8 + i * (width // 2), kit.PAGE_H - 8 - 28,
                                         axis, kit.NAME_TEXT))
            w.emit(depth + 1, '<param-label title=%s param=%s x="%d" y="%d" w="80" h="16" min-val="0" max-val="100" '
                   'unit="%%" fontsize="11" text-justify="l" text-color="%s"/>'
                   % (w.title(key + " " + axis), quoteattr(name), 74 + i * (width // 2), kit.PAGE_H - 8 - 28,
                      kit.VALUE_TEXT))
            w.params.append(name)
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
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "..", "data", "resources",
                                                             "Pelloran Zorv3_gui.xml")
    text, params = kit.build(PREFIX, ACCENT, "The large modular synthesizer's screen: its modules with their "
                             "knobs, switches,\n     patch points and lamps, one page per group of modules.",
                             PAGES, "VOLUME_GENERAL", "pelloran/tools/pelloran_screen.py")
    settings = kit.content_settings(os.path.join(HERE, "..", "..", "data", "resources", "Pelloran Zorv3.xml"))
    missing = [s for s in settings if s not in params and s not in NOT_ON_SCREEN]
    assert not missing, missing
    kit.write(out, text, params)


if __name__ == "__main__":
    main()
