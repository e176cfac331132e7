#!/usr/bin/env python3
"""Writes the sampling workstation's content file, "Halvex Zorv.xml".

Every engine parameter is declared under its engine name (processor_paramname
SAME_AS_VST_NAME) with the engine's start position as its default. Settable
float parameters are host parameters (vst); data blocks, commands of the
screen and the values the engine reports are internal parameters. Repeated
families are written as blocks. Run from the repository root:

    python3 halvex/tools/make_content.py
"""
import os

OUT = os.path.join("data", "resources", "Halvex Zorv.xml")
INST = "Halvex"

VOICE_NAMES = [
    "Mode", "Fs", "TimeSynthesisFs", "Autoset", "Reverse", "Invert", "Gain", "ADLPCutoff", "ADHPCutoff",
    "ADLPOnOff", "ADHPOnOff", "BitDepth", "Tuning", "PitchBend", "KeyboardRoot", "KeyboardBaseInt",
    "KeyboardBaseFrc", "Trig", "NormalizeTimeSynth", "Stereo", "DurationMode", "EditMode", "Analyse",
    "AnalyseFilter", "AnalyseChannel", "RootNote", "LowNote", "HighNote", "MidiChannel", "CurrentSegment",
    "IsPlaying", "Poly", "StartTrim", "SampleLengthTrim", "LoopStartTrim", "LoopLengthTrim", "LoopSpeed",
    "HarmonicProfileUpdateNeeded", "StartSeg", "LoopStart", "LoopLength", "FilterCutoff", "AttackTime",
    "Damping1", "Damping2", "VibratoDepth", "VibratoSpeed", "VibratoDelay", "VibratoAttack", "VibratoToFilter",
    "VibratoToLevel", "Speed", "BendWidth", "Level", "AuxLevel", "EvoCenter", "EvoSpread", "EvoBias", "Octave",
    "Semitone", "Fine", "EvoFundBoost", "SampleLength", "LoopActive", "BFLoop", "DampMode", "Sustain", "Slur",
    "Glissando", "Portamento", "ConstantTime", "DeadSpot",
]
VOICE_COMMANDS = {"Trig", "Analyse", "HarmonicProfileUpdateNeeded"}
VOICE_REPORTED = {"CurrentSegment", "IsPlaying"}
VOICE_DEFAULTS = {"Speed": "1"}  # kept inverted: the stored 0 reads as 1
# The preview voice plays a sound file as it is (the keyboard picture's keys,
# a previewed instrument sets its own): the whole sample at its root note,
# the filter open, the levels at 0 dB, a short attack and damping. Presets
# hold these values as the content gives them.
PREVIEW_DEFAULTS = dict(VOICE_DEFAULTS, **{
    "Fs": "1", "BitDepth": "1", "Gain": "0.625", "HighNote": "1", "RootNote": "0.47244094",
    "KeyboardRoot": "0.043307087", "KeyboardBaseInt": "0.16666667", "Tuning": "0.5", "PitchBend": "0.5",
    "Octave": "0.5", "Semitone": "0.5", "Fine": "0.5", "SampleLength": "1", "LoopLength": "1",
    "FilterCutoff": "1", "AttackTime": "0.0203", "Damping1": "0.1168", "Level": "0.85"})

GENERATOR_NAMES = (["OnOff", "Mode", "MidiSync", "RateUnSynced", "RateSynced", "IsRunning", "Cntrl", "CntrlSrc"]
                   + ["PointX%d" % i for i in range(1, 17)] + ["PointY%d" % i for i in range(1, 17)]
                   + ["Tension%d" % i for i in range(1, 16)] + ["RandomX%d" % i for i in range(1, 17)]
                   + ["RandomY%d" % i for i in range(1, 17)]
                   + ["OutputValue", "LastActivePointIndex", "RandomAmount", "Smooth", "Destination", "Amount",
                      "Bipolar", "FeedbackNextPoint", "FeedbackPositionInSegment"])
GENERATOR_REPORTED = {"OutputValue", "FeedbackNextPoint", "FeedbackPositionInSegment"}

BASE_FX = [
    ("teague-modular-chorus", ["type", "rate", "amount", "delay", "stereo width", "stereo rate", "dry/wet"]),
    ("delay", ["time1", "time1sync", "feedback1", "time2", "time2sync", "feedback2", "damping", "midi sync",
               "ping pong", "link", "phase inv", "dry/wet"]),
    ("mda-dubdelay", ["delay time", "fb tone", "feedback", "lfo depth", "lfo rate", "dry/wet"]),
    ("analog-dual-phaser", ["rate1", "rate1synced", "feedback1", "depth1", "type1", "rate2", "rate2synced",
                            "feedback2", "depth2", "type2", "midi sync", "dual mode", "stereo", "dry/wet"]),
    ("mda-detune", ["detune", "latency", "output", "mix"]),
    ("mda-leslie", ["crossover_filter_coeff", "low_speed", "high_speed", "low_momentum", "high_momentum",
                    "output_gain", "low_width", "high_width", "low_level", "high_level", "high_depth",
                    "high_depth_norm", "continuous_speed", "discrete_speed", "low_throb", "high_throb"]),
    ("FlangerStereo", ["delay", "feedback", "rate", "depth", "wet"]),
    ("TS808", ["drive", "tone", "level"]),
]
INSERT_FX = [
    ("param-eq", ["LS_cutoff", "LS_gain", "P1_cutoff", "P2_cutoff", "P3_cutoff", "P1_gain", "P2_gain", "P3_gain",
                  "P1_bandwidth", "P2_bandwidth", "P3_bandwidth", "HS_cutoff", "HS_gain"]),
    ("compressor", ["input_gain", "output_gain", "attack", "release", "threshold", "ratio", "gain_reduction"]),
    ("Limiter", ["gain", "knee", "release", "level", "out_gain_reduction"]),
    ("mda-degrade", ["clip", "bits", "rate", "post-filt", "non-lin", "level"]),
    ("mda-round-panner", ["pan", "auto"]),
]
AUX_FX = [("AlgoReverb", ["RoomSize", "PreDelay", "Width", "Tone", "Tame", "Gain", "Dry/Wet"])]
FX_DEFAULTS = {"mda-leslie_crossover_filter_coeff": "0.724"}

CHAIN_FLOATS = ["OnOff", "Mode", "MidiSync", "RateUnSynced", "RateSynced", "IsRunning", "CurrentSequencerEdited",
                "State", "SequencerNextToEdit"]
CHAIN_PATTERN_CHOICES = {"CurrentSequencerEdited", "SequencerNextToEdit"}
PATTERN_FLOATS = ["OnOff", "Mode", "MidiSync", "RateUnSynced", "RateSynced", "IsRunning", "CurrentStep",
                  "PositionInStep", "CurrentStepData", "PositionInStepData", "TrackGateLength",
                  "TrackGateLengthRandom", "TrackLength", "TrackSwing", "Polyrhythm", "NbStepsBeforeReset"]
PATTERN_DATA = ["MatrixState", "MatrixPitchState", "MatrixVelocityState"]

GLOBAL_VST = ["VST3_PitchBend", "VST3_CtrlModWheel", "VST3_AfterTouch", "VST3_CtrlExpression",
              "VST3_CtrlSustainOnOff"] + ["Cntrl%d" % i for i in range(1, 7)] + ["Swtch%d" % i for i in range(1, 7)] + [
              "MasterTuning", "KeyboardRoot", "KeyboardBaseInt", "KeyboardBaseFrc", "MasterVolume", "PreviewVolume",
              "ResamplingQuality", "BCResample", "Global Filter", "Global SampleStart", "Global VibSpeed",
              "Global VibDepth", "Global AuxLevel", "Global Attack", "Global Damping1", "Global Damping2"]
GLOBAL_COMMANDS = (["CurrentEditVoice", "CurrentSynthesisEditIdx", "AddSynthLastActivePoint", "AddSynth_AddedPoint",
                    "AddSynth_RemovedPoint"]
                   + ["AddSynth_Point%d_X" % n for n in range(1, 129)] + ["AddSynth_Point%d_Y" % n for n in range(1, 129)]
                   + ["MaxAddSynthSegments", "Compute"] + ["Reset%d_Slot" % k for k in range(1, 11)]
                   + ["Copy", "Paste", "Init", "Reset All", "Panic", "PresetLoading", "GUILoaded", "ToolTipUpdate"])
GLOBAL_REPORTED = ["MasterVuMeterL", "MasterVuMeterR"]
GLOBAL_DEFAULTS = {"Preview Instrument": "1"}

lines = []


def out(depth, text):
    lines.append("  " * depth + text)


def attr(text):
    return text.replace("&", "&amp;").replace('"', "&quot;").replace("<", "&lt;")


def param(depth, name, default="0", extra=""):
    out(depth, '<param name="%s" processor_instance="%s" processor_paramname="SAME_AS_VST_NAME" '
               'defaultvalnorm="%s"%s/>' % (attr(name), INST, default, extra))


LISTENER = ' enginelistener="1" notsetmodified="1" ignoreonload="1"'
COMMAND = ' notsetmodified="1" ignoreonload="1"'


def data(depth, name, size, extra=""):
    out(depth, '<param name="%s" processor_instance="%s" processor_paramname="SAME_AS_VST_NAME" datasize="%d"%s/>'
        % (attr(name), INST, size, extra))


def fx_params(depth, ranges, with_dry_wet):
    param(depth, "Fx_Type")
    param(depth, "Fx_Bypass")
    for module, names in ranges:
        for n in names:
            full = module + "_" + n
            param(depth, "Fx_" + full, FX_DEFAULTS.get(full, "0"))
    if with_dry_wet:
        param(depth, "Fx_Dry/Wet")


def voice_blocks(depth, write):
    # Voice1 to Voice10, then the preview voice Voice99 (the same parameters, in
    # the same order, with its own defaults and flags).
    out(depth, '<block name="Voice" nbblock="10">')
    write(False)
    out(depth, "</block>")
    out(depth, '<block name="Voice99" nbblock="1">')
    write(True)
    out(depth, "</block>")


out(0, '<?xml version="1.0" encoding="UTF-8"?>')
out(0, "<!-- Content of the sampling workstation: every engine parameter by its engine name. Settable values")
out(0, "     are host parameters; data blocks, screen commands and reported values are internal. Written by")
out(0, "     halvex/tools/make_content.py. -->")
out(0, '<rootnode version="1.0.3" instrument_version_generated="1.0.3">')
out(1, '<processor instance="Halvex" libname="halvexProcessor" libpath="x86" libpath64="Halvex Zorv" is_main="0"/>')
out(1, '<item_list name="OffOn"><item text="Off"/><item text="On"/></item_list>')
out(1, '<item_list name="MidiChannels"><item text="All"/><item from="1" to="16"/></item_list>')

# ---------------------------------------------------------------- host parameters
out(1, "<vst>")
def voice_settings(preview):
    defaults = PREVIEW_DEFAULTS if preview else VOICE_DEFAULTS
    for name in VOICE_NAMES:
        if name not in VOICE_COMMANDS and name not in VOICE_REPORTED:
            param(3, "Palmyre_Voice_" + name, defaults.get(name, "0"))
    out(3, '<block name="Function" nbblock="6">')
    param(4, "Poly")
    for n in GENERATOR_NAMES:
        if n not in GENERATOR_REPORTED:
            param(4, "FunctionGenerator_" + n)
    out(3, "</block>")
    out(3, '<block name="Palmyre_Voice_Dst" nbblock="25"><block name="Src" nbblock="24">')
    param(4, "MapAmount", "0.5")
    out(3, "</block></block>")
    out(3, '<block name="Palmyre_Voice_OnOffDst" nbblock="9"><block name="Src" nbblock="24">')
    param(4, "MapOverride")
    out(3, "</block></block>")
    out(3, '<block name="Palmyre_Voice_AddSynthLastActivePoint_Harmonic" nbblock="32">')
    param(4, "")
    out(3, "</block>")
    fx_params(3, BASE_FX + INSERT_FX, True)


voice_blocks(2, voice_settings)
out(2, '<block name="Voice" nbblock="2" firstblock="11">')
fx_params(3, BASE_FX + INSERT_FX, True)
out(2, "</block>")
out(2, '<block name="Voice13" nbblock="1">')
fx_params(3, BASE_FX + AUX_FX, False)
out(2, "</block>")
out(2, '<block name="Voice" nbblock="11">')
for kind, default in [("MainLevel", "0"), ("AuxLevel", "0.92105263"), ("Paning", "0"), ("Mute", "0"), ("Solo", "0")]:
    param(3, "Mixer_" + kind, default)
out(2, "</block>")
# The preview's channel at 0 dB, in the middle.
param(2, "Voice99_Mixer_MainLevel", "0.92105263")
param(2, "Voice99_Mixer_Paning", "0.5")
out(2, '<block name="Chain" nbblock="1">')
# The chain and its patterns start switched on. The edited and the next
# pattern are one of eight. "State", the chain layout, is a data block among
# the internal parameters; its place here stays taken by a parameter the
# engine never hears, so that the host index of every later parameter (MIDI
# assignments and macro targets stored by index) stays where it was.
for n in CHAIN_FLOATS:
    if n == "State":
        out(3, '<param name="Reserved" processor_instance="%s" processor_paramname="DONT_TRANSMIT_TO_ENGINE" '
               'defaultvalnorm="0" notsetmodified="1" ignoreonload="1"/>' % INST)
    elif n in CHAIN_PATTERN_CHOICES:
        out(3, '<param name="%s" processor_instance="%s" processor_paramname="SAME_AS_VST_NAME" defaultvalnorm="0">'
               '<item from="1" to="8" text="Pattern "/></param>' % (n, INST))
    else:
        param(3, n, "1" if n == "OnOff" else "0")
out(2, "</block>")
out(2, '<block name="Pattern" nbblock="8"><block name="Sequencer" nbblock="1">')
for n in PATTERN_FLOATS:
    param(3, n, "1" if n == "OnOff" else "0")
out(2, "</block></block>")
for n in GLOBAL_VST:
    if n == "PreviewVolume":
        # The preview's own gain, no part of a sound: a preset neither holds it nor is changed by it.
        param(2, n, "1", ' notsetmodified="1"')
    else:
        param(2, n, GLOBAL_DEFAULTS.get(n, "0"))
out(1, "</vst>")

# ---------------------------------------------------------------- internal parameters
out(1, "<internal>")
out(2, "<!-- The six parameters every content file starts with. -->")
out(2, '<param name="PluginEnabled" processor_instance="Halvex" processor_paramname="DONT_TRANSMIT_TO_ENGINE" '
       'default_item="1" notsetmodified="1"><item_list name="OffOn"/></param>')
out(2, '<param name="MIDI Assign" processor_instance="Halvex" processor_paramname="DONT_TRANSMIT_TO_ENGINE" '
       'notsetmodified="1"><item_list name="OffOn"/></param>')
out(2, '<param name="CurrentParamIdSelectedForMidiCCAssignment" processor_instance="Halvex" '
       'processor_paramname="DONT_TRANSMIT_TO_ENGINE" defaultvalnorm="-1" notsetmodified="1"/>')
out(2, '<param name="MIDI Channel" processor_instance="Halvex" processor_paramname="DONT_TRANSMIT_TO_ENGINE">'
       '<item_list name="MidiChannels"/></param>')
out(2, '<param name="ParamIdMidiAssignmentChanged" processor_instance="Halvex" '
       'processor_paramname="DONT_TRANSMIT_TO_ENGINE" datasize="24" notsetmodified="1"/>')
out(2, '<param name="CPU" processor_instance="Halvex" processor_paramname="DONT_TRANSMIT_TO_ENGINE" '
       'defaultvalnorm="0" notsetmodified="1" ignoreonload="1"/>')

out(2, "<!-- Per voice: harmonic point buffers, paths, segment counts, commands and reported values. -->")
def voice_internals(preview):
    out(3, '<block name="Harmonic" nbblock="32">')
    data(4, "Points", 1024)
    out(3, "</block>")
    # The keyboard picture's keys write the preview's sound file: a key
    # played leaves the preset as it was. A previewed instrument's sample
    # still comes with it (its presets hold the path).
    data(3, "AudioSamplePath", 260, ' notsetmodified="1" savedinpreset="1"' if preview else "")
    data(3, "WavetableVoicePath", 260)
    param(3, "AddSynthNbSegments", "0.012190476", COMMAND)
    for name in VOICE_NAMES:
        if name in VOICE_COMMANDS:
            param(3, "Palmyre_Voice_" + name, "0", COMMAND)
        elif name in VOICE_REPORTED:
            param(3, "Palmyre_Voice_" + name, "0", LISTENER)
    out(3, '<block name="Palmyre_Voice_Dst" nbblock="25">')
    param(4, "MapFeedback", "0", LISTENER)
    out(3, "</block>")
    out(3, '<block name="Palmyre_Voice_OnOffDst" nbblock="9">')
    param(4, "MapFeedback", "0", LISTENER)
    out(3, "</block>")
    out(3, '<block name="Function" nbblock="6">')
    for n in GENERATOR_NAMES:
        if n in GENERATOR_REPORTED:
            param(4, "FunctionGenerator_" + n, "0", LISTENER)
    out(3, "</block>")


voice_blocks(2, voice_internals)
out(2, '<block name="Voice" nbblock="11">')
for kind in ("VuMeterL", "VuMeterR"):
    param(3, "Mixer_" + kind, "0", LISTENER)
out(2, "</block>")
out(2, '<block name="Harmonic" nbblock="32">')
param(3, "TimeSynthOut", "0", LISTENER)
param(3, "Profile", "0", LISTENER)
param(3, "Profile_Feedback", "0", LISTENER)
out(2, "</block>")
data(2, "Chain_CurrentStepData", 40, LISTENER)
data(2, "Chain_PositionInStepData", 40, LISTENER)
out(2, '<block name="Pattern" nbblock="8"><block name="Sequencer" nbblock="1">')
for n in PATTERN_DATA:
    data(3, n, 1280)
out(2, "</block></block>")
for n in GLOBAL_COMMANDS:
    if n == "AddSynthLastActivePoint":
        # The edited envelope's last point: one of 128, shown as the number of points.
        out(2, '<param name="%s" processor_instance="%s" processor_paramname="SAME_AS_VST_NAME" defaultvalnorm="0"%s>'
               '<item from="1" to="128" text=""/></param>' % (n, INST, COMMAND))
    else:
        param(2, n, "0", COMMAND)
param(2, "Preview Instrument", "1", LISTENER)
for n in GLOBAL_REPORTED:
    param(2, n, "0", LISTENER)
data(2, "AddSynth_PointsBuffer", 1024, LISTENER)
for n in ("SampleUpdate", "HarmonicSampleUpdate", "HarmonicOutputUpdate"):
    data(2, n, 56, LISTENER)
data(2, "ToolTipText", 256, LISTENER)
out(2, "<!-- The chain layout: one float per pattern (0 in no chain, 1 in the playing chain or playing")
out(2, "     alone, 0.1 x (s + 1) in the waiting chain s). The first pattern starts alone, as in the engine. -->")
data(2, "Chain_State", 32, ' datainitval="1 0 0 0 0 0 0 0"')
out(2, "<!-- How the screen's beat grid divides a bar (16, 12, 8, 6 or 4 steps), whether it shows")
out(2, "     the step lines, and whether the grid is on (first item: on): settings of the screen only. -->")
out(2, '<param name="BeatGrid_Resolution" processor_instance="%s" processor_paramname="DONT_TRANSMIT_TO_ENGINE">'
       '<item text="1/16"/><item text="1/8T"/><item text="1/8"/><item text="1/4T"/><item text="1/4"/></param>' % INST)
out(2, '<param name="BeatGrid_ShowSync" processor_instance="%s" processor_paramname="DONT_TRANSMIT_TO_ENGINE" '
       'default_item="1"><item_list name="OffOn"/></param>' % INST)
out(2, '<param name="BeatGrid_Active" processor_instance="%s" processor_paramname="DONT_TRANSMIT_TO_ENGINE">'
       '<item text="On"/><item text="Off"/></param>' % INST)
out(2, "<!-- The samples manager's parameters (the actions file names them): the table of sample folders,")
out(2, "     and per voice the record of its sample, a file relative to a folder of that table. The engine")
out(2, "     hears neither; it reads the voice's AudioSamplePath, which the manager writes from the record. -->")
out(2, '<param name="SamplesIndexer" processor_instance="%s" processor_paramname="DONT_TRANSMIT_TO_ENGINE" '
       'transmittedtoprocessor="0" is_file_indexer="1"/>' % INST)
out(2, '<block name="Voice" nbblock="10">')
out(3, '<param name="AudioSampleObject" processor_instance="%s" processor_paramname="DONT_TRANSMIT_TO_ENGINE" '
       'is_audio_sample_object="1"/>' % INST)
out(2, "</block>")
out(1, "</internal>")
out(0, "</rootnode>")

with open(OUT, "w", encoding="utf-8", newline="\n") as f:
    f.write("\n".join(lines) + "\n")
print("wrote", OUT, len(lines), "lines")
