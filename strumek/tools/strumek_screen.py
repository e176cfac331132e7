#!/usr/bin/env python3
"""Writes the clavichord's screen, data/resources/"Strumek Zorv_gui.xml".

Four pages by the sections of the processor's parameters:
- Clavichord: the pickups and the tone switches, the hammer, the strings,
  the damper, the mechanism's noises, the lid and the body's reverb, the
  output;
- Playing: the pedals, the velocity curve, the tremolo;
- Effects: the wah slot and the order of the four effect positions, and
  the rack's effects;
- Amp and filter: the wah pedal, the vocal filter and its vowels, the
  guitar amp.
Every control binds the parameter of that name in "Strumek Zorv.xml"
(the processor's own names); values read in the processor's own range and
knob curve.

Run it again after changing it rather than editing the skin:
    python3 strumek/tools/strumek_screen.py [output.xml]
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "scripts", "skin"))

from skinlib import Choice, Knob, Screen, Section, Toggle, Value, index_positions, index_starts  # noqa: E402


def K(name, label, value=None, **kw):
    return Knob(name, label, value, tip=kw.pop("tip", name), **kw)


def T(name, label, off="Off", on="On"):
    return Toggle(name, label, off, on, tip=name)


def C(name, label, items, span=1, positions=None, also=None):
    return Choice(name, label, items, span, tip=name, positions=positions, also=also)


def I(name, label, items, top):
    """A choice over a linear index range 0 .. top."""
    n = len(items)
    return C(name, label, items, positions=index_positions(n, top), also=index_starts(n, top))


EXP1, EXP3, EXP6, EXPM3 = "Exp(1)", "Exp(3)", "Exp(6)", "Exp(-3)"


def pct(curve="linear"):
    return Value(0, 100, "%", curve, precision=0)


def val(lo, hi, unit="", curve="linear", precision=None):
    return Value(lo, hi, unit, curve, precision)


VELOCITY = Value(0, 127, "", precision=0)
EFFECTS = ["Flanger", "Phaser", "Chorus", "Delay", "Compressor", "Overdrive", "Vocal"]
VOICES = ["1", "2", "4", "8", "16", "24", "32", "48", "64", "96", "128", "256"]
PROFILES = ["1", "2", "3", "Pickups", "5", "6"]

CLAVICHORD = [
    [Section("Pickups", 8, [
        T("Strumek Pickup A", "Pickup A"), T("Strumek Pickup C", "Pickup C"),
        K("Strumek Mic A", "Mix A", val(-1, 1), bipolar=True), K("Strumek Mic C", "Mix C", val(-1, 1), bipolar=True),
        K("Pickup Distance", "Distance", val(0.2, 2)), K("Pickup Axis", "Axis"),
        K("Impedance", "Impedance", val(0.3, 3)), K("Pickup Noise", "Hum")]),
     Section("Tone switches", 5, [
         T("Tone Soft", "Soft"), T("Tone Medium", "Medium"), T("Tone Treble", "Treble"),
         T("Tone Brillant", "Brilliant"), K("Tone Volume", "Volume")])],
    [Section("Hammer", 7, [
        K("Hammer Hardness", "Hardness"), K("Hammer Hardness Piano", "Soft", val(0, 2)),
        K("Hammer Hardness Mezzo", "Medium", val(0, 2)), K("Hammer Hardness Forte", "Hard", val(0, 2)),
        K("Hammer Noise", "Noise", val(0.2, 3)), K("Hammer Position", "Position"),
        K("Dynamics", "Dynamics", val(1, 80, precision=0))]),
     Section("Strings", 6, [
         K("Tuning", "Tuning", val(400, 480, "Hz", precision=1)), K("Octave Stretching", "Stretch", val(0.95, 3)),
         K("Unison", "Unison", val(0.001, 19.999, "", EXP3)), K("Mute Amount", "Mute"),
         K("Sympathetic Res", "Sympathy", val(0, 5, "", EXP3)),
         I("Harmonic Profile", "Profile", PROFILES, 5)])],
    [Section("Damper", 3, [
        K("Damper Position", "Position", val(0.0156, 0.4844, "", EXP3)),
        K("Damper Noise", "Noise", val(-100, 12, "dB", EXP3)),
        K("Damper Duration", "Duration", val(0.03, 0.84, "", EXP3))]),
     Section("Noises", 2, [
         K("Key Noise", "Keys", val(-80, 12, "dB", EXPM3)), K("Sustain Pedal Noise", "Pedal", val(-80, 12, "dB", EXPM3))]),
     Section("Lid and body", 4, [
         K("Lid Position", "Lid"), T("Reverb On/Off", "Reverb"), K("Reverb Weight", "Weight", val(-50, 50)),
         K("Reverb Duration", "Duration", val(0, 5, "s"))]),
     Section("Output", 2, [
         K("Volume", "Volume", val(-96, 12, "dB", EXPM3)),
         I("Maximum Polyphony", "Voices", VOICES, 11)])],
]

PLAYING = [
    [Section("Pedals", 9, [
        K("Sustain Pedal", "Sustain"), K("Soft Pedal", "Soft"), K("Sostenuto Pedal", "Sostenuto"),
        K("Harmonic Pedal", "Harmonic"), K("Rattle Pedal", "Rattle"), K("Lute Pedal", "Lute"),
        K("Celeste Pedal", "Celeste"), K("Pitch Bend", "Bend", val(-200, 200, "ct", precision=0), bipolar=True),
        K("AfterTouch", "Pressure")])],
    [Section("Velocity curve", 9, [
        I("Velocity Curve Nb Points", "Points", [str(n) for n in range(6)], 5)] +
        [K("Velocity Curve Point %d Y" % n, "Out %d" % n, VELOCITY, fader=True) for n in range(1, 6)] +
        [K("Velocity Curve Point %d X" % n, "In %d" % n, VELOCITY) for n in range(2, 5)]),
     Section("Tremolo", 4, [
         T("Tremolo On/Off", "Tremolo"), K("Tremolo Depth", "Depth", val(0, 50, "", EXP3)),
         K("Tremolo Speed", "Speed", val(0, 50, "", EXP3)), T("Tremolo Mono", "Stereo", "Stereo", "Mono")])],
]

EFFECT_PAGE = [
    [Section("Effect order", 5, [C("FX in slot 1", "Wah slot", ["Wah", "Auto-wah"])] +
             [C("FX in slot %d" % (n + 1), "Position %d" % n, EFFECTS) for n in range(1, 5)]),
     Section("Chorus", 8, [
         T("Chorus On/Off", "Chorus"), K("Chorus Type", "Type"), K("Chorus Rate", "Rate", pct(EXP3)),
         K("Chorus Amount", "Amount"), K("Chorus Stereo Rate", "St. rate"), K("Chorus Stereo Width", "Width"),
         K("Chorus Delay", "Delay", pct(EXP1)), K("Chorus Mix", "Mix")])],
    [Section("Flanger", 5, [
        T("Flanger On/Off", "Flanger"), K("Flanger Rate", "Rate"), K("Flanger Depth", "Depth"),
        K("Flanger Res", "Resonance"), K("Flanger Delay", "Delay")]),
     Section("Phaser", 5, [
         T("Phaser On/Off", "Phaser"), K("Phaser Rate", "Rate"), K("Phaser Depth", "Depth"),
         K("Phaser Feedback", "Feedback"), K("Phaser Stereo", "Stereo")])],
    [Section("Compressor", 7, [
        T("Compressor On/Off", "Compressor"), K("Compressor Thresh", "Threshold"), K("Compressor Attack", "Attack"),
        K("Compressor Release", "Release"), K("Compressor Ratio", "Ratio"), K("Compressor Input", "Input"),
        K("Compressor Makeup", "Makeup")]),
     Section("Overdrive", 4, [
         T("Overdrive On/Off", "Overdrive"), K("Overdrive Drive", "Drive"), K("Overdrive Tone", "Tone"),
         K("Overdrive Output", "Output")])],
    [Section("Delay", 7, [
        T("Delay On/Off", "Delay"), K("Delay Time", "Time", pct("X(2)")), K("Delay Feedback", "Feedback"),
        K("Delay FB Tone", "Fb tone"), K("Delay LFO Depth", "LFO depth"), K("Delay LFO Rate", "LFO rate", pct(EXP6)),
        K("Delay Mix", "Mix")]),
     Section("Auto-wah", 5, [
         T("Auto Wah On/Off", "Auto-wah"), K("Auto Wah Frequency", "Frequency"),
         K("Auto Wah Threshold", "Threshold", val(1, 0)), K("Auto Wah Modulation Depth", "Depth"),
         K("Auto Wah Auto Rate", "Rate", val(0, 14))])],
]

AMP_FILTER = [
    [Section("Wah", 5, [
        T("Wah On/Off", "Wah"), K("Wah Pedal", "Pedal"), K("Wah Sensitivity", "Sens.", val(0, -32, "dB")),
        K("Wah Lfo Rate", "LFO rate", val(0, 20, "Hz", EXP3)), K("Wah Depth", "Depth")]),
     Section("Vocal filter", 7, [
         T("Vocal Filter On/Off", "Vocal"), T("Vocal Filter LFO", "LFO"),
         K("Vocal Filter LFO rate", "LFO rate", val(0.01, 9.99, "Hz", EXP6)), K("Vocal Filter Resonance", "Resonance"),
         K("Vocal Filter Mix", "Mix"), K("Vocal Filter Current X position", "Vowel X"),
         K("Vocal Filter Current Y position", "Vowel Y")])],
    [Section("Vowel positions", 10, [K("Vowel position %d %s" % (n, axis), "%d %s" % (n, axis))
                                     for n in range(1, 6) for axis in ("X", "Y")])],
    [Section("Guitar amp", 12, [
        T("Guitar Amp On", "Amp"), K("Guitar Amp Volume", "Volume"), K("Guitar Amp Bass", "Bass"),
        K("Guitar Amp Mid", "Mid"), K("Guitar Amp Treble", "Treble"), T("Guitar Amp Bright", "Bright"),
        K("Guitar Amp Reverb", "Reverb"), K("Guitar Amp Speed", "Speed"), K("Guitar Amp Intensity", "Intensity"),
        K("Guitar Amp Master Volume", "Master"), T("Guitar Amp MvPulled", "Master", "Normal", "Pulled"),
        T("Guitar Amp On Axis", "Mic", "Off axis", "On axis")])],
]


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "..", "data", "resources",
                                                             "Strumek Zorv_gui.xml")
    screen = Screen("Strumek", "Clavichord", "ffd4b04a",
                    "The clavichord's screen: the instrument and its pickups, the playing controls, the effect\n"
                    "rack, the wah, vocal filter and amp, every control bound to the processor's parameter of\n"
                    "that name. Written by strumek/tools/strumek_screen.py; change the tool and run it again\n"
                    "rather than editing this file.")
    screen.page("Clavichord", CLAVICHORD)
    screen.page("Playing", PLAYING)
    screen.page("Effects", EFFECT_PAGE)
    screen.page("Amp and filter", AMP_FILTER)
    params = screen.write(out, volume_param="Volume")
    print("%s: %d bound controls" % (out, len(params)))


if __name__ == "__main__":
    main()
