#include "Dovetail.h"

#include "ParameterSlots.h"
#include "modules/AuxEnvelopeDetector.h"
#include "modules/AuxPreAmp.h"
#include "modules/Clock.h"
#include "modules/ComplexOscPartOne.h"
#include "modules/ComplexOscPartTwo.h"
#include "modules/EnvelopeGenerator.h"
#include "modules/Gate2InputSelector.h"
#include "modules/GravityGenerator.h"
#include "modules/Inverter.h"
#include "modules/Keyboard.h"
#include "modules/KeyboardPreset.h"
#include "modules/LowPassGate.h"
#include "modules/MixMute.h"
#include "modules/ModulationOscillator.h"
#include "modules/ModulatorPartOne.h"
#include "modules/ModulatorPartTwo.h"
#include "modules/Noise.h"
#include "modules/NoteSequencer.h"
#include "modules/OutputSection.h"
#include "modules/Pulser.h"
#include "modules/RandomGenerator.h"
#include "modules/Sequencer.h"
#include "modules/VoltageSequencer.h"

#include "platform/Platform.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <iterator>
#include <thread>

namespace Norvane::DovetailEngine {

const char* const kModuleNames[kModuleNameCount] = {"NoModule",
                                                    "OutputSection",
                                                    "Gate2",
                                                    "Gate2InputSelector",
                                                    "Gate1",
                                                    "ModulatorPartTwo",
                                                    "ComplexOscillatorPartTwo",
                                                    "ComplexOscillatorPartOne",
                                                    "ModulatorPartOne",
                                                    "ModulationOscillator",
                                                    "Pulser",
                                                    "Inverter",
                                                    "RandomVoltage",
                                                    "Envelope",
                                                    "Sequencer",
                                                    "Keyboard",
                                                    "AuxEnvelopeDetector",
                                                    "AuxPreamp",
                                                    "KeyboardPreset",
                                                    "Clock",
                                                    "Noise",
                                                    "ModulesNb"};

namespace {

// The modulation-amount slots that a reset sets to 0 (the bipolar
// modulation destinations).
struct ResetSlots {
    int32_t kind;
    uint32_t slots[11];
    uint32_t count;
};

const ResetSlots kModulationAmounts[] = {
    {kSequencer,
     {Sequencer::kLevel1Modulation, Sequencer::kLevel2Modulation, Sequencer::kLevel3Modulation,
      Sequencer::kLevel4Modulation, Sequencer::kLevel5Modulation, Sequencer::kPulse1Modulation,
      Sequencer::kPulse2Modulation, Sequencer::kPulse3Modulation, Sequencer::kPulse4Modulation,
      Sequencer::kPulse5Modulation, Sequencer::kStagesModulation},
     11},
    {kEnvelope,
     {EnvelopeGenerator::kAttackModulation, EnvelopeGenerator::kSustainModulation, EnvelopeGenerator::kDecayModulation},
     3},
    {kPulser, {Pulser::kPeriodAmountModulation, Pulser::kPeriodOffsetModulation}, 2},
    {kModulationOscillator,
     {ModulationOscillator::kFrequencyAmountModulation, ModulationOscillator::kFrequencyOffsetModulation,
      ModulationOscillator::kWaveformModulation, ModulationOscillator::kFineModulation},
     4},
    {kModulatorPartOne,
     {ModulatorPartOne::kModulationAmountModulation, ModulatorPartOne::kModulationOffsetModulation},
     2},
    {kComplexOscPartOne,
     {ComplexOscPartOne::kPitchAmountModulation, ComplexOscPartOne::kPitchOffsetModulation,
      ComplexOscPartOne::kFineModulation},
     3},
    {kComplexOscPartTwo,
     {ComplexOscPartTwo::kWaveformTypeModulation, ComplexOscPartTwo::kWaveformMixModulation,
      ComplexOscPartTwo::kTimbreAmountModulation, ComplexOscPartTwo::kTimbreOffsetModulation},
     4},
    {kGate1,
     {LowPassGate::kModeModulation, LowPassGate::kChannelAmountMod, LowPassGate::kLevelAmountModulation,
      LowPassGate::kLevelOffsetModulation},
     4},
    {kGate2,
     {LowPassGate::kModeModulation, LowPassGate::kChannelAmountMod, LowPassGate::kLevelAmountModulation,
      LowPassGate::kLevelOffsetModulation},
     4},
    {kMixMute, {MixMute::kChanAModulation, MixMute::kChanBModulation}, 2},
    {kOutputSection, {OutputSection::kReverberationModulation}, 1},
    {kKeyboard, {Keyboard::kPortamentoModulation, Keyboard::kArpRateModulation, Keyboard::kArpRateSyncedModulation}, 3},
    {kKeyboardPreset,
     {KeyboardPreset::kKnob1Modulation, KeyboardPreset::kKnob2Modulation, KeyboardPreset::kKnob3Modulation,
      KeyboardPreset::kKnob4Modulation, KeyboardPreset::kPadModulation},
     5},
};

} // namespace

Dovetail::Dovetail() : dsp::Module("Dovetail", 2, 2)
{
    for (int32_t kind = 0; kind < kKindCount; ++kind)
        mPerVoice[kind] = IsPerVoiceKind(kind);
    for (Processor::ParameterPacket& packet : mOutputParameters)
        packet = {0xFFFFFFFFu, 0, 0.0f};
    CreateModules();
    WireChannels();
    InstallCurves();
    BuildOwnerTable();
    mScheduler.SetWorkerTask(mOutputSection);
}

// The worker builds and frees the output section's effects: it stops first.
Dovetail::~Dovetail()
{
    mScheduler.Stop();
}

bool Dovetail::HasPreparationStep()
{
    const bool waits = mOutputSection->WaitsForEffects();
    if (mOutputSection->TakeWorkerCall())
        mScheduler.WakeWorker();
    return waits;
}

bool Dovetail::FinishPreparation(int limitMs)
{
    using Clock = std::chrono::steady_clock;
    // After a wait that ran out (the worker could not build), the next blocks
    // wait only briefly, so a render goes on without the effect.
    const Clock::time_point deadline =
        Clock::now() + std::chrono::milliseconds(mPreparationStalled ? std::min(limitMs, 20) : limitMs);
    while (HasPreparationStep()) {
        if (Clock::now() >= deadline) {
            mPreparationStalled = true;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    mPreparationStalled = false;
    return true;
}

void Dovetail::CreateModules()
{
    size_t next = 0;
    auto own = [&](std::unique_ptr<dsp::UnitModule> module) {
        dsp::UnitModule* raw = module.get();
        mOwned[next++] = std::move(module);
        return raw;
    };
    auto global = [&](int32_t kind, std::unique_ptr<dsp::UnitModule> module) {
        mGlobalModules[kind] = own(std::move(module));
        return mGlobalModules[kind];
    };

    mKeyboard = static_cast<Keyboard*>(global(kKeyboard, std::make_unique<Keyboard>()));
    global(kAuxPreamp, std::make_unique<AuxPreAmp>());
    global(kAuxEnvelopeDetector, std::make_unique<AuxEnvelopeDetector>());
    mKeyboardPreset = static_cast<KeyboardPreset*>(global(kKeyboardPreset, std::make_unique<KeyboardPreset>()));
    global(kClock, std::make_unique<Clock>());
    global(kNoise, std::make_unique<Noise>());
    mGravity = static_cast<GravityGenerator*>(global(kGravity, std::make_unique<GravityGenerator>()));
    mVoltageSequencer = static_cast<VoltageSequencer*>(global(kVoltageSequencer, std::make_unique<VoltageSequencer>()));
    mNoteSequencer = static_cast<NoteSequencer*>(global(kNoteSequencer, std::make_unique<NoteSequencer>()));
    mOutputSection = static_cast<OutputSection*>(global(kOutputSection, std::make_unique<OutputSection>()));
    for (int32_t n = 0; n < kModEnvelopeCount; ++n)
        mEnvelopes[n] =
            static_cast<ModEnvelopeModule*>(global(kModEnvelope1 + n, std::make_unique<ModEnvelopeModule>(mRandom)));

    for (int32_t v = 0; v < kVoiceCount; ++v) {
        auto voice = [&](int32_t kind, std::unique_ptr<dsp::UnitModule> module) {
            mVoiceModules[4 * kind + v] = own(std::move(module));
        };
        voice(kSequencer, std::make_unique<Sequencer>());
        voice(kEnvelope, std::make_unique<EnvelopeGenerator>());
        voice(kPulser, std::make_unique<Pulser>());
        voice(kRandomVoltage, std::make_unique<RandomGenerator>());
        voice(kModulationOscillator, std::make_unique<ModulationOscillator>());
        voice(kComplexOscPartOne, std::make_unique<ComplexOscPartOne>());
        voice(kComplexOscPartTwo, std::make_unique<ComplexOscPartTwo>());
        voice(kModulatorPartOne, std::make_unique<ModulatorPartOne>());
        voice(kModulatorPartTwo, std::make_unique<ModulatorPartTwo>());
        voice(kInverter, std::make_unique<Inverter>());
        voice(kGate2InputSelector, std::make_unique<Gate2InputSelector>());
        voice(kGate1, std::make_unique<LowPassGate>());
        voice(kGate2, std::make_unique<LowPassGate>());
        voice(kMixMute, std::make_unique<MixMute>());
    }
}

void Dovetail::WireChannels()
{
    float* zero = mGlobalBuffers[kZero];
    auto g = [&](uint32_t b) { return mGlobalBuffers[b]; };

    for (int32_t v = 0; v < kVoiceCount; ++v) {
        auto b = [&](uint32_t index) { return mVoiceBuffers[v][index]; };
        auto wire = [&](int32_t kind, std::initializer_list<float*> in, std::initializer_list<float*> out) {
            ChannelList& inputs = mVoiceInputs[4 * kind + v];
            ChannelList& outputs = mVoiceOutputs[4 * kind + v];
            for (float* p : in)
                inputs.Add(p);
            for (float* p : out)
                outputs.Add(p);
        };
        wire(kSequencer, {b(kKeyPulse), b(kPulserPulse), g(kClockOut)}, {b(kSequencerLevel), b(kSequencerPulse)});
        wire(kPulser, {b(kKeyPulse), b(kSequencerPulse), g(kClockOut), zero}, {b(kPulserLevel), b(kPulserPulse)});
        wire(kEnvelope, {b(kKeyPulse), b(kPulserPulse), b(kSequencerPulse)}, {b(kEnvelopeOut)});
        wire(kRandomVoltage, {b(kKeyPulse), b(kPulserPulse), b(kSequencerPulse)},
             {b(kRandom1), b(kRandom2), b(kRandom3), b(kRandom4)});
        wire(kInverter, {zero}, {b(kInverterOut)});
        wire(kModulationOscillator, {b(kKeyFollow), zero}, {b(kModulationOsc1), b(kModulationOsc2)});
        wire(kModulatorPartOne, {b(kModulationOsc1), zero}, {b(kModulatorOne1), b(kModulatorOne2), b(kModulatorOne3)});
        wire(kComplexOscPartOne, {b(kKeyFollow), zero, b(kModulatorOne1)}, {b(kComplexOne1), b(kComplexOne2)});
        wire(kComplexOscPartTwo, {b(kComplexOne2), b(kComplexOne1), zero}, {b(kComplexTwo)});
        wire(kModulatorPartTwo,
             {b(kModulationOsc1), g(kPreampMain), b(kComplexTwo), b(kModulatorOne2), b(kModulatorOne3)},
             {b(kGate1Signal), b(kGate2Signal)});
        wire(kGate1, {b(kGate1Signal), zero}, {b(kGate1Signal)});
        wire(kGate2InputSelector, {b(kGate1Signal), b(kModulationOsc1), b(kGate2Signal)}, {b(kGate2Input)});
        wire(kGate2, {b(kGate2Input), zero}, {b(kGate2Signal)});
        wire(kMixMute, {b(kGate1Signal), b(kGate2Signal), b(kKeyPulse)}, {b(kVoiceMix)});
    }

    ChannelList& keyboardIn = mGlobalInputs[kKeyboard];
    for (int i = 0; i < 8; ++i)
        keyboardIn.Add(zero);
    ChannelList& keyboardOut = mGlobalOutputs[kKeyboard];
    keyboardOut.Add(g(kPressure));
    keyboardOut.Add(g(kWheel));
    for (int32_t v = 0; v < kVoiceCount; ++v) {
        keyboardOut.Add(mVoiceBuffers[v][kVelocity]);
        keyboardOut.Add(mVoiceBuffers[v][kKeyFollow]);
        keyboardOut.Add(mVoiceBuffers[v][kKeyPulse]);
    }
    mGlobalOutputs[kKeyboardPreset].Add(g(kPresetVoltage));
    mGlobalOutputs[kClock].Add(g(kClockOut));
    mGlobalOutputs[kNoise].Add(g(kNoiseOut));
    mGlobalInputs[kAuxPreamp].Add(g(kAuxInput));
    mGlobalInputs[kAuxPreamp].Add(g(kNoiseOut));
    mGlobalInputs[kAuxPreamp].Add(g(kOutputReturn));
    mGlobalOutputs[kAuxPreamp].Add(g(kPreampMain));
    mGlobalOutputs[kAuxPreamp].Add(g(kPreampSide));
    mGlobalInputs[kAuxEnvelopeDetector].Add(g(kPreampSide));
    mGlobalOutputs[kAuxEnvelopeDetector].Add(g(kEnvelopeFollower));
    mGlobalOutputs[kVoltageSequencer].Add(g(kVoltageSequence));
    mGlobalOutputs[kNoteSequencer].Add(g(kNoteSequence));

    // Source table: global sources (and "None") in the global entries,
    // per-voice sources in the voice entries; the rest reads zero.
    for (float*& entry : mSources)
        entry = zero;
    mSources[8] = g(kPressure);
    mSources[10] = g(kWheel);
    mSources[13] = g(kEnvelopeFollower);
    mSources[15] = g(kPresetVoltage);
    const struct {
        int32_t source;
        uint32_t buffer;
    } kVoiceSources[] = {{1, kSequencerLevel}, {2, kEnvelopeOut},  {3, kPulserLevel},     {4, kRandom1},
                         {5, kRandom2},        {6, kRandom3},      {7, kRandom4},         {9, kVelocity},
                         {11, kKeyFollow},     {12, kInverterOut}, {14, kModulationOsc2}, {16, kKeyPulse}};
    for (const auto& entry : kVoiceSources)
        for (int32_t v = 0; v < kVoiceCount; ++v)
            mSources[kRoutingSourceCount + 4 * entry.source + v] = mVoiceBuffers[v][entry.buffer];
}

void Dovetail::InstallCurves()
{
    // The modulation envelopes and the two sequencers come from the shared
    // library with its own slot kinds; the engine gives them its curves.
    for (ModEnvelopeModule* env : mEnvelopes) {
        namespace S = FunctionGeneratorSlot;
        MakeStepped(env->GetParameterSlot(S::kOnOff), 2);
        MakeStepped(env->GetParameterSlot(S::kMode), 3);
        MakeStepped(env->GetParameterSlot(S::kMidiSync), 2);
        MakeCurve(env->GetParameterSlot(S::kRateUnSynced), dsp::kCurvePower, 0.1f, 20.0f, 5.0f);
        MakeStepped(env->GetParameterSlot(S::kRateSynced), 17);
        MakeStepped(env->GetParameterSlot(S::kIsRunning), 2);
        MakeStepped(env->GetParameterSlot(S::kCntrl), 2);
        for (uint32_t i = 0; i < 16; ++i) {
            MakeLinear(env->GetParameterSlot(S::kPointX1 + i), 0.0f, 1.0f);
            MakeLinear(env->GetParameterSlot(S::kPointY1 + i), 0.0f, 1.0f);
        }
        MakeLinear(env->GetParameterSlot(S::kOutputValue), 0.0f, 1.0f);
        MakeStepped(env->GetParameterSlot(S::kLastActivePointIndex), 16);
        MakeStepped(env->GetParameterSlot(S::kDestination), ModulationDestinations::kMenuSize);
        MakeLinear(env->GetParameterSlot(S::kAmount), -1.0f, 1.0f);
        MakeStepped(env->GetParameterSlot(S::kBipolar), 2);
        MakeStepped(env->GetParameterSlot(S::kFeedbackNextPoint), 16);
        MakeLinear(env->GetParameterSlot(S::kFeedbackPositionInSegment), 0.0f, 1.0f);
    }
    for (SequencerBase* seq :
         {static_cast<SequencerBase*>(mVoltageSequencer), static_cast<SequencerBase*>(mNoteSequencer)}) {
        namespace S = SequencerSlot;
        MakeStepped(seq->GetParameterSlot(S::kOnOff), 2);
        MakeStepped(seq->GetParameterSlot(S::kMode), 3);
        MakeStepped(seq->GetParameterSlot(S::kMidiSync), 2);
        MakeCurve(seq->GetParameterSlot(S::kRateUnSynced), dsp::kCurvePower, 40.0f, 300.0f, 3.0f);
        MakeStepped(seq->GetParameterSlot(S::kRateSynced), 7);
        MakeStepped(seq->GetParameterSlot(S::kIsRunning), 2);
        MakeStepped(seq->GetParameterSlot(S::kCurrentStep), 32);
        MakeLinear(seq->GetParameterSlot(S::kPositionInStep), 0.0f, 1.0f);
        MakeLinear(seq->GetParameterSlot(S::kTrackGateLength), 0.01f, 0.99f);
        MakeLinear(seq->GetParameterSlot(S::kTrackGateLengthRandom), 0.0f, 1.0f);
    }
    MakeLinear(mNoteSequencer->GetParameterSlot(NoteSequencer::kNoteVelocity), 0.0f, 1.0f);
    // The sequencer plays at velocity 100 until the host sets another.
    mNoteSequencer->GetParameterSlot(NoteSequencer::kNoteVelocity).value = 100.5f / 127.0f;
}

void Dovetail::BuildOwnerTable()
{
    struct Range {
        uint32_t first;
        uint32_t last;
        int32_t kind;
    };
    const Range kRanges[] = {{0, 11, kModulationOscillator},
                             {12, 16, kModulatorPartOne},
                             {17, 18, kModulatorPartTwo},
                             {19, 21, kGate2InputSelector},
                             {22, 22, kAuxPreamp},
                             {23, 34, kGate1},
                             {35, 46, kGate2},
                             {47, 51, kOutputSection},
                             {532, 562, kGravity},
                             {563, 581, kVoltageSequencer},
                             {582, 599, kNoteSequencer},
                             {600, 609, kComplexOscPartOne},
                             {610, 617, kComplexOscPartTwo},
                             {618, 630, kKeyboardPreset},
                             {631, 647, kKeyboard},
                             {648, 650, kClock},
                             {651, 660, kRouting},
                             {661, 669, kEnvelope},
                             {670, 678, kPulser},
                             {679, 707, kSequencer},
                             {708, 709, kRandomVoltage},
                             {710, 713, kMixMute},
                             {714, 893, kInsertEffects},
                             {894, 903, kEngineLevel}};
    for (const Range& r : kRanges)
        for (uint32_t id = r.first; id <= r.last; ++id)
            mOwnerKind[id] = r.kind;
    for (uint32_t id = 52; id <= 531; ++id)
        mOwnerKind[id] = kModEnvelope1 + static_cast<int32_t>((id - 52) / 96);
    std::fill(std::begin(mFirstIdOfKind), std::end(mFirstIdOfKind), -1);
    for (uint32_t id = 0; id < kCachedParameterCount; ++id) {
        const int32_t kind = mOwnerKind[id];
        if (mFirstIdOfKind[kind] < 0)
            mFirstIdOfKind[kind] = static_cast<int32_t>(id);
    }
}

dsp::UnitModule* Dovetail::GetGlobalModule(int32_t kind) const
{
    return (kind >= 0 && kind < kKindCount) ? mGlobalModules[kind] : nullptr;
}

dsp::UnitModule* Dovetail::GetVoiceModule(int32_t kind, int32_t voice) const
{
    if (kind < 0 || kind >= kKindCount || voice < 0 || voice >= kVoiceCount)
        return nullptr;
    return mVoiceModules[4 * kind + voice];
}

const float* Dovetail::GetVoiceInput(int32_t kind, int32_t voice, uint32_t slot) const
{
    if (!GetVoiceModule(kind, voice))
        return nullptr;
    const ChannelList& list = mVoiceInputs[4 * kind + voice];
    return slot < list.count ? list.channels[slot] : nullptr;
}

void Dovetail::OnPrepare(float sampleRate, uint32_t blockSize)
{
    ++mEdits;
    OwnModulationStates();
    mSampleRate = sampleRate;
    mFreezeFrames = std::max<uint32_t>(1, static_cast<uint32_t>(kFreezeSeconds * sampleRate + 0.5f));
    mClosedFreezeFrames = std::max<uint32_t>(1, static_cast<uint32_t>(kClosedFreezeSeconds * sampleRate + 0.5f));
    mSettleFrames = std::max<uint32_t>(1, static_cast<uint32_t>(kSettleSeconds * sampleRate + 0.5f));
    mUnplayedSettleFrames = std::max<uint32_t>(1, static_cast<uint32_t>(kUnplayedSettleSeconds * sampleRate + 0.5f));
    for (dsp::UnitModule* module : mVoiceModules)
        if (module)
            module->Prepare(sampleRate, blockSize);
    for (dsp::UnitModule* module : mGlobalModules)
        if (module)
            module->Prepare(sampleRate, blockSize);
    mScheduler.Prepare(sampleRate, blockSize);
    // Preparing runs while no block does, so the first order is computed
    // here rather than waiting for the worker's next poll: a host rendering
    // offline, much faster than real time, would otherwise get its first
    // blocks (or a whole short render) silent.
    if (mOrder.count == 0) {
        try {
            Scheduler::Result first;
            first.routing = mScheduler.GetParameterRouting();
            first.order = ComputeExecutionOrder(first.routing);
            ApplyRouting(first);
        } catch (...) {
            // Out of memory: the worker delivers the order later.
        }
    }
}

void Dovetail::OnReset()
{
    ++mEdits;
    ThawVoices();
    std::fill(std::begin(mKeyed), std::end(mKeyed), false);
    // Every voice starts settling from its reset state.
    std::fill(std::begin(mUnplayed), std::end(mUnplayed), Unplayed::kSettling);
    std::fill(std::begin(mSettleLeft), std::end(mSettleLeft), mUnplayedSettleFrames);
    std::fill(std::begin(mResetPending), std::end(mResetPending), false);
    std::fill(std::begin(mRunsForOutside), std::end(mRunsForOutside), false);
    std::fill(std::begin(mRunSinceReset), std::end(mRunSinceReset), 0u);
    mSettingsMoved = false;
    OwnModulationStates();
    for (dsp::UnitModule* module : mVoiceModules)
        if (module)
            module->Reset();
    for (dsp::UnitModule* module : mGlobalModules)
        if (module)
            module->Reset();
    mScheduler.Reset();
    for (const ResetSlots& entry : kModulationAmounts) {
        for (uint32_t i = 0; i < entry.count; ++i) {
            if (mPerVoice[entry.kind])
                SetValueAllVoices(entry.kind, entry.slots[i], 0.0f);
            else
                mGlobalModules[entry.kind]->SetValue(entry.slots[i], 0.0f);
        }
    }
    // The modulation envelopes' random offsets are drawn anew from the start.
    mRandom.seed(std::mt19937::default_seed);
}

void Dovetail::ResetForLoad()
{
    // Everything that carries the instance's history starts over, as on a
    // fresh engine: the modules' states (voices, clock, noise, random
    // sources, envelopes, sequencers, gravity, the reverberation and the
    // insert effects' lines). The values the preset has just set stay: the
    // modulation amounts that a plain reset sets to neutral are put back.
    float amounts[std::size(kModulationAmounts)][11][kVoiceCount] = {};
    for (size_t e = 0; e < std::size(kModulationAmounts); ++e) {
        const ResetSlots& entry = kModulationAmounts[e];
        for (uint32_t i = 0; i < entry.count; ++i)
            for (int32_t v = 0; v < (mPerVoice[entry.kind] ? kVoiceCount : 1); ++v)
                amounts[e][i][v] = (mPerVoice[entry.kind] ? mVoiceModules[4 * entry.kind + v]
                                                          : mGlobalModules[entry.kind])
                                       ->GetParameterSlot(entry.slots[i])
                                       .value;
    }
    OnReset();
    for (size_t e = 0; e < std::size(kModulationAmounts); ++e) {
        const ResetSlots& entry = kModulationAmounts[e];
        for (uint32_t i = 0; i < entry.count; ++i)
            for (int32_t v = 0; v < (mPerVoice[entry.kind] ? kVoiceCount : 1); ++v)
                (mPerVoice[entry.kind] ? mVoiceModules[4 * entry.kind + v] : mGlobalModules[entry.kind])
                    ->SetValue(entry.slots[i], amounts[e][i][v]);
    }
    // A free modulation oscillator of a voice no key has played would stand,
    // at the first note, where the time since the load put it: the load's
    // routes (program change, restored state, initial preset) reach the
    // first note after different times. It settles and is held with the
    // rest of the voice until the first key after the load, then runs on
    // from there.
    mModulationHeldUntilKey = true;
}

void Dovetail::Disconnect()
{
    ++mEdits;
    for (dsp::UnitModule* module : mVoiceModules)
        if (module)
            module->Disconnect();
    for (dsp::UnitModule* module : mGlobalModules)
        if (module)
            module->Disconnect();
    mScheduler.Disconnect();
}

bool Dovetail::Run(dsp::UnitModule& module, const ChannelList& inputs, const ChannelList& outputs,
                   const EngineMidiQueue* events, EngineMidiQueue* eventsOut, const dsp::BlockContext& host)
{
    if (!mChain)
        return false;
    dsp::BlockContext block;
    block.inputs = inputs.channels;
    block.numInputs = inputs.count;
    block.outputs = outputs.channels;
    block.numOutputs = outputs.count;
    block.eventsIn = events;
    block.eventsOut = eventsOut;
    block.frames = host.frames;
    block.tempo = host.tempo;
    block.playing = host.playing;
    block.position = host.position;
    mChain = module.Process(block);
    return mChain;
}

bool Dovetail::Process(dsp::BlockContext& block)
{
    // Decaying filter and vactrol states must never run into the subnormal
    // range, whoever calls the engine.
    Platform::ScopedDenormalFlush flush;
    if (block.numInputs > 2 || block.numOutputs != 2 || !block.outputs || !block.outputs[0] || !block.outputs[1])
        return false;
    if (block.frames <= kEngineBufferFrames)
        return OnProcess(block);

    // Longer blocks run in pieces that fit the engine's buffers. The MIDI
    // events all sit at the block's start, so the first piece takes them.
    bool result = true;
    BlockPiece piece(block, mSampleRate);
    // A host changes its values between its calls: for the voices never
    // played the settings moved in every piece of this one, so that an
    // automation arriving once per call holds off their reset until a call
    // without a change.
    const bool moved = mSettingsMoved;
    for (uint32_t done = 0; done < block.frames;) {
        const uint32_t frames = std::min(kEngineBufferFrames, block.frames - done);
        mSettingsMoved = mSettingsMoved || moved;
        result = OnProcess(piece.At(done, frames, done == 0 ? block.eventsIn : nullptr)) && result;
        done += frames;
    }
    return result;
}

BlockPiece::BlockPiece(const dsp::BlockContext& block, float sampleRate)
    : mBlock(block), mPiece(block),
      mQuartersPerFrame(sampleRate > 0.0f ? block.tempo / 60.0 / sampleRate : 0.0)
{
    mPiece.inputs = mInputs;
    mPiece.outputs = mOutputs;
}

dsp::BlockContext& BlockPiece::At(uint32_t start, uint32_t frames, const dsp::EventList* events)
{
    for (uint32_t c = 0; c < 2; ++c) {
        mInputs[c] = (mBlock.inputs && c < mBlock.numInputs && mBlock.inputs[c]) ? mBlock.inputs[c] + start : nullptr;
        mOutputs[c] = mBlock.outputs[c] + start;
    }
    mPiece.frames = frames;
    mPiece.eventsIn = events;
    mPiece.position = static_cast<float>(mBlock.position + mQuartersPerFrame * start);
    return mPiece;
}

bool Dovetail::OnProcess(dsp::BlockContext& block)
{
    ++mEdits;
    const uint32_t frames = block.frames;
    mChain = true;
    mSkipClearedFrames = 0;
    mLastPlaying = block.playing;
    mLastTempo = block.tempo;
    // Every module sees a note-on with velocity 0 as the note-off it is.
    const EngineMidiQueue* hostEvents = nullptr;
    if (block.eventsIn) {
        const uint32_t count = std::min(block.eventsIn->count, EngineMidiQueue::kCapacity);
        for (uint32_t i = 0; i < count; ++i) {
            dsp::Event e = block.eventsIn->events[i];
            if (e.kind == dsp::kEventMidi && (e.status & 0xF0u) == 0x90u && e.data2 == 0)
                e.status = static_cast<uint8_t>(0x80u | (e.status & 0x0Fu));
            mHostQueue.events[i] = e;
        }
        mHostQueue.count = count;
        hostEvents = &mHostQueue;
    }

    // 1. Host outputs cleared; host input 0 feeds the auxiliary input.
    std::memset(block.outputs[0], 0, frames * sizeof(float));
    std::memset(block.outputs[1], 0, frames * sizeof(float));
    const float* auxIn = (block.inputs && block.numInputs > 0) ? block.inputs[0] : nullptr;
    if (auxIn)
        std::memcpy(mGlobalBuffers[kAuxInput], auxIn, frames * sizeof(float));
    else
        std::memset(mGlobalBuffers[kAuxInput], 0, frames * sizeof(float));

    // 2-3. Routing changes are noticed; a new execution order is taken.
    {
        dsp::BlockContext empty;
        empty.tempo = block.tempo;
        empty.playing = block.playing;
        empty.position = block.position;
        mChain = mScheduler.Process(empty);
    }
    if (mScheduler.TakeResult())
        ApplyRouting(mScheduler.GetResult());
    // A new patch is wired at once; its order follows from the worker, and
    // until then a source computed later in the block arrives a block late.
    const Routing& pending = mScheduler.GetPendingRouting();
    if (!std::equal(std::begin(pending.source), std::end(pending.source), std::begin(mWiredRouting.source)))
        WireRouting(pending);

    // 4-12. The front modules.
    mDestinations.ClearTotals();
    Run(*mVoltageSequencer, mGlobalInputs[kVoltageSequencer], mGlobalOutputs[kVoltageSequencer], hostEvents, nullptr,
        block);
    FollowVoltagePad();
    Run(*mNoteSequencer, mGlobalInputs[kNoteSequencer], mGlobalOutputs[kNoteSequencer], hostEvents, &mKeyboardQueue,
        block);
    Run(*mKeyboardPreset, mGlobalInputs[kKeyboardPreset], mGlobalOutputs[kKeyboardPreset], nullptr, nullptr, block);
    mKeyboard->SetValue(Keyboard::kAddv,
                        mKeyboardPreset->GetParameterSlot(KeyboardPreset::kAddToMainVoltageToKeyboard).value);
    Run(*mKeyboard, mGlobalInputs[kKeyboard], mGlobalOutputs[kKeyboard], &mKeyboardQueue, nullptr, block);
    mKeyboardQueue.Clear();
    TriggerGravity();
    for (ModEnvelopeModule* env : mEnvelopes)
        Run(*env, mGlobalInputs[kModEnvelope1], mGlobalOutputs[kModEnvelope1], hostEvents, nullptr, block);
    AccumulateEnvelopes();

    // 13-14. The modules of the execution order; frozen voices are skipped.
    const int32_t voices = std::clamp(
        static_cast<int32_t>(mKeyboard->GetParameterSlot(Keyboard::kPolyphony).value + 1.0f), 1, kVoiceCount);
    const float* aux = mGlobalBuffers[kPreampMain];
    bool auxActive = false;
    if (mFreezing)
        for (uint32_t i = 0; i < frames && !auxActive; ++i)
            auxActive = std::fabs(aux[i]) >= kSilenceLevel;
    for (int32_t v = 0; v < kVoiceCount; ++v)
        mGate2Skipped[v] = Voice<MixMute>(kMixMute, v).IsChannelBClosed();
    WakeFrozenVoices(voices, frames, auxActive);
    UpdateUnplayedVoices(voices, block, auxActive);
    // A setting of the generator is taken by a run of it.
    mGravityStands = mFreezing && !mGravity->AnyChanged() && !mGravity->MakesGates();
    for (int32_t v = 0; v < voices && mGravityStands; ++v)
        mGravityStands = mFrozen[v] || !mKeyed[v];
    const bool modulationRuns = mFreezing && ModulationRunsUnplayed() && !FreeModulationRests(voices);
    std::fill(std::begin(mProcessed), std::end(mProcessed), false);
    for (uint32_t i = 0; i < mOrder.count; ++i) {
        const int32_t kind = mOrder.kinds[i];
        if (kind <= kNoModule || kind >= kKindCount || kind == kKeyboardPreset || kind == kKeyboard ||
            kind == kOutputSection)
            continue;
        if (mPerVoice[kind]) {
            // A voice never played keeps its modulation oscillator going on
            // what it reads (see IsVoiceHeld).
            if (kind == kModulationOscillator && modulationRuns && !RunFreeModulation(voices, block))
                return false;
            for (int32_t v = 0; v < voices; ++v) {
                const bool freeModulation =
                    kind == kModulationOscillator && modulationRuns && mUnplayed[v] != Unplayed::kRunning;
                if (Idle(v) || freeModulation)
                    continue;
                dsp::UnitModule* module = mVoiceModules[4 * kind + v];
                ChannelList& inputs = mVoiceInputs[4 * kind + v];
                const ChannelList& outputs = mVoiceOutputs[4 * kind + v];
                if (!module || inputs.count != module->GetNumInputs() || outputs.count != module->GetNumOutputs())
                    return false;
                if (kind == kModulationOscillator)
                    OwnModulationState(v);
                if (kind == kGate2 && mGate2Skipped[v]) {
                    std::memset(mVoiceBuffers[v][kGate2Signal], 0, frames * sizeof(float));
                    continue;
                }
                if (kind == kComplexOscPartOne || kind == kModulationOscillator)
                    inputs.channels[0] = mVoiceBuffers[v][kKeyFollow];
                if (mUnplayed[v] == Unplayed::kSettling) {
                    // The sources that run on their own since the engine's
                    // reset would make what it settles to depend on when the
                    // settling began. (The envelope follower, when the patch
                    // reads it, settles at rest or keeps the voice running.)
                    ChannelList quiet = inputs;
                    for (uint32_t c = 0; c < quiet.count; ++c)
                        if (quiet.channels[c] == mGlobalBuffers[kClockOut] ||
                            quiet.channels[c] == mGlobalBuffers[kPreampMain])
                            quiet.channels[c] = mGlobalBuffers[kZero];
                    Run(*module, quiet, outputs, hostEvents, nullptr, block);
                    continue;
                }
                Run(*module, inputs, outputs, hostEvents, nullptr, block);
            }
        } else if (dsp::UnitModule* module = mGlobalModules[kind]) {
            Run(*module, mGlobalInputs[kind], mGlobalOutputs[kind], nullptr, nullptr, block);
        }
        mProcessed[kind] = true;
        if (mProcessed[kPulser] && mProcessed[kSequencer] && !mProcessed[kGravity])
            AfterGravityKinds(block);
    }

    // 15-16. The voice mixers and their sum.
    for (int32_t v = 0; v < voices; ++v)
        if (!Idle(v))
            mRunSinceReset[v] = std::min(mRunSinceReset[v] + frames, mUnplayedSettleFrames);
    mLastFrames = frames;
    for (int32_t v = 0; v < voices; ++v)
        if (!Idle(v) && mGate2Skipped[v] && !Voice<MixMute>(kMixMute, v).IsChannelBClosed())
            Run(*mVoiceModules[4 * kGate2 + v], mVoiceInputs[4 * kGate2 + v], mVoiceOutputs[4 * kGate2 + v],
                hostEvents, nullptr, block);
    for (int32_t v = 0; v < voices; ++v)
        if (!Idle(v))
            Run(*mVoiceModules[4 * kMixMute + v], mVoiceInputs[4 * kMixMute + v], mVoiceOutputs[4 * kMixMute + v],
                nullptr, nullptr, block);
    float* sum = mGlobalBuffers[kVoiceSum];
    std::memcpy(sum, mVoiceBuffers[0][kVoiceMix], frames * sizeof(float));
    for (int32_t v = 1; v < voices; ++v) {
        const float* mix = mVoiceBuffers[v][kVoiceMix];
        for (uint32_t i = 0; i < frames; ++i)
            sum[i] += mix[i];
    }

    // 17-18. The output section writes the host outputs and the output return.
    ChannelList outputInputs;
    outputInputs.Add(sum);
    ChannelList outputOutputs;
    outputOutputs.Add(block.outputs[0]);
    outputOutputs.Add(block.outputs[1]);
    outputOutputs.Add(mGlobalBuffers[kOutputReturn]);
    dsp::BlockContext outputBlock = block;
    outputBlock.position = 0.0f;
    const bool result = Run(*mOutputSection, outputInputs, outputOutputs, nullptr, nullptr, outputBlock);
    if (voices > 1) {
        const float scale = 1.0f / static_cast<float>(voices);
        float* ret = mGlobalBuffers[kOutputReturn];
        for (uint32_t i = 0; i < frames; ++i)
            ret[i] *= scale;
    }
    if (mFreezing)
        UpdateQuietVoices(voices, frames, auxActive);
    return result;
}

bool Dovetail::IsResting() const
{
    // What a skipped block moves (the clock, the noise, the envelope
    // follower, the keyboard, the output section) and what the scheduler's
    // worker delivers on its own are asked every time. The rest changes only
    // through a processed block or a call that sets something (mEdits), so
    // after a yes it is asked again only once one of those came.
    if (!mFreezing || !mChain || mScheduler.HasResult() || mScheduler.AnyChanged())
        return false;
    for (const int32_t kind : {kClock, kNoise, kAuxEnvelopeDetector, kKeyboard, kOutputSection})
        if (mGlobalModules[kind] && mGlobalModules[kind]->AnyChanged())
            return false;
    if (!mKeyboard->Rests() || FollowerHeard(mLastFrames) || !mOutputSection->Rests())
        return false;
    if (mRestSeenAt == mEdits)
        return true;
    if (mPresetLoading || mSettingsMoved || mOrder.count == 0)
        return false;
    const Routing& pending = mScheduler.GetPendingRouting();
    if (!std::equal(std::begin(pending.source), std::end(pending.source), std::begin(mWiredRouting.source)))
        return false;
    // What the block's front modules would change.
    if (!mKeyboardPreset->Rests() || mKeyboardQueue.count != 0)
        return false;
    const float pad = mVoltageSequencer->GetParameterSlot(VoltageSequencer::kVoltagePad).value;
    if (pad != static_cast<float>(VoltageSequencer::kNoPad) &&
        pad != mKeyboardPreset->GetParameterSlot(KeyboardPreset::kPad).value)
        return false;
    for (const SequencerBase* sequencer :
         {static_cast<const SequencerBase*>(mVoltageSequencer), static_cast<const SequencerBase*>(mNoteSequencer)})
        if (sequencer->GetParameterSlot(SequencerSlot::kOnOff).value != 0.0f)
            return false;
    for (const ModEnvelopeModule* env : mEnvelopes)
        if (env->GetParameterSlot(FunctionGeneratorSlot::kOnOff).value != 0.0f)
            return false;
    // The gravity generator stands while every voice is idle (see mGravityStands).
    if (mGravity->GetParameterSlot(GravityGenerator::kOnOff).value >= 0.5f && !mGravityStands)
        return false;
    for (const dsp::UnitModule* module : mGlobalModules)
        if (module && module->AnyChanged())
            return false;
    if (!static_cast<const AuxPreAmp*>(mGlobalModules[kAuxPreamp])->Rests())
        return false;
    // Every voice frozen or held, and none that a block would wake, reset
    // or let settle on.
    const int32_t voices = std::clamp(
        static_cast<int32_t>(mKeyboard->GetParameterSlot(Keyboard::kPolyphony).value + 1.0f), 1, kVoiceCount);
    for (int32_t v = 0; v < kVoiceCount; ++v) {
        if (mRunsForOutside[v] || mResetPending[v])
            return false;
        const bool running = mKeyed[v] || !OnlyKeysOpen(v);
        if (v < voices ? !Idle(v) : (running ? mUnplayed[v] != Unplayed::kRunning : mUnplayed[v] == Unplayed::kRunning))
            return false;
        if (v < voices && mFrozen[v] && VoiceTouched(v))
            return false;
    }
    mRestSeenAt = mEdits;
    return true;
}

void Dovetail::SkipBlock(const dsp::BlockContext& block)
{
    Platform::ScopedDenormalFlush flush;
    const uint32_t frames = std::min(block.frames, kEngineBufferFrames);
    // The transport's change reaches sources that start or stop with it.
    if (block.playing != mLastPlaying || block.tempo != mLastTempo || frames != block.frames ||
        !mKeyboard->Skip(block)) {
        float* outputs[2] = {mSkipOutputs[0], mSkipOutputs[1]};
        dsp::BlockContext full = block;
        full.inputs = nullptr;
        full.numInputs = 0;
        full.outputs = outputs;
        full.numOutputs = 2;
        full.eventsIn = nullptr;
        full.eventsOut = nullptr;
        Process(full);
        return;
    }
    mChain = true;
    // What the block would have written there: the inputs are silent, the
    // preamplifier and the output section at rest. Nothing but a processed
    // block writes them, so a run of skipped blocks clears them once.
    if (frames > mSkipClearedFrames) {
        for (uint32_t b : {kAuxInput, kPreampMain, kPreampSide, kOutputReturn})
            std::memset(mGlobalBuffers[b], 0, frames * sizeof(float));
        mSkipClearedFrames = frames;
    }
    const int32_t voices = std::clamp(
        static_cast<int32_t>(mKeyboard->GetParameterSlot(Keyboard::kPolyphony).value + 1.0f), 1, kVoiceCount);
    const bool modulationRuns = ModulationRunsUnplayed() && !FreeModulationRests(voices);
    for (uint32_t i = 0; i < mOrder.count; ++i) {
        const int32_t kind = mOrder.kinds[i];
        if (kind == kClock || kind == kNoise || kind == kAuxEnvelopeDetector) {
            Run(*mGlobalModules[kind], mGlobalInputs[kind], mGlobalOutputs[kind], nullptr, nullptr, block);
        } else if (kind == kModulationOscillator && modulationRuns) {
            RunFreeModulation(voices, block);
        }
    }
    mOutputSection->Skip(block);
    mLastFrames = frames;
}

bool Dovetail::RunFreeModulation(int32_t voices, const dsp::BlockContext& block)
{
    // The voices never played usually run one oscillator from one reset on
    // the same inputs: a voice whose oscillator stands where an earlier
    // one's does, on the same settings and inputs, takes that one's block
    // instead of computing it again, and stands on its state (see
    // mModulationStateFrom). Once it does, it keeps doing so while neither
    // has a changed setting and their inputs carry the same samples: what
    // made the two states equal still holds, and each block keeps them so.
    ModulationOscillator* oscillators[kVoiceCount] = {};
    int32_t leader[kVoiceCount];
    const uint32_t frames = std::min(block.frames, kEngineBufferFrames);
    for (int32_t v = 0; v < kVoiceCount; ++v) {
        leader[v] = -1;
        // A voice that does not run here stands where it is, whatever the
        // one it stood on does next.
        if (v >= voices || mUnplayed[v] == Unplayed::kRunning) {
            TakeModulationState(v);
            continue;
        }
        dsp::UnitModule* module = mVoiceModules[4 * kModulationOscillator + v];
        ChannelList& inputs = mVoiceInputs[4 * kModulationOscillator + v];
        if (!module || inputs.count != module->GetNumInputs() ||
            mVoiceOutputs[4 * kModulationOscillator + v].count != module->GetNumOutputs())
            return false;
        inputs.channels[0] = mVoiceBuffers[v][kKeyFollow];
        oscillators[v] = static_cast<ModulationOscillator*>(module);
        const int32_t from = mModulationStateFrom[v];
        if (from >= 0 && mShareModulation && oscillators[from] && leader[from] < 0 && !module->AnyChanged() &&
            !oscillators[from]->AnyChanged() &&
            SameSignals(inputs, mVoiceInputs[4 * kModulationOscillator + from], frames)) {
            leader[v] = from;
            continue;
        }
        // The earlier voices have their own states by now (a leader's is
        // its own, a voice that stood on another's has taken it above).
        TakeModulationState(v);
        for (int32_t w = 0; w < v && leader[v] < 0 && mShareModulation; ++w)
            if (oscillators[w] && leader[w] < 0 && oscillators[v]->RunsAs(*oscillators[w]) &&
                SameSignals(inputs, mVoiceInputs[4 * kModulationOscillator + w], frames))
                leader[v] = w;
    }
    for (int32_t v = 0; v < voices; ++v) {
        if (!oscillators[v])
            continue;
        const ChannelList& outputs = mVoiceOutputs[4 * kModulationOscillator + v];
        if (leader[v] < 0) {
            Run(*oscillators[v], mVoiceInputs[4 * kModulationOscillator + v], outputs, nullptr, nullptr, block);
            continue;
        }
        // Run does nothing once the chain has failed.
        if (!mChain)
            continue;
        const ChannelList& from = mVoiceOutputs[4 * kModulationOscillator + leader[v]];
        for (uint32_t c = 0; c < outputs.count; ++c)
            std::memcpy(outputs.channels[c], from.channels[c], frames * sizeof(float));
        mModulationStateFrom[v] = static_cast<int8_t>(leader[v]);
        ++mSharedModulationBlocks;
    }
    return true;
}

void Dovetail::TakeModulationState(int32_t voice)
{
    const int32_t from = mModulationStateFrom[voice];
    if (from < 0)
        return;
    mModulationStateFrom[voice] = -1;
    Voice<ModulationOscillator>(kModulationOscillator, voice)
        .TakeState(Voice<ModulationOscillator>(kModulationOscillator, from));
}

void Dovetail::OwnModulationState(int32_t voice)
{
    for (int32_t v = 0; v < kVoiceCount; ++v)
        if (mModulationStateFrom[v] == voice)
            TakeModulationState(v);
    TakeModulationState(voice);
}

void Dovetail::OwnModulationStates()
{
    for (int32_t v = 0; v < kVoiceCount; ++v)
        TakeModulationState(v);
}

bool Dovetail::SameSignals(const ChannelList& a, const ChannelList& b, uint32_t frames)
{
    if (a.count != b.count)
        return false;
    for (uint32_t c = 0; c < a.count; ++c)
        if (a.channels[c] != b.channels[c] &&
            (!a.channels[c] || !b.channels[c] || std::memcmp(a.channels[c], b.channels[c], frames * sizeof(float)) != 0))
            return false;
    return true;
}

void Dovetail::AfterGravityKinds(const dsp::BlockContext& block)
{
    // The gravity generator runs once, right after the later of the pulser
    // and the sequencer; a failed run still lets the sub-steps happen.
    if (!mGravityStands)
        Run(*mGravity, mGlobalInputs[kGravity], mGlobalOutputs[kGravity], nullptr, nullptr, block);
    AccumulateGravity();
    mKeyboard->SetValue(Keyboard::kGateOff, mGravity->GetParameterSlot(GravityGenerator::kImpactGateTrigOut).value);
    mDestinations.Apply(*this);
    mProcessed[kGravity] = true;
}

void Dovetail::ApplyRouting(const Scheduler::Result& result)
{
    mAppliedRouting = result.routing;
    // Another order changes what a voice computes; the same one arriving
    // from the worker, at a moment of its own, does not.
    if (result.order.count != mOrder.count ||
        !std::equal(result.order.kinds, result.order.kinds + result.order.count, mOrder.kinds))
        mSettingsMoved = true;
    mOrder = result.order;
    WireRouting(result.routing);
}

void Dovetail::WireRouting(const Routing& routing)
{
    // The worker's order for a patch already wired arrives when the worker
    // is done, a moment that must not restart voices never played.
    if (!std::equal(std::begin(routing.source), std::end(routing.source), std::begin(mWiredRouting.source)))
        mSettingsMoved = true;
    mWiredRouting = routing;
    // A new patch may let something else than a key open a voice.
    ThawVoices();
    for (uint32_t i = 0; i < kRoutingInputCount; ++i) {
        const int32_t target = kRoutingInputs[i].targetKind;
        const int32_t slot = RoutedInputSlot(target);
        if (target != kKeyboard && slot < 0)
            continue;
        const int32_t source = std::clamp<int32_t>(routing.source[i], 0, kRoutingSourceCount - 1);
        const int32_t sourceKind = kRoutingSourceKinds[source];
        const bool global = sourceKind == kKeyboard ? (source == 8 || source == 10) : !mPerVoice[sourceKind];
        for (int32_t v = 0; v < kVoiceCount; ++v) {
            float* buffer = global ? mSources[source] : mSources[kRoutingSourceCount + 4 * source + v];
            if (target == kKeyboard)
                mGlobalInputs[kKeyboard].channels[i == 9 ? 2 * v : 2 * v + 1] = buffer;
            else
                mVoiceInputs[4 * target + v].channels[slot] = buffer;
        }
    }
}

void Dovetail::SetIdleVoiceFreezing(bool enabled)
{
    ++mEdits;
    mFreezing = enabled;
    ThawVoices();
}

void Dovetail::ThawVoices()
{
    std::fill(std::begin(mFrozen), std::end(mFrozen), false);
    std::fill(std::begin(mQuietFrames), std::end(mQuietFrames), 0u);
    std::fill(std::begin(mClosedFrames), std::end(mClosedFrames), 0u);
    std::fill(std::begin(mSettledFrames), std::end(mSettledFrames), 0u);
}

void Dovetail::WakeFrozenVoices(int32_t voices, uint32_t frames, bool auxActive)
{
    for (int32_t v = 0; v < kVoiceCount; ++v) {
        if (!mFrozen[v]) {
            // A changed setting starts the wait for the voice to settle.
            if (v < voices && mFreezing && VoiceTouched(v))
                mSettledFrames[v] = 0;
            continue;
        }
        bool wake = auxActive || VoiceTouched(v);
        const float* key = mVoiceBuffers[v][kKeyPulse];
        for (uint32_t i = 0; i < frames && !wake; ++i)
            wake = key[i] != 0.0f;
        if (wake) {
            mFrozen[v] = false;
            mQuietFrames[v] = 0;
            mClosedFrames[v] = 0;
            mSettledFrames[v] = 0;
        }
    }
}

void Dovetail::UpdateQuietVoices(int32_t voices, uint32_t frames, bool auxActive)
{
    for (int32_t v = 0; v < voices; ++v) {
        if (Idle(v))
            continue;
        mSettledFrames[v] = std::min(mSettledFrames[v] + frames, mSettleFrames);
        bool quiet = !auxActive;
        const float* key = mVoiceBuffers[v][kKeyPulse];
        const float* mix = mVoiceBuffers[v][kVoiceMix];
        for (uint32_t i = 0; i < frames && !mKeyed[v]; ++i)
            mKeyed[v] = key[i] != 0.0f;
        // A gate below the silence floor adds nothing, dark or lit.
        const auto fading = [&](int32_t kind, uint32_t buffer) {
            const float* out = mVoiceBuffers[v][buffer];
            return Voice<LowPassGate>(kind, v).IsDarkening() ||
                   std::all_of(out, out + frames, [](float x) { return std::fabs(x) < kSilenceLevel; });
        };
        const float floor =
            fading(kGate1, kGate1Signal) && fading(kGate2, kGate2Signal) ? kDarkLeakLevel : kSilenceLevel;
        // Silent, or closed: every path to the mix dark (the residue behind
        // it is looked at when the voice would freeze).
        bool closed = !auxActive && GatesClosed(v);
        bool belowCeiling = true;
        for (uint32_t i = 0; i < frames && (quiet || closed); ++i) {
            const float level = std::fabs(mix[i]);
            quiet = quiet && key[i] == 0.0f && level < floor;
            closed = closed && key[i] == 0.0f;
            belowCeiling = belowCeiling && level < kClosedCeiling;
        }
        const bool keyBound = mKeyed[v] && OnlyKeysOpen(v);
        quiet = quiet && keyBound;
        closed = closed && keyBound;
        // A pulser that runs from keys may still fire while it settles after
        // its key is gone.
        if ((quiet || closed) && frames > 0 && KeyBoundPulser(v, 0)) {
            const float* pulser = mVoiceBuffers[v][kPulserLevel];
            const auto [low, high] = std::minmax_element(pulser, pulser + frames);
            quiet = quiet && *high - *low <= 1e-4f;
            closed = closed && *high - *low <= 1e-4f;
        }
        mClosedFrames[v] = closed ? std::min(mClosedFrames[v] + frames, mClosedFreezeFrames) : 0;
        if (!quiet)
            mQuietFrames[v] = 0;
        else
            mQuietFrames[v] += frames;
        if ((mQuietFrames[v] >= mFreezeFrames || (mClosedFrames[v] >= mClosedFreezeFrames && belowCeiling)) &&
            mSettledFrames[v] >= mSettleFrames) {
            mFrozen[v] = true;
            std::memset(mVoiceBuffers[v][kVoiceMix], 0, sizeof(mVoiceBuffers[v][kVoiceMix]));
        }
    }
}

void Dovetail::UpdateUnplayedVoices(int32_t voices, const dsp::BlockContext& block, bool auxActive)
{
    const uint32_t frames = block.frames;
    // What reaches every voice from outside: while it sounds the voices run
    // on it, as the engine that never holds them does.
    const bool outside = mFreezing && (auxActive || FollowerHeard(frames));
    // The keyboard has run: a key pulse in this block is the voice's first.
    for (int32_t v = 0; v < kVoiceCount; ++v) {
        const bool played = mKeyed[v];
        const float* key = mVoiceBuffers[v][kKeyPulse];
        for (uint32_t i = 0; i < frames && !mKeyed[v]; ++i)
            mKeyed[v] = key[i] != 0.0f;
        Unplayed& state = mUnplayed[v];
        // A first key while the voice settles (or, without freezing, within
        // the settling time of its reset) finds it settled.
        const bool onlyKeys = OnlyKeysOpen(v);
        if (!played && mKeyed[v] && v < voices && onlyKeys && !outside && (!mFreezing || state == Unplayed::kSettling))
            FinishSettling(v, block);
        if (!mFreezing || mKeyed[v] || !onlyKeys) {
            state = Unplayed::kRunning;
            mResetPending[v] = false;
            mRunsForOutside[v] = false;
            continue;
        }
        if (outside) {
            if (state != Unplayed::kRunning)
                mRunsForOutside[v] = true;
            state = Unplayed::kRunning;
            // A setting that moved meanwhile still resets it afterwards.
            mResetPending[v] = mResetPending[v] || (mRunsForOutside[v] && mSettingsMoved);
            continue;
        }
        // The signal from outside is gone: the voice that ran on it settles
        // from where it stands (a reset would glide its settings up from
        // zero for a note that comes soon after), unless a setting moved
        // while it ran.
        if (mRunsForOutside[v]) {
            mRunsForOutside[v] = false;
            state = Unplayed::kSettling;
            mSettleLeft[v] = mUnplayedSettleFrames;
        }
        // A setting that arrives later, or a voice that ran on its own,
        // settles again from its reset state: the same history whatever
        // came before. While the settings keep moving (a host automating
        // one), the voice runs on from where it stands, its glides following
        // them, and is reset in the first block after they stop: a first
        // note during the changes never finds a voice reset a block ago,
        // whose smoothed settings still rise from zero.
        if (state == Unplayed::kRunning || (mResetPending[v] && !mSettingsMoved)) {
            ResetVoice(v);
            state = Unplayed::kSettling;
            mSettleLeft[v] = mUnplayedSettleFrames;
            mResetPending[v] = false;
        } else if (mSettingsMoved) {
            state = Unplayed::kSettling;
            mResetPending[v] = true;
        }
        // Voices above the polyphony do not run and keep what is left.
        if (state == Unplayed::kSettling && v < voices && !mResetPending[v]) {
            if (mSettleLeft[v] == 0)
                state = Unplayed::kHeld;
            else
                mSettleLeft[v] -= std::min(mSettleLeft[v], frames);
        }
    }
    mSettingsMoved = false;
    if (mModulationHeldUntilKey)
        mModulationHeldUntilKey = std::none_of(std::begin(mKeyed), std::end(mKeyed), [](bool k) { return k; });
}

void Dovetail::FinishSettling(int32_t voice, const dsp::BlockContext& block)
{
    // A voice whose reset is held off while its settings move runs on from
    // where it stands: it has settled for as long as it ran.
    if (mRunSinceReset[voice] >= mUnplayedSettleFrames)
        return;
    OwnModulationState(voice);
    // What the voice would have read had no key come: its key values as they
    // stood before the key, the global sources at their value now (the clock
    // and the auxiliary preamp read zero, as while settling).
    float* const zero = mGlobalBuffers[kZero];
    float* const restPitch = mRestBuffers[0];
    float* const restVelocity = mRestBuffers[1];
    Keyboard::RestGlide glide = mKeyboard->GetRestGlide(voice);
    for (uint32_t g = 0; g < kGlobalBufferCount; ++g)
        std::fill(mRestBuffers[2 + g], mRestBuffers[2 + g] + kEngineBufferFrames, mGlobalBuffers[g][0]);
    // A modulation oscillator that runs on through the settling stands
    // where it is now.
    const bool modulationRuns = ModulationRunsUnplayed();
    const uint32_t last = mLastFrames > 0 ? mLastFrames - 1 : 0;
    float* const modulation[2] = {mVoiceBuffers[voice][kModulationOsc1], mVoiceBuffers[voice][kModulationOsc2]};
    for (uint32_t m = 0; m < 2; ++m)
        std::fill(mRestBuffers[2 + kGlobalBufferCount + m], mRestBuffers[2 + kGlobalBufferCount + m] + kEngineBufferFrames,
                  modulation[m][last]);
    const auto rest = [&](float* channel) -> float* {
        for (uint32_t m = 0; m < 2 && modulationRuns; ++m)
            if (channel == modulation[m])
                return mRestBuffers[2 + kGlobalBufferCount + m];
        if (channel == mGlobalBuffers[kClockOut] || channel == mGlobalBuffers[kPreampMain] || channel == zero ||
            channel == mVoiceBuffers[voice][kKeyPulse])
            return zero;
        if (channel == mVoiceBuffers[voice][kKeyFollow])
            return restPitch;
        if (channel == mVoiceBuffers[voice][kVelocity])
            return restVelocity;
        for (uint32_t g = 0; g < kGlobalBufferCount; ++g)
            if (channel == mGlobalBuffers[g])
                return mRestBuffers[2 + g];
        return channel;
    };
    const auto run = [&](int32_t kind, const dsp::BlockContext& piece) {
        dsp::UnitModule* module = mVoiceModules[4 * kind + voice];
        ChannelList inputs = mVoiceInputs[4 * kind + voice];
        if (!module)
            return;
        if (kind == kComplexOscPartOne || kind == kModulationOscillator)
            inputs.channels[0] = mVoiceBuffers[voice][kKeyFollow];
        for (uint32_t c = 0; c < inputs.count; ++c)
            inputs.channels[c] = rest(inputs.channels[c]);
        Run(*module, inputs, mVoiceOutputs[4 * kind + voice], nullptr, nullptr, piece);
    };
    // Exactly the frames left, so that the voice has run as long since its
    // reset wherever the blocks fall.
    dsp::BlockContext piece = block;
    piece.eventsIn = nullptr;
    piece.eventsOut = nullptr;
    for (uint32_t left = mUnplayedSettleFrames - mRunSinceReset[voice]; left > 0 && mChain; left -= piece.frames) {
        piece.frames = std::min(left, kEngineBufferFrames);
        glide.Advance(restPitch, restVelocity, piece.frames);
        for (uint32_t i = 0; i < mOrder.count; ++i) {
            const int32_t kind = mOrder.kinds[i];
            if (kind == kGate2 && Voice<MixMute>(kMixMute, voice).IsChannelBClosed())
                std::memset(mVoiceBuffers[voice][kGate2Signal], 0, piece.frames * sizeof(float));
            else if (kind > kNoModule && kind < kKindCount && kind != kMixMute && mPerVoice[kind] &&
                     !(kind == kModulationOscillator && modulationRuns))
                run(kind, piece);
        }
        run(kMixMute, piece);
    }
    mSettleLeft[voice] = 0;
    mRunSinceReset[voice] = mUnplayedSettleFrames;
}

bool Dovetail::FollowerHeard(uint32_t frames) const
{
    bool read = false;
    for (uint32_t i = 0; i < kRoutingInputCount && !read; ++i)
        read = mWiredRouting.source[i] == 13;
    if (!read)
        return false;
    // At rest the follower stands at a value of its own: what counts is that
    // it moves.
    const float* follower = mGlobalBuffers[kEnvelopeFollower];
    if (frames == 0)
        return false;
    const auto [low, high] = std::minmax_element(follower, follower + frames);
    return *high - *low >= kSilenceLevel;
}

// The modulation oscillator's frequency input reads nothing a held voice
// stops computing: none, a global source or one of the keyboard's. After a
// preset load it is held until the first key.
bool Dovetail::ModulationRunsUnplayed() const
{
    if (mModulationHeldUntilKey)
        return false;
    constexpr uint32_t kModOscFrequencyIn = 1;
    switch (mWiredRouting.source[kModOscFrequencyIn]) {
    case 0:
    case 8:
    case 9:
    case 10:
    case 11:
    case 13:
    case 15:
    case 16:
        return true;
    default:
        return false;
    }
}

bool Dovetail::FreeModulationRests(int32_t voices) const
{
    bool played = false;
    for (int32_t v = 0; v < voices; ++v) {
        if (!Idle(v))
            return false;
        played = played || mKeyed[v];
    }
    return played;
}

void Dovetail::ResetVoice(int32_t voice)
{
    // What it held while it ran must not reach its first note. The
    // keyboard's outputs for the voice are rewritten every block and kept,
    // and so is a modulation oscillator that runs on through the hold.
    const bool modulationRuns = ModulationRunsUnplayed();
    OwnModulationState(voice);
    for (int32_t kind = 0; kind < kKindCount; ++kind)
        if (mPerVoice[kind] && mVoiceModules[4 * kind + voice] && !(modulationRuns && kind == kModulationOscillator))
            mVoiceModules[4 * kind + voice]->Reset();
    for (uint32_t b = 0; b < kVoiceBufferCount; ++b)
        if (b != kKeyFollow && b != kVelocity && b != kKeyPulse &&
            !(modulationRuns && (b == kModulationOsc1 || b == kModulationOsc2)))
            std::memset(mVoiceBuffers[voice][b], 0, sizeof(mVoiceBuffers[voice][b]));
    mQuietFrames[voice] = 0;
    mClosedFrames[voice] = 0;
    mSettledFrames[voice] = 0;
    mRunSinceReset[voice] = 0;
}

bool Dovetail::VoiceTouched(int32_t voice) const
{
    for (int32_t kind = 0; kind < kKindCount; ++kind) {
        if (!mPerVoice[kind])
            continue;
        const dsp::UnitModule* module = mVoiceModules[4 * kind + voice];
        // A skipped gate keeps its changes for when it runs again; until
        // then they reach nothing.
        if (!module || (kind == kGate2 && mGate2Skipped[voice]) || !module->AnyChanged())
            continue;
        for (uint32_t i = 0, n = module->GetNumParameters(); i < n; ++i)
            if (module->IsChanged(i))
                return true;
    }
    return false;
}

// True when, with no key, nothing can open the voice: its mixer is muted or
// its gates' level inputs follow only keys (or fixed values), the keyboard's
// patched inputs read no voice source that runs on its own, and a pulser or
// sequencer that the gravity generator watches runs only from keys.
// Parameter changes wake a frozen voice, so fixed settings that open a gate
// are noticed there.
bool Dovetail::OnlyKeysOpen(int32_t voice) const
{
    constexpr uint32_t kGate1In = 5, kGate2In = 6, kPortamentoIn = 8, kArpeggioIn = 9;
    // A muted mixer (before the voice's first key, after the transport
    // stopped) opens only at a key pulse, whatever its gates do. Otherwise
    // each path to the mix needs a gate on it that only keys light: a
    // closed channel is no path, and gate 2 fed from gate 1 opens that path
    // only when both are lit.
    const MixMute& mixer = Voice<MixMute>(kMixMute, voice);
    if (mixer.GetMuteState() != MixMute::kMuted) {
        const bool keyed1 = KeyBoundSource(mWiredRouting.source[kGate1In], voice, 0);
        const bool keyed2 = KeyBoundSource(mWiredRouting.source[kGate2In], voice, 0);
        if (!mixer.IsChannelAClosed() && !keyed1)
            return false;
        if (!mixer.IsChannelBClosed() && !keyed2 && !(keyed1 && Gate2TakesGate1(voice)))
            return false;
    }
    for (uint32_t input : {kPortamentoIn, kArpeggioIn}) {
        const int32_t source = mWiredRouting.source[input];
        const bool global = source == 8 || source == 10 || source == 13 || source == 15;
        if (!global && !KeyBoundSource(source, voice, 0))
            return false;
    }
    const int32_t master =
        std::clamp(static_cast<int32_t>(mKeyboard->GetParameterSlot(Keyboard::kMasterVoice).value), 0, kVoiceCount - 1);
    if (voice == master) {
        const float source = mGravity->GetParameterSlot(GravityGenerator::kTrigSource).value;
        if ((source == 1.0f && !KeyBoundPulser(voice, 0)) || (source == 2.0f && !KeyBoundSequencer(voice, 0)))
            return false;
    }
    return true;
}

bool Dovetail::GatesClosed(int32_t voice) const
{
    const bool dark1 = Voice<LowPassGate>(kGate1, voice).IsDarkening();
    // Gate 2 fed from gate 1 passes nothing more than gate 1 lets through.
    const bool dark2 = Voice<LowPassGate>(kGate2, voice).IsDarkening() || (dark1 && Gate2TakesGate1(voice));
    const MixMute& mixer = Voice<MixMute>(kMixMute, voice);
    return (dark1 || mixer.IsChannelAClosed()) && (dark2 || mixer.IsChannelBClosed());
}

// Gate 2's input selector reads gate 1's output (its first source), once
// gate 1 has run in the block.
bool Dovetail::Gate2TakesGate1(int32_t voice) const
{
    if (static_cast<int>(Voice<Gate2InputSelector>(kGate2InputSelector, voice)
                             .GetParameterSlot(Gate2InputSelector::kSource)
                             .value) != 0)
        return false;
    for (uint32_t i = 0; i < mOrder.count; ++i) {
        if (mOrder.kinds[i] == kGate1)
            return true;
        if (mOrder.kinds[i] == kGate2InputSelector)
            return false;
    }
    return false;
}

// A routed source that changes only with keys: the key's own values, and the
// envelope, sequencer, pulser, random voltages and inverter when they run
// only from keys. The modulation oscillator, the clock and the global
// controls run without one.
bool Dovetail::KeyBoundSource(int32_t source, int32_t voice, int depth) const
{
    if (depth > 4)
        return false;
    switch (source) {
    case 0:
    case 9:
    case 11:
    case 16:
        return true;
    case 1:
        return KeyBoundSequencer(voice, depth + 1);
    case 2: {
        const auto& env = Voice<EnvelopeGenerator>(kEnvelope, voice);
        if (static_cast<int>(env.GetParameterSlot(EnvelopeGenerator::kMode).value) == 0)
            return false;
        return KeyBoundTrigger(2 - static_cast<int>(env.GetParameterSlot(EnvelopeGenerator::kTrigger).value), voice,
                               depth + 1);
    }
    case 3:
        return KeyBoundPulser(voice, depth + 1);
    case 4:
    case 5:
    case 6:
    case 7:
        return KeyBoundTrigger(
            2 - static_cast<int>(Voice<RandomGenerator>(kRandomVoltage, voice).GetParameterSlot(RandomGenerator::kSource)
                                     .value),
            voice, depth + 1);
    case 12: {
        constexpr uint32_t kInverterIn = 7;
        return KeyBoundSource(mWiredRouting.source[kInverterIn], voice, depth + 1);
    }
    default:
        return false;
    }
}

// The trigger inputs of the envelope and the random source: 0 the key pulse,
// 1 the pulser, 2 the sequencer.
bool Dovetail::KeyBoundTrigger(int32_t input, int32_t voice, int depth) const
{
    switch (std::clamp(input, 0, 2)) {
    case 0:
        return true;
    case 1:
        return KeyBoundPulser(voice, depth + 1);
    default:
        return KeyBoundSequencer(voice, depth + 1);
    }
}

bool Dovetail::KeyBoundPulser(int32_t voice, int depth) const
{
    if (depth > 4)
        return false;
    const auto& pulser = Voice<Pulser>(kPulser, voice);
    const int mode = static_cast<int>(pulser.GetParameterSlot(Pulser::kMode).value);
    const int trigger = static_cast<int>(pulser.GetParameterSlot(Pulser::kTrigger).value);
    // Mode 0 follows the clock; trigger 1 is the pulser's own cycle or the
    // tempo; trigger 0 the sequencer, trigger 2 the key.
    if (mode == 0 || trigger == 1)
        return false;
    return trigger == 2 || (trigger == 0 && KeyBoundSequencer(voice, depth + 1));
}

bool Dovetail::KeyBoundSequencer(int32_t voice, int depth) const
{
    if (depth > 4)
        return false;
    const auto& sequencer = Voice<Sequencer>(kSequencer, voice);
    // Its trigger inputs: 0 the key pulse, 1 the pulser, 2 the clock.
    const int input = 2 - std::clamp(static_cast<int>(sequencer.GetParameterSlot(Sequencer::kTrigger).value), 0, 2);
    return input == 0 || (input == 1 && KeyBoundPulser(voice, depth + 1));
}

void Dovetail::QueueOutputParameter(uint32_t id, float value)
{
    if (mOutputCount >= kOutputQueueSize)
        return;
    mOutputParameters[mOutputCount++] = {id, 0, value};
}

void Dovetail::FollowVoltagePad()
{
    const dsp::ModuleParameter& voltagePad = mVoltageSequencer->GetParameterSlot(VoltageSequencer::kVoltagePad);
    const float pad = voltagePad.value;
    if (pad == static_cast<float>(VoltageSequencer::kNoPad) ||
        pad == mKeyboardPreset->GetParameterSlot(KeyboardPreset::kPad).value)
        return;
    mKeyboardPreset->SetValue(KeyboardPreset::kPad, pad);
    QueueOutputParameter(626, voltagePad.GetPosition());
}

void Dovetail::TriggerGravity()
{
    const int32_t master =
        std::clamp(static_cast<int32_t>(mKeyboard->GetParameterSlot(Keyboard::kMasterVoice).value), 0, kVoiceCount - 1);
    const float source = mGravity->GetParameterSlot(GravityGenerator::kTrigSource).value;
    float status = -1.0f;
    if (source == 0.0f)
        status = mKeyboard->GetParameterSlot(Keyboard::kNoteTriggered).value;
    else if (source == 1.0f)
        status = Voice<Pulser>(kPulser, master).GetParameterSlot(Pulser::kOutTrigger).value;
    else if (source == 2.0f)
        status = Voice<Sequencer>(kSequencer, master).GetParameterSlot(Sequencer::kOutTrigger).value;
    if (status >= 0.0f)
        mGravity->SetValue(GravityGenerator::kTriggerStatus, status);
}

void Dovetail::AccumulateEnvelopes()
{
    namespace S = FunctionGeneratorSlot;
    for (int32_t n = 0; n < kModEnvelopeCount; ++n) {
        ModEnvelopeModule& env = *mEnvelopes[n];
        if (env.GetParameterSlot(S::kOnOff).value == 0.0f || env.GetParameterSlot(S::kIsRunning).value == 0.0f)
            continue;
        const int32_t index = static_cast<int32_t>(env.GetParameterSlot(S::kDestination).value);
        if (index != 0) {
            float v = env.GetParameterSlot(S::kOutputValue).value;
            if (env.GetParameterSlot(S::kBipolar).value >= 0.5f)
                v = (v - 0.5f) * 2.0f;
            v = std::clamp(v * env.GetParameterSlot(S::kAmount).value, -1.0f, 1.0f);
            mDestinations.Contribute(index, v);
        }
        mDestinations.Restore(n, index, *this);
    }
}

void Dovetail::AccumulateGravity()
{
    GravityGenerator& gravity = *mGravity;
    if (gravity.GetParameterSlot(GravityGenerator::kOnOff).value == 0.0f ||
        gravity.GetParameterSlot(GravityGenerator::kIsRunning).value == 0.0f)
        return;
    const uint32_t destinations[4] = {GravityGenerator::kDestXFirst, GravityGenerator::kDestXSecond,
                                      GravityGenerator::kDestYFirst, GravityGenerator::kDestYSecond};
    const uint32_t amounts[4] = {GravityGenerator::kAmountXFirst, GravityGenerator::kAmountXSecond,
                                 GravityGenerator::kAmountYFirst, GravityGenerator::kAmountYSecond};
    for (int32_t r = 0; r < 4; ++r) {
        const int32_t index = static_cast<int32_t>(gravity.GetParameterSlot(destinations[r]).value);
        if (index != 0) {
            float p = r < 2 ? gravity.GetParameterSlot(GravityGenerator::kProjectileX).GetPosition()
                            : 1.0f - gravity.GetParameterSlot(GravityGenerator::kProjectileY).GetPosition();
            const float v = std::clamp(p * gravity.GetParameterSlot(amounts[r]).value, -1.0f, 1.0f);
            mDestinations.Contribute(index, v);
        }
        mDestinations.Restore(ModulationDestinations::kFirstGravityRoute + r, index, *this);
    }
}

bool Dovetail::SetAllVoices(int32_t kind, uint32_t index, float value)
{
    bool result = true;
    for (int32_t v = 0; v < kVoiceCount; ++v)
        result = mVoiceModules[4 * kind + v]->SetParameter(index, value) && result;
    return result;
}

void Dovetail::SetValueAllVoices(int32_t kind, uint32_t index, float value)
{
    for (int32_t v = 0; v < kVoiceCount; ++v)
        mVoiceModules[4 * kind + v]->SetValue(index, value);
}

} // namespace Norvane::DovetailEngine
