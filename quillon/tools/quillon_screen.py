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
import re
import sys
from xml.sax.saxutils import quoteattr

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "scripts", "skin"))

from skinlib import (BIPOLAR_PERCENT, KNOB_BG, Choice, Knob, Screen, Section, Toggle, Value,  # noqa: E402
                     Widget)

ACCENT = "ff5aa8e8"


def P(name):
    """The plug-in's name of a processor parameter."""
    return "Quillon_" + re.sub(r"[^A-Za-z0-9]", "_", name)


def K(name, label, value=None, **kw):
    return Knob(P(name), label, value, tip=kw.pop("tip", name), **kw)


def T(name, label, off="Off", on="On"):
    return Toggle(P(name), label, off, on, tip=name)


def C(name, label, items, span=1):
    return Choice(P(name), label, items, span, tip=name)


def pct(curve="linear"):
    return Value(0, 100, "%", curve, precision=0)


def val(lo, hi, unit="", curve="linear", precision=None):
    return Value(lo, hi, unit, curve, precision)


def lamp(name):
    """The lamp of a parameter the processor sets (0 or 1)."""
    def element(title, x, y, w, h):
        size = min(w, h, 22)
        return ['<led title=%s param=%s x="%d" y="%d" w="%d" h="%d" bg-color="%s" fg-color="ffffd25a" '
                'param-tooltip="0"/>' % (title, quoteattr(P(name)), x + (w - size) // 2, y + (h - size) // 2, size,
                                         size, KNOB_BG)]
    return Widget("Lit", 1, 1, element, [P(name)])


EXP3, EXP5, EXP65, EXPM5 = "Exp(3)", "Exp(5)", "Exp(6.5)", "Exp(-5)"
SEMITONES = ["%+d" % n if n else "0" for n in range(-24, 25)]
SOURCES1 = ["ENV1", "LFO1", "LFO2"]
SOURCES2 = ["ENV2", "LFO1", "LFO2"]
SHAPES = ["Sine", "Saw", "Square"]
LFO_RATIOS = ["1/32", "1/16", "1/12", "1/8", "1/6", "1/4", "1/3", "3/8", "1/2", "2/3", "3/4", "1", "4/3", "3/2",
              "2", "3", "4", "8", "16"]
ARP_RATES = ["2", "7/4", "3/2", "5/4", "1", "3/4", "1/2", "1/4", "1/4T", "1/8", "1/8T", "1/16", "1/16T", "1/32",
             "1/32T", "1/64", "1/64T", "1/128", "1/128T", "1/256"]
CHORUS_SYNC = ["T / %d" % n for n in range(16, 1, -1)] + ["T * 1", "T * 2"]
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
        C("VCO1 Freq (coarse)", "Coarse", SEMITONES),
        K("VCO1 Freq (fine)", "Fine", val(-100, 100, "ct", precision=0), bipolar=True),
        K("VCO1 Mix", "Saw/pulse", BIPOLAR_PERCENT, bipolar=True),
        K("VCO1 PW", "Width", val(10, 90, "%", precision=0)),
        K("VCO1 Modulation Amount", "Freq/PWM", BIPOLAR_PERCENT, bipolar=True),
        C("VCO1 Modulation Source", "Mod source", SOURCES1)]),
     Section("VCO2", 7, [
         C("VCO2 Freq (coarse)", "Coarse", SEMITONES),
         K("VCO2 Freq (fine)", "Fine", val(-100, 100, "ct", precision=0), bipolar=True),
         K("VCO2 Mix", "Saw/pulse", BIPOLAR_PERCENT, bipolar=True),
         K("VCO2 PW", "Width", val(10, 90, "%", precision=0)),
         K("VCO2 Modulation Amount", "Freq/PWM", BIPOLAR_PERCENT, bipolar=True),
         C("VCO2 Modulation Source", "Mod source", SOURCES2), T("VCO Hard Sync", "Sync")])],
    [Section("Sub-oscillator and noise", 4, [
        K("SubOsc/Noise Mix", "Sub/noise", BIPOLAR_PERCENT, bipolar=True),
        K("SubOsc Pulse Width", "Sub width", val(10, 90, "%", precision=0)),
        C("SubOsc Waveshape", "Sub wave", SHAPES), C("SubOsc Octave", "Sub oct.", ["-2", "-1"])]),
     Section("Filter", 5, [
         K("VCF Freq", "Cutoff", val(20, 15000, "Hz", EXP65)), K("VCF Mode", "Mode"), K("VCF Res", "Resonance"),
         K("VCF Modulation Amount", "Mod", BIPOLAR_PERCENT, bipolar=True),
         C("VCF Modulation Source", "Mod source", SOURCES2)])],
    [Section("Envelopes", 6, [
        K("ENV1 Attack", "1 Attack", val(0, 7000, "s-ms", EXP65)), K("ENV1 Decay", "1 Decay"),
        K("ENV1 Sustain", "1 Sustain", val(-60, 0, "dB", EXPM5)),
        K("ENV2 Attack", "2 Attack", val(0, 7000, "s-ms", EXP65)), K("ENV2 Decay", "2 Decay"),
        K("ENV2 Sustain", "2 Sustain", val(-60, 0, "dB", EXPM5))]),
     Section("Portamento", 2, [T("Portamento On/Off", "Glide"), K("Portamento Time", "Time")]),
     Section("LFO1", 3, [
         K("LFO1 Freq", "Rate", val(0.01, 13, "Hz", EXP3)), T("LFO1 Sync", "Sync"),
         C("LFO1 Freq ratio", "Ratio", LFO_RATIOS)])],
    [Section("LFO2", 6, [
        K("LFO2 Freq", "Rate", val(0.01, 13, "Hz", EXP3)), T("LFO2 Sync", "Sync"),
        C("LFO2 Freq ratio", "Ratio", LFO_RATIOS), C("LFO2 Waveshape", "Shape", SHAPES),
        K("LFO2 Fade In", "Fade in", val(0, 12000, "s-ms", EXP5)), T("LFO2 Retrig", "Retrig")])],
]

MODULATION = [
    [Section("Matrix", 1, [T("Modulation Matrix On/Off", "Matrix")]),
     Section("Modulation slots", 10, [
         c for m in range(1, 9) for c in (
             C("Modulation %d Source" % m, "%d source" % m, MATRIX_SOURCES, span=2),
             C("Modulation %d Destination" % m, "%d destination" % m, MATRIX_DESTINATIONS, span=2),
             K("Modulation %d Amount" % m, "%d amount" % m, BIPOLAR_PERCENT, bipolar=True))])],
    [Section("Arpeggiator", 6, [
        C("Arpeggiator", "Arpeggio", ["Off", "On", "Hold"]), T("Arpeggiator sync", "Sync"),
        K("Arpeggiator rate", "Rate", val(0.01, 50, "Hz", EXP3)), C("Arpeggiator rate (sync)", "Sync rate", ARP_RATES),
        C("Arpeggiator mode", "Mode", ["Up", "Down", "Up/Down", "Random"]),
        C("Arpeggiator octave", "Octaves", ["1", "2", "3", "4"])]),
     Section("Playing", 6, [
         C("Mono/Poly", "Voices", ["Mono", "Poly"]),
         C("Maximum polyphony", "Polyphony", ["2", "3", "4", "6", "8", "10", "12", "16", "24"]),
         C("Playing Modes", "Play mode", [str(n) for n in range(1, 7)]),
         C("MIDI Channel", "Channel", ["All"] + [str(n) for n in range(1, 17)]),
         C("Transpose", "Transpose", SEMITONES), K("Master Tune", "Tune", val(420, 460, "Hz", precision=1))])],
]


def board(b):
    return Section("Board %d" % b, 3, [lamp("Board %d Trigged" % b), T("Board %d On/Off" % b, "Board")] +
                   [K("Voice Progr board %d param %d" % (b, p), "Col. %d" % p, BIPOLAR_PERCENT, bipolar=True)
                    for p in range(1, 7)])


PROGRAMMER = [
    [board(b) for b in range(1, 5)],
    [board(b) for b in range(5, 9)],
]

ASSIGN = [
    [Section("Program", 1, [T("Voice Programmer On/Off", "On")]),
     Section("Voice programmer columns", 10, [
         c for p in range(1, 7) for c in (
             T("Voice Programmer param %d On/Off" % p, "Column %d" % p),
             C("Assign Param %d" % p, "%d goes to" % p, ASSIGNS, span=2),
             K("Voice Programmer param min %d" % p, "%d min" % p, BIPOLAR_PERCENT, bipolar=True),
             K("Voice Programmer param max %d" % p, "%d max" % p, BIPOLAR_PERCENT, bipolar=True))])],
    [Section("Follow", 1, [T("Keyboard Follow On/Off", "On")]),
     Section("Keyboard follow curves", 10, [
         c for k in range(1, 7) for c in (
             T("Keyboard Follow param %d On/Off" % k, "Curve %d" % k),
             C("Kbd Follow param assign %d" % k, "%d goes to" % k, ASSIGNS, span=2),
             K("Kbd Follow param min %d" % k, "%d min" % k, BIPOLAR_PERCENT, bipolar=True),
             K("Kbd Follow param max %d" % k, "%d max" % k, BIPOLAR_PERCENT, bipolar=True))])],
]

EFFECTS = [
    [Section("Chorus", 10, [
        T("Chorus On/Off", "Chorus"), K("Chorus rate", "Rate", val(0.01, 5, "Hz", EXP5)),
        T("Chorus tempo sync", "Sync"), C("Chorus rate (sync)", "Sync rate", CHORUS_SYNC),
        C("Chorus shape", "Shape", ["Sine", "Noise"]), K("Chorus feedback", "Feedback"),
        K("Chorus delay", "Delay", val(230, 2500, precision=0)), K("Chorus depth", "Depth"),
        K("Chorus spread", "Spread", pct(EXP5)), K("Chorus dry/wet", "Dry/wet")])],
    [Section("Overdrive", 4, [
        T("Overdrive On/Off", "Overdrive"), K("Overdrive drive", "Drive"), K("Overdrive dry/wet", "Dry/wet"),
        K("Overdrive damping", "Damping", val(0.05, 0.999))]),
     Section("Output", 2, [
         K("Master Volume", "Volume", val(-80, 24, "dB", "BipolarVariableCenterInvPow(0.5,0.7692308)", 1)),
         T("Clip On/Off", "Clip")])],
    [Section("Delay", 12, [
        T("Delay On/Off", "Delay"), K("Delay Time left", "Left", val(0, 5000, "s-ms", EXP5)),
        C("Delay Time left (sync)", "Left sync", DELAY_SYNC), K("Delay Time right", "Right",
                                                                 val(0, 5000, "s-ms", EXP5)),
        C("Delay Time right (sync)", "Right sync", DELAY_SYNC), T("Delay tempo sync", "Sync"),
        K("Delay feedback left", "Fb left"), K("Delay feedback right", "Fb right"), T("Delay Ping Pong", "Ping-pong"),
        T("Delay link", "Link"), K("Delay damping", "Damping"), K("Delay dry/wet", "Dry/wet")])],
]


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "..", "data", "resources",
                                                             "Quillon Zorv2_gui.xml")
    screen = Screen("Quillon", "Expander synth", ACCENT,
                    "The expander synth's screen: the voice, the modulation matrix and arpeggiator, the voice\n"
                    "programmer's boards (lit as notes play them), the assignments and the effects, every control\n"
                    "bound to the processor's parameter of that name. Written by quillon/tools/quillon_screen.py;\n"
                    "change the tool and run it again rather than editing this file.")
    screen.page("Voice", VOICE)
    screen.page("Modulation", MODULATION)
    screen.page("Programmer", PROGRAMMER)
    screen.page("Assign", ASSIGN)
    screen.page("Effects", EFFECTS)
    params = screen.write(out, volume_param=P("Master Volume"),
                          tooltip_params=[P("TOOLTIP_UPDATE"), P("TOOLTIP_TEXT")])
    print("%s: %d bound controls" % (out, len(params)))


if __name__ == "__main__":
    main()
