/*
 * Fills white and pink output blocks from a single random sequence, so each block rendered moves
 * the seed on for the next. RenderNoise first multiplies up the gain, then refreshes the
 * rate-dependent factors, and only then looks at whether any output is in use. The connection
 * count kept by acquire and release decides that, and the first idle block after use clears the
 * outputs once.
 */
#include "voice/NoiseSource.h"

#include "NoiseDensity.h"

namespace Norvane::Orrery {

void CNoiseSource::InitNoise(BufferPool* pool)
{
    mPool = pool;
    // Zero is a usable seed, since the generator's increment moves it on at the first draw.
    mSeed = 0;
    // No real rate equals 0, so the first render is bound to compute the density and the pink
    // sections.
    mRate = 0.0f;
    mGain = 1.0f;
    for (float& s : mPink)
        s = 0.0f;
    mWhite = OutputPort{};
    mPinkOut = OutputPort{};
    mFirstPink = false;
    mConnections = 0;
    mActive = false;
    mNeedsClear = false;
    mMainList.Clear();
    for (auto& list : mVoiceList)
        list.Clear();
}

PortSignal* CNoiseSource::AcquireNoiseOutput(int32_t kind)
{
    if (!mPool || (kind != kWhite && kind != kPink))
        return nullptr;
    PortSignal* signal = AcquireOutput(*mPool, kind == kWhite ? mWhite : mPinkOut, kind == kPink);
    if (!signal)
        return nullptr;
    signal->sourceKind = kSourceAudio;
    ++mConnections;
    mActive = true;
    mNeedsClear = true;
    return signal;
}

void CNoiseSource::ReleaseNoiseOutput(int32_t kind)
{
    if (!mPool || (kind != kWhite && kind != kPink))
        return;
    OutputPort& port = kind == kWhite ? mWhite : mPinkOut;
    // Keeps an unmatched release of one output from lowering the count that the other still needs.
    if (port.refCount <= 0)
        return;
    ReleaseOutput(*mPool, port);
    if (--mConnections <= 0) {
        mConnections = 0;
        mActive = false;
    }
}

InputList<CNoiseSource::kListCapacity>* CNoiseSource::List(int32_t index)
{
    if (index < 0)
        return &mMainList;
    return index < kVoiceLists ? &mVoiceList[index] : nullptr;
}

int CNoiseSource::AddGainInput(const PortSignal* source, int32_t id, int32_t index)
{
    auto* list = List(index);
    return list ? list->Add(source, id) : 1;
}

void CNoiseSource::RemoveGainInput(int32_t id, int32_t index)
{
    if (auto* list = List(index))
        list->Remove(id);
}

void CNoiseSource::SetGainAmount(int32_t id, float amount, int32_t index)
{
    if (auto* list = List(index))
        list->SetAmountAll(id, amount);
}

void CNoiseSource::FollowRate()
{
    const float rate = EngineRate().sampleRate;
    // Makes the call cheap enough for every block; the factors are worked out again only when the
    // rate differs.
    if (rate == mRate)
        return;
    mRate = rate;
    mDensity = Legacy::NoiseDensityGain(rate);
    static constexpr Legacy::OnePole kTuned[5] = {
        {0.99886f, 0.00555179f}, {0.99332f, 0.0750759f}, {0.969f, 0.153852f}, {0.8665f, 0.3104856f}, {0.55f, 0.5329522f}};
    Legacy::SectionsAtRate(kTuned, rate, mPinkPole, mPinkGain);
}

void CNoiseSource::RenderPink(float* out)
{
    float* s = mPink;
    for (int k = 0; k < kBlock; ++k) {
        const float w = NextWhite() * mDensity;
        for (int i = 0; i < 5; ++i)
            s[i] = mPinkPole[i] * s[i] + mPinkGain[i] * w;
        // This section and the two direct terms use fixed coefficients; only the first five
        // sections follow the rate.
        s[5] = -0.7616f * s[5] - 0.016898f * w;
        out[k] = ((s[0] + s[1] + s[2] + s[3] + s[4] + s[5] + s[6]) * 0.25f + 0.13405f * w) * mGain;
        // Stored after the output is formed, so s[6] contributes the previous sample's white
        // noise.
        s[6] = 0.115926f * w;
    }
}

void CNoiseSource::RenderNoise(int32_t index)
{
    float gain = 1.0f;
    auto product = [&gain](const InputList<kListCapacity>& list) {
        // Empty lists leave the gain at 1. Two inputs giving 0.5 and 0.4 make 0.2, and one at zero
        // silences the noise.
        for (int i = 0; i < list.count; ++i)
            gain *= FirstSample(list.source[i]) * list.amount[i];
    };
    product(mMainList);
    if (index >= 0 && index < kVoiceLists)
        product(mVoiceList[index]);
    mGain = gain;

    FollowRate();
    if (!mActive) {
        if (mNeedsClear) {
            mNeedsClear = false;
            ClearOutput(mWhite);
            ClearOutput(mPinkOut);
        }
        return;
    }
    // A port whose buffer the pool could not give stays silent.
    if (mWhite.refCount > 0 && mWhite.signal.buffer) {
        float* out = mWhite.signal.buffer->s;
        if (mFirstPink) {
            RenderPink(out);
        } else {
            // The density is folded in here, whereas RenderPink applies it to each white sample
            // before filtering.
            const float gain = mGain * mDensity;
            for (int k = 0; k < kBlock; ++k)
                out[k] = NextWhite() * gain;
        }
    }
    if (mPinkOut.refCount > 0 && mPinkOut.signal.buffer)
        RenderPink(mPinkOut.signal.buffer->s);
}

} // namespace Norvane::Orrery
