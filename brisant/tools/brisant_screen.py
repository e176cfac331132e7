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
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "skin"))

from skinlib import (CHANNELS, EXP1, EXP3, EXP5, EXP65, EXPM3, VOICES, Names, Screen, Section,  # noqa: E402
                     comment, effect_order, equaliser, pct, times, val, velocity_curve, vowels)

n = Names("Brisant")
EFFECTS = ["Empty", "Flanger", "Phaser", "Chorus", "Delay", "Compressor", "Overdrive", "Vocal", "Pitch"]

PIANO = [
    [Section("Reed and pickup", 7, [
        n.K("Volume", "Volume", val(-32, 12, "dB")), n.K("Pickup Distance", "Distance", times(0.2, 2)),
        n.K("Pickup Axis", "Axis"), n.K("Impedance", "Impedance", times(0.3, 1.245)),
        n.K("Octave Stretching", "Stretch", times(0.95, 3)), n.K("Vibrato", "Vibrato", times(0, 10)),
        n.K("Vibrato Rate", "Vib. rate", val(0.01, 20, "Hz", EXP1))]),
     Section("Hammer and noises", 5, [
         n.K("Hammer Hardness", "Hardness"), n.K("Hammer Noise", "Noise", times(0.2, 1.88)),
         n.K("Dynamics", "Dynamics", val(1, 80, "dB", precision=0)),
         n.K("Key Release Noise", "Release", val(-20, 25, "dB", EXPM3)),
         n.K("Sustain Pedal Noise", "Pedal", val(-20, 25, "dB", EXPM3))])],
    [velocity_curve(n, n.C("Velocity Curve Nb Points", "Points", [str(k) for k in range(6)])),
     Section("Keyboard", 3, [
         n.C("Polyphony Limit", "Voices", VOICES), n.C("MIDI Channel", "Channel", CHANNELS),
         n.C("Brisant Variation", "Variation", [str(k) for k in range(1, 9)])])],
    [Section("Pedals", 5, [
        n.C("FX in slot 1", "Pedal", ["None", "Volume", "Wah-wah", "Auto-wah"]), n.K("Sustain Pedal", "Sustain"),
        n.K("Volume pedal", "Volume", val(-80, 0, "dB", EXPM3)), n.K("Wah-wah pedal", "Wah"),
        n.B("Pitch-bend", "Bend", val(-200, 200, "ct", precision=0))]),
     Section("Signal path", 2, [n.C("Output Signal Path", "Output", ["Reverb", "Rotary", "Amp"], span=2)])],
]

EFFECT_PAGE = [
    [effect_order(n, EFFECTS),
     Section("Chorus", 8, [
         n.T("Chorus", "Chorus"), n.C("Chorus Type", "Type", ["1", "2", "3"]),
         n.K("Chorus Lfo Rate", "Rate", val(0.04, 8.5, "Hz", EXP3)), n.K("Chorus Lfo Amount", "Amount", times(0, 0.4)),
         n.K("Chorus Stereo rate", "St. rate", val(0, 1.5, "Hz")),
         n.K("Chorus Stereo width", "Width", val(0, 100, "%", precision=0)),
         n.K("Chorus Delay", "Delay", val(0, 25, "ms", EXP1)), n.K("Chorus Mix", "Mix")])],
    [Section("Flanger", 5, [
        n.T("Flanger", "Flanger"), n.K("Flanger Rate", "Rate", val(0.005, 5, "Hz", EXP5)),
        n.K("Flanger Depth", "Depth", pct("X(2)")), n.K("Flanger Resonance", "Resonance"),
        n.K("Flanger Delay", "Delay")]),
     Section("Phaser", 5, [
         n.T("Phaser", "Phaser"), n.K("Phaser Rate", "Rate", val(0, 12, "Hz", EXP5)), n.K("Phaser Depth", "Depth"),
         n.K("Phaser Feedback", "Feedback"), n.K("Phaser Stereo", "Stereo")])],
    [Section("Compressor", 7, [
        n.T("Compressor", "Compressor"), n.K("Compressor Threshold", "Threshold", val(-50, 0, "dB")),
        n.K("Compressor Attack", "Attack", val(0.1, 1000, "ms", EXP3)),
        n.K("Compressor Release", "Release", val(5, 2000, "ms", EXP3)),
        n.K("Compressor Ratio", "Ratio", val(1, 20, ":1", precision=1)),
        n.B("Compressor Input gain", "Input", val(-12, 12, "dB")),
        n.B("Compressor Makeup gain", "Makeup", val(-12, 12, "dB"))]),
     Section("Overdrive", 4, [
         n.T("Overdrive", "Overdrive"), n.K("Overdrive Drive", "Drive"), n.K("Overdrive Tone", "Tone"),
         n.B("Overdrive Output Gain", "Output", val(-20, 20, "dB"))])],
    [Section("Delay", 7, [
        n.T("Delay", "Delay"), n.K("Delay Delay time", "Time", val(12, 1000, "ms", "X(2)")),
        n.K("Delay Feedback", "Feedback"), n.B("Delay Feedback tone", "Fb tone", times(-1, 1)),
        n.K("Delay LFO depth", "LFO depth"), n.K("Delay LFO rate", "LFO rate", pct(EXP65)),
        n.K("Delay Mix", "Mix")])],
]

VOCAL, VOWELS = vowels(n, "Vocal filter", "Vocal Filter", val(0.01, 10, "Hz", EXP5))
MORE_EFFECTS = [
    [Section("Pitch-shift chorus", 5, [
        n.T("Pitch-shift chorus", "Pitch"), n.K("Pitch Chorus Detune", "Detune", val(0, 75, "ct", "X(3)")),
        n.K("Pitch Chorus Mix", "Mix"), n.B("Pitch Chorus Output level", "Level", val(-20, 20, "dB")),
        n.K("Pitch Chorus Delay", "Delay")]),
     Section("Auto-wah", 5, [
         n.T("Auto-Wah", "Auto-wah"), n.K("Auto Wah Frequency", "Frequency"),
         n.K("Auto Wah Threshold", "Threshold", val(0, -32, "dB")), n.K("Auto Wah Modulation Depth", "Depth"),
         n.K("Auto Wah Auto rate", "Rate", val(0, 14, "Hz", precision=1))])],
    VOCAL,
    VOWELS,
]

OUTPUT = [
    [Section("Plate reverb", 8, [
        n.K("Reverb Input gain", "Input", val(-60, 0, "dB")), n.K("Reverb HF Damping", "Damping"),
        n.K("Reverb Brightness", "Bright"), n.K("Reverb Decay time", "Decay", times(0, 0.65)),
        n.K("Reverb Pre-delay time", "Pre-delay"), n.K("Reverb Pre-delay feedback", "Pre fb", times(0, 0.8)),
        n.K("Reverb Diffusion", "Diffusion"), n.K("Reverb Mix", "Mix")]),
     Section("Guitar amp", 4, [
         n.K("Guitar Amp Drive", "Drive"), n.K("Guitar Amp Volume", "Volume"), n.K("Guitar Amp Reverb", "Reverb"),
         n.C("Guitar Amp Cabinet", "Cabinet", ["1", "2", "3", "4"]), n.K("Guitar Amp Low", "Low"),
         n.K("Guitar Amp Mid", "Mid"), n.K("Guitar Amp Hi", "High"),
         n.C("Guitar Amp Microphone", "Mic", ["1", "2", "3", "4"])])],
    [Section("Rotary speaker", 8, [
        n.C("Leslie Speed", "Speed", ["Stop", "Slow", "Fast"]), n.K("Leslie Rate", "Rate"),
        n.K("Leslie Low - width", "Low width"), n.K("Leslie Low - shape", "Low shape"),
        n.K("Leslie High - width", "Hi width"), n.K("Leslie High - shape", "Hi shape"),
        n.K("Leslie High - depth", "Hi depth"), n.K("Leslie Output level", "Level")])],
    [equaliser(n)],
]


def main():
    screen = Screen("Brisant", "Reed piano", "ff3fb8a8", comment(
        "The reed piano's screen: the piano, its effect rack, the reverb, rotary speaker and amp,\n"
        "every control bound to the processor's parameter of that name.", "brisant/tools/brisant_screen.py"))
    screen.page("Piano", PIANO)
    screen.page("Effects", EFFECT_PAGE)
    screen.page("More effects", MORE_EFFECTS)
    screen.page("Output", OUTPUT)
    screen.main("Brisant Zorv2", volume_param=n.P("Volume"))


if __name__ == "__main__":
    main()
