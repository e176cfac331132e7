#!/usr/bin/env python3
"""Writes the west-coast synthesizer's screen, data/resources/"Ormond Dovetail Zorv_gui.xml".

One page per module group of the engine's parameter table, each module a framed
section of knobs (continuous values, shown in percent), toggles (two positions)
and position selectors (three or more positions: a text slider whose drag snaps
to the engine's positions and shows their names), and the envelopes' curve
points as tables of text sliders beside each envelope's settings. Every control binds its parameter by the
engine's own name.

Usage: zorv_screen.py [output.xml]   (default: the shipped file in data/resources)
"""
import os
import sys
from xml.sax.saxutils import quoteattr

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "skin"))

from skinlib import cents, level_db, sampled, screen_name  # noqa: E402

WIDTH = 1000
HEIGHT = 532
TAB_H = 34
PAGE_Y = 40
PAGE_H = HEIGHT - PAGE_Y
CELL_W = 72
CELL_H = 78
# The largest cells a page that has room gives its sections, and the largest knob.
MAX_CELL_W = 200
MAX_CELL_H = 200
MAX_KNOB = 96
TITLE_H = 18
GAP = 8

BG = "ff1b2733"
SECTION_BG = "ff223140"
SECTION_BORDER = "ff34495e"
TITLE_TEXT = "ffc8d3de"
NAME_TEXT = "ff9fb0c2"
VALUE_TEXT = "ffe8edf2"
KNOB_BG = "ff2c3e50"
FIELD_BG = "ff0f1318"
FIELD_BORDER = "ff3d4a57"
TAB_BG = "ff2c3e50"
TAB_ON = "ff2ec27e"
TAB_ON_TEXT = "ff10161c"


# The gravity screen's parameters, in the order it reads them: projectile position, body command,
# launcher position, angle and speed, running flag, field state, state request (a preset loading),
# force, on/off and the wormhole passage.
GRAVITY_SCREEN_PARAMS = [
    "GravityGenerator_ProjectileX", "GravityGenerator_ProjectileY", "GravityGenerator_GUICommand",
    "GravityGenerator_ProjStartX", "GravityGenerator_ProjStartY", "GravityGenerator_ProjStartAngle",
    "GravityGenerator_ProjStartSpeed", "GravityGenerator_IsRunning", "GravityGenerator_GravityStateData",
    "PresetLoading", "GravityGenerator_ForceCoefficient", "GravityGenerator_OnOff",
    "GravityGenerator_WormHoleActivated"]


# The patch panel: the engine's routing sources (the items of every routing input, in the engine's
# order; the first, "None", is the hidden first output) with their labels and cable colours, and
# the ten routing inputs with theirs.
ROUTING_SOURCES = [
    ("None", "None", "ff808080"), ("SequencerOut", "Sequencer", "ffe67e22"), ("EnvelopeOut", "Envelope", "ff2ec27e"),
    ("PulserOut", "Pulser", "ffe74c3c"), ("RandomVoltageOut1", "Random 1", "ff9b59b6"),
    ("RandomVoltageOut2", "Random 2", "ffb07cc6"), ("RandomVoltageOut3", "Random 3", "ff8e44ad"),
    ("RandomVoltageOut4", "Random 4", "ffd2b4de"), ("Pressure", "Pressure", "ff3498db"),
    ("Velocity", "Velocity", "ff5dade2"), ("Wheel", "Wheel", "ff1abc9c"), ("KeyFollow", "Key follow", "fff1c40f"),
    ("InverterOut", "Inverter", "ffecf0f1"), ("AuxEnvFollowerOut", "Aux follow", "ffd35400"),
    ("ModCV", "Mod CV", "ffc0392b"), ("PresetVoltage", "Preset V", "ff16a085"), ("KeyboardPulse", "Key pulse", "fff39c12")]
ROUTING_INPUTS = [
    ("Scheduler_PulserPeriodIn", "Pulser period"), ("Scheduler_ModOscFrequencyIn", "Mod osc freq"),
    ("Scheduler_ModOscModulationIn", "Mod osc mod"), ("Scheduler_ComplexOscPitchIn", "Osc pitch"),
    ("Scheduler_ComplexOscTimbreIn", "Osc timbre"), ("Scheduler_Gate1In", "Gate 1"), ("Scheduler_Gate2In", "Gate 2"),
    ("Scheduler_InverterIn", "Inverter"), ("Scheduler_PortamentoIn", "Portamento"), ("Scheduler_ArpeggioIn", "Arpeggio")]
PATCH_PANEL = "ff161c22"
JACK = 28


# ---------------------------------------------------------------- controls
class Knob:
    """A knob with its value below it: a whole number from low to high with its unit, or a
    value (skinlib.Value) in the engine's own curve."""

    def __init__(self, param, label, bipolar=False, low=None, high=None, unit="%", value=None):
        self.param, self.label, self.bipolar, self.unit, self.value = param, label, bipolar, unit, value
        self.low = (-100 if bipolar else 0) if low is None else low
        self.high = 100 if high is None else high
        self.span = 1

    def format(self, prefix=""):
        """The value text's attributes (of the label, or with "text-" of the knob's tooltip)."""
        if self.value:
            return self.value.attributes(prefix)
        text = '%smin-val="%d" %smax-val="%d"' % (prefix, self.low, prefix, self.high)
        return text + (' %sunit=%s' % (prefix, quoteattr(self.unit)) if self.unit else "")


class Toggle:
    def __init__(self, param, label, off="Off", on="On", span=1):
        self.param, self.label, self.off, self.on, self.span = param, label, off, on, span


class Choice:
    def __init__(self, param, label, items, span=1):
        self.param, self.label, self.items, self.span = param, label, list(items), span


def K(param, label, **kw):
    return Knob(param, label, **kw)


# The oscillators' fine tune: a frequency factor from 1 to 1.18872549, up to three semitones.
FINE = sampled(lambda p: cents(1 + 0.18872549 * p), "ct", 0)


def M(param, label="Mod"):
    return Knob(param, label, bipolar=True)


# ------------------------------------------------------------ value names
NUMBERS = lambda n: [str(i + 1) for i in range(n)]
SOURCES = ["None", "Sequencer", "Envelope", "Pulser", "Random 1", "Random 2", "Random 3", "Random 4",
           "Pressure", "Velocity", "Wheel", "Key follow", "Inverter", "Aux follower", "Mod CV",
           "Preset volts", "Key pulse"]
ENV_BARS = ["8 bars", "7 bars", "6 bars", "5 bars", "4 bars", "3 bars", "2 bars", "1 bar", "1/2", "1/3",
            "1/4", "1/6", "1/8", "1/12", "1/16", "1/24", "1/32"]
STEP_BARS = ["1/4", "1/6", "1/8", "1/12", "1/16", "1/24", "1/32"]
LOOP_BARS = ["8 bars", "7 bars", "6 bars", "5 bars", "4 bars", "3 bars", "2 bars", "1 bar"]
BEAT_RATES = ["4 bars", "2 bars", "1 bar", "1/2", "1/4", "1/4 T", "1/8", "1/8 T", "1/16", "1/16 T", "1/32"]
TRIGGERS = ["Clock", "Pulser", "Key"]
FX_TYPES = ["None", "Flanger", "Phaser", "Chorus", "Delay", "Dub delay", "Drive", "Degrade", "EQ", "Compressor",
            "Reverb"]
DESTINATIONS = (
    ["None", "Seq stages"] + ["Seq pulse %d" % i for i in range(1, 6)] + ["Seq level %d" % i for i in range(1, 6)] +
    ["Env attack", "Env sustain", "Env decay", "Pulser period", "Pulser offset", "Mod osc fine", "Mod osc freq",
     "Mod osc offset", "Modulator amt", "Modulator offset", "Mod osc wave", "Osc fine", "Osc wave mix", "Osc pitch",
     "Osc offset", "Timbre", "Timbre offset", "Osc wave type", "Gate 1 level", "Gate 1 offset", "Gate 1 mode",
     "Gate 2 level", "Gate 2 offset", "Gate 2 mode", "Mix A", "Mix B", "Reverb", "Portamento", "Arp rate",
     "Arp sync rate"] + ["Preset knob %d" % i for i in range(1, 5)] + ["Preset pad"] +
    ["Env %d amount" % i for i in range(1, 6)] + ["Env %d rate" % i for i in range(1, 6)] +
    ["Env %d sync" % i for i in range(1, 6)] + ["Env %d smooth" % i for i in range(1, 6)] +
    ["Env %d random" % i for i in range(1, 6)] +
    ["Seq rate", "Seq sync rate", "Seq gate", "Note gate rnd", "Gravity X1", "Gravity X2", "Gravity Y1",
     "Gravity Y2", "Impact gate", "Gravity force", "Random dir", "Loop rate", "Loop sync"])
assert len(DESTINATIONS) == 85, len(DESTINATIONS)


# ------------------------------------------------------------------ pages
def lpg(n):
    p = "Dovetail_LowPassGate%d_" % n
    return ("Low-pass gate %d" % n, 6, [
        Choice(p + "Mode", "Mode", ["VCA", "Both", "Low-pass"]), M(p + "ModeModulation", "Mode mod"),
        K(p + "LevelAmount", "Level"), M(p + "LevelAmountModulation", "Level mod"),
        K(p + "LevelOffset", "Offset"), M(p + "LevelOffsetModulation", "Offset mod"),
        K(p + "ChannelAmount", "Channel"), M(p + "ChannelAmountMod", "Chan. mod"),
        Choice(p + "VactrolTime", "Response", ["Fast", "Medium", "Slow"]),
        K(p + "VactrolAttack", "Attack", low=0, high=50, unit="ms"), K(p + "VactrolRelease", "Release")])


def envelope(n):
    p = "ModEnvelope_%d_FunctionGenerator_" % n
    return ("Modulation envelope %d" % n, 13, [
        Toggle(p + "OnOff", "Envelope"), Choice(p + "Mode", "Run", ["Keys", "Hold", "Free"]),
        Toggle(p + "MidiSync", "Sync"), K(p + "RateUnSynced", "Rate"), Choice(p + "RateSynced", "Sync rate", ENV_BARS),
        Toggle(p + "Cntrl", "Control"), Choice(p + "LastActivePointIndex", "Points", NUMBERS(16)),
        K(p + "RandomAmount", "Random"), K(p + "Smooth", "Smooth"),
        Choice(p + "Destination", "Destination", DESTINATIONS, span=2), M(p + "Amount", "Amount"),
        Toggle(p + "Bipolar", "Polarity", "Unipolar", "Bipolar")])


def sequencer(prefix, title, extra):
    p = prefix + "_"
    return (title, 6, [
        Toggle(p + "OnOff", "Run"), Choice(p + "Mode", "Mode", ["Free", "Host", "Keys"]), Toggle(p + "MidiSync", "Sync"),
        K(p + "RateUnSynced", "Rate"), Choice(p + "RateSynced", "Sync rate", STEP_BARS),
        K(p + "TrackGateLength", "Gate"), K(p + "TrackGateLengthRandom", "Gate rnd"),
        K(p + "TrackLength", "Length"), K(p + "TrackSwing", "Swing"), K(p + "Polyrhythm", "Polyrhythm"),
        K(p + "NbStepsBeforeReset", "Reset")] + extra)


def effect_pages(slot):
    p = "FX%d_" % slot
    c = p + "teague-modular-chorus_"
    d = p + "delay_"
    ph = p + "analog-dual-phaser_"
    eq = p + "param-eq_"
    fl = p + "FlangerStereo_"
    dd = p + "mda-dubdelay_"
    dg = p + "mda-degrade_"
    co = p + "compressor_"
    rv = p + "AlgoReverb_"
    ts = p + "TS808_"
    return [
        ("Flanger", [K(fl + "delay", "Delay"), K(fl + "feedback", "Feedback"), K(fl + "rate", "Rate"),
                     K(fl + "depth", "Depth"), K(fl + "wet", "Wet")]),
        ("Phaser", [K(ph + "rate1", "Rate 1"), K(ph + "rate1synced", "Sync 1"), K(ph + "feedback1", "Feedback 1"),
                    K(ph + "depth1", "Depth 1"), K(ph + "type1", "Type 1"), K(ph + "rate2", "Rate 2"),
                    K(ph + "rate2synced", "Sync 2"), K(ph + "feedback2", "Feedback 2"), K(ph + "depth2", "Depth 2"),
                    K(ph + "type2", "Type 2"), Toggle(ph + "midi sync", "Tempo"), Toggle(ph + "dual mode", "Dual"),
                    K(ph + "stereo", "Stereo"), K(ph + "dry/wet", "Dry/wet")]),
        ("Chorus", [K(c + "type", "Type"), K(c + "rate", "Rate"), K(c + "amount", "Amount"), K(c + "delay", "Delay"),
                    K(c + "stereo width", "Width"), K(c + "stereo rate", "St. rate"), K(c + "dry/wet", "Dry/wet")]),
        ("Delay", [K(d + "time1", "Time 1"), K(d + "time1sync", "Sync 1"), K(d + "feedback1", "Feedback 1"),
                   K(d + "time2", "Time 2"), K(d + "time2sync", "Sync 2"), K(d + "feedback2", "Feedback 2"),
                   K(d + "damping", "Damping"), Toggle(d + "midi sync", "Tempo"), Toggle(d + "ping pong", "Ping-pong"),
                   Toggle(d + "link", "Link"), Toggle(d + "phase inv", "Phase inv."), K(d + "dry/wet", "Dry/wet")]),
        ("Dub delay", [K(dd + "delay time", "Time"), K(dd + "fb tone", "Fb tone"), K(dd + "feedback", "Feedback"),
                       K(dd + "lfo depth", "LFO depth"), K(dd + "lfo rate", "LFO rate"), K(dd + "dry/wet", "Dry/wet")]),
        ("Drive", [K(ts + "drive", "Drive"), K(ts + "tone", "Tone"), K(ts + "level", "Level")]),
        ("Degrade", [K(dg + "clip", "Clip"), K(dg + "bits", "Bits"), K(dg + "rate", "Rate"),
                     K(dg + "post-filt", "Filter"), K(dg + "non-lin", "Non-lin."), K(dg + "level", "Level")]),
        ("EQ", [K(eq + "LS_cutoff", "Low freq"), K(eq + "LS_gain", "Low gain"), K(eq + "P1_cutoff", "Mid 1 freq"),
                K(eq + "P1_gain", "Mid 1 gain"), K(eq + "P1_bandwidth", "Mid 1 width"), K(eq + "P2_cutoff", "Mid 2 freq"),
                K(eq + "P2_gain", "Mid 2 gain"), K(eq + "P2_bandwidth", "Mid 2 width"), K(eq + "HS_cutoff", "High freq"),
                K(eq + "HS_gain", "High gain")]),
        ("Compressor", [K(co + "input_gain", "Input"), K(co + "threshold", "Threshold"), K(co + "ratio", "Ratio"),
                        K(co + "attack", "Attack"), K(co + "release", "Release"), K(co + "output_gain", "Output"),
                        K(co + "gain_reduction", "Reduction")]),
        ("Reverb", [K(rv + "RoomSize", "Room"), K(rv + "PreDelay", "Pre-delay"), K(rv + "Width", "Width"),
                    K(rv + "Tone", "Tone"), K(rv + "Tame", "Tame"), K(rv + "Gain", "Gain"), K(rv + "Dry/Wet", "Dry/wet")]),
    ]


PAGES = [
    ("Oscillators", [
        [("Complex oscillator", 9, [
            K("ComplexOscPartOne_PitchAmount", "Pitch"), M("ComplexOscPartOne_PitchAmountModulation", "Pitch mod"),
            K("ComplexOscPartOne_PitchOffset", "Offset"), M("ComplexOscPartOne_PitchOffsetModulation", "Offset mod"),
            Toggle("ComplexOscPartOne_PitchOffsetIsQuantized", "Offset", "Free", "Steps"),
            Choice("ComplexOscPartOne_PitchOffsetQuantized", "Step", NUMBERS(73)),
            K("ComplexOscPartOne_Fine", "Fine", value=FINE), M("ComplexOscPartOne_FineModulation", "Fine mod"),
            Toggle("ComplexOscPartOne_Keyboard", "Keys"),
            Choice("ComplexOscPartTwo_WaveformType", "Waveform", ["1", "2", "3"]),
            M("ComplexOscPartTwo_WaveformTypeModulation", "Wave mod"),
            K("ComplexOscPartTwo_WaveformMix", "Wave mix"), M("ComplexOscPartTwo_WaveformMixModulation", "Mix mod"),
            K("ComplexOscPartTwo_TimbreAmount", "Timbre"), M("ComplexOscPartTwo_TimbreAmountModulation", "Timbre mod"),
            K("ComplexOscPartTwo_TimbreOffset", "Tim. offset"),
            M("ComplexOscPartTwo_TimbreOffsetModulation", "Tim. ofs mod"),
            Toggle("ComplexOscPartOne_Polarity", "Polarity", "+", "-")]),
         ("Modulator", 3, [
             Choice("ModulatorPartOne_Mode", "Mode", ["1", "2", "3"]),
             K("ModulatorPartOne_ModulationAmount", "Amount"), M("ModulatorPartOne_ModulationAmountModulation", "Amt mod"),
             K("ModulatorPartOne_ModulationOffset", "Offset"),
             M("ModulatorPartOne_ModulationOffsetModulation", "Offset mod")])],
        [("Modulation oscillator", 12, [
            K("ModulationOscillator_FrequencyAmount", "Freq"),
            M("ModulationOscillator_FrequencyAmountModulation", "Freq mod"),
            K("ModulationOscillator_FrequencyOffset", "Offset"),
            M("ModulationOscillator_FrequencyOffsetModulation", "Offset mod"),
            Toggle("ModulationOscillator_FrequencyOffsetIsQuantized", "Offset", "Free", "Steps"),
            Choice("ModulationOscillator_FrequencyOffsetQuantized", "Step", NUMBERS(73)),
            Choice("ModulationOscillator_Waveform", "Waveform", ["1", "2", "Ramp"]),
            M("ModulationOscillator_WaveformModulation", "Wave mod"),
            K("ModulationOscillator_Fine", "Fine", value=FINE), M("ModulationOscillator_FineModulation", "Fine mod"),
            Toggle("ModulationOscillator_Keyboard", "Keys"),
            Toggle("ModulationOscillator_Range", "Range", "Low", "High")])],
    ]),
    ("Gates", [
        [lpg(1), lpg(2)],
        [("Inputs", 2, [Choice("Gate2InputSelector_Source", "Gate 2 source", ["1", "2", "3"], span=2),
                        Choice("AuxPreAmp_InputSrc", "Aux preamp", ["Aux in", "Noise", "Return"], span=2)]),
         ("Mix", 4, [K("MixMute_ChanA", "Channel A"), M("MixMute_ChanAModulation", "A mod"),
                     K("MixMute_ChanB", "Channel B"), M("MixMute_ChanBModulation", "B mod")]),
         ("Output", 5, [K("OutputSection_MasterVolume", "Volume"), Toggle("OutputSection_ReverberationActive", "Reverb"),
                        K("OutputSection_Reverberation", "Amount"),
                        M("OutputSection_ReverberationModulation", "Amt mod"),
                        K("OutputSection_ReverberationType", "Rev. type")])],
    ]),
    ("Control", [
        [("Envelope", 4, [
            K("EnvelopeGenerator_Attack", "Attack"), M("EnvelopeGenerator_AttackModulation", "Attack mod"),
            K("EnvelopeGenerator_Sustain", "Sustain"), M("EnvelopeGenerator_SustainModulation", "Sustain mod"),
            K("EnvelopeGenerator_Decay", "Decay"), M("EnvelopeGenerator_DecayModulation", "Decay mod"),
            Choice("EnvelopeGenerator_Trigger", "Trigger", ["Sequencer", "Pulser", "Key"]),
            Choice("EnvelopeGenerator_Mode", "Mode", ["Cycle", "Normal", "Low gate"])]),
         ("Pulser", 4, [
             K("Pulser_PeriodAmount", "Period"), M("Pulser_PeriodAmountModulation", "Period mod"),
             K("Pulser_PeriodOffset", "Offset"), M("Pulser_PeriodOffsetModulation", "Offset mod"),
             Choice("Pulser_Trigger", "Trigger", ["Input 2", "Self", "Input 1"]),
             Choice("Pulser_Mode", "Mode", ["Cycling", "Triggered", "Tempo"]),
             Toggle("Pulser_SustainMode", "Sustain")]),
         ("Random", 2, [Choice("RandomGenerator_Source", "Clock", ["Sequencer", "Pulser", "Key"], span=2)]),
         ("Clock", 2, [Toggle("Clock_MidiSync", "Sync"), K("Clock_RateUnSynced", "Rate"),
                       Choice("Clock_RateSynced", "Sync rate", BEAT_RATES)])],
        [("Five-step sequencer", 12, [
            K("Sequencer_Level1", "Level 1"), M("Sequencer_Level1Modulation", "L1 mod"),
            K("Sequencer_Level2", "Level 2"), M("Sequencer_Level2Modulation", "L2 mod"),
            K("Sequencer_Level3", "Level 3"), M("Sequencer_Level3Modulation", "L3 mod"),
            K("Sequencer_Level4", "Level 4"), M("Sequencer_Level4Modulation", "L4 mod"),
            K("Sequencer_Level5", "Level 5"), M("Sequencer_Level5Modulation", "L5 mod"),
            Choice("Sequencer_Trigger", "Trigger", TRIGGERS), Choice("Sequencer_Stages", "Stages", ["5", "4", "3"]),
            Toggle("Sequencer_Pulse1", "Pulse 1"), M("Sequencer_Pulse1Modulation", "P1 mod"),
            Toggle("Sequencer_Pulse2", "Pulse 2"), M("Sequencer_Pulse2Modulation", "P2 mod"),
            Toggle("Sequencer_Pulse3", "Pulse 3"), M("Sequencer_Pulse3Modulation", "P3 mod"),
            Toggle("Sequencer_Pulse4", "Pulse 4"), M("Sequencer_Pulse4Modulation", "P4 mod"),
            Toggle("Sequencer_Pulse5", "Pulse 5"), M("Sequencer_Pulse5Modulation", "P5 mod"),
            M("Sequencer_StagesModulation", "Stages mod")])],
    ]),
    ("Keyboard", [
        [("Keyboard", 9, [
            Choice("Keyboard_Polyphony", "Voices", ["1", "2", "3", "4"]),
            Choice("Keyboard_PitchBendRange", "Bend", ["%d st" % i for i in range(49)]),
            K("Keyboard_Portamento", "Portamento"), M("Keyboard_PortamentoModulation", "Porta mod"),
            K("Keyboard_Addv", "Transpose", bipolar=True, low=-15, high=15, unit="V"),
            K("Keyboard_ModWheel", "Wheel"), K("Keyboard_AfterTouch", "Aftertouch"),
            K("Keyboard_PressureMod", "Pressure"),
            Choice("Keyboard_ArpSync", "Arp clock", ["Tempo", "Free", "Free"]),
            Choice("Keyboard_ArpPattern", "Arpeggio", ["Off", "Random", "Up"]),
            K("Keyboard_ArpRate", "Arp rate"), M("Keyboard_ArpRateModulation", "Rate mod"),
            Choice("Keyboard_ArpRateSynced", "Sync rate", BEAT_RATES),
            M("Keyboard_ArpRateSyncedModulation", "Sync mod")])],
        [("Preset voltages", 7, [
            K("KeyboardPreset_Knob1", "Knob 1"), M("KeyboardPreset_Knob1Modulation", "K1 mod"),
            K("KeyboardPreset_Knob2", "Knob 2"), M("KeyboardPreset_Knob2Modulation", "K2 mod"),
            K("KeyboardPreset_Knob3", "Knob 3"), M("KeyboardPreset_Knob3Modulation", "K3 mod"),
            Choice("KeyboardPreset_Pad", "Pad", ["Pad 1", "Pad 2", "Pad 3", "Pad 4"]),
            K("KeyboardPreset_Knob4", "Knob 4"), M("KeyboardPreset_Knob4Modulation", "K4 mod"),
            M("KeyboardPreset_PadModulation", "Pad mod"),
            Choice("KeyboardPreset_AddToMain", "Add to keys", ["Off", "1", "2"]),
            K("KeyboardPreset_AddToMainVoltageToKeyboard", "Add volts", bipolar=True, low=-15, high=15, unit="V")])],
    ]),
    ("Patch", ("patch", [
        [("Modulation inputs", 10, [
            Choice("Scheduler_PulserPeriodIn", "Pulser period", SOURCES, span=2),
            Choice("Scheduler_ModOscFrequencyIn", "Mod osc freq", SOURCES, span=2),
            Choice("Scheduler_ModOscModulationIn", "Mod osc mod", SOURCES, span=2),
            Choice("Scheduler_ComplexOscPitchIn", "Osc pitch", SOURCES, span=2),
            Choice("Scheduler_ComplexOscTimbreIn", "Osc timbre", SOURCES, span=2),
            Choice("Scheduler_Gate1In", "Gate 1", SOURCES, span=2),
            Choice("Scheduler_Gate2In", "Gate 2", SOURCES, span=2),
            Choice("Scheduler_InverterIn", "Inverter", SOURCES, span=2),
            Choice("Scheduler_PortamentoIn", "Portamento", SOURCES, span=2),
            Choice("Scheduler_ArpeggioIn", "Arpeggio", SOURCES, span=2)])],
    ])),
    ("Envelopes", "envelopes"),
    ("Field", "field"),
    ("Gravity", [
        [("Gravity generator", 8, [
            Toggle("GravityGenerator_OnOff", "Gravity"), Choice("GravityGenerator_TrigMode", "Launch", ["Gate", "Trigger", "Free"]),
            Choice("GravityGenerator_TrigSource", "From", ["Keys", "Pulser", "Sequencer"]),
            K("GravityGenerator_ProjStartX", "Start X"), K("GravityGenerator_ProjStartY", "Start Y"),
            K("GravityGenerator_ProjStartAngle", "Angle", low=0, high=360, unit="deg"),
            K("GravityGenerator_ProjStartSpeed", "Speed"),
            K("GravityGenerator_ProjRandomDirectionAmount", "Random dir"),
            Choice("GravityGenerator_ForceCoefficient", "Force", NUMBERS(9)),
            Toggle("GravityGenerator_LoopMidiSync", "Sync"), K("GravityGenerator_LoopRateUnsynced", "Loop rate"),
            Choice("GravityGenerator_LoopRateSynced", "Loop sync", LOOP_BARS),
            Toggle("GravityGenerator_ImpactGateHorizon", "Horizon"), Toggle("GravityGenerator_ImpactGateWall", "Walls"),
            K("GravityGenerator_ImpactGateLength", "Gate length")])],
        [("Projectile modulation", 12, [
            Choice("GravityGenerator_DestXFirst", "X first", DESTINATIONS, span=2),
            M("GravityGenerator_AmountXFirst", "Amount"),
            Choice("GravityGenerator_DestXSecond", "X second", DESTINATIONS, span=2),
            M("GravityGenerator_AmountXSecond", "Amount"),
            Choice("GravityGenerator_DestYFirst", "Y first", DESTINATIONS, span=2),
            M("GravityGenerator_AmountYFirst", "Amount"),
            Choice("GravityGenerator_DestYSecond", "Y second", DESTINATIONS, span=2),
            M("GravityGenerator_AmountYSecond", "Amount")])],
    ]),
    ("Sequencers", [
        [sequencer("VoltageSequencer", "Voltage sequencer",
                   [Choice("VoltageSequencer_VoltagePad", "Pad", ["Pad 1", "Pad 2", "Pad 3", "Pad 4", "None"])]),
         sequencer("NoteSequencer", "Note sequencer", [K("NoteSequencer_eNoteVelocity", "Velocity")])],
        [("Both sequencers", 7, [
            Toggle("Dovetail_Sequencer_OnOff", "Run"), Choice("Dovetail_Sequencer_Mode", "Mode", ["Free", "Host", "Keys"]),
            Toggle("Dovetail_Sequencer_MIDISync", "Sync"), K("Dovetail_Sequencer_RateUnsynced", "Rate"),
            Choice("Dovetail_Sequencer_RateSynced", "Sync rate", STEP_BARS),
            K("Dovetail_Sequencer_TrackLength", "Steps", low=1, high=32, unit=""),
            K("Dovetail_Sequencer_GateLength", "Gate")]),
         ("Envelopes", 2, [Toggle("Dovetail_ModEnvelopes_OnOff", "All five", span=2)])],
    ]),
    ("Effects", "effects"),
]


# ------------------------------------------------------------------ writer
class Writer:
    def __init__(self):
        self.lines = []
        self.params = []
        self.titles = set()
        self.cell_w = CELL_W

    def title(self, text):
        assert text not in self.titles, text
        self.titles.add(text)
        return quoteattr(text)

    def emit(self, depth, text):
        self.lines.append("  " * depth + text)

    def cell(self, depth, control, x, y, key, section=None):
        w = self.cell_w * control.span
        # The tooltip line names the control as the screen does, its section's title and its own.
        tip = 'param-tooltip-name=%s' % quoteattr(screen_name(section, control.label))
        # The knob takes the cell's height less its name and value, up to MAX_KNOB; the three stand
        # in the middle of a cell that has more room.
        knob = min(self.cell_h - 38, w - 4, MAX_KNOB)
        y += (self.cell_h - 38 - knob) // 2
        middle = y + 18 + knob // 2
        self.params.append(control.param)
        self.emit(depth, '<label title=%s x="%d" y="%d" w="%d" h="14" text=%s fontsize="%d" text-color="%s"/>'
                  % (self.title(key + " Name"), x, y + 2, w, quoteattr(control.label),
                     11 if len(control.label) <= 9 * control.span else 10, NAME_TEXT))
        if isinstance(control, Knob):
            self.emit(depth, '<softknob title=%s param=%s x="%d" y="%d" w="%d" h="%d" bg-color="%s" fg-color="%s" '
                      'ring-thickness="0.28"%s %s %s/>'
                      % (self.title(key), quoteattr(control.param), x + (w - knob) // 2, y + 18, knob, knob, KNOB_BG,
                         self.accent,
                         ' bipolar="1"' if control.bipolar else "", tip, control.format("text-")))
            self.emit(depth, '<param-label title=%s param=%s x="%d" y="%d" w="%d" h="16" %s '
                      'fontsize="11" text-color="%s" param-tooltip="0"/>'
                      % (self.title(key + " Value"), quoteattr(control.param), x, y + 20 + knob, w,
                         control.format(), VALUE_TEXT))
        elif isinstance(control, Toggle):
            self.emit(depth, '<buttoncontrolled title=%s param=%s x="%d" y="%d" w="%d" h="24" text=%s text-active=%s '
                      'fontsize="11" bg-color="%s" bg-active-color="%s" text-color="%s" text-color-active="%s" '
                      'rounded-corners="1" rounded-corners-size="4" %s/>'
                      % (self.title(key), quoteattr(control.param), x + 5, middle - 12, w - 10, quoteattr(control.off),
                         quoteattr(control.on), KNOB_BG, self.accent, VALUE_TEXT, TAB_ON_TEXT, tip))
        else:
            n = len(control.items)
            last = n - 1
            texts = " ".join('text-for-value=%s' % quoteattr("%.9g;%s" % (i / last, item))
                             for i, item in enumerate(control.items))
            # Names of more than eight characters take the smaller size in a one-cell field.
            longest = max(len(item) for item in control.items)
            size = 11 if longest <= 8 * control.span else 10
            self.emit(depth, '<textslider title=%s type="magnetic" param=%s x="%d" y="%d" w="%d" h="24" fontsize="%d" '
                      'bg-color="%s" text-color="%s" border="1" border-color="%s" precision-displayed="2" %s %s>'
                      % (self.title(key), quoteattr(control.param), x + 4, middle - 12, w - 8, size, FIELD_BG,
                         VALUE_TEXT, FIELD_BORDER, texts, tip))
            # Each stretch of the drag gives one position of the engine's switch.
            for i in range(n):
                self.emit(depth + 1, '<zone from="%.9g" to="%.9g" val="%.9g"/>' % (i / n, (i + 1) / n, i / last))
            self.emit(depth, '</textslider>')

    def section(self, depth, page, title, cols, controls, x, y):
        controls = [c for c in controls if c is not None]
        slots = sum(c.span for c in controls)
        rows = (slots + cols - 1) // cols
        w = cols * self.cell_w + 8
        h = TITLE_H + rows * self.cell_h + 4
        key = "Zorv %s %s" % (page, title)
        # Roughly 7 pixels per character of the 13-pixel titles: a longer title would be cut.
        assert len(title) * 7 <= w - 16, (page, title)
        self.emit(depth, '<smartcomponent title=%s x="%d" y="%d" w="%d" h="%d" bg-color="%s" border="1" '
                  'border-color="%s" rounded-corners="1" rounded-corners-size="5">'
                  % (self.title(key), x, y, w, h, SECTION_BG, SECTION_BORDER))
        self.emit(depth + 1, '<label title=%s x="8" y="2" w="%d" h="16" text=%s fontsize="13" text-justify="l" '
                  'text-color="%s"/>' % (self.title(key + " Title"), w - 16, quoteattr(title), TITLE_TEXT))
        col = 0
        row = 0
        for c in controls:
            if col + c.span > cols:
                col, row = 0, row + 1
            self.cell(depth + 1, c, 4 + col * self.cell_w, TITLE_H + row * self.cell_h, "%s %s" % (key, c.param),
                      title)
            col += c.span
        self.emit(depth, '</smartcomponent>')
        return w, h

    def page(self, depth, name, rows):
        self.emit(depth, '<smartcomponent title=%s x="0" y="%d" w="%d" h="%d"%s>'
                  % (self.title("Zorv Page " + name), PAGE_Y, WIDTH, PAGE_H, "" if name == PAGES[0][0] else ' hide="1"'))
        # The cells grow with the room the page leaves: in height, and in width so that each row spans
        # the page (even widths keep every edge on a whole pixel at 150 %).
        def cell_rows(section):
            _, cols, controls = section
            return (sum(c.span for c in controls if c is not None) + cols - 1) // cols
        grid = sum(max(cell_rows(sec) for sec in row) for row in rows)
        frames = len(rows) * (TITLE_H + 4 + 6) + 4
        self.cell_h = max(CELL_H, min(MAX_CELL_H, (PAGE_H - frames) // grid))
        y = 4
        for row in rows:
            x = GAP
            tallest = 0
            room = WIDTH - GAP * (len(row) + 1) - 8 * len(row)
            self.cell_w = max(CELL_W, min(MAX_CELL_W, room // sum(cols for _, cols, _ in row) // 2 * 2))
            for title, cols, controls in row:
                w, h = self.section(depth + 1, name, title, cols, controls, x, y)
                x += w + GAP
                tallest = max(tallest, h)
            self.cell_w = CELL_W
            assert x <= WIDTH, (name, row[0][0], x)
            y += tallest + 6
        assert y <= PAGE_H + 6, (name, y)
        self.emit(depth, '</smartcomponent>')

    def patch_page(self, depth, name, rows):
        """The patch panel: the 3-D patch cables between the engine's routing sources (top row) and its
        routing inputs (bottom row), above the same inputs as position selectors."""
        self.emit(depth, '<smartcomponent title=%s x="0" y="%d" w="%d" h="%d" hide="1">'
                  % (self.title("Zorv Page " + name), PAGE_Y, WIDTH, PAGE_H))
        self.cell_h = CELL_H
        selectors_h = TITLE_H + 2 * self.cell_h + 4
        key = "Zorv Patch"
        w, h = WIDTH - 2 * GAP, PAGE_H - 4 - selectors_h - 6 - 4
        self.emit(depth + 1, '<smartcomponent title=%s x="%d" y="4" w="%d" h="%d" bg-color="%s" border="1" '
                  'border-color="%s" rounded-corners="1" rounded-corners-size="5">'
                  % (self.title(key + " Frame"), GAP, w, h, SECTION_BG, SECTION_BORDER))
        self.emit(depth + 2, '<label title=%s x="8" y="2" w="200" h="16" text="Patch cables" fontsize="13" '
                  'text-justify="l" text-color="%s"/>' % (self.title(key + " Title"), TITLE_TEXT))
        self.emit(depth + 2, '<label title=%s x="210" y="2" w="%d" h="16" text=%s fontsize="11" text-justify="r" '
                  'text-color="%s"/>'
                  % (self.title(key + " Hint"), w - 218,
                     quoteattr("Drag between a source and an input; drag a plugged input away to move or remove "
                               "its cable."), NAME_TEXT))
        vw, vh = w - 8, h - TITLE_H - 6
        viewer = key + " Cables"
        self.emit(depth + 2, '<cable-viewer title=%s x="4" y="%d" w="%d" h="%d" nb-inputs="%d" nb-outputs="%d" '
                  'none-index="0" bg-color="%s">'
                  % (self.title(viewer), TITLE_H + 2, vw, vh, len(ROUTING_INPUTS), len(ROUTING_SOURCES), PATCH_PANEL))
        for param, _ in ROUTING_INPUTS:
            self.emit(depth + 3, '<multiple_params param=%s/>' % quoteattr(param))
        # Sources along the top, the first ("None") hidden: no cable is drawn to it.
        shown = len(ROUTING_SOURCES) - 1
        step = vw / shown
        for j, (target, label, colour) in enumerate(ROUTING_SOURCES):
            # The hidden one waits in the middle of the panel, clear of the others.
            cx = int(step * (j - 0.5)) if j else vw // 2
            cy = 26 if j else vh // 2 - JACK // 2
            hidden = ' hide="1"' if j == 0 else ""
            self.emit(depth + 3, '<stackable_cableoutput title=%s x="%d" y="%d" w="%d" h="%d" out-target=%s '
                      'stack-max="%d" cable-color="%s"%s/>'
                      % (self.title("%s Out %d" % (viewer, j + 1)), cx - JACK // 2, cy, JACK, JACK, quoteattr(target),
                         0 if j == 0 else len(ROUTING_INPUTS), colour, hidden))
            if j:
                self.emit(depth + 3, '<label title=%s x="%d" y="6" w="%d" h="16" text=%s fontsize="10" '
                          'text-color="%s"/>'
                          % (self.title("%s Source %d" % (viewer, j)), int(cx - step / 2) + 1, int(step) - 2,
                             quoteattr(label), NAME_TEXT))
        step = vw / len(ROUTING_INPUTS)
        for i, (param, label) in enumerate(ROUTING_INPUTS):
            cx = int(step * (i + 0.5))
            # The input's parameter is also its out-index: the outputs are declared in item order.
            self.emit(depth + 3, '<stackable_cableinput title=%s x="%d" y="%d" w="%d" h="%d" none-index="0">'
                      '<multiple_params param=%s/><multiple_params param=%s/></stackable_cableinput>'
                      % (self.title("%s In %d" % (viewer, i + 1)), cx - JACK // 2, vh - 24 - JACK, JACK, JACK,
                         quoteattr(param), quoteattr(param)))
            self.emit(depth + 3, '<label title=%s x="%d" y="%d" w="%d" h="16" text=%s fontsize="11" '
                      'text-color="%s"/>'
                      % (self.title("%s Input %d" % (viewer, i + 1)), int(cx - step / 2) + 2, vh - 20, int(step) - 4,
                         quoteattr(label), NAME_TEXT))
        self.emit(depth + 2, '</cable-viewer>')
        self.emit(depth + 1, '</smartcomponent>')
        y = 4 + h + 6
        for title, cols, controls in rows[0]:
            self.section(depth + 1, name, title, cols, controls, GAP, y)
        self.emit(depth, '</smartcomponent>')

    def field_page(self, depth):
        """The gravity field itself: the OpenGL screen on which the user places walls, wormholes, planets
        and repellers and aims the projectile's launcher, bound to the engine's gravity parameters in the
        order the screen reads them."""
        name = "Field"
        self.emit(depth, '<smartcomponent title=%s x="0" y="%d" w="%d" h="%d" hide="1">'
                  % (self.title("Zorv Page " + name), PAGE_Y, WIDTH, PAGE_H))
        key = "Zorv Field"
        w, h = WIDTH - 2 * GAP, PAGE_H - 8
        self.emit(depth + 1, '<smartcomponent title=%s x="%d" y="4" w="%d" h="%d" bg-color="%s" border="1" '
                  'border-color="%s" rounded-corners="1" rounded-corners-size="5">'
                  % (self.title(key + " Frame"), GAP, w, h, SECTION_BG, SECTION_BORDER))
        self.emit(depth + 2, '<label title=%s x="8" y="2" w="%d" h="16" text="Gravity field" fontsize="13" '
                  'text-justify="l" text-color="%s"/>' % (self.title(key + " Title"), w - 16, TITLE_TEXT))
        # The field keeps the screen's proportions: a world twice as wide as high and the toolbox column.
        field_h = h - TITLE_H - 4 - 26
        field_w = min(w - 8, int(field_h * 2.29))
        self.emit(depth + 2, '<gravity-mod title=%s x="%d" y="%d" w="%d" h="%d" predefined-style="Zorv Gravity Look" bg-color="ff0f1318" '
                  'trail-color="ff7fe0ff" planet-color="ff2ec27e" repeller-color="ffe0556b">'
                  % (self.title(key + " Screen"), (w - field_w) // 2, TITLE_H + 2, field_w, field_h))
        for param in GRAVITY_SCREEN_PARAMS:
            self.emit(depth + 3, '<multiple_params param=%s/>' % quoteattr(param))
        self.emit(depth + 2, '</gravity-mod>')
        self.emit(depth + 2, '<label title=%s x="8" y="%d" w="%d" h="20" text=%s fontsize="12" text-justify="l" '
                  'text-color="%s"/>'
                  % (self.title(key + " Hint"), h - 24, w - 16,
                     quoteattr("Drag bodies from the right-hand column into the field; drag a handle to size one, "
                               "right-click to remove it; drag the arrow to aim the projectile."), NAME_TEXT))
        self.emit(depth + 1, '</smartcomponent>')
        self.emit(depth, '</smartcomponent>')

    def envelopes_page(self, depth):
        """The five modulation envelopes behind buttons of their own, each with its settings and its curve
        as a table: per point its time and level and their randomness, per segment its bend."""
        name = "Envelopes"
        self.emit(depth, '<smartcomponent title=%s x="0" y="%d" w="%d" h="%d" hide="1">'
                  % (self.title("Zorv Page " + name), PAGE_Y, WIDTH, PAGE_H))
        key = "Zorv Envelopes"
        tabs, bodies = [], []
        tab_w = 120
        for n in range(1, 6):
            tab = "%s Tab %d" % (key, n)
            tabs.append(tab)
            self.emit(depth + 1, '<button title=%s x="%d" y="4" w="%d" h="24" text="Envelope %d" fontsize="12" '
                      'bg-color="%s" bg-active-color="%s" text-color="%s" text-color-active="%s" rounded-corners="1" '
                      'rounded-corners-size="4"/>'
                      % (self.title(tab), GAP + (n - 1) * tab_w, tab_w - 6, n, KNOB_BG, self.accent, VALUE_TEXT,
                         TAB_ON_TEXT))
        name_w = 104
        col_w = (WIDTH - 2 * GAP - 8 - name_w) // 16
        rows = [("Time", "PointX", 16), ("Level", "PointY", 16), ("Bend", "Tension", 15),
                ("Random time", "RandomX", 16), ("Random level", "RandomY", 16)]
        top = 34
        for n in range(1, 6):
            p = "ModEnvelope_%d_FunctionGenerator_" % n
            body = "%s Envelope %d" % (key, n)
            bodies.append(body)
            self.emit(depth + 1, '<smartcomponent title=%s x="0" y="%d" w="%d" h="%d"%s>'
                      % (self.title(body), top, WIDTH, PAGE_H - top, "" if n == 1 else ' hide="1"'))
            self.cell_h = 94
            title, cols, controls = envelope(n)
            _, settings_h = self.section(depth + 2, name, title, cols, controls, GAP, 0)
            curve = body + " Curve"
            height = TITLE_H + 22 + len(rows) * 40 + 8
            y0 = settings_h + 6
            assert y0 + height <= PAGE_H - top, (n, y0 + height)
            self.emit(depth + 2, '<smartcomponent title=%s x="%d" y="%d" w="%d" h="%d" bg-color="%s" border="1" '
                      'border-color="%s" rounded-corners="1" rounded-corners-size="5">'
                      % (self.title(curve), GAP, y0, WIDTH - 2 * GAP, height, SECTION_BG, SECTION_BORDER))
            self.emit(depth + 3, '<label title=%s x="8" y="2" w="900" h="16" text="Curve points (times and levels '
                      '0 to 1; a bend of 0.50 is straight)" fontsize="13" text-justify="l" text-color="%s"/>'
                      % (self.title(curve + " Title"), TITLE_TEXT))
            for i in range(16):
                self.emit(depth + 3, '<label title=%s x="%d" y="%d" w="%d" h="16" text="%d" fontsize="11" '
                          'text-color="%s"/>' % (self.title("%s Point %d" % (curve, i + 1)), 4 + name_w + i * col_w,
                                                 TITLE_H + 2, col_w, i + 1, NAME_TEXT))
            for r, (label, slot, count) in enumerate(rows):
                y = TITLE_H + 22 + r * 40
                self.emit(depth + 3, '<label title=%s x="8" y="%d" w="%d" h="24" text=%s fontsize="12" '
                          'text-justify="l" text-color="%s"/>' % (self.title("%s %s" % (curve, label)), y, name_w - 8,
                                                                  quoteattr(label), NAME_TEXT))
                for i in range(count):
                    param = "%s%s%d" % (p, slot, i + 1)
                    self.params.append(param)
                    # A bend sits between its two points.
                    x = 4 + name_w + i * col_w + (col_w // 2 if slot == "Tension" else 0)
                    self.emit(depth + 3, '<textslider title=%s param=%s x="%d" y="%d" w="%d" h="24" fontsize="11" '
                              'bg-color="%s" text-color="%s" border="1" border-color="%s" precision-displayed="2" '
                              'param-tooltip-name=%s/>'
                              % (self.title("%s %s" % (curve, param)), quoteattr(param), x + 2, y, col_w - 4,
                                 FIELD_BG, VALUE_TEXT, FIELD_BORDER, quoteattr("%s %d" % (label, i + 1))))
            self.emit(depth + 2, '</smartcomponent>')
            self.emit(depth + 1, '</smartcomponent>')
        self.emit(depth, '</smartcomponent>')
        return [(key, tabs, bodies)]

    def effects_page(self, depth):
        name = "Effects"
        self.emit(depth, '<smartcomponent title=%s x="0" y="%d" w="%d" h="%d" hide="1">'
                  % (self.title("Zorv Page " + name), PAGE_Y, WIDTH, PAGE_H))
        half = (WIDTH - 3 * GAP) // 2
        groups = []
        # Five cells across each half, the effects' pages three rows of them at most.
        cols = 5
        self.cell_w = (half - 8) // cols // 2 * 2
        for slot in (1, 2):
            self.cell_h = CELL_H
            x0 = GAP + (slot - 1) * (half + GAP)
            p = "FX%d_" % slot
            key = "Zorv Effects FX%d" % slot
            self.emit(depth + 1, '<smartcomponent title=%s x="%d" y="4" w="%d" h="%d" bg-color="%s" border="1" '
                      'border-color="%s" rounded-corners="1" rounded-corners-size="5">'
                      % (self.title(key), x0, half, PAGE_H - 10, SECTION_BG, SECTION_BORDER))
            self.emit(depth + 2, '<label title=%s x="8" y="2" w="200" h="16" text="Insert effect %d" fontsize="13" '
                      'text-justify="l" text-color="%s"/>' % (self.title(key + " Title"), slot, TITLE_TEXT))
            for i, control in enumerate([Choice(p + "Type", "Effect", FX_TYPES, span=2), Toggle(p + "Active", "Active"),
                                         K(p + "Dry/Wet", "Dry/wet")]):
                offsets = [0, 2, 3]
                self.cell(depth + 2, control, 4 + offsets[i] * self.cell_w, TITLE_H, "%s %s" % (key, control.param),
                          "Insert effect %d" % slot)
            pages = effect_pages(slot)
            tab_w = (half - 8) // 5
            tabs = []
            for i, (kind, _) in enumerate(pages):
                tab = "%s Tab %s" % (key, kind)
                tabs.append(tab)
                self.emit(depth + 2, '<button title=%s x="%d" y="%d" w="%d" h="22" text=%s fontsize="11" bg-color="%s" '
                          'bg-active-color="%s" text-color="%s" text-color-active="%s" rounded-corners="1" '
                          'rounded-corners-size="4"/>'
                          % (self.title(tab), 4 + (i % 5) * tab_w, TITLE_H + CELL_H + 6 + (i // 5) * 26, tab_w - 4,
                             quoteattr(kind), KNOB_BG, self.accent, VALUE_TEXT, TAB_ON_TEXT))
            top = TITLE_H + CELL_H + 6 + 2 * 26 + 4
            bodies = []
            self.cell_h = min(MAX_CELL_H, (PAGE_H - 10 - top) // 3)
            for kind, controls in pages:
                body = "%s Page %s" % (key, kind)
                bodies.append(body)
                self.emit(depth + 2, '<smartcomponent title=%s x="0" y="%d" w="%d" h="%d"%s>'
                          % (self.title(body), top, half, PAGE_H - 10 - top, "" if kind == pages[0][0] else ' hide="1"'))
                for i, control in enumerate(controls):
                    self.cell(depth + 3, control, 4 + (i % cols) * self.cell_w, (i // cols) * self.cell_h,
                              "%s %s" % (body, control.param), kind)
                assert (len(controls) + cols - 1) // cols * self.cell_h <= PAGE_H - 10 - top, kind
                self.emit(depth + 2, '</smartcomponent>')
            self.emit(depth + 1, '</smartcomponent>')
            groups.append((key, tabs, bodies))
        self.cell_w = CELL_W
        self.emit(depth, '</smartcomponent>')
        return groups


def build():
    w = Writer()
    w.accent = "ff2ec27e"
    w.emit(0, '<?xml version="1.0" encoding="utf-8"?>')
    w.emit(0, '<!-- The west-coast synthesizer\'s screen: one page per module group of the engine, every control')
    w.emit(0, '     bound to the engine\'s parameter of that name. Written by dovetail/tools/zorv_screen.py; change')
    w.emit(0, '     the tool and run it again rather than editing this file. -->')
    w.emit(0, '<rootnode>')
    # The gravity screen's halo rings: a quarter of a body's radius wide, one every 600 ms living 2.4 s.
    w.emit(1, '<predefined-styles>')
    w.emit(2, '<predefined-style title="Zorv Gravity Look" trail-life="1200" planet-relative-size="1" '
              'planet-halo-relative-size="0.25" planet-halo-period="600" planet-halo-time="2400" '
              'repeller-relative-size="1" repeller-halo-relative-size="0.25" repeller-halo-period="600" '
              'repeller-halo-time="2400"/>')
    w.emit(1, '</predefined-styles>')
    # The line the host product shows in the slot page's bottom bar: the name and value of the
    # control under the mouse, as the screen shows them.
    w.emit(1, '<sharedcomponents>')
    w.emit(2, '<messagemanager x="0" y="5" w="370" h="24" fontsize="12" text-color="%s" bg-color="%s" '
              'text-justify="l" text-x="6"/>' % (VALUE_TEXT, FIELD_BG))
    w.emit(1, '</sharedcomponents>')
    w.emit(1, '<components x="0" y="0" w="%d" h="%d" bg-color="%s">' % (WIDTH, HEIGHT, BG))
    # The parts the host product moves into its own toolbars when the screen runs in a slot.
    w.emit(2, '<smartcomponent title="toolbarfile" x="0" y="0" w="390" h="40" hide="1">')
    w.emit(3, '<smartcomponent title="Toolbar_BG" x="0" y="0" w="390" h="40">')
    w.emit(4, '<smartcomponent title="Toolbar_Specific" x="0" y="0" w="390" h="40">')
    w.emit(5, '<buttoncontrolled title="Zorv Toolbar Envelopes" param="Dovetail_ModEnvelopes_OnOff" x="4" y="5" '
              'w="30" h="30" text="ENV" fontsize="10" bg-color="%s" bg-active-color="%s" text-color="%s" '
              'text-color-active="%s" tooltip="Modulation envelopes on or off"/>' % (KNOB_BG, w.accent, VALUE_TEXT,
                                                                                     TAB_ON_TEXT))
    w.emit(5, '<buttoncontrolled title="Zorv Toolbar Sequencers" param="Dovetail_Sequencer_OnOff" x="40" y="5" '
              'w="30" h="30" text="SEQ" fontsize="10" bg-color="%s" bg-active-color="%s" text-color="%s" '
              'text-color-active="%s" tooltip="Both sequencers run or stop"/>' % (KNOB_BG, w.accent, VALUE_TEXT,
                                                                                 TAB_ON_TEXT))
    # The slot's own preset toolbar (in a slot it builds no children and draws
    # nothing) and the field showing the name of the preset playing on the slot.
    w.emit(5, '<simple_browser_toolbar_preset title="Zorv Slot Toolbar" x="80" y="5" w="300" h="24" hide="1"/>')
    w.emit(5, '<label title="Zorv Slot Preset Name" x="80" y="5" w="300" h="24" fontsize="13" text-justify="l" text-x="6" '
              'text-color="%s" bg-color="%s" border="1" border-color="%s" tooltip="The preset on this slot"/>'
           % (VALUE_TEXT, FIELD_BG, FIELD_BORDER))
    w.emit(4, '</smartcomponent>')
    w.emit(3, '</smartcomponent>')
    w.emit(2, '</smartcomponent>')
    # The master volume, a gain of 0 to 1, in dB beside its bar.
    volume = Knob("OutputSection_MasterVolume", "Volume", value=level_db(lambda p: p))
    w.emit(2, '<smartcomponent title="bottomtoolbarfile" x="0" y="0" w="320" h="30" hide="1">')
    w.emit(3, '<smartcomponent title="Toolbar_bottom_BG" x="0" y="0" w="320" h="30">')
    w.emit(4, '<smartcomponent title="Toolbar_bottom_Specific" x="0" y="0" w="320" h="30">')
    w.emit(5, '<label title="Zorv Bottom Volume Name" x="4" y="7" w="50" h="16" text="Volume" fontsize="11" '
              'text-justify="l" text-color="%s"/>' % NAME_TEXT)
    w.emit(5, '<slider title="Zorv Bottom Volume" view="softbar" param="OutputSection_MasterVolume" x="56" y="6" '
              'w="100" h="18" horizontal="1" margin-height="6" bg-color="%s" fg-color="%s" param-tooltip-name="Volume" '
              '%s/>' % (KNOB_BG, w.accent, volume.format("text-")))
    w.emit(5, '<param-label title="Zorv Bottom Volume Value" param="OutputSection_MasterVolume" x="160" y="7" w="60" '
              'h="16" %s fontsize="11" text-justify="l" text-color="%s" param-tooltip="0"/>'
              % (volume.format(), VALUE_TEXT))
    w.emit(5, '<label title="Zorv Bottom Voices Name" x="224" y="7" w="44" h="16" text="Voices" fontsize="11" '
              'text-justify="l" text-color="%s"/>' % NAME_TEXT)
    w.emit(5, '<textslider title="Zorv Bottom Voices" type="magnetic" param="Keyboard_Polyphony" x="268" y="4" w="46" '
              'h="22" fontsize="11" bg-color="%s" text-color="%s" border="1" border-color="%s" '
              'precision-displayed="2" param-tooltip-name="Voices" %s>'
              % (FIELD_BG, VALUE_TEXT, FIELD_BORDER,
                 " ".join('text-for-value="%.9g;%d"' % (i / 3, i + 1) for i in range(4))))
    for i in range(4):
        w.emit(6, '<zone from="%.9g" to="%.9g" val="%.9g"/>' % (i / 4, (i + 1) / 4, i / 3))
    w.emit(5, '</textslider>')
    w.emit(4, '</smartcomponent>')
    w.emit(3, '</smartcomponent>')
    w.emit(2, '</smartcomponent>')

    # Page buttons.
    tab_w = (WIDTH - 2 * GAP) // len(PAGES)
    for i, (name, _) in enumerate(PAGES):
        w.emit(2, '<button title=%s x="%d" y="4" w="%d" h="%d" text=%s fontsize="13" bg-color="%s" '
                  'bg-active-color="%s" text-color="%s" text-color-active="%s" rounded-corners="1" '
                  'rounded-corners-size="4"/>'
               % (w.title("Zorv Tab " + name), GAP + i * tab_w, tab_w - 4, TAB_H - 4, quoteattr(name), TAB_BG, TAB_ON,
                  VALUE_TEXT, TAB_ON_TEXT))
    fx_groups = []
    for name, rows in PAGES:
        if rows == "effects":
            fx_groups += w.effects_page(2)
        elif rows == "envelopes":
            fx_groups += w.envelopes_page(2)
        elif rows == "field":
            w.field_page(2)
        elif isinstance(rows, tuple) and rows[0] == "patch":
            w.patch_page(2, name, rows[1])
        else:
            w.page(2, name, rows)
    w.emit(1, '</components>')
    w.emit(1, '<actions>')
    w.emit(2, '<tabbed_group title="Zorv Pages">')
    for name, _ in PAGES:
        w.emit(3, '<controller control=%s component=%s/>' % (quoteattr("Zorv Tab " + name),
                                                             quoteattr("Zorv Page " + name)))
    w.emit(3, '<default idx="0"/>')
    w.emit(2, '</tabbed_group>')
    for key, tabs, bodies in fx_groups:
        w.emit(2, '<tabbed_group title=%s>' % quoteattr(key + " Kinds"))
        for tab, body in zip(tabs, bodies):
            w.emit(3, '<controller control=%s component=%s/>' % (quoteattr(tab), quoteattr(body)))
        w.emit(3, '<default idx="0"/>')
        w.emit(2, '</tabbed_group>')
    for signal in ("ChangeCurrentPresetName", "ChangeCurrentPresetMultiName"):
        w.emit(2, '<connect title=%s src="Zorv Slot Toolbar" signal="%s" dest="Zorv Slot Preset Name" slot="SetText"/>'
               % (quoteattr("Zorv Slot Toolbar " + signal), signal))
    w.emit(1, '</actions>')
    w.emit(0, '</rootnode>')
    return "\n".join(w.lines) + "\n", w.params


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "data", "resources",
                                                             "Ormond Dovetail Zorv_gui.xml")
    text, params = build()
    # One control per parameter on the pages (the toolbar parts repeat a few).
    assert len(params) == len(set(params)), sorted(p for p in params if params.count(p) > 1)
    with open(out, "w", encoding="utf-8") as f:
        f.write(text)
    print("%s: %d bound controls" % (out, len(params)))


if __name__ == "__main__":
    main()
