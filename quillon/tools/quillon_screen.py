#!/usr/bin/env python3
"""Writes the expander synth's screen, data/resources/"Quillon Zorv2_gui.xml".

Five pages by the sections of the processor's parameter table:
- Voice: the two oscillators, the sub-oscillator and noise mix,
  the filter, the two envelopes, the two LFOs and the portamento;
- Modulation: the eight slots of the modulation matrix, the arpeggiator and
  the playing settings;
- Programmer: the eight boards of the voice programmer, each with the lamp
  the processor lights when a note plays it;
- Assign: where the voice programmer's six columns and the keyboard
  follow's six curves go, and their ranges;
- Effects: the chorus, the overdrive, the delay and the output.
Every control binds the parameter of that name in "Quillon Zorv2.xml";
values read in the processor's own range and knob curve, and the line in
the slot page's bottom bar shows the processor's own text of the value
under the mouse.

Run it again after changing it rather than editing the skin:
    python3 quillon/tools/quillon_screen.py [output.xml]
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "skin"))

from skinlib import CHANNELS, Names, numbered, Screen, Section, comment, pct, table, val  # noqa: E402

ACCENT = "ff5aa8e8"
n = Names("Quillon")
P = n.P

# The processor's own tables: the decay and glide times, and the mixes of two
# sources (-100 % all the first one, 100 % all the second).
DECAY = table([14000 * k for k in (0, 0.005714, 0.010714, 0.025, 0.035714, 0.05, 0.071429, 0.18, 1)], "s-ms", 1)
GLIDE = table([2000 * k for k in (0, 0.005, 0.0115, 0.018, 0.0295, 0.041, 0.05, 0.06, 0.08, 0.25, 1)], "s-ms", 1)
MIX = table([200 * k - 100 for k in (0, 0.03, 0.065, 0.1, 0.14, 0.19, 0.24, 0.325, 0.41, 0.47, 0.5, 0.53, 0.59,
                                     0.675, 0.76, 0.81, 0.86, 0.9, 0.935, 0.97, 1)], "%", 0)


EXP3, EXP5, EXP65, EXPM5 = "Exp(3)", "Exp(5)", "Exp(6.5)", "Exp(-5)"
SEMITONES = ["%+d" % k if k else "0" for k in range(-24, 25)]
SOURCES1 = ["ENV1", "LFO1", "LFO2"]
SOURCES2 = ["ENV2", "LFO1", "LFO2"]
SHAPES = ["Sine", "Saw", "Square"]
LFO_RATIOS = ["1/32", "1/16", "1/12", "1/8", "1/6", "1/4", "1/3", "3/8", "1/2", "2/3", "3/4", "1", "4/3", "3/2",
              "2", "3", "4", "8", "16"]
ARP_RATES = ["2", "7/4", "3/2", "5/4", "1", "3/4", "1/2", "1/4", "1/4T", "1/8", "1/8T", "1/16", "1/16T", "1/32",
             "1/32T", "1/64", "1/64T", "1/128", "1/128T", "1/256"]
CHORUS_SYNC = ["T / %d" % k for k in range(16, 1, -1)] + ["T * 1", "T * 2"]
DELAY_SYNC = ["T * 32", "T * 16", "T * 12", "T * 8", "T * 6", "T * 4", "T * 3", "T * 8/3", "T * 2", "T * 3/2",
              "T * 4/3", "T * 1", "T * 3/4", "T * 2/3", "T * 1/2", "T * 1/3", "T * 1/4"]
MATRIX_SOURCES = ["None", "Mod wheel", "Aftertouch", "Velocity", "Pitch bend", "ENV1", "ENV2", "LFO1", "LFO2"]
MATRIX_DESTINATIONS = ["None", "Pitch", "VCO1+2 PW", "VCO1+sub pitch", "VCO1 PW", "VCO2 pitch", "VCO2 PW", "Sub PW",
                       "Cutoff", "Resonance", "Filter mode", "VCO1 level", "VCO2 level", "Sub level", "ENV1 attack",
                       "ENV1 decay", "ENV1 sustain", "ENV2 attack", "ENV2 decay", "ENV2 sustain", "LFO1 rate",
                       "LFO1 amount", "LFO2 rate", "Offset 1", "Level", "Pan", "Offset 2"]
ASSIGNS = ["Pitch", "VCO1+sub pitch", "Fine pitch", "VCO1 PW", "VCO2 pitch", "VCO2 fine", "VCO2 PW", "Cutoff",
           "Resonance", "Filter mode", "VCO1 level", "VCO2 level", "Sub level", "ENV1 attack", "ENV1 decay",
           "ENV1 sustain", "ENV2 attack", "ENV2 decay", "ENV2 sustain", "LFO1 rate", "LFO1 amount", "Offset 1",
           "Level", "Pan"]
assert len(MATRIX_DESTINATIONS) == 27 and len(ASSIGNS) == 24 and len(CHORUS_SYNC) == 17

VOICE = [
    [Section("VCO1", 6, [
        n.C("VCO1 Freq (coarse)", "Coarse", SEMITONES),
        n.B("VCO1 Freq (fine)", "Fine", val(-100, 100, "ct", precision=0)),
        n.B("VCO1 Mix", "Saw/pulse", MIX),
        n.K("VCO1 PW", "Width", val(10, 90, "%", precision=0)),
        n.B("VCO1 Modulation Amount", "Freq/PWM"),
        n.C("VCO1 Modulation Source", "Mod source", SOURCES1)]),
     Section("VCO2", 7, [
         n.C("VCO2 Freq (coarse)", "Coarse", SEMITONES),
         n.B("VCO2 Freq (fine)", "Fine", val(-100, 100, "ct", precision=0)),
         n.B("VCO2 Mix", "Saw/pulse", MIX),
         n.K("VCO2 PW", "Width", val(10, 90, "%", precision=0)),
         n.B("VCO2 Modulation Amount", "Freq/PWM"),
         n.C("VCO2 Modulation Source", "Mod source", SOURCES2), n.T("VCO Hard Sync", "Sync")])],
    [Section("Sub-oscillator and noise", 4, [
        n.B("SubOsc/Noise Mix", "Sub/noise", MIX),
        n.K("SubOsc Pulse Width", "Sub width", val(10, 90, "%", precision=0)),
        n.C("SubOsc Waveshape", "Sub wave", SHAPES), n.C("SubOsc Octave", "Sub oct.", ["-2", "-1"])]),
     Section("Filter", 5, [
         n.K("VCF Freq", "Cutoff", val(20, 15000, "Hz", EXP65)),
         # The mode blends band-pass, low-pass, notch and high-pass: the processor's text names the blend.
         n.K("VCF Mode", "Mode", engine_text=True), n.K("VCF Res", "Resonance"),
         n.B("VCF Modulation Amount", "Mod"),
         n.C("VCF Modulation Source", "Mod source", SOURCES2)])],
    [Section("Envelopes", 6, [
        n.K("ENV1 Attack", "1 Attack", val(0, 7000, "s-ms", EXP65)), n.K("ENV1 Decay", "1 Decay", DECAY),
        n.K("ENV1 Sustain", "1 Sustain", val(-60, 0, "dB", EXPM5)),
        n.K("ENV2 Attack", "2 Attack", val(0, 7000, "s-ms", EXP65)), n.K("ENV2 Decay", "2 Decay", DECAY),
        n.K("ENV2 Sustain", "2 Sustain", val(-60, 0, "dB", EXPM5))]),
     Section("Portamento", 2, [n.T("Portamento On/Off", "Glide"), n.K("Portamento Time", "Time", GLIDE)]),
     Section("LFO1", 3, [
         n.K("LFO1 Freq", "Rate", val(0.01, 13, "Hz", EXP3)), n.T("LFO1 Sync", "Sync"),
         n.C("LFO1 Freq ratio", "Ratio", LFO_RATIOS)])],
    [Section("LFO2", 6, [
        n.K("LFO2 Freq", "Rate", val(0.01, 13, "Hz", EXP3)), n.T("LFO2 Sync", "Sync"),
        n.C("LFO2 Freq ratio", "Ratio", LFO_RATIOS), n.C("LFO2 Waveshape", "Shape", SHAPES),
        n.K("LFO2 Fade In", "Fade in", val(0, 12000, "s-ms", EXP5)), n.T("LFO2 Retrig", "Retrig")])],
]

MODULATION = [
    [Section("Matrix", 1, [n.T("Modulation Matrix On/Off", "Matrix")]),
     Section("Modulation slots", 10, [
         c for m in range(1, 9) for c in (
             n.C("Modulation %d Source" % m, "%d source" % m, MATRIX_SOURCES, span=2),
             n.C("Modulation %d Destination" % m, "%d destination" % m, MATRIX_DESTINATIONS, span=2),
             n.B("Modulation %d Amount" % m, "%d amount" % m))])],
    [Section("Arpeggiator", 6, [
        n.C("Arpeggiator", "Arpeggio", ["Off", "On", "Hold"]), n.T("Arpeggiator sync", "Sync"),
        n.K("Arpeggiator rate", "Rate", val(0.01, 50, "Hz", EXP3)),
        n.C("Arpeggiator rate (sync)", "Sync rate", ARP_RATES),
        n.C("Arpeggiator mode", "Mode", ["Up", "Down", "Up/Down", "Random"]),
        n.C("Arpeggiator octave", "Octaves", ["1", "2", "3", "4"])]),
     Section("Playing", 6, [
         n.C("Mono/Poly", "Voices", ["Mono", "Poly"]),
         n.C("Maximum polyphony", "Polyphony", ["2", "3", "4", "6", "8", "10", "12", "16", "24"]),
         n.C("Playing Modes", "Play mode", numbered(6)),
         n.C("MIDI Channel", "Channel", CHANNELS),
         n.C("Transpose", "Transpose", SEMITONES), n.K("Master Tune", "Tune", val(420, 460, "Hz", precision=1))])],
]


def board(b):
    return Section("Board %d" % b, 3, [n.L("Board %d Trigged" % b, "Lit", colour="ffffd25a"),
                                       n.T("Board %d On/Off" % b, "Board")] +
                   [n.B("Voice Progr board %d param %d" % (b, p), "Col. %d" % p)
                    for p in range(1, 7)])


PROGRAMMER = [
    [board(b) for b in range(1, 5)],
    [board(b) for b in range(5, 9)],
]

ASSIGN = [
    [Section("Program", 1, [n.T("Voice Programmer On/Off", "On")]),
     Section("Voice programmer columns", 10, [
         c for p in range(1, 7) for c in (
             n.T("Voice Programmer param %d On/Off" % p, "Column %d" % p),
             n.C("Assign Param %d" % p, "%d goes to" % p, ASSIGNS, span=2),
             n.B("Voice Programmer param min %d" % p, "%d min" % p),
             n.B("Voice Programmer param max %d" % p, "%d max" % p))])],
    [Section("Follow", 1, [n.T("Keyboard Follow On/Off", "On")]),
     Section("Keyboard follow curves", 10, [
         c for k in range(1, 7) for c in (
             n.T("Keyboard Follow param %d On/Off" % k, "Curve %d" % k),
             n.C("Kbd Follow param assign %d" % k, "%d goes to" % k, ASSIGNS, span=2),
             n.B("Kbd Follow param min %d" % k, "%d min" % k),
             n.B("Kbd Follow param max %d" % k, "%d max" % k))])],
]

EFFECTS = [
    [Section("Chorus", 10, [
        n.T("Chorus On/Off", "Chorus"), n.K("Chorus rate", "Rate", val(0.01, 5, "Hz", EXP5)),
        n.T("Chorus tempo sync", "Sync"), n.C("Chorus rate (sync)", "Sync rate", CHORUS_SYNC),
        n.C("Chorus shape", "Shape", ["Sine", "Noise"]), n.K("Chorus feedback", "Feedback"),
        n.K("Chorus delay", "Delay"), n.K("Chorus depth", "Depth"),
        n.K("Chorus spread", "Spread", pct(EXP5)), n.K("Chorus dry/wet", "Dry/wet")])],
    [Section("Overdrive", 4, [
        n.T("Overdrive On/Off", "Overdrive"), n.K("Overdrive drive", "Drive"), n.K("Overdrive dry/wet", "Dry/wet"),
        n.K("Overdrive damping", "Damping", val(5, 99.9, "%", precision=0))]),
     Section("Output", 2, [
         n.K("Master Volume", "Volume", val(-80, 24, "dB", "BipolarVariableCenterInvPow(0.5,0.7692308)", 1)),
         n.T("Clip On/Off", "Clip")])],
    [Section("Delay", 12, [
        n.T("Delay On/Off", "Delay"), n.K("Delay Time left", "Left", val(0, 5000, "s-ms", EXP5)),
        n.C("Delay Time left (sync)", "Left sync", DELAY_SYNC),
        n.K("Delay Time right", "Right", val(0, 5000, "s-ms", EXP5)),
        n.C("Delay Time right (sync)", "Right sync", DELAY_SYNC), n.T("Delay tempo sync", "Sync"),
        n.K("Delay feedback left", "Fb left"), n.K("Delay feedback right", "Fb right"),
        n.T("Delay Ping Pong", "Ping-pong"),
        n.T("Delay link", "Link"), n.K("Delay damping", "Damping"), n.K("Delay dry/wet", "Dry/wet")])],
]


def main():
    screen = Screen("Quillon", "Expander synth", ACCENT, comment(
        "The expander synth's screen: the voice, the modulation matrix and arpeggiator, the voice\n"
        "programmer's boards (lit as notes play them), the assignments and the effects, every control\n"
        "bound to the processor's parameter of that name.", "quillon/tools/quillon_screen.py"))
    screen.page("Voice", VOICE)
    screen.page("Modulation", MODULATION)
    screen.page("Programmer", PROGRAMMER)
    screen.page("Assign", ASSIGN)
    screen.page("Effects", EFFECTS)
    screen.main("Quillon Zorv2", volume_param=P("Master Volume"),
                tooltip_params=[P("TOOLTIP_UPDATE"), P("TOOLTIP_TEXT")])


if __name__ == "__main__":
    main()
