/*
 * Turns the host's calls into engine work. Settings, notes and transport changes are written into
 * one shared message and sent by SendCommand, which wakes the engine first; parameter values live
 * in the state block and are read and written by index. Processed and skipped blocks both run
 * through Block, which applies tempo and transport, renders, and then lets JudgeRest decide
 * whether the next skipped block may take the light pass. GetOutputParameters goes the other way:
 * it compares engine state with the values last reported and hands the host only what moved.
 */
#include "PelloranProcessor.h"
#include "LoudScan.h"

#include "CLog.h"
#include "LegacyLog.h"
#include "engine/EngineRender.h"
#include "engine/PatchRouting.h"
#include "params/ParameterCurves.h"
#include "params/ParameterText.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <new>

namespace Norvane::Pelloran {

namespace {

// Processors alive in this library: the logger goes with the last one, so
// that another processor never logs into a logger being destroyed.
std::atomic<int32_t> sProcessorCount{0};

// The ids of the 36 output slots, in the order they are examined.
constexpr std::array<uint32_t, kOutputSlots> BuildOutputIds()
{
    std::array<uint32_t, kOutputSlots> ids{};
    for (uint32_t i = 0; i < 24; ++i)
        ids[i] = 802 + i; // LEDs and pad texts
    for (uint32_t i = 0; i < 12; ++i)
        ids[24 + i] = 318 + i; // FORMANT1_FREQ .. FORMANT4_RES
    return ids;
}
// The position in this table is the slot number that GetOutputParameters passes to its report
// lambda, so slots 0 to 23 and 24 to 35 must keep their places.
constexpr std::array<uint32_t, kOutputSlots> kOutputIds = BuildOutputIds();

// Knob positions of a formant band's frequency (Hz), gain (dB) and resonance.
float FrequencyPosition(float f)
{
    // The line pieces meet at their limits, so the position does not jump: 40 Hz gives 0.05 from
    // either side, 200 Hz 0.2 and 1000 Hz 0.3. A changed factor needs its offset changed too.
    if (f < 40.0f)
        return (f - 20.0f) * 0.0025f;
    if (f < 200.0f)
        return (f + 13.333333f) * 0.00093750004f;
    if (f < 1000.0f)
        return (f + 1399.9999f) * 0.000125f;
    return (f + 8019.286f) * 0.000033262055f;
}
float GainPosition(float g)
{
    // A gain of -60 gives 0, -20 gives 0.2, 0 gives 0.5, 6 gives 0.8 and 24 gives 1, again without
    // a jump between the pieces.
    if (g < -20.0f)
        return (g + 60.0f) * 0.005f;
    if (g < 0.0f)
        return (g + 33.333332f) * 0.015000001f;
    if (g < 6.0f)
        return (g + 10.0f) * 0.05f;
    return (g + 66.00001f) * 0.01111111f;
}
float ResonancePosition(float r)
{
    // A resonance of 4 gives 0.1, 18 gives 0.5, 19.8 gives 0.8 and 20 gives 1, so the last fifth
    // of the travel covers only 0.2 of resonance.
    if (r < 4.0f)
        return r * 0.025f;
    if (r < 18.0f)
        return (r - 0.49999994f) * 0.028571429f;
    if (r < 19.8f)
        return (r - 15.000001f) * 0.16666675f;
    return (r - 18.999996f) * 0.99999607f;
}

} // namespace

Processor::IProcessor* PelloranProcessorFactory::CreateProcessor()
{
    return new (std::nothrow) PelloranProcessor();
}

PelloranProcessor::PelloranProcessor()
{
    ++sProcessorCount;
    mMessage = EngineMessage{};
    EngineConstruct(&mEngine);
    mPresetLoading = false;
    for (uint32_t i = 0; i < kOutputSlots; ++i) {
        mLastOutputs[i] = Processor::ParameterPacket{kOutputIds[i], 0, 0.0f};
        mOutputList[i] = mLastOutputs[i];
    }
    mFormantChanged = false;
    mTooltipPacket = Processor::ParamDataPacket{};
    mTooltipPacket.mId = static_cast<uint32_t>(-1);
    mState = PelloranStateBlock{};
    mReady = 0;
    mSampleRate = 44100.0f;
    mSampleRateInverse = 1.0f / 44100.0f;

    // Engine set-up at the construction rate.
    mAllocated = EngineAllocate(&mEngine) == 0;
    mMessage.sampleRate = mSampleRate;
    SendCommand(kCmdSampleRate);
    mTempo = 120.0;
    mTransport = 0;
    mInProcess = 0;
    mButtonLatch.fill(0);
    // Set only after the set-up above, because Block and JudgeRest treat any other value as an
    // engine that does not render.
    mReady = 1;
    // The first report then carries every output that has a value.
    for (uint32_t i = 0; i < kOutputSlots; ++i) {
        mLastOutputs[i].mValue = -1.0f;
        mOutputList[i].mValue = -1.0f;
    }
    mLastTickCount = mEngine.sequencer.tickCount;
}

PelloranProcessor::~PelloranProcessor()
{
    EngineRelease(&mEngine);
    // The decrement and the test are one atomic step, so of two processors destroyed at once only
    // one sees 0 and removes the logger.
    if (--sProcessorCount == 0 && CLog::HasInstance())
        CLog::DestroyInstance();
    EngineDestruct(&mEngine);
}

bool PelloranProcessor::Setup(float* sampleRate)
{
    // Refuses negative rates and those above the limit, while a null pointer, NaN or 0 goes on to
    // SampleRateForSetup. The finite test lets infinities past this check, so the next one must
    // catch them.
    if (sampleRate && std::isfinite(*sampleRate) && *sampleRate != 0.0f &&
        (*sampleRate < 0.0f || *sampleRate > kHighestSampleRate))
        return false;
    if (sampleRate && std::isinf(*sampleRate))
        return false;
    mMessage.sampleRate = Legacy::SampleRateForSetup(sampleRate);
    SendCommand(kCmdSampleRate);
    return true;
}

bool PelloranProcessor::Initialize(Processor::IProcessorHandler* handler, bool legacyInfo)
{
    const bool reset = ILegacyProcessor::Initialize(handler, legacyInfo);
    return reset && mAllocated && mEngine.allocated != 0;
}

bool PelloranProcessor::GetParameter(uint32_t id, float* value)
{
    return Pelloran::GetParameter(mState, mPresetLoading, id, value);
}

bool PelloranProcessor::GetParameterData(uint32_t id, void* buffer, uint32_t* size)
{
    if (!size)
        return false;
    if (id != kParamTooltipText) {
        *size = 0;
        return false;
    }
    *size = static_cast<uint32_t>(kTooltipDataSize);
    if (buffer)
        std::memcpy(buffer, mTooltipText.data(), kTooltipDataSize);
    return true;
}

bool PelloranProcessor::SetParameterData(uint32_t id, const void* /*data*/, uint32_t* size)
{
    if (id != kParamTooltipText || !size)
        return false;
    // The tooltip is the processor's own text: the right size is accepted
    // and nothing is read.
    if (static_cast<float>(*size) == static_cast<float>(kTooltipDataSize))
        return true;
    Legacy::LogParameterSizeFailed(id, *size);
    return false;
}

bool PelloranProcessor::GetParameterInfo(uint32_t id, Processor::ParamInfo* info)
{
    return Pelloran::GetParameterInfo(id, info);
}

bool PelloranProcessor::GetParameterInfoByIndex(uint32_t index, uint32_t* id, Processor::ParamInfo* info)
{
    return Pelloran::GetParameterInfoByIndex(index, id, info);
}

void PelloranProcessor::SendCommand(uint32_t code)
{
    // Waking first ends a rest, so a command from any source makes the next skipped block run the
    // full pass.
    Wake();
    EngineCommand(mEngine, mMessage, code);
}

void PelloranProcessor::SilenceEngine()
{
    Wake();
    EngineSilence(mEngine);
}

void PelloranProcessor::StopEngine()
{
    Wake();
    EngineStopAll(mEngine);
}

void PelloranProcessor::SkipBlock(const Processor::ProcessData_V3* data)
{
    // Both channels read one silent buffer and the output goes to scratch buffers, so the engine,
    // its tempo and its transport move on although the host gets no audio. Without data the header
    // is null, and tempo and transport stay as they are.
    const float* inputs[2] = {mSkipSilence.data(), mSkipSilence.data()};
    float* outputs[2] = {mSkipLeft.data(), mSkipRight.data()};
    Block(inputs, outputs, static_cast<int32_t>(kBlockSize), data ? &data->mHeaderV3 : nullptr, true);
}

// Whether every gate that can start a voice's envelope (those of the two VCA
// envelopes) is a keyboard gate or trigger, which only a note moves; a gate
// from a module (LFO, sequencer, trigger delay, transport, input gate) could
// start a voice in any block.
bool PelloranProcessor::GatesFollowKeys() const
{
    const PelloranEngine& e = mEngine;
    static constexpr int32_t kKeySignals[] = {kKeyGate,
                                              kKeyRelease,
                                              kFollowerTrigger1,
                                              kFollowerTrigger1 + 1,
                                              kFollowerTrigger1 + 2,
                                              kFollowerTrigger1 + 3};
    // The gate may point into any signal's array, and std::less orders pointers to different
    // arrays, which the plain operator does not promise.
    const std::less<const VoiceSignal*> before;
    auto keyed = [&](const VoiceSignal* gate) {
        for (int32_t id : kKeySignals) {
            const VoiceSignal* first = e.signals[id].voice;
            if (!before(gate, first) && before(gate, first + kVoices))
                return true;
        }
        return false;
    };
    for (int32_t k = 0; k < 2; ++k) {
        const EnvelopeModule& envelope = e.envelopes[k];
        if (!envelope.active || !envelope.gateInput)
            continue;
        for (int32_t v = 0; v < kVoices; ++v) {
            const VoiceSignal* gate = envelope.gateInput[v];
            if (gate && gate->kind == kSignalTrigger && !keyed(gate))
                return false;
        }
    }
    return true;
}

bool PelloranProcessor::JudgeRest(const float* const* outputs, int32_t frames)
{
    const PelloranEngine& e = mEngine;
    // An engine that does not render writes silence and moves nothing.
    if (mReady != 1 || mPresetLoading || !e.allocated)
        return true;
    if (e.referenceTone == 1)
        return false;
    // Every |sample| under the floor (a NaN counts as loud).
    if (AnyReaches(outputs[0], frames, kDelayRestLevel) || AnyReaches(outputs[1], frames, kDelayRestLevel))
        return false;
    // Quiet output is not enough: a voice may be early in its attack, or a delay may hold sound
    // that has yet to come out, so voices, envelopes and effects are asked as well.
    for (int32_t v = 0; v < kVoices; ++v)
        if (e.voiceActivity[v] == kVoiceSounding)
            return false;
    for (int32_t k = 0; k < 2; ++k) {
        const EnvelopeModule& envelope = e.envelopes[k];
        if (!envelope.active)
            continue;
        for (int32_t v = 0; v < kVoices; ++v)
            if (envelope.state[v] != kEnvelopeEnded && envelope.state[v] != kEnvelopeIdle)
                return false;
    }
    for (int32_t p = 0; p < 2; ++p) {
        if (e.modulationEffectOn[p] || e.choruses[p].route) {
            if (e.chorusSelected ? !ChorusRests(&e.choruses[p]) : !PhaserRests(&e.phasers[p]))
                return false;
        }
        if ((e.delayOn[p] || e.delays[p].route) && !DelayRests(&e.delays[p]))
            return false;
    }
    // The walk over the gates is made once and its answer kept; it runs again only after
    // mGatesChecked has been cleared.
    if (!mGatesChecked) {
        mGatesKeyed = GatesFollowKeys();
        mGatesChecked = true;
    }
    return mGatesKeyed;
}

void PelloranProcessor::ProcessAudio(const float* const* inputs, float* const* outputs, int32_t frames,
                                     const Processor::ProcessHeader* header)
{
    Block(inputs, outputs, frames, header, false);
}

void PelloranProcessor::Block(const float* const* inputs, float* const* outputs, int32_t frames,
                              const Processor::ProcessHeader* header, bool skipped)
{
    // A skipped block passes lightly only while nothing has woken the engine
    // since the block that found it resting (a tempo or transport change in
    // this block's header sends commands, and the full pass runs).
    bool resting = skipped && mRestNext;
    if (mInProcess == 1) {
        resting = false;
        // The last block did not finish: start from silence.
        EngineMessage local{};
        // A separate message keeps the shared one's fields intact. These commands go straight to
        // the engine without Wake, which is why resting was cleared by hand.
        local.note = -1;
        local.velocity = 0;
        local.kind = 4;
        EngineCommand(mEngine, local, kCmdNote);
        EngineSilence(mEngine);
    }
    mInProcess = 1;
    // Clearing first means that a block which does not render, while a preset loads for instance,
    // still gives silence.
    for (int32_t ch = 0; ch < 2; ++ch)
        std::memset(outputs[ch], 0, sizeof(float) * static_cast<size_t>(frames));
    if (mReady == 1 && !mPresetLoading) {
        if (header) {
            // Compared after the limits, so that a host tempo outside them
            // does not re-send the synchronised groups every block.
            double tempo = static_cast<double>(header->mTempo);
            // Written as a negation so that NaN lands here too and keeps the old tempo. A tempo of
            // 0 becomes 1, and 400 becomes 350.
            if (!(tempo >= 1.0))
                tempo = std::isnan(tempo) ? mTempo : 1.0;
            else if (tempo > 350.0)
                tempo = 350.0;
            if (tempo != mTempo) {
                // Must be stored before the loop, because SetTempoFields reads mTempo. Setting a
                // switch to the value it already has rebuilds its whole group: 385 and 386 re-send
                // the LFOs and 388 the sequencer.
                mTempo = tempo;
                for (uint32_t index : {384u, 385u, 386u, 388u}) {
                    float value = 0.0f;
                    GetParameter(index, &value);
                    SetParameter(index, value);
                }
            }
            if (mTransport == 0 && header->mPlaying)
                TransportStart();
            else if (mTransport == 1 && !header->mPlaying)
                TransportStop();
        }
        const float* left = inputs ? inputs[0] : nullptr;
        const float* right = inputs ? inputs[1] : nullptr;
        // mRestNext is asked again because the commands sent above may have ended the rest after
        // resting was worked out.
        if (resting && mRestNext)
            EngineRest(mEngine, left, right, outputs[0], outputs[1]);
        else
            EngineRender(mEngine, left, right, outputs[0], outputs[1]);
    }
    // Reached only when the render returned, so a block that broke off leaves 1 for the next call
    // to find.
    mInProcess = 0;
    // Judged after both kinds of pass, on the output just written. A rest found here serves only a
    // following skipped block; a processed one never takes the light pass.
    mRestNext = JudgeRest(outputs, frames);
}

void PelloranProcessor::TransportStart()
{
    if (mTransport != 0)
        return;
    // The kind field serves both gates, so each value must be sent before the next is written: the
    // run gate goes to 1, then the stop gate to 0.
    mMessage.kind = 1;
    SendCommand(kCmdTransportRunGate);
    mMessage.kind = 0;
    SendCommand(kCmdTransportStopGate);
    mTransport = 1;
}

void PelloranProcessor::TransportStop()
{
    if (mTransport != 1)
        return;
    mMessage.kind = 0;
    SendCommand(kCmdTransportRunGate);
    mMessage.kind = 1;
    SendCommand(kCmdTransportStopGate);
    mTransport = 0;
}

void PelloranProcessor::PlayNote(int32_t note, int32_t velocity, int32_t /*channel*/)
{
    mMessage.note = note;
    mMessage.velocity = velocity;
    // A note-on with velocity 0 is a note-off, as in MIDI, so it is sent as kind 4 and not 3.
    mMessage.kind = velocity != 0 ? 3 : 4;
    SendCommand(kCmdNote);
}

void PelloranProcessor::PolyPressure(int32_t note, int32_t value)
{
    mMessage.note = note;
    mMessage.pressure = static_cast<float>(value) * (1.0f / 127.0f);
    SendCommand(kCmdPressure);
}

void PelloranProcessor::StopSound()
{
    Pelloran::StopSound(*this);
}

void PelloranProcessor::LoadDefaults()
{
    Pelloran::LoadDefaults(mState, *this);
}

void PelloranProcessor::GetStateBlock(void** block, uint64_t* size)
{
    if (block)
        *block = &mState;
    if (size)
        *size = kStateBlockBytes;
}

void PelloranProcessor::ApplyState()
{
    Pelloran::ApplyState(mState, *this);
}

void PelloranProcessor::FormatParameterText(uint32_t id)
{
    Pelloran::FormatParameterText(mState, id, mParamText.data(), mParamText.size());
}

// A band whose stored position already gives the engine's setting keeps it:
// the inverse curves do not return the very same float, and rewriting the
// position at every state load would move it a little each time.
void PelloranProcessor::WriteBackFormants()
{
    const FormantModule& f = mEngine.formant;
    auto writeBack = [&](uint32_t index, float (*curve)(float), float (*position)(float), float value) {
        // The tolerance is absolute below 1 and relative above it: at 1000 Hz a difference of up
        // to 0.01 is left alone, at a gain of 0.5 one of up to 0.00001.
        const float given = curve(Stored(index));
        if (std::fabs(given - value) > 1e-5f * std::max(1.0f, std::fabs(value)))
            WriteStored(index, position(value));
    };
    for (uint32_t k = 0; k < 4; ++k) {
        writeBack(318 + 3 * k, FilterFrequencyCurve, FrequencyPosition, f.bandFrequency[k]);
        writeBack(319 + 3 * k, GainDbCurve, GainPosition, f.bandGain[k]);
        writeBack(320 + 3 * k, ResonanceCurve, ResonancePosition, f.bandQuality[k]);
    }
}

bool PelloranProcessor::GetOutputParameters(Processor::ParameterPacket** list, int32_t* count)
{
    if (!list || !count)
        return false;
    int32_t appended = 0;
    auto report = [&](uint32_t slot, float value) {
        Processor::ParameterPacket& last = mLastOutputs[slot];
        // The comparison is with the last value sent, not the last one seen, so a slow drift is
        // reported once its sum passes 0.001. NaN fails the comparison and is not reported.
        if (std::fabs(value - last.mValue) > 0.001f) {
            last.mId = kOutputIds[slot];
            last.mSampleOffset = 0;
            last.mValue = value;
            mOutputList[static_cast<size_t>(appended++)] = last;
        }
    };
    PelloranEngine& e = mEngine;
    const int32_t ticks = e.sequencer.tickCount;
    report(0, ticks != mLastTickCount ? 1.0f : 0.0f);
    mLastTickCount = ticks;
    for (uint32_t k = 0; k < 8; ++k)
        report(1 + k, e.sequencer.currentStep == static_cast<int32_t>(k) ? 1.0f : 0.0f);
    for (uint32_t k = 0; k < 2; ++k) {
        // The flag is cleared after it is read, so the report tells whether it was set since the
        // last call; the input flags below work the same way.
        report(9 + k, e.lfos[k].cycleFlag != 0 ? 1.0f : 0.0f);
        e.lfos[k].cycleFlag = 0;
    }
    // A cable into a filter's audio input lights its LED, whatever its source.
    for (uint32_t k = 0; k < 3; ++k)
        report(11 + k, e.sourceOfDestination[kDestinationFilter1 + 4 + 5 * k] >= 0 ? 1.0f : 0.0f);
    for (uint32_t k = 0; k < 4; ++k)
        report(14 + k, e.followerModules[k].gateState != 0 ? 1.0f : 0.0f);
    report(18, e.inputSeenLeft != 0 ? 1.0f : 0.0f);
    report(19, e.inputSeenRight != 0 ? 1.0f : 0.0f);
    e.inputSeenLeft = 0;
    e.inputSeenRight = 0;
    for (uint32_t k = 0; k < 4; ++k) {
        // A destination of -1 gives 0 and 206 gives 1. One step is 1 / 207, about 0.0048, which is
        // above the 0.001 limit, so a move to a neighbouring destination is still reported.
        const int32_t d = e.destinationOfSource[117 + k];
        report(20 + k, static_cast<float>(d + 1) / 207.0f);
    }
    if (mFormantChanged) {
        // The positions must be written into the state block first, since the GetParameter calls
        // below are to report the new ones.
        WriteBackFormants();
        for (uint32_t k = 0; k < 12; ++k) {
            float value = 0.0f;
            GetParameter(318 + k, &value);
            report(24 + k, value);
        }
        mFormantChanged = false;
    }
    if (appended == 0)
        return false;
    *list = mOutputList.data();
    *count = appended;
    return true;
}

bool PelloranProcessor::GetOutputParamData(Processor::ParamDataPacket** list, int32_t* count)
{
    mTooltipPacket.mId = kParamTooltipText;
    mTooltipPacket.mSize = kTooltipDataSize;
    mTooltipPacket.mData = reinterpret_cast<const uint8_t*>(mTooltipText.data());
    if (!list || !count || !mTooltipChanged)
        return false;
    // Clearing the flag hands each new text out once. The packet points at the processor's own
    // text and is no copy of it.
    mTooltipChanged = false;
    *list = &mTooltipPacket;
    *count = 1;
    return true;
}

float PelloranProcessor::Stored(uint32_t index) const
{
    const int32_t slot = SlotOf(index);
    // An index without a slot reads as 0, and WriteStored drops a value meant for one, so callers
    // need no check of their own.
    return slot >= 0 ? mState.slots[slot] : 0.0f;
}

void PelloranProcessor::WriteStored(uint32_t index, float value)
{
    if (const int32_t slot = SlotOf(index); slot >= 0)
        mState.slots[slot] = value;
}

} // namespace Norvane::Pelloran
