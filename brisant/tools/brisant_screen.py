#!/usr/bin/env python3
"""Writes the reed piano's screen, data/resources/"Brisant Zorv2_gui.xml".

Four pages by the sections of the processor's parameter table:
- Piano: the reed and pickup, the hammer and the mechanism's noises, the
  velocity curve, the keyboard settings, the pedals and the signal path;
- Effects: the order of the four effect positions and the rack's first six
  effects;
- More effects: the pitch-shift chorus, the vocal filter and its vowels, the
  auto-wah;
- Output: the plate reverb, the rotary speaker, the guitar amp and the
  equaliser.
Every control binds the parameter of that name in "Brisant Zorv2.xml";
values read in the processor's own range and knob curve.

Run it again after changing it rather than editing the skin:
    python3 brisant/tools/brisant_screen.py [output.xml]
"""
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "scripts", "skin"))

from skinlib import Choice, Knob, Screen, Section, Toggle, Value  # noqa: E402


def P(name):
    """The plug-in's name of a processor parameter."""
    return "Brisant_" + re.sub(r"[^A-Za-z0-9]", "_", name)


def K(name, label, value=None, **kw):
    return Knob(P(name), label, value, tip=kw.pop("tip", name), **kw)


def T(name, label, off="Off", on="On"):
    return Toggle(P(name), label, off, on, tip=name)


def C(name, label, items, span=1):
    return Choice(P(name), label, items, span, tip=name)


# The knob curves of the processor's table.
EXP1, EXP3, EXP5, EXP65, EXPM3 = "Exp(1)", "Exp(3)", "Exp(5)", "Exp(6.5)", "Exp(-3)"


def pct(curve="linear"):
    return Value(0, 100, "%", curve, precision=0)


def val(lo, hi, unit="", curve="linear", precision=None):
    return Value(lo, hi, unit, curve, precision)


VELOCITY = Value(0, 127, "", precision=0)
EFFECTS = ["Empty", "Flanger", "Phaser", "Chorus", "Delay", "Compressor", "Overdrive", "Vocal", "Pitch"]
VOICES = ["1", "2", "4", "8", "16", "24", "32", "48", "64", "96", "128", "256"]
CHANNELS = ["All"] + [str(n) for n in range(1, 17)]
EQ_BANDS = [("32 Hz low shelf gain", "32 Hz"), ("63 Hz peak gain", "63 Hz"), ("125 Hz peak gain", "125 Hz"),
            ("250 Hz peak gain", "250 Hz"), ("500 Hz peak gain", "500 Hz"), ("1 kHz peak gain", "1 kHz"),
            ("2 kHz peak gain", "2 kHz"), ("4 kHz peak gain", "4 kHz"), ("8 kHz peak gain", "8 kHz"),
            ("16 kHz high shelf gain", "16 kHz")]

PIANO = [
    [Section("Reed and pickup", 7, [
        K("Volume", "Volume", val(-32, 12, "dB")), K("Pickup Distance", "Distance", val(0.2, 2)),
        K("Pickup Axis", "Axis"), K("Impedance", "Impedance", val(0.3, 1.245)),
        K("Octave Stretching", "Stretch", val(0.95, 3)), K("Vibrato", "Vibrato", val(0, 10)),
        K("Vibrato Rate", "Vib. rate", val(0.01, 20, "Hz", EXP1))]),
     Section("Hammer and noises", 5, [
         K("Hammer Hardness", "Hardness"), K("Hammer Noise", "Noise", val(0.2, 1.88)),
         K("Dynamics", "Dynamics", val(1, 80, precision=0)),
         K("Key Release Noise", "Release", val(-20, 25, "dB", EXPM3)),
         K("Sustain Pedal Noise", "Pedal", val(-20, 25, "dB", EXPM3))])],
    [Section("Velocity curve", 9, [
        C("Velocity Curve Nb Points", "Points", [str(n) for n in range(6)])] +
        [K("Velocity Curve Point %d Y" % n, "Out %d" % n, VELOCITY, fader=True) for n in range(1, 6)] +
        [K("Velocity Curve Point %d X" % n, "In %d" % n, VELOCITY) for n in range(2, 5)]),
     Section("Keyboard", 3, [
         C("Polyphony Limit", "Voices", VOICES), C("MIDI Channel", "Channel", CHANNELS),
         C("Brisant Variation", "Variation", [str(n) for n in range(1, 9)])])],
    [Section("Pedals", 5, [
        C("FX in slot 1", "Pedal", ["None", "Volume", "Wah-wah", "Auto-wah"]), K("Sustain Pedal", "Sustain"),
        K("Volume pedal", "Volume", val(-80, 0, "dB", EXPM3)), K("Wah-wah pedal", "Wah"),
        K("Pitch-bend", "Bend", val(-200, 200, "ct", precision=0), bipolar=True)]),
     Section("Signal path", 2, [C("Output Signal Path", "Output", ["Reverb", "Rotary", "Amp"], span=2)])],
]

EFFECT_PAGE = [
    [Section("Effect order", 4, [C("FX in slot %d" % (n + 1), "Position %d" % n, EFFECTS) for n in range(1, 5)]),
     Section("Chorus", 8, [
         T("Chorus", "Chorus"), C("Chorus Type", "Type", ["1", "2", "3"]),
         K("Chorus Lfo Rate", "Rate", val(0.04, 8.5, "Hz", EXP3)), K("Chorus Lfo Amount", "Amount", val(0, 0.4)),
         K("Chorus Stereo rate", "St. rate", val(0, 1.5, "Hz")),
         K("Chorus Stereo width", "Width", val(0, 100, "%", precision=0)),
         K("Chorus Delay", "Delay", val(0, 25, "ms", EXP1)), K("Chorus Mix", "Mix")])],
    [Section("Flanger", 5, [
        T("Flanger", "Flanger"), K("Flanger Rate", "Rate", val(0.005, 5, "Hz", EXP5)),
        K("Flanger Depth", "Depth", val(0, 2000, "", "X(2)", 0)), K("Flanger Resonance", "Resonance"),
        K("Flanger Delay", "Delay")]),
     Section("Phaser", 5, [
         T("Phaser", "Phaser"), K("Phaser Rate", "Rate", val(0, 12, "Hz", EXP5)), K("Phaser Depth", "Depth"),
         K("Phaser Feedback", "Feedback"), K("Phaser Stereo", "Stereo")])],
    [Section("Compressor", 7, [
        T("Compressor", "Compressor"), K("Compressor Threshold", "Threshold", val(-50, 0, "dB")),
        K("Compressor Attack", "Attack", val(0.1, 1000, "ms", EXP3)),
        K("Compressor Release", "Release", val(5, 2000, "ms", EXP3)), K("Compressor Ratio", "Ratio", val(1, 20)),
        K("Compressor Input gain", "Input", val(-12, 12, "dB"), bipolar=True),
        K("Compressor Makeup gain", "Makeup", val(-12, 12, "dB"), bipolar=True)]),
     Section("Overdrive", 4, [
         T("Overdrive", "Overdrive"), K("Overdrive Drive", "Drive"), K("Overdrive Tone", "Tone"),
         K("Overdrive Output Gain", "Output", val(-20, 20, "dB"), bipolar=True)])],
    [Section("Delay", 7, [
        T("Delay", "Delay"), K("Delay Delay time", "Time", val(12, 1000, "ms", "X(2)")),
        K("Delay Feedback", "Feedback"), K("Delay Feedback tone", "Fb tone", val(-1, 1), bipolar=True),
        K("Delay LFO depth", "LFO depth"), K("Delay LFO rate", "LFO rate", pct(EXP65)), K("Delay Mix", "Mix")])],
]

MORE_EFFECTS = [
    [Section("Pitch-shift chorus", 5, [
        T("Pitch-shift chorus", "Pitch"), K("Pitch Chorus Detune", "Detune", val(0, 75, "", "X(3)")),
        K("Pitch Chorus Mix", "Mix"), K("Pitch Chorus Output level", "Level", val(-20, 20, "dB"), bipolar=True),
        K("Pitch Chorus Delay", "Delay")]),
     Section("Auto-wah", 5, [
         T("Auto-Wah", "Auto-wah"), K("Auto Wah Frequency", "Frequency"),
         K("Auto Wah Threshold", "Threshold", val(0, -32, "dB")), K("Auto Wah Modulation Depth", "Depth"),
         K("Auto Wah Auto rate", "Rate", val(0, 14))])],
    [Section("Vocal filter", 7, [
        T("Vocal Filter", "Vocal"), T("Vocal Filter LFO", "LFO"),
        K("Vocal Filter LFO rate", "LFO rate", val(0.01, 10, "Hz", EXP5)), K("Vocal Filter Resonance", "Resonance"),
        K("Vocal Filter Mix", "Mix"), K("Vocal Filter Current X position", "Vowel X"),
        K("Vocal Filter Current Y position", "Vowel Y")])],
    [Section("Vowel positions", 10, [K("Vowel position %d %s" % (n, axis), "%d %s" % (n, axis))
                                     for n in range(1, 6) for axis in ("X", "Y")])],
]

OUTPUT = [
    [Section("Plate reverb", 8, [
        K("Reverb Input gain", "Input", val(-60, 0, "dB")), K("Reverb HF Damping", "Damping"),
        K("Reverb Brightness", "Bright"), K("Reverb Decay time", "Decay", val(0, 0.65)),
        K("Reverb Pre-delay time", "Pre-delay"), K("Reverb Pre-delay feedback", "Pre fb", val(0, 0.8)),
        K("Reverb Diffusion", "Diffusion"), K("Reverb Mix", "Mix")]),
     Section("Guitar amp", 4, [
         K("Guitar Amp Drive", "Drive"), K("Guitar Amp Volume", "Volume"), K("Guitar Amp Reverb", "Reverb"),
         C("Guitar Amp Cabinet", "Cabinet", ["1", "2", "3", "4"]), K("Guitar Amp Low", "Low"),
         K("Guitar Amp Mid", "Mid"), K("Guitar Amp Hi", "High"),
         C("Guitar Amp Microphone", "Mic", ["1", "2", "3", "4"])])],
    [Section("Rotary speaker", 8, [
        C("Leslie Speed", "Speed", ["Stop", "Slow", "Fast"]), K("Leslie Rate", "Rate"),
        K("Leslie Low - width", "Low width"), K("Leslie Low - shape", "Low shape"),
        K("Leslie High - width", "Hi width"), K("Leslie High - shape", "Hi shape"),
        K("Leslie High - depth", "Hi depth"), K("Leslie Output level", "Level")])],
    [Section("Equaliser", 10, [K(name, label, Value(-20, 20, "dB", "BipolarX(3)", 1), fader=True, bipolar=True)
                               for name, label in EQ_BANDS])],
]


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "..", "data", "resources",
                                                             "Brisant Zorv2_gui.xml")
    screen = Screen("Brisant", "Reed piano", "ff3fb8a8",
                    "The reed piano's screen: the piano, its effect rack, the reverb, rotary speaker and amp,\n"
                    "every control bound to the processor's parameter of that name. Written by\n"
                    "brisant/tools/brisant_screen.py; change the tool and run it again rather than editing\n"
                    "this file.")
    screen.page("Piano", PIANO)
    screen.page("Effects", EFFECT_PAGE)
    screen.page("More effects", MORE_EFFECTS)
    screen.page("Output", OUTPUT)
    params = screen.write(out, volume_param=P("Volume"))
    print("%s: %d bound controls" % (out, len(params)))


if __name__ == "__main__":
    main()
