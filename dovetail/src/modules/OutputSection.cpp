/*
 * Mixes the mono voice sum with its reverberation, runs the result through two insert effects and
 * applies the master volume. OnProcess does this in four stages and gathers the silence counters
 * as it goes. Rests reads those counters, the glides and the inserts to tell whether a block may
 * be replaced by Skip. The mixer's coefficients depend on each other: VolumeCoefficients must run
 * before Gains, which reads its results. OnReset leaves a flag that makes the next processed block
 * jump to its settings instead of gliding there.
 */
#include "modules/OutputSection.h"

#include "CircuitMath.h"
#include "ModuleTools.h"
#include "ParameterSlots.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Norvane::DovetailEngine {

namespace {
// Far above the hold times the counters are compared with, and low enough that adding a block
// can't overflow 64 bits. At 48 kHz it takes about 265 days to reach.
constexpr uint64_t kSilenceCap = uint64_t(1) << 40;
// -120 dBFS.
constexpr float kSilenceFloor = 1e-6f;
} // namespace

OutputSection::OutputSection()
    : UnitModule("OutputSection", 1, 3,
                 Slots{LinearSlot("Reverberation", 0.0f, 1.0f), LinearSlot("ReverberationModulation", -1.0f, 1.0f),
                       RawSlot("ReverberationType"), SteppedSlot("ReverberationActive", 2),
                       LinearSlot("MasterVolume", 0.0f, 1.0f)})
{
    // The section reverberates its mono voice sum.
    mReverb = std::make_unique<dsp::ConvolutionReverb>(1);
    for (uint32_t s = 0; s < kInsertSlotCount; ++s)
        mInserts[s] = std::make_unique<InsertFx>(static_cast<int>(s + 1));
}

OutputSection::~OutputSection()
{
    for (auto& insert : mInserts)
        insert.reset();
    mReverb.reset();
}

bool OutputSection::UpdateParameters(dsp::BlockContext&)
{
    // Nothing is derived here, since OnProcess and Rests read the slots directly.
    return true;
}

std::string OutputSection::GetInsertFxParameterName(uint32_t slot, uint32_t index)
{
    if (slot >= kInsertSlotCount || index >= mInserts[slot]->GetNumParameters())
        return {};
    return mInserts[slot]->GetParameterFullName(index);
}

bool OutputSection::WaitsForEffects()
{
    bool waits = false;
    // The call stands left of the || so that it is made for both slots, even once one has answered
    // true. The same order in the two methods below makes sure that neither slot's work or pending
    // call is skipped.
    for (auto& insert : mInserts)
        waits = insert->WaitsForEffect() || waits;
    return waits;
}

bool OutputSection::RunOnWorker()
{
    bool worked = false;
    for (auto& insert : mInserts)
        worked = insert->RunOnWorker() || worked;
    return worked;
}

bool OutputSection::TakeWorkerCall()
{
    bool called = false;
    for (auto& insert : mInserts)
        called = insert->TakeWorkerCall() || called;
    return called;
}

void OutputSection::OnPrepare(float sampleRate, uint32_t blockSize)
{
    const double fs = sampleRate;
    // Trapezoidal low-pass with a time constant of 0.1 ms and unity steady gain. At 48 kHz mA1 is
    // about 0.0943 and mA2 about -0.811.
    mA1 = static_cast<float>(1.0 / (2e-4 * fs + 1.0));
    mA2 = static_cast<float>((1.0 - 2e-4 * fs) * mA1);
    mA3 = 1.0f - mA1;
    const double d = 4.99e-4 * fs;
    const double q = 6.225025e-8 * fs * fs;
    const double f = 1.0 / (d + 1.0 + q);
    // mB1 and mB2 form a second-order all-pass, which shifts phase but leaves the level of each
    // frequency alone.
    mB1 = static_cast<float>((1.0 - d + q) * f);
    mB2 = static_cast<float>((2.0 - 2.0 * q) * f);
    mH1 = static_cast<float>(std::exp(-66666.664 / fs));
    // Scaling by 1 - mH1 gives the last low-pass a steady gain of -1.5 at any sample rate.
    mH2 = (1.0f - mH1) * -1.5f;
    for (auto& insert : mInserts)
        insert->Prepare(sampleRate, blockSize);
    mReverb->Prepare(sampleRate, blockSize);
    mReverb->SetParameter(dsp::ConvolutionReverb::kImpulse, 0.0f);
    // Per-sample factors for the glides: mE10 has a time constant of 10 ms and serves volume and
    // reverberation amount, mE1 has 1 ms and serves the modulation.
    mE10 = static_cast<float>(std::exp(-100.0 / fs));
    mQuietHoldFrames = static_cast<uint64_t>(0.25 * fs);
    mE1 = static_cast<float>(std::exp(-999.99994 / fs));
}

void OutputSection::OnReset()
{
    // The reverberation's lines are emptied (no tail of what played before).
    mReverb->Reset();
    // The convolution returns wet signal alone, because the dry part is added by the mixer through
    // mDryGain.
    mReverb->SetParameter(dsp::ConvolutionReverb::kDry, 0.0f);
    mReverb->SetParameter(dsp::ConvolutionReverb::kWet, 1.0f);
    for (auto& insert : mInserts)
        insert->Reset();
    mVolume = 0.0f;
    mReverbAmount = mReverbMod = 0.0f;
    mU = 1.0f;
    mKW = 0.0f;
    mKV = 0.0f;
    mDryGain = 1.0f;
    mWetGain = 0.0f;
    mL = 0.0f;
    mFeedbackGain = 0.0f;
    mKG = 1000.0f;
    mS1 = mS2 = mS3 = mS4 = mS5 = 0.0f;
    // Emptied lines hold what a long silence leaves.
    mSilentFrames = kSilenceCap;
    mQuietFrames = 0;
    mStartSettled = true;
}

void OutputSection::VolumeCoefficients(float g)
{
    // At g = 0 both mKW and mKV are 0, so the mixer passes no new input. The lower bound in mKG
    // avoids a division by zero and limits the make-up gain to 1000.
    mU = 1.0f - g * 0.5f;
    const float w = g / (mU * g * mA3 + 1.0f);
    mKV = 1.1f * mU * w;
    mKW = w * 0.5f;
    mKG = 1.0f / std::max(g, 0.001f);
}

void OutputSection::SettleMixer(float volume, float reverbAmount, float reverbModulation)
{
    // The values the glides of OnProcess end on.
    mVolume = volume;
    VolumeCoefficients(volume);
    mReverbAmount = reverbAmount;
    mReverbMod = reverbModulation;
    mL = Clamp(mReverbAmount + mReverbMod, 0.0f, 1.0f);
    Gains();
}

void OutputSection::Gains()
{
    // t vanishes at both ends of mL. With mL at 0 the dry gain is 1 and the wet gain 0; with mL at
    // 1 the dry gain is 0 and the wet gain 0.023. In both cases there is no feedback.
    const float t = mL * (1.0f - mL) * 0.5f;
    const float m = 1.0f / ((1.0f - mKW + 2.0f * mU) * t + mU);
    mWetGain = 0.023f * mU * mL * m;
    mDryGain = mU * (1.0f - mL) * m;
    mFeedbackGain = t * mKV * m;
}

bool OutputSection::Rests() const
{
    // Exact comparison works because the glides snap to their targets once within 0.001. A block
    // that still has to settle the mixer must not be skipped.
    if (mStartSettled || mVolume != mParameters[kMasterVolume].value)
        return false;
    const bool reverb = mParameters[kReverberationActive].value > 0.5f;
    const float reverbTarget = reverb ? mParameters[kReverberation].value : 0.0f;
    const float modTarget = reverb ? mParameters[kReverberationModulation].value : 0.0f;
    if (mReverbAmount != reverbTarget || mReverbMod != modTarget)
        return false;
    for (const auto& insert : mInserts)
        if (!insert->Rests())
            return false;
    return Silent() || QuietTail();
}

bool OutputSection::Silent() const
{
    // The mixer's filter memories, faded below what counts.
    for (float state : {mS1, mS2, mS3, mS4, mS5})
        if (!(std::fabs(state) < kRestResidue))
            return false;
    // The convolution's every partition (the worker's longest reaches three
    // of its blocks behind) then holds zeros, and so does what it writes.
    constexpr uint64_t kLongestPartitions = 3 * 8192;
    return mParameters[kReverberationActive].value <= 0.5f ||
           mSilentFrames >= mReverb->GetEngine().GetResponseLength() + kLongestPartitions + kEngineBufferFrames;
}

bool OutputSection::QuietTail() const
{
    // A reverberation whose tail has stayed below the silence floor for a
    // while after its input ended, and whose inserts pass nothing: what it
    // still holds decays further and is never heard.
    return mSilentFrames >= mQuietHoldFrames && mQuietFrames >= mQuietHoldFrames;
}

void OutputSection::Skip(const dsp::BlockContext& block)
{
    // A tail below the floor is let go at the first skipped block, so that
    // the section holds nothing when it runs again.
    if (!Silent()) {
        mReverb->GetEngine().Reset();
        mS1 = mS2 = mS3 = mS4 = mS5 = 0.0f;
        // Together with the cleared memories this makes Silent true, so the following skipped
        // blocks don't reset the reverberation again.
        mSilentFrames = kSilenceCap;
    }
    for (auto& insert : mInserts)
        insert->Skip(block);
}

bool OutputSection::OnProcess(dsp::BlockContext& block)
{
    const uint32_t frames = block.frames;
    // The frame limit protects mBetween, which holds kEngineBufferFrames samples per channel.
    if (!block.outputs || block.numOutputs < 3 || !block.outputs[0] || !block.outputs[1] || !block.outputs[2] ||
        frames > kEngineBufferFrames)
        return false;
    const float* in = (block.inputs && block.numInputs > 0) ? block.inputs[0] : nullptr;
    float* mono = block.outputs[2];
    const bool silent = !in || std::all_of(in, in + frames, [](float x) { return x == 0.0f; });
    // A single nonzero sample restarts the count, while a missing input counts as silence.
    mSilentFrames = silent ? std::min<uint64_t>(mSilentFrames + frames, kSilenceCap) : 0;

    // 1. Reverberation of the voice sum, into the mono output.
    float reverbTarget = 0.0f;
    // Both targets stay 0 while the reverberation is off or has no input, so the mixer glides back
    // to the dry signal instead of switching.
    float modTarget = 0.0f;
    if (mParameters[kReverberationActive].value <= 0.5f || !in) {
        std::memset(mono, 0, frames * sizeof(float));
    } else {
        const float* reverbIn[1] = {in};
        float* reverbOut[1] = {mono};
        dsp::BlockContext reverb = block;
        reverb.inputs = reverbIn;
        reverb.numInputs = 1;
        reverb.outputs = reverbOut;
        reverb.numOutputs = 1;
        reverb.eventsIn = nullptr;
        reverb.eventsOut = nullptr;
        if (!mReverb->Process(reverb))
            std::memset(mono, 0, frames * sizeof(float));
        reverbTarget = mParameters[kReverberation].value;
        modTarget = mParameters[kReverberationModulation].value;
    }

    // 2. The output mixer.
    const float v = mParameters[kMasterVolume].value;
    if (mStartSettled) {
        mStartSettled = false;
        SettleMixer(v, reverbTarget, modTarget);
    }
    const float e10 = mE10;
    // The glide runs on a copy. mVolume must keep its value from the start of the block, because
    // stage 4 starts its own glide from there and stores the result.
    float g = mVolume;
    bool volumeMoving = g != v;
    bool amountMoving = mReverbAmount != reverbTarget;
    bool modMoving = mReverbMod != modTarget;
    for (uint32_t i = 0; i < frames; ++i) {
        bool recompute = false;
        if (volumeMoving) {
            g = e10 * g + (1.0f - e10) * v;
            // Without this snap the exponential would approach v without a defined end. A move
            // from 0 to 1 gets within 0.001 after about 69 ms.
            if (std::fabs(g - v) <= 0.001f) {
                g = v;
                volumeMoving = false;
            }
            VolumeCoefficients(g);
            recompute = true;
        }
        if (amountMoving || modMoving) {
            if (amountMoving) {
                mReverbAmount = (1.0f - e10) * reverbTarget + e10 * mReverbAmount;
                if (std::fabs(mReverbAmount - reverbTarget) <= 0.001f) {
                    mReverbAmount = reverbTarget;
                    amountMoving = false;
                }
            }
            if (modMoving) {
                mReverbMod = (1.0f - mE1) * modTarget + mE1 * mReverbMod;
                if (std::fabs(mReverbMod - modTarget) <= 0.001f) {
                    mReverbMod = modTarget;
                    modMoving = false;
                }
            }
            mL = Clamp(mReverbAmount + mReverbMod, 0.0f, 1.0f);
            recompute = true;
        }
        if (recompute)
            Gains();

        const float x = in ? in[i] : 0.0f;
        // e is the part of the low-pass output already known from the previous sample. It can
        // therefore feed back into f before f itself is computed.
        const float e = mA1 * mS1 - mA2 * mS2;
        const float f = (x * mDryGain + mono[i] * mWetGain + e * mFeedbackGain) * mKW + e * mKV;
        mS1 = f;
        mS2 = mA1 * f + e;
        // Twice the low-pass output minus its input is a first-order all-pass. mKG then takes out
        // the master volume contained in mKW and mKV, which stage 4 applies again.
        const float d = (2.0f * (mA1 * f + e) - f) * mKG;
        const float k = mB1 * d + mS3;
        // mS3 must take the old mS4 before the next line overwrites it.
        mS3 = (d - k) * mB2 + mS4;
        mS4 = d - mB1 * k;
        const float y = k * mH2 + mS5;
        mS5 = y * mH1;
        mono[i] = y;
    }

    // 3. The insert slots in series. The mixer's output stands above the
    // outputs by the inverse of the master volume.
    for (auto& insert : mInserts)
        insert->SetSilenceFloor(kSilenceFloor * std::min(mKG, 1000.0f));
    // Both channels of the first insert read the mono mix. The inserts write elsewhere, so output
    // 2 keeps the mixer's signal.
    const float* firstIn[2] = {mono, mono};
    float* between[2] = {mBetween[0], mBetween[1]};
    dsp::BlockContext slot = block;
    slot.inputs = firstIn;
    slot.numInputs = 2;
    slot.outputs = between;
    slot.numOutputs = 2;
    slot.eventsIn = nullptr;
    slot.eventsOut = nullptr;
    bool result = mInserts[0]->Process(slot);
    const float* secondIn[2] = {mBetween[0], mBetween[1]};
    float* outputs[2] = {block.outputs[0], block.outputs[1]};
    slot.inputs = secondIn;
    slot.outputs = outputs;
    // The second insert is called first in the expression, so it runs and fills the outputs even
    // if the first one failed.
    result = mInserts[1]->Process(slot) && result;

    // 4. Master volume.
    float* left = block.outputs[0];
    float* right = block.outputs[1];
    if (mVolume != v) {
        float gv = mVolume;
        for (uint32_t i = 0; i < frames; ++i) {
            gv = (1.0f - e10) * v + e10 * gv;
            left[i] *= gv;
            right[i] *= gv;
        }
        // The snap comes at the end of the block here, so the next block finds mVolume equal to v
        // and takes the constant branch.
        mVolume = std::fabs(gv - v) <= 0.001f ? v : gv;
    } else {
        for (uint32_t i = 0; i < frames; ++i) {
            left[i] *= v;
            right[i] *= v;
        }
    }
    const auto quiet = [&](const float* x) {
        return std::all_of(x, x + frames, [](float v) { return std::fabs(v) < kSilenceFloor; });
    };
    // Measured after the master volume, on what is actually heard. One sample at or above the
    // floor in either channel sets the count back to 0.
    mQuietFrames = quiet(left) && quiet(right) ? std::min<uint64_t>(mQuietFrames + frames, kSilenceCap) : 0;
    return result;
}

} // namespace Norvane::DovetailEngine
