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
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "skin"))

from skinlib import (CHANNELS, EXP1, EXP3, EXP5, EXP65, EXPM3, VOICES, Names, Screen, Section,  # noqa: E402
                     Value, comment, effect_order, equaliser, guitar_amp, pct, rack_effects, times, val,
                     velocity_curve)

n = Names("Corvell")
EFFECTS = ["Flanger", "Phaser", "Chorus", "Delay", "Compressor", "Overdrive"]
SQUARE = "X(2)"

PIANO = [
    [Section("Hammer", 3, [
        n.K("Hammer Hardness", "Hardness"), n.K("Hammer Noise", "Noise", times(0.2, 1.88)),
        n.K("Dynamics", "Dynamics", val(1, 80, "dB", precision=0))]),
     Section("Tonebar and pickup", 5, [
         n.K("Tonebar Resonance", "Resonance", times(0.3, 1.245)),
         n.K("Pickup Distance", "Distance", times(0.2, 2)), n.K("Pickup Alignment", "Alignment"),
         n.K("Tuning", "Tuning", Value(400, 480, "Hz", precision=1)),
         n.C("Spectrum Profile", "Profile", [str(k) for k in range(1, 9)])]),
     Section("Damper", 2, [
         n.K("Damper Distance", "Distance", pct(EXP3)), n.K("Sustain Pedal", "Sustain")])],
    [velocity_curve(n, n.C("Velocity Curve Nb Points", "Points", [str(k) for k in range(6)])),
     Section("Keyboard", 3, [
         n.C("Polyphony Limit", "Voices", VOICES), n.C("MIDI Channel", "Channel", CHANNELS),
         n.C("Keyboard Model", "Output", ["Amp", "Preamp"])])],
    [Section("Pedals", 5, [
        n.C("FX in slot 1", "Pedal", ["Volume", "Wah-wah", "Auto-wah"]),
        n.K("Volume pedal", "Volume", Value(-80, 0, "dB", EXPM3)), n.K("Wah-wah pedal", "Wah"),
        n.B("Pitch-bend", "Bend", Value(-200, 200, "ct", precision=0))]),
     Section("Tone circuit", 3, [
         n.C("Tone Circuit Model", "Circuit", ["Tone", "Bass"]),
         n.K("Tone Circuit Tone/Bass Boost", "Tone"), n.K("Tone Circuit Volume", "Volume")])],
]

RACK = rack_effects(n, lambda effect: effect + " On/Off", flanger=(pct(EXP5), pct(SQUARE)), phaser_rate=pct(EXP5),
                    compressor=(pct(EXPM3), pct(EXPM3)))
EFFECT_PAGE = [[effect_order(n, EFFECTS)] + RACK[0]] + RACK[1:]

AMP = [
    [guitar_amp(n, "Guitar Amp Trebble")],
    [Section("Preamp and power amp", 7, [
        n.T("Preamp Vibrato On", "Vibrato"), n.K("Preamp Vibrato Speed", "Speed"),
        n.K("Preamp Vibrato Intensity", "Intensity"), n.K("Preamp Volume", "Volume"), n.K("Preamp Bass", "Bass"),
        n.K("Preamp Treble", "Treble"), n.T("PowerAmp On", "Power amp")])],
    [equaliser(n)],
]


def main():
    screen = Screen("Corvell", "Tine piano", "ffe0903a", comment(
        "The tine piano's screen: the piano's mechanism, its effect rack and its amps, every control\n"
        "bound to the processor's parameter of that name.", "corvell/tools/corvell_screen.py"))
    screen.page("Piano", PIANO)
    screen.page("Effects", EFFECT_PAGE)
    screen.page("Amp", AMP)
    screen.main("Corvell Zorv", volume_param=n.P("Volume pedal"))


if __name__ == "__main__":
    main()
