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

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "skin"))

from skinlib import (CHANNELS, EXP3, EXP6, EXPM3, VOICES, Names, Screen, Section, comment,  # noqa: E402
                     effect_order, guitar_amp, pct, rack_effects, times, val, velocity_curve, vowels)

n = Names()
EFFECTS = ["Flanger", "Phaser", "Chorus", "Delay", "Compressor", "Overdrive", "Vocal"]
PROFILES = ["1", "2", "3", "Pickups", "5", "6"]

CLAVICHORD = [
    [Section("Pickups", 8, [
        n.T("Strumek Pickup A", "Pickup A"), n.T("Strumek Pickup C", "Pickup C"),
        n.B("Strumek Mic A", "Mix A", times(-1, 1)), n.B("Strumek Mic C", "Mix C", times(-1, 1)),
        n.K("Pickup Distance", "Distance", times(0.2, 2)), n.K("Pickup Axis", "Axis"),
        n.K("Impedance", "Impedance", times(0.3, 3)), n.K("Pickup Noise", "Hum")]),
     Section("Tone switches", 5, [
         n.T("Tone Soft", "Soft"), n.T("Tone Medium", "Medium"), n.T("Tone Treble", "Treble"),
         n.T("Tone Brillant", "Brilliant"), n.K("Tone Volume", "Volume")])],
    [Section("Hammer", 7, [
        n.K("Hammer Hardness", "Hardness"), n.K("Hammer Hardness Piano", "Soft", times(0, 2)),
        n.K("Hammer Hardness Mezzo", "Medium", times(0, 2)), n.K("Hammer Hardness Forte", "Hard", times(0, 2)),
        n.K("Hammer Noise", "Noise", times(0.2, 3)), n.K("Hammer Position", "Position"),
        n.K("Dynamics", "Dynamics", val(1, 80, "dB", precision=0))]),
     Section("Strings", 6, [
         n.K("Tuning", "Tuning", val(400, 480, "Hz", precision=1)), n.K("Octave Stretching", "Stretch", times(0.95, 3)),
         n.K("Unison", "Unison", val(0.001, 19.999, "ct", EXP3)), n.K("Mute Amount", "Mute"),
         n.K("Sympathetic Res", "Sympathy", times(0, 5, EXP3)),
         n.I("Harmonic Profile", "Profile", PROFILES, 5)])],
    [Section("Damper", 3, [
        n.K("Damper Position", "Position", times(0.0156, 0.4844, EXP3)),
        n.K("Damper Noise", "Noise", val(-100, 12, "dB", EXP3)),
        n.K("Damper Duration", "Duration", val(0.03, 0.84, "s", EXP3, precision=2))]),
     Section("Noises", 2, [
         n.K("Key Noise", "Keys", val(-80, 12, "dB", EXPM3)),
         n.K("Sustain Pedal Noise", "Pedal", val(-80, 12, "dB", EXPM3))]),
     Section("Lid and body", 4, [
         n.K("Lid Position", "Lid"), n.T("Reverb On/Off", "Reverb"),
         n.B("Reverb Weight", "Weight", val(-50, 50, "%", precision=0)),
         n.K("Reverb Duration", "Duration", val(0, 5, "s"))]),
     Section("Output", 2, [
         n.K("Volume", "Volume", val(-96, 12, "dB", EXPM3)),
         n.I("Maximum Polyphony", "Voices", VOICES, 11)])],
]

PLAYING = [
    [Section("Pedals", 9, [
        n.K("Sustain Pedal", "Sustain"), n.K("Soft Pedal", "Soft"), n.K("Sostenuto Pedal", "Sostenuto"),
        n.K("Harmonic Pedal", "Harmonic"), n.K("Rattle Pedal", "Rattle"), n.K("Lute Pedal", "Lute"),
        n.K("Celeste Pedal", "Celeste"), n.B("Pitch Bend", "Bend", val(-200, 200, "ct", precision=0)),
        n.K("AfterTouch", "Pressure")])],
    [velocity_curve(n, n.I("Velocity Curve Nb Points", "Points", [str(k) for k in range(6)], 5)),
     Section("Tremolo", 4, [
         n.T("Tremolo On/Off", "Tremolo"), n.K("Tremolo Depth", "Depth", val(0, 50, "%", EXP3, precision=1)),
         n.K("Tremolo Speed", "Speed", times(0, 50, EXP3)), n.T("Tremolo Mono", "Stereo", "Stereo", "Mono")])],
]

RACK = rack_effects(n, lambda effect: effect + " On/Off", delay_lfo=pct(EXP6),
                    auto_wah=("Auto Wah On/Off", val(100, 0, "%", precision=0)))
EFFECT_PAGE = [[effect_order(n, EFFECTS, n.C("FX in slot 1", "Wah slot", ["Wah", "Auto-wah"]))] + RACK[0]] + RACK[1:]

VOCAL, VOWELS = vowels(n, "Vocal filter", "Vocal Filter On/Off", val(0.01, 9.99, "Hz", EXP6))
AMP_FILTER = [
    [Section("Wah", 5, [
        n.T("Wah On/Off", "Wah"), n.K("Wah Pedal", "Pedal"), n.K("Wah Sensitivity", "Sens.", val(0, -32, "dB")),
        n.K("Wah Lfo Rate", "LFO rate", val(0, 20, "Hz", EXP3)), n.K("Wah Depth", "Depth")])] + VOCAL,
    VOWELS,
    [guitar_amp(n)],
]


def main():
    screen = Screen("Strumek", "Clavichord", "ffd4b04a", comment(
        "The clavichord's screen: the instrument and its pickups, the playing controls, the effect\n"
        "rack, the wah, vocal filter and amp, every control bound to the processor's parameter of\n"
        "that name.", "strumek/tools/strumek_screen.py"))
    screen.page("Clavichord", CLAVICHORD)
    screen.page("Playing", PLAYING)
    screen.page("Effects", EFFECT_PAGE)
    screen.page("Amp and filter", AMP_FILTER)
    screen.main("Strumek Zorv", volume_param="Volume")


if __name__ == "__main__":
    main()
