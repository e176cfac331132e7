/*
 * Lends 32-float buffers to module outputs, derives smoothing coefficients from the sample rate,
 * and turns semitones into ratios. Free buffers form a linked list inside the pool; an output port
 * takes one for its first consumer and returns it after its last. The process-wide rate values set
 * here feed the coefficient overloads that take no rate.
 */
#include "voice/VoiceModule.h"

#include "SemitonesToRatio.h"

#include <cmath>
#include <cstring>

namespace Norvane::Orrery {

void BufferPool::Init()
{
    for (int i = 0; i < kPoolBuffers; ++i) {
        std::memset(mBuffers[i].s, 0, sizeof(mBuffers[i].s));
        mBuffers[i].next = i + 1 < kPoolBuffers ? &mBuffers[i + 1] : nullptr;
    }
    mHead = &mBuffers[0];
}

BlockBuffer* BufferPool::Take()
{
    BlockBuffer* buffer = mHead;
    if (buffer)
        mHead = buffer->next;
    return buffer;
}

// The buffer goes to the head with its samples untouched, so the next Take returns it with old
// data in it. Giving one buffer twice would make the list loop.
void BufferPool::Give(BlockBuffer* buffer)
{
    if (!buffer)
        return;
    buffer->next = mHead;
    mHead = buffer;
}

int BufferPool::FreeCount() const
{
    int n = 0;
    for (const BlockBuffer* b = mHead; b; b = b->next)
        ++n;
    return n;
}

PortSignal* AcquireOutput(BufferPool& pool, OutputPort& port, bool zero)
{
    if (port.refCount <= 0 || !port.signal.buffer) {
        BlockBuffer* buffer = pool.Take();
        // Leaves before the port is touched, so a failed acquisition needs no release.
        if (!buffer)
            return nullptr;
        if (zero)
            std::memset(buffer->s, 0, sizeof(buffer->s));
        port.signal.buffer = buffer;
        port.refCount = 0;
    }
    ++port.refCount;
    port.active = true;
    port.needsClear = true;
    return &port.signal;
}

void ReleaseOutput(BufferPool& pool, OutputPort& port)
{
    // An extra release stops here, so the count stays at zero and no buffer is given back twice.
    if (port.refCount <= 0)
        return;
    if (--port.refCount > 0)
        return;
    pool.Give(port.signal.buffer);
    port.signal.buffer = nullptr;
    port.refCount = 0;
    port.active = false;
}

void ClearOutput(OutputPort& port)
{
    if (port.signal.buffer)
        std::memset(port.signal.buffer->s, 0, sizeof(port.signal.buffer->s));
}

namespace {
// Written by the thread that sets the engine's rate, read by every module.
std::atomic<float> gSampleRate{44100.0f};
std::atomic<float> gSamplesPerMs{44.1f};
std::atomic<float> gSamplePeriod{1.0f / 44100.0f};
} // namespace

void SetEngineSampleRate(float rate)
{
    // Written as a negation so that NaN is turned away along with zero and negative rates.
    if (!(rate > 0.0f))
        return;
    gSampleRate.store(rate, std::memory_order_relaxed);
    gSamplesPerMs.store(rate / 1000.0f, std::memory_order_relaxed);
    gSamplePeriod.store(1.0f / rate, std::memory_order_relaxed);
}

RateValues EngineRate()
{
    return {gSampleRate.load(std::memory_order_relaxed), gSamplesPerMs.load(std::memory_order_relaxed),
            gSamplePeriod.load(std::memory_order_relaxed)};
}

// At 44.1 samples per ms, 1 ms gives 1 - e^(-1/44.1), about 0.0224. A time of 0 gives 1, a jump
// straight to the target.
float SampleCoefficient(const RateValues& rate, float ms)
{
    return static_cast<float>(1.0 - std::exp(-1.0 / (static_cast<double>(rate.samplesPerMs) * ms)));
}

// One step with this coefficient covers the same distance as 32 steps of the per-sample one.
float BlockCoefficient(const RateValues& rate, float ms)
{
    return static_cast<float>(1.0 -
                              std::exp(-static_cast<double>(kBlock) / (static_cast<double>(rate.samplesPerMs) * ms)));
}

float SampleCoefficient(float ms)
{
    return SampleCoefficient(EngineRate(), ms);
}

float BlockCoefficient(float ms)
{
    return BlockCoefficient(EngineRate(), ms);
}

float PitchRatioCutoff(float semitones)
{
    return Norvane::dsp::SemitonesToRatio(semitones);
}

float PitchRatioRate(float semitones)
{
    // NaN also fails this test and gets the lowest ratio.
    if (!(semitones >= -120.0f))
        return Norvane::dsp::SemitonesToRatio(-120.0f);
    if (semitones > 120.0f)
        return Norvane::dsp::SemitonesToRatio(120.0f);
    const float whole = std::floor(semitones);
    const float weight = semitones - whole;
    const float ratio = Norvane::dsp::SemitonesToRatio(whole);
    if (weight == 0.0f)
        return ratio;
    // Linear between whole semitones: 0.5 gives about 1.0297, where the exact power is 1.0293.
    return ratio + (Norvane::dsp::SemitonesToRatio(whole + 1.0f) - ratio) * weight;
}

void CGlobalValue::Notify() const
{
    for (int32_t i = 0; i < mListenerCount; ++i)
        if (mListeners[i])
            mListeners[i]->OnGlobalValue(mValue);
}

void CGlobalVR::SetSampleRate(float rate)
{
    mSampleRate = rate;
    mSamplePeriod = 1.0f / rate;
    Notify();
}

void CGlobalVR::SetSamplePeriod(float period)
{
    mSamplePeriod = period;
    mSampleRate = 1.0f / period;
    Notify();
}

// Listeners are kept as bare pointers and not checked for duplicates: one added twice is told
// twice.
bool CGlobalVR::AddListener(CGlobalValueListener* listener)
{
    if (mListenerCount >= kMaxListeners)
        return false;
    mListeners[mListenerCount++] = listener;
    return true;
}

const CGlobalVR kGlobalVR;

} // namespace Norvane::Orrery
