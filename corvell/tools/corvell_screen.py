#!/usr/bin/env python3
"""Writes the tine piano's screen, data/resources/"Corvell Zorv_gui.xml".

Three pages by the sections of the processor's parameter table:
- Piano: the hammer, the tonebar and pickup, the damper, the velocity curve,
  the keyboard settings, the pedal slot and the tone circuit;
- Effects: the order of the four effect positions and each effect;
- Amp: the guitar amp, the preamp and power amp, and the equaliser.
Every control binds the parameter of that name in "Corvell Zorv.xml";
values read in the processor's own range and knob curve.

Run it again after changing it rather than editing the skin:
    python3 corvell/tools/corvell_screen.py [output.xml]
"""
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "scripts", "skin"))

from skinlib import Choice, Knob, Screen, Section, Toggle, Value  # noqa: E402


def P(name):
    """The plug-in's name of a processor parameter."""
    return "Corvell_" + re.sub(r"[^A-Za-z0-9]", "_", name)


def K(name, label, value=None, **kw):
    return Knob(P(name), label, value, tip=kw.pop("tip", name), **kw)


def T(name, label, off="Off", on="On"):
    return Toggle(P(name), label, off, on, tip=name)


def C(name, label, items, span=1):
    return Choice(P(name), label, items, span, tip=name)


# The knob curves of the processor's table.
EXP1, EXP3, EXP5, EXP65, EXPM3 = "Exp(1)", "Exp(3)", "Exp(5)", "Exp(6.5)", "Exp(-3)"
SQUARE = "X(2)"


def pct(curve="linear"):
    return Value(0, 100, "%", curve, precision=0)


def number(lo, hi, precision=2, unit=""):
    return Value(lo, hi, unit, precision=precision)


VELOCITY = Value(0, 127, "", precision=0)
EFFECTS = ["Flanger", "Phaser", "Chorus", "Delay", "Compressor", "Overdrive"]
VOICES = ["1", "2", "4", "8", "16", "24", "32", "48", "64", "96", "128", "256"]
CHANNELS = ["All"] + [str(n) for n in range(1, 17)]
EQ_BANDS = [("32 Hz low shelf gain", "32 Hz"), ("63 Hz peak gain", "63 Hz"), ("125 Hz peak gain", "125 Hz"),
            ("250 Hz peak gain", "250 Hz"), ("500 Hz peak gain", "500 Hz"), ("1 kHz peak gain", "1 kHz"),
            ("2 kHz peak gain", "2 kHz"), ("4 kHz peak gain", "4 kHz"), ("8 kHz peak gain", "8 kHz"),
            ("16 kHz high shelf gain", "16 kHz")]

PIANO = [
    [Section("Hammer", 3, [
        K("Hammer Hardness", "Hardness"), K("Hammer Noise", "Noise", number(0.2, 1.88)),
        K("Dynamics", "Dynamics", number(1, 80, 0))]),
     Section("Tonebar and pickup", 5, [
         K("Tonebar Resonance", "Resonance", number(0.3, 1.245)),
         K("Pickup Distance", "Distance", number(0.2, 2)), K("Pickup Alignment", "Alignment"),
         K("Tuning", "Tuning", Value(400, 480, "Hz", precision=1)),
         C("Spectrum Profile", "Profile", [str(n) for n in range(1, 9)])]),
     Section("Damper", 2, [
         K("Damper Distance", "Distance", pct(EXP3)), K("Sustain Pedal", "Sustain")])],
    [Section("Velocity curve", 9, [
        C("Velocity Curve Nb Points", "Points", [str(n) for n in range(6)])] +
        [K("Velocity Curve Point %d Y" % n, "Out %d" % n, VELOCITY, fader=True) for n in range(1, 6)] +
        [K("Velocity Curve Point %d X" % n, "In %d" % n, VELOCITY) for n in range(2, 5)]),
     Section("Keyboard", 3, [
         C("Polyphony Limit", "Voices", VOICES), C("MIDI Channel", "Channel", CHANNELS),
         C("Keyboard Model", "Output", ["Amp", "Preamp"])])],
    [Section("Pedals", 5, [
        C("FX in slot 1", "Pedal", ["Volume", "Wah-wah", "Auto-wah"]),
        K("Volume pedal", "Volume", Value(-80, 0, "dB", EXPM3)), K("Wah-wah pedal", "Wah"),
        K("Pitch-bend", "Bend", Value(-200, 200, "ct", precision=0), bipolar=True)]),
     Section("Tone circuit", 3, [
         C("Tone Circuit Model", "Circuit", ["Tone", "Bass"]),
         K("Tone Circuit Tone/Bass Boost", "Tone"), K("Tone Circuit Volume", "Volume")])],
]

EFFECT_PAGE = [
    [Section("Effect order", 4, [C("FX in slot %d" % (n + 1), "Position %d" % n, EFFECTS) for n in range(1, 5)]),
     Section("Chorus", 8, [
         T("Chorus On/Off", "Chorus"), K("Chorus Type", "Type"), K("Chorus Rate", "Rate", pct(EXP3)),
         K("Chorus Amount", "Amount"), K("Chorus Stereo Rate", "St. rate"), K("Chorus Stereo Width", "Width"),
         K("Chorus Delay", "Delay", pct(EXP1)), K("Chorus Mix", "Mix")])],
    [Section("Flanger", 5, [
        T("Flanger On/Off", "Flanger"), K("Flanger Rate", "Rate", pct(EXP5)), K("Flanger Depth", "Depth", pct(SQUARE)),
        K("Flanger Res", "Resonance"), K("Flanger Delay", "Delay")]),
     Section("Phaser", 5, [
         T("Phaser On/Off", "Phaser"), K("Phaser Rate", "Rate", pct(EXP5)), K("Phaser Depth", "Depth"),
         K("Phaser Feedback", "Feedback"), K("Phaser Stereo", "Stereo")])],
    [Section("Compressor", 7, [
        T("Compressor On/Off", "Compressor"), K("Compressor Thresh", "Threshold"),
        K("Compressor Attack", "Attack", pct(EXPM3)), K("Compressor Release", "Release", pct(EXPM3)),
        K("Compressor Ratio", "Ratio"), K("Compressor Input", "Input"), K("Compressor Makeup", "Makeup")]),
     Section("Overdrive", 4, [
         T("Overdrive On/Off", "Overdrive"), K("Overdrive Drive", "Drive"), K("Overdrive Tone", "Tone"),
         K("Overdrive Output", "Output")])],
    [Section("Delay", 7, [
        T("Delay On/Off", "Delay"), K("Delay Time", "Time", pct(SQUARE)), K("Delay Feedback", "Feedback"),
        K("Delay FB Tone", "Fb tone"), K("Delay LFO Depth", "LFO depth"), K("Delay LFO Rate", "LFO rate", pct(EXP65)),
        K("Delay Mix", "Mix")]),
     Section("Auto-wah", 5, [
         T("Auto-Wah On/Off", "Auto-wah"), K("Auto Wah Frequency", "Frequency"),
         K("Auto Wah Threshold", "Threshold", number(0, -32, 1, "dB")),
         K("Auto Wah Modulation Depth", "Depth"), K("Auto Wah Auto Rate", "Rate", number(0, 14, 1))])],
]

AMP = [
    [Section("Guitar amp", 12, [
        T("Guitar Amp On", "Amp"), K("Guitar Amp Volume", "Volume"), K("Guitar Amp Bass", "Bass"),
        K("Guitar Amp Mid", "Mid"), K("Guitar Amp Trebble", "Treble"), T("Guitar Amp Bright", "Bright"),
        K("Guitar Amp Reverb", "Reverb"), K("Guitar Amp Speed", "Speed"), K("Guitar Amp Intensity", "Intensity"),
        K("Guitar Amp Master Volume", "Master"), T("Guitar Amp MvPulled", "Master", "Normal", "Pulled"),
        T("Guitar Amp On Axis", "Mic", "Off axis", "On axis")])],
    [Section("Preamp and power amp", 7, [
        T("Preamp Vibrato On", "Vibrato"), K("Preamp Vibrato Speed", "Speed"),
        K("Preamp Vibrato Intensity", "Intensity"), K("Preamp Volume", "Volume"), K("Preamp Bass", "Bass"),
        K("Preamp Treble", "Treble"), T("PowerAmp On", "Power amp")])],
    [Section("Equaliser", 10, [K(name, label, Value(-20, 20, "dB", "BipolarX(3)", 1), fader=True, bipolar=True)
                               for name, label in EQ_BANDS])],
]


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "..", "data", "resources",
                                                             "Corvell Zorv_gui.xml")
    screen = Screen("Corvell", "Tine piano", "ffe0903a",
                    "The tine piano's screen: the piano's mechanism, its effect rack and its amps, every control\n"
                    "bound to the processor's parameter of that name. Written by corvell/tools/corvell_screen.py;\n"
                    "change the tool and run it again rather than editing this file.")
    screen.page("Piano", PIANO)
    screen.page("Effects", EFFECT_PAGE)
    screen.page("Amp", AMP)
    params = screen.write(out, volume_param=P("Volume pedal"))
    print("%s: %d bound controls" % (out, len(params)))


if __name__ == "__main__":
    main()
