#include "ZephonProcessor.h"

#include "CLog.h"
#include "LegacyLog.h"
#include "SilentStage.h"
#include "ZephonTexts.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <utility>

namespace Norvane::Zephon {

namespace {

// Processors of this library alive; the library's logger goes with the last.
std::atomic<int32_t> sProcessors{0};

constexpr uint32_t kTooltipBytes = 256;
constexpr uint32_t kLastApplied = 292;
constexpr uint32_t kTrappeEffets = 260;

// The state a skipped block rendered whole must leave as it was: the voice
// amplifier, the amplifier bank, the voice table, then the wheels' and the
// output stage's gains.
constexpr size_t kRestGains = 5;

size_t RestStateSize()
{
    return sizeof(Vca) + sizeof(VcaBank) + sizeof(ZephonEngine::voices) + kRestGains * sizeof(float);
}

struct RestParts {
    float gains[kRestGains];
    std::pair<const void*, size_t> parts[4];

    RestParts(const ZephonEngine& e, const ZephonModules& m)
        : gains{e.bend, e.wheel, e.leftGain, e.rightGain, e.masterGain}, parts{{&e.modules.vca, sizeof(Vca)},
                                                                               {&m.bank, sizeof(VcaBank)},
                                                                               {e.voices, sizeof(e.voices)},
                                                                               {gains, sizeof(gains)}}
    {
    }
    void CopyTo(unsigned char* to) const
    {
        for (const auto& [from, size] : parts) {
            std::memcpy(to, from, size);
            to += size;
        }
    }
    bool Equal(const unsigned char* to) const
    {
        for (const auto& [from, size] : parts) {
            if (std::memcmp(to, from, size) != 0)
                return false;
            to += size;
        }
        return true;
    }
};

// The envelopes and the sequencer, as kept before the first skipped block of
// a rest to see whether that block moved them.
constexpr size_t kPlanStateSize = 2 * sizeof(Envelope) + sizeof(SequencerModule);

// The lanes of a sequencer output that its block writes: every voice for
// the quantized pitches, lane 0 for the others.
int32_t WrittenLanes(const SequencerModule& q, int32_t k)
{
    return k == SequencerModule::kPitch1 || k == SequencerModule::kPitch2 ? q.voiceCount : 1;
}

// Whether a module out of use has nothing left to do in a block.
template <typename M> bool Unused(const M& m)
{
    return !m.inUse && !m.wasInUse;
}

// A buffer holds one value throughout.
bool Uniform(const float* b, int32_t n)
{
    for (int32_t i = 1; i < n; ++i)
        if (std::memcmp(&b[i], &b[0], sizeof(float)) != 0)
            return false;
    return true;
}

bool Silent(const SignalPort& port, int32_t frames)
{
    return !port.data || Norvane::dsp::BlockIsSilent(port.data, frames);
}

} // namespace

// SEQ_LED1-16, TRACKING_POS1-4, TRACKING_ACTIVE1-4, SEQ_LED_CLOCK,
// LED_EXTERNAL, TRAPPE_EFFETS, CAN_CLOSE_TRACKING.
const uint32_t kReportedOutputIds[kReportedOutputs] = {262, 263, 264, 265, 266, 267, 268, 269, 270, 271,
                                                       272, 273, 274, 275, 276, 277, 283, 284, 285, 286,
                                                       287, 288, 289, 290, 278, 279, 260, 261};

Processor::IProcessor* ZephonProcessorFactory::CreateProcessor()
{
    try {
        return new ZephonProcessor();
    } catch (...) {
        return nullptr;
    }
}

ZephonProcessor::ZephonProcessor()
    : engine_(std::make_unique<ZephonEngine>()), modules_(std::make_unique<ZephonModules>()),
      sink_(*engine_, *modules_), patch_(*engine_), setting_(block_, command_, sink_, patch_)
{
    for (int32_t k = 0; k < kReportedOutputs; ++k) {
        outputs_[k].mId = static_cast<uint32_t>(-1);
        outputs_[k].mSampleOffset = 0;
        outputs_[k].mValue = 0.0f;
    }
    tooltipPacket_.mId = static_cast<uint32_t>(-1);
    tooltipPacket_.mSize = 0;
    tooltipPacket_.mData = nullptr;

    command_.channelCount = 2;
    initResult_ = engine_->Init(command_);
    // The modules outside the engine size themselves from it; without them
    // the engine stays silent.
    if (initResult_ == 0)
        initResult_ = modules_->Prepare(*engine_);
    command_.sampleRate = Legacy::kFallbackSampleRate;
    engine_->HandleMessage(command_, kCmdSampleRate);
    engine_->SetHostNotifier(GetHostNotifier());
    setting_.SetTempo(120.0f);
    blockInProgress_ = false;
    engineReady_ = initResult_ == 0;
    restState_.resize(RestStateSize());
    planState_.resize(kPlanStateSize);
    oscillatorRest_ = std::make_unique<RestingOscillators>();
    sProcessors.fetch_add(1);
}

ZephonProcessor::~ZephonProcessor()
{
    // The modules unhook themselves before the engine lets its buffers go.
    modules_.reset();
    engine_->Free();
    if (sProcessors.fetch_sub(1) == 1 && CLog::HasInstance())
        CLog::DestroyInstance();
}

// ---------------------------------------------------------------------------
// Interface

bool ZephonProcessor::Setup(float* sampleRate)
{
    Wake();
    if (!sampleRate)
        return false;
    const float rate = *sampleRate;
    // A negative or infinite rate says nothing the engine can run at; 0 and
    // NaN keep the warning and 44100 Hz.
    if (rate < 0.0f || std::isinf(rate))
        return false;
    command_.sampleRate = Legacy::SampleRateForSetup(&rate);
    engine_->HandleMessage(command_, kCmdSampleRate);
    return true;
}

bool ZephonProcessor::Initialize(Processor::IProcessorHandler* handler, bool legacyInfo)
{
    ILegacyProcessor::Initialize(handler, legacyInfo);
    return initResult_ == 0;
}

bool ZephonProcessor::Reset()
{
    Wake();
    StopSound();
    block_.LoadDefaults();
    return true;
}

void ZephonProcessor::StopSound()
{
    Wake();
    engine_->Panic();
}

const char* ZephonProcessor::ChunkFault(const void* data, uint64_t size) const
{
    if (!data)
        return "no data";
    if (size == 0)
        return "an empty chunk";
    // Every parameter float and curve point the chunk brings must be a
    // number: the engine would carry a NaN or an infinity into the sound.
    const auto* bytes = static_cast<const unsigned char*>(data);
    const auto finiteAt = [&](uint64_t offset) {
        if (offset + sizeof(float) > size)
            return true;
        float v;
        std::memcpy(&v, bytes + offset, sizeof(v));
        return std::isfinite(v);
    };
    for (uint32_t id = 0; id < kParameterCount; ++id) {
        const int32_t offset = BlockOffsetOf(id);
        if (offset >= 0 && !finiteAt(static_cast<uint64_t>(offset)))
            return "a parameter that is not a number";
    }
    for (uint64_t offset = kCurveOffset; offset < kCurveOffset + 4 * kCurveBytes; offset += sizeof(float))
        if (!finiteAt(offset))
            return "a curve point that is not a number";
    return nullptr;
}

bool ZephonProcessor::SetState(const void* data, uint64_t size)
{
    if (const char* fault = ChunkFault(data, size)) {
        // The current patch stays as it is.
        const uint64_t chunkSize = size;
        NV_LOG("dsp", kLogError, "State refused, the current patch is kept: ", fault, NV_LOG_WATCH(chunkSize));
        return false;
    }
    return ILegacyProcessor::SetState(data, size);
}

void ZephonProcessor::GetStateBlock(void** block, uint64_t* size)
{
    if (block)
        *block = block_.Data();
    if (size)
        *size = kStateSize;
}

bool ZephonProcessor::GetParameter(uint32_t id, float* value)
{
    if (value)
        *value = block_.Normalised(id);
    return true;
}

void ZephonProcessor::ApplyState()
{
    Wake();
    for (uint32_t id = 0; id <= kLastApplied; ++id)
        setting_.SetParameter(id, block_.Normalised(id));
}

bool ZephonProcessor::SetParameter(uint32_t id, float value)
{
    Wake();
    if (std::isnan(value))
        return false;
    if (id == kTooltipUpdate) {
        // The value is the identifier whose text is asked for.
        if (value >= 0.0f && value < static_cast<float>(kParameterCount))
            UpdateTooltip(static_cast<uint32_t>(value));
        return true;
    }
    return setting_.SetParameter(id, value);
}

bool ZephonProcessor::GetParameterInfo(uint32_t id, Processor::ParamInfo* info)
{
    if (id >= kParameterCount || !info)
        return false;
    // The name only: the plug-in's preset of the other fields stays, so the
    // tooltip text keeps its float type.
    std::memset(info->mName, 0, sizeof(info->mName));
    std::strncpy(info->mName, ParameterName(id), sizeof(info->mName) - 1);
    return true;
}

bool ZephonProcessor::GetParameterInfoByIndex(uint32_t index, uint32_t* id, Processor::ParamInfo* info)
{
    if (!GetParameterInfo(index, info))
        return false;
    if (id)
        *id = index;
    return true;
}

void ZephonProcessor::PlayNote(int32_t note, int32_t velocity, int32_t /*channel*/)
{
    Wake();
    command_.key = note;
    command_.velocity = velocity;
    command_.mode = velocity != 0 ? kNoteOn : kNoteOff;
    engine_->HandleMessage(command_, kCmdNote);
}

void ZephonProcessor::PolyPressure(int32_t note, int32_t value)
{
    Wake();
    command_.key = note;
    command_.pressure = static_cast<float>(value) * 0.007874016f;
    engine_->HandleMessage(command_, kCmdAftertouch);
}

void ZephonProcessor::FormatParameterText(uint32_t id)
{
    float values[kParameterCount];
    for (uint32_t i = 0; i < kParameterCount; ++i)
        values[i] = block_.Stored(i);
    char text[kDisplayTextSize];
    Zephon::FormatParameterText(values, id, text);
    std::memcpy(mParamText.data(), text, mParamText.size());
    mParamText.back() = '\0';
}

// ---------------------------------------------------------------------------
// Blocks

void ZephonProcessor::Wake()
{
    oscillatorRest_->Replay(*engine_, modules_->switcher);
    oscillatorRestAsked_ = false;
    restPlanAsked_ = false;
    outputsReportedStill_ = false;
    resting_ = false;
    restSettled_ = false;
    idleBlocks_ = 0;
    engine_->quietMode = 0;
}

void ZephonProcessor::ProcessAudio(const float* const* inputs, float* const* outputs, int32_t frames,
                                   const Processor::ProcessHeader* header)
{
    // A block after blocks skipped without the oscillators' rings; the next
    // rest asks afresh whether they may go without.
    if (oscillatorRest_->Active()) {
        oscillatorRest_->Replay(*engine_, modules_->switcher);
        oscillatorRestAsked_ = false;
    }
    restPlanAsked_ = false;
    outputsReportedStill_ = false;
    // The previous block never finished: nothing that sounded then may go on.
    if (blockInProgress_)
        engine_->Panic();
    blockInProgress_ = true;
    for (int32_t ch = 0; ch < 2; ++ch)
        std::memset(outputs[ch], 0, sizeof(float) * static_cast<size_t>(frames));
    if (engineReady_ && !setting_.PresetLoading()) {
        FollowTempo(header);
        engine_->Render(inputs ? inputs[0] : nullptr, outputs[0], outputs[1]);
        if (modules_->sequencer.gate)
            clockLatch_ = 1.0f;
        UpdateRest(outputs[0], outputs[1], frames);
    } else {
        Wake();
    }
    blockInProgress_ = false;
}

bool ZephonProcessor::FollowTempo(const Processor::ProcessHeader* header)
{
    const float host = header ? header->mTempo : 120.0f;
    if (std::isnan(host) || host == setting_.Tempo())
        return false;
    setting_.SetTempo(host < 1.0f ? 1.0f : host > 350.0f ? 350.0f : host);
    setting_.ResendSynchronisation();
    return true;
}

void ZephonProcessor::UpdateRest(const float* left, const float* right, int32_t frames)
{
    // A few blocks in a row settle what a note's end leaves moving for a
    // block or two (buffers cleared once, flags that follow the voices).
    constexpr int32_t kSettleBlocks = 8;
    if (!Norvane::dsp::BlockIsSilent(left, frames) || !Norvane::dsp::BlockIsSilent(right, frames) ||
        !engine_->Idle() || modules_->KeepsTime()) {
        Wake();
        quietFrames_ = 0;
        nextScan_ = 0;
        return;
    }
    ++idleBlocks_;
    quietFrames_ += frames;
    if (resting_ || idleBlocks_ < kSettleBlocks) {
        engine_->quietMode = resting_ && engine_->FilterFeedsOnlyVca() ? 1 : 0;
        return;
    }
    const bool delayOn = engine_->delayOn != 0;
    const bool chorusOn = engine_->chorusOn != 0;
    const bool reverbOn = engine_->reverbLeft != 0.0f || engine_->reverbRight != 0.0f;
    if (!delayOn && !chorusOn && !reverbOn) {
        resting_ = true;
        engine_->quietMode = engine_->FilterFeedsOnlyVca() ? 1 : 0;
        return;
    }
    // The effects' memories are scanned at most four times a second until
    // they hold nothing above the floor.
    if (quietFrames_ < nextScan_)
        return;
    // The returns scale the spring's output; taken as a module's input it
    // counts at its own level.
    const float returns = std::fmax(std::fabs(engine_->reverbLeft), std::fabs(engine_->reverbRight));
    const float reverbFloor = modules_->reverb.uses > 0 || returns >= 1.0f
                                  ? Norvane::dsp::kSilenceFloor
                                  : Norvane::dsp::kSilenceFloor / std::fmax(returns, 1e-3f);
    resting_ = modules_->TailsSilent(delayOn, chorusOn, reverbOn, reverbFloor);
    if (resting_ && reverbOn)
        modules_->reverb.LetGo();
    engine_->quietMode = resting_ && engine_->FilterFeedsOnlyVca() ? 1 : 0;
    if (!resting_)
        nextScan_ = quietFrames_ + static_cast<int64_t>(engine_->sampleRate * 0.25f);
}

void ZephonProcessor::SkipBlock(const Processor::ProcessData_V3* data)
{
    if (!data)
        return;
    const Processor::ProcessHeader* header = &data->mHeaderV3;
    const bool ready = engineReady_ && !setting_.PresetLoading();
    // A new tempo resends the synchronised times, and a block that never
    // finished panics the engine: such a block is rendered whole, and the
    // next rest is judged afresh.
    const float tempo = header->mTempo;
    if (ready && restSettled_ && !blockInProgress_ && (std::isnan(tempo) || tempo == setting_.Tempo())) {
        AdvanceAtRest();
        return;
    }
    if (ready)
        KeepRestState();
    float* outs[2] = {scratch_[0], scratch_[1]};
    ProcessAudio(nullptr, outs, static_cast<int32_t>(kBlockSize), header);
    restSettled_ = ready && resting_ && RestStateKept();
}

void ZephonProcessor::KeepRestState()
{
    if (restState_.size() == RestStateSize())
        RestParts(*engine_, *modules_).CopyTo(restState_.data());
}

bool ZephonProcessor::RestStateKept() const
{
    const ZephonEngine& e = *engine_;
    const ZephonModules& m = *modules_;
    // Their state stood still: a block more leaves it where it is.
    if (restState_.size() != RestStateSize() || !RestParts(e, m).Equal(restState_.data()))
        return false;
    // What the left-out parts write is read by no one but the outputs and
    // the effects' silent input: the mixer and output signals are not taken
    // as sources, and no module sets the voices' pitch block by block.
    for (int32_t n : {kSigLeft, kSigRight, kSigMixer1, kSigMixer2})
        if (e.signals[n].uses > 0)
            return false;
    for (int32_t v = 0; v < kVoices; ++v)
        if (e.inputs[kInVibrato][v])
            return false;
    // The amplifiers' outputs are silent, so modules that read them at rest
    // hear nothing of the blocks left out; the DC blocker's state, which
    // follows the bus, is as small.
    const int32_t frames = e.block;
    const Vca& vca = e.modules.vca;
    if (vca.inUse)
        for (int32_t v = 0; v < vca.voiceCount; ++v)
            if (vca.gateState[v] == Tessaly::kGateSounding && !Silent(vca.outputs[v], frames))
                return false;
    for (int32_t c = 0; c < VcaBank::kChannels; ++c)
        if (m.bank.Active(c))
            for (int32_t v = 0; v < m.bank.voiceCount; ++v)
                if (!Silent(m.bank.outputs[c][v], frames))
                    return false;
    return std::fabs(e.dcState) < Norvane::dsp::kSilenceFloor;
}

void ZephonProcessor::AdvanceAtRest()
{
    // The engine's block as it runs at rest: no note in the ring, the wheels
    // settled, no voice's gate, pitch or settings moving (a block writes the
    // same values into them as the one before). The voice amplifier, the
    // amplifier bank and the output stage stood still over a whole block and
    // hold silent outputs, so they are left out; every module that keeps
    // time or state of its own renders as in the engine's order: the
    // oscillators (their drift and jitter follow their edges), the filter
    // (its look-ahead and drift), noise, the ring modulator, the envelope
    // follower, and the effects' lines and modulation on a silent input.
    // The modules the rest plan finds standing still are left out too.
    ZephonEngine& e = *engine_;
    ZephonModules& m = *modules_;
    blockInProgress_ = true;
    ++e.blocksSinceCapture;
    const bool judge = !restPlanAsked_;
    if (judge) {
        restPlan_ = RestPlan{};
        KeepPlanState();
    }
    const RestPlan& plan = restPlan_;
    if (plan.lfo)
        m.lfo.ProcessBlock();
    if (plan.sequencer)
        m.sequencer.ProcessBlock();
    if (plan.envelopes[0])
        e.modules.envelope1.ProcessBlock();
    if (plan.envelopes[1])
        e.modules.envelope2.ProcessBlock();
    for (int32_t k = 0; k < 4; ++k)
        if (plan.curves[k])
            m.curves[k].ProcessBlock();
    if (!oscillatorRestAsked_) {
        oscillatorRestAsked_ = true;
        if (RestingOscillators::MayLeaveRings(e, m.switcher))
            oscillatorRest_->Begin(e, m.switcher);
    }
    if (oscillatorRest_->Active()) {
        oscillatorRest_->Advance(e);
    } else {
        for (Oscillator& osc : e.modules.oscillators)
            osc.ProcessBlock();
        e.modules.filter.ProcessBlock();
    }
    if (plan.noise)
        m.noise.ProcessBlock();
    if (plan.ring)
        m.ring.ProcessBlock();
    if (plan.sampleHold)
        m.sampleHold.ProcessBlock();
    if (oscillatorRest_->LeavesSwitch())
        oscillatorRest_->KeepControls(m.switcher);
    else if (plan.switcher)
        m.switcher.ProcessBlock();
    if (plan.follower)
        m.follower.ProcessBlock();
    const int32_t frames = e.block;
    float* left = scratch_[0];
    float* right = scratch_[1];
    // The bus, silent.
    const float* bus = kSilentBus;
    if (e.reverbLeft != 0.0f || e.reverbRight != 0.0f) {
        const SignalPort* r = e.inputs[kInReverb][0];
        if (r && !r->data) {
            // The engine's block ends here too.
            blockInProgress_ = false;
            return;
        }
        if (r) {
            for (int32_t j = 0; j < frames; ++j)
                e.reverbCopy[j] = Tessaly::FrameValue(r, j);
            m.ReverbInput(e.reverbCopy);
        } else {
            m.ReverbInput(bus);
        }
    }
    // The returns and the effects write into scratch outputs no one reads;
    // with neither, nothing is written.
    if (plan.reverbReturn) {
        std::memset(left, 0, sizeof(scratch_[0]));
        std::memset(right, 0, sizeof(scratch_[1]));
        m.ReverbReturn(left, right, e.reverbLeft, e.reverbRight);
    }
    if ((e.chorusOn || e.delayOn) && !m.EffectsAtRest(e.chorusOn, e.delayOn)) {
        // The outputs before the effects are as silent as the bus.
        std::memset(left, 0, sizeof(scratch_[0]));
        std::memset(right, 0, sizeof(scratch_[1]));
        m.Effects(bus, left, right, e.chorusOn, e.delayOn);
    }
    if (plan.sequencer ? m.sequencer.gate != 0 : plan.clockGate)
        clockLatch_ = 1.0f;
    if (judge) {
        restPlanAsked_ = true;
        JudgeRestPlan();
    }
    blockInProgress_ = false;
}

void ZephonProcessor::KeepPlanState()
{
    const ZephonEngine& e = *engine_;
    const SequencerModule& q = modules_->sequencer;
    if (planState_.size() != kPlanStateSize)
        return;
    unsigned char* to = planState_.data();
    std::memcpy(to, &e.modules.envelope1, sizeof(Envelope));
    std::memcpy(to + sizeof(Envelope), &e.modules.envelope2, sizeof(Envelope));
    std::memcpy(to + 2 * sizeof(Envelope), &q, sizeof(SequencerModule));
    sequencerHeld_ = q.inUse != 0;
    for (int32_t k = 0; k < SequencerModule::kOutputs && sequencerHeld_; ++k) {
        if (!q.written[k])
            continue;
        for (int32_t v = 0; v < WrittenLanes(q, k) && sequencerHeld_; ++v) {
            const float* b = q.buffers[k][v];
            sequencerHeld_ = b && Uniform(b, q.length);
            if (sequencerHeld_)
                sequencerValues_[k][v] = b[0];
        }
    }
}

void ZephonProcessor::JudgeRestPlan()
{
    const ZephonEngine& e = *engine_;
    const ZephonModules& m = *modules_;
    RestPlan& plan = restPlan_;
    if (planState_.size() != kPlanStateSize)
        return;
    const unsigned char* before = planState_.data();
    // A signal that stands still at rest: the engine's own (not written
    // while its render is left out), or one of the sequencer's outputs
    // while the sequencer itself stands still.
    const auto still = [&](const SignalPort* p, bool sequencerStill) {
        if (!p || RestingOscillators::OwnSignal(e, p))
            return true;
        const SignalPort* first = &m.sequencer.outputs[0][0];
        return sequencerStill && p >= first && p < first + SequencerModule::kOutputs * kVoices;
    };

    // The sequencer: out of use, or stopped with its state as it was, every
    // output it writes holding the one value it held before, and nothing
    // but still signals at its inputs.
    const SequencerModule& q = m.sequencer;
    bool sequencerStill = Unused(q);
    if (!sequencerStill && sequencerHeld_ && q.inUse && !q.running && !q.gate && !q.advanceValue &&
        !q.toggleRequest && !q.resetRequest &&
        std::memcmp(before + 2 * sizeof(Envelope), &q, sizeof(SequencerModule)) == 0) {
        sequencerStill = true;
        for (int32_t k = 0; k < SequencerModule::kOutputs && sequencerStill; ++k) {
            if (!q.written[k])
                continue;
            for (int32_t v = 0; v < WrittenLanes(q, k) && sequencerStill; ++v) {
                const float* b = q.buffers[k][v];
                sequencerStill = b && Uniform(b, q.length) &&
                                 std::memcmp(&b[0], &sequencerValues_[k][v], sizeof(float)) == 0;
            }
        }
        for (int32_t i = 0; i < SequencerModule::kInputs && sequencerStill; ++i)
            for (int32_t v = 0; v < kVoices && sequencerStill; ++v)
                sequencerStill = still(q.inputs[i][v], true);
    }
    if (sequencerStill) {
        plan.sequencer = false;
        plan.clockGate = q.gate != 0;
    }

    // An envelope whose voices all stand idle, unchanged by the block, and
    // whose gates stand still.
    const Envelope* envelopes[2] = {&e.modules.envelope1, &e.modules.envelope2};
    for (int32_t k = 0; k < 2; ++k) {
        const Envelope& env = *envelopes[k];
        bool idle = std::memcmp(before + k * sizeof(Envelope), &env, sizeof(Envelope)) == 0;
        if (idle && !env.inUse) {
            idle = !env.needsClearing;
        } else {
            for (int32_t v = 0; v < env.voiceCount && idle; ++v)
                idle = env.state[v] == kEnvIdle && !env.running[v] && still(env.gate[v], sequencerStill);
        }
        plan.envelopes[k] = !idle;
    }

    plan.lfo = !Unused(m.lfo);
    for (int32_t k = 0; k < 4; ++k)
        plan.curves[k] = !Unused(m.curves[k]);
    plan.noise = !Unused(m.noise);
    plan.ring = !Unused(m.ring);
    plan.sampleHold = !Unused(m.sampleHold);
    plan.switcher = !Unused(m.switcher);
    plan.follower = !Unused(m.follower);
    plan.reverbReturn =
        e.reverbLeft != 0.0f || e.reverbRight != 0.0f || m.reverb.heldLeft != 0 || m.reverb.heldRight != 0;
}

// ---------------------------------------------------------------------------
// Data parameters and outputs

bool ZephonProcessor::GetParameterData(uint32_t id, void* buffer, uint32_t* size)
{
    if (!size)
        return false;
    if (id >= kCourbe1Tracking && id < kCourbe1Tracking + 4) {
        // Never more than a size the caller stated.
        const uint32_t stated = *size;
        const uint32_t n = stated != 0 && stated < kCurveBytes ? stated : static_cast<uint32_t>(kCurveBytes);
        if (buffer)
            std::memcpy(buffer, block_.Curve(static_cast<int>(id - kCourbe1Tracking)), n);
        *size = static_cast<uint32_t>(kCurveBytes);
        return true;
    }
    *size = 0;
    return id == kTooltipText;
}

bool ZephonProcessor::SetParameterData(uint32_t id, const void* data, uint32_t* size)
{
    Wake();
    uint32_t needed = 0;
    if (id >= kCourbe1Tracking && id < kCourbe1Tracking + 4)
        needed = static_cast<uint32_t>(kCurveBytes);
    else if (id == kTooltipText)
        needed = kTooltipBytes;
    else
        return false;
    if (!size || *size != needed || !data) {
        Legacy::LogParameterSizeFailed(id, size ? *size : 0);
        return false;
    }
    if (needed == kCurveBytes) {
        float points[kCurvePoints];
        std::memcpy(points, data, kCurveBytes);
        for (float& p : points)
            if (!std::isfinite(p))
                p = 0.0f;
        block_.SetCurve(static_cast<int>(id - kCourbe1Tracking), points);
    }
    // Hands the stored curve to its curve LFO.
    setting_.SetParameter(id, 1.0f);
    return true;
}

float ZephonProcessor::OutputValue(int32_t k)
{
    const SequencerModule& sequencer = modules_->sequencer;
    if (k < 16) {
        const int32_t step = sequencer.step;
        return step == k || (!sequencer.sixteen && step == k - 8) ? 1.0f : 0.0f;
    }
    if (k < 20)
        return modules_->curves[k - 16].display;
    if (k < 24)
        return static_cast<float>(modules_->curves[k - 20].outputUses);
    switch (k) {
    case 24: {
        const float latch = clockLatch_;
        clockLatch_ = 0.0f;
        return latch;
    }
    case 25: {
        const float indicator = static_cast<float>(engine_->externalIndicator);
        engine_->externalIndicator = 0;
        return indicator;
    }
    case 26: return block_.Stored(kTrappeEffets);
    default: {
        // The tracking display may close while nothing feeds the curve
        // generators and nothing takes their outputs; judged again only
        // when a cable changed.
        if (trackingPatch_ == patch_.Changes())
            return trackingCloses_;
        trackingPatch_ = patch_.Changes();
        trackingCloses_ = 1.0f;
        for (int32_t input = 55; input <= 58; ++input)
            if (patch_.ConnectedSource(input) >= 0)
                trackingCloses_ = 0.0f;
        for (int32_t input = 0; input < kPatchInputs; ++input) {
            const int32_t source = patch_.ConnectedSource(input);
            if (source >= kSrcCurve0 && source < kSrcCurve0 + 4)
                trackingCloses_ = 0.0f;
        }
        return trackingCloses_;
    }
    }
}

bool ZephonProcessor::GetOutputParameters(Processor::ParameterPacket** list, int32_t* count)
{
    // At rest with the sequencer and the curve generators left out, the
    // steps and curve displays stand as last reported; only the clock and
    // external latches may have news.
    const RestPlan& plan = restPlan_;
    const bool still = resting_ && restPlanAsked_ && !plan.sequencer && !plan.curves[0] && !plan.curves[1] &&
                       !plan.curves[2] && !plan.curves[3];
    const bool reportedAll = outputsReportedStill_;
    outputsReportedStill_ = still;
    int32_t n = 0;
    for (int32_t k = 0; k < kReportedOutputs; ++k) {
        if (still && reportedAll && k != 24 && k != 25)
            continue;
        const float v = OutputValue(k);
        if (v != reported_[k]) {
            outputs_[n].mId = kReportedOutputIds[k];
            outputs_[n].mSampleOffset = 0;
            outputs_[n].mValue = v;
            ++n;
        }
        reported_[k] = v;
    }
    if (list)
        *list = outputs_;
    if (count)
        *count = n;
    return true;
}

bool ZephonProcessor::GetOutputParamData(Processor::ParamDataPacket** list, int32_t* count)
{
    tooltipPacket_.mId = kTooltipText;
    tooltipPacket_.mSize = kTooltipBytes;
    tooltipPacket_.mData = reinterpret_cast<const uint8_t*>(mTooltipText.data());
    if (count)
        *count = 0;
    if (!mTooltipChanged)
        return false;
    mTooltipChanged = false;
    if (list)
        *list = &tooltipPacket_;
    if (count)
        *count = 1;
    return true;
}

} // namespace Norvane::Zephon
