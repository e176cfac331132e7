/*
 * Computes one value per waveform and block for CLfo, and one sine value per step for CTableOsc,
 * from tables built once and shared by the process. CLfo's rate and shape setters just store a
 * value and mark it dirty; RenderLfo acts on it later, working through level, rate, slopes and
 * then waveforms. Acquiring and releasing outputs moves the switch counts that decide which
 * waveforms are computed, and a use count that stops rendering at zero. CTableOsc holds no
 * buffers: it must be initialised before it is stepped.
 */
#include "voice/Lfo.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace Norvane::Orrery {

namespace {

struct SineTables {
    std::array<float, kSineTableSize + 1> engine;    // six decimals, guard 0
    std::array<float, CTableOsc::kSize + 1> osc;      // exact, guard = entry 0
    std::array<float, CTableOsc::kSize> exp4;         // 4^((2k - 8190) / 8190)
    SineTables()
    {
        // One loop can fill both sine tables because kSineTableSize and CTableOsc::kSize are both
        // 8192; they have to change together.
        for (int i = 0; i < kSineTableSize; ++i) {
            const double s = std::sin(2.0 * M_PI * i / kSineTableSize);
            engine[i] = static_cast<float>(std::round(s * 1e6) / 1e6);
            osc[i] = static_cast<float>(s);
        }
        engine[kSineTableSize] = 0.0f;
        osc[CTableOsc::kSize] = osc[0];
        // Entry 0 holds 4^-1 = 0.25, entry 4095 holds 1 and entry 8190 holds 4.
        for (int k = 0; k < CTableOsc::kSize; ++k)
            exp4[k] = static_cast<float>(std::pow(4.0, (2.0 * k - 8190.0) / 8190.0));
    }
};

const SineTables& Tables()
{
    // The first caller builds the tables and any other thread arriving meanwhile waits, hence the
    // early call in InitLfo.
    static const SineTables tables;
    return tables;
}

} // namespace

const float* EngineSineTable()
{
    return Tables().engine.data();
}

const float* CTableOsc::SineTable()
{
    return Tables().osc.data();
}

const float* CTableOsc::ExpTable()
{
    return Tables().exp4.data();
}

// ---------------------------------------------------------------- CLfo

void CLfo::InitLfo(BufferPool* pool)
{
    *this = CLfo{};
    mPool = pool;
    EngineSineTable(); // build the shared table outside the audio thread
    const float samplesPerMs = std::max(SamplesPerMs(), 1e-3f);
    // The share of the remaining distance covered per block: with 32-sample blocks at 44.1 samples
    // per ms, 1 - exp(-32 / 352.8) is about 0.087.
    mLevelCoef = 1.0f - std::exp(-static_cast<float>(kBlock) / (samplesPerMs * 8.0f));
    mRate = mFreeRate;
    mPeriod = 1.0f / mRate;
    RecomputeSlopes();
}

// Has to be called after a change of engine rate: RenderLfo reads the sample period afresh but
// keeps using the stored level coefficient.
void CLfo::RecomputeLevelCoefficient()
{
    const float samplesPerMs = std::max(SamplesPerMs(), 1e-3f);
    mLevelCoef = 1.0f - std::exp(-static_cast<float>(kBlock) / (samplesPerMs * 8.0f));
}

void CLfo::SetFreeRate(float rate)
{
    mFreeRate = rate;
    mRateDirty = true;
}

void CLfo::SetTempo(float bpm)
{
    mTempo = bpm;
    mRateDirty = true;
}

void CLfo::SetSyncRatio(float ratio)
{
    mSyncRatio = ratio;
    mRateDirty = true;
}

void CLfo::SetSync(bool sync)
{
    mSync = sync;
    mRateDirty = true;
}

void CLfo::SetShape(float shape)
{
    mShape = std::clamp(shape, 0.001f, 0.999f);
    mRateDirty = true;
}

// Sets counts outright, without touching the use count. Square, saw and triangle are rendered only
// while the ramp count (4) is above zero too.
void CLfo::SetSwitch(int32_t which, int32_t count)
{
    count = std::max(count, 0);
    switch (which) {
    case kSine: mSineOn = count; break;
    case kSquare: mSquareOn = count; break;
    case kSaw: mSawOn = count; break;
    case kTriangle: mTriangleOn = count; break;
    case 4: mRampOn = count; break;
    default: break;
    }
}

PortSignal* CLfo::AcquireLfoOutput(int32_t kind)
{
    // Kind 4 is refused here: slot 4 belongs to the sum, which is asked for as kSum.
    if (!mPool || kind < kSine || (kind > kTriangle && kind != kSum))
        return nullptr;
    PortSignal* signal = AcquireOutput(*mPool, mOut[Slot(kind)]);
    if (!signal)
        return nullptr;
    signal->sourceKind = kSourceSignal;
    // Counted only once a buffer is secured. The three ramp waveforms also hold the ramp
    // generator; the sum switches nothing on and adds up whatever is running.
    switch (kind) {
    case kSine: ++mSineOn; break;
    case kSquare: ++mSquareOn; ++mRampOn; break;
    case kSaw: ++mSawOn; ++mRampOn; break;
    case kTriangle: ++mTriangleOn; ++mRampOn; break;
    default: break;
    }
    ++mUseCount;
    mRunning = true;
    mNeedsClear = true;
    return signal;
}

void CLfo::ReleaseLfoOutput(int32_t kind)
{
    if (!mPool || kind < kSine || (kind > kTriangle && kind != kSum))
        return;
    OutputPort& port = mOut[Slot(kind)];
    // A surplus release stops here, so it cannot take away counts held by other users.
    if (port.refCount <= 0)
        return;
    ReleaseOutput(*mPool, port);
    auto down = [](int32_t& n) { n = std::max(n - 1, 0); };
    switch (kind) {
    case kSine: down(mSineOn); break;
    case kSquare: down(mSquareOn); down(mRampOn); break;
    case kSaw: down(mSawOn); down(mRampOn); break;
    case kTriangle: down(mTriangleOn); down(mRampOn); break;
    default: break;
    }
    if (--mUseCount <= 0) {
        mUseCount = 0;
        mRunning = false;
    }
}

InputList<CLfo::kListCapacity>* CLfo::List(int32_t list, int32_t voice)
{
    if (list != kLevelList && list != kRateList)
        return nullptr;
    if (voice < 0)
        return list == kLevelList ? &mLevelMain : &mRateMain;
    if (voice >= kVoiceLists)
        return nullptr;
    return list == kLevelList ? &mLevelVoice[voice] : &mRateVoice[voice];
}

int CLfo::AddLfoInput(int32_t list, const PortSignal* source, int32_t id, int32_t voice)
{
    auto* l = List(list, voice);
    return l ? l->Add(source, id) : 1;
}

void CLfo::RemoveLfoInput(int32_t list, int32_t id, int32_t voice)
{
    if (auto* l = List(list, voice))
        l->Remove(id);
}

void CLfo::SetLfoAmount(int32_t list, int32_t id, float amount, int32_t voice)
{
    if (auto* l = List(list, voice))
        l->SetAmountAll(id, amount);
}

// Synced, a ratio of 2 at 120 bpm gives 2 x 120 / 60 = 4 Hz. A negative ratio divides instead: -4
// at 120 bpm gives 120 / 60 / 4 = 0.5 Hz.
float CLfo::BaseRate() const
{
    if (!mSync)
        return mFreeRate;
    if (mSyncRatio >= 0.0f)
        return mSyncRatio * mTempo / 60.0f;
    return (-1.0f / 60.0f / mSyncRatio) * mTempo;
}

// Needs mPeriod to be 1 / mRate already; the rate then cancels out of the high threshold, which
// depends on the shape alone. At shape 0.5 both slopes are 4 x rate and the threshold is 2 - 2 =
// 0.
void CLfo::RecomputeSlopes()
{
    const double s = mShape;
    mLowThreshold = -1.0;
    mDownslope = 2.0 * mRate / (1.0 - s);
    mUpslope = 2.0 * mRate / s;
    mHighThreshold = 2.0 - mDownslope * mPeriod * s;
    mRateDirty = false;
}

void CLfo::Fill(OutputPort& port, float value)
{
    if (port.refCount > 0 && port.signal.buffer)
        std::fill(port.signal.buffer->s, port.signal.buffer->s + kBlock, value);
}

void CLfo::RenderLfo(int32_t voice)
{
    if (!mRunning) {
        mNeedsClear = false;
        return;
    }
    const bool perVoice = voice >= 0 && voice < kVoiceLists;
    float target = mBaseLevel + mLevelMain.Sum();
    float m = mRateMain.Sum();
    if (perVoice) {
        target += mLevelVoice[voice].Sum();
        m += mRateVoice[voice].Sum();
    }
    mLevelTarget = target;
    mLevel -= (mLevel - mLevelTarget) * mLevelCoef;
    // Cuts off the endless exponential tail before it reaches denormal floats, which are slow on
    // many processors.
    if (std::fabs(mLevel) < 1e-20f)
        mLevel = 0.0f;

    const float base = BaseRate();
    if (m == 0.0f && !(perVoice && mRateVoice[voice].count > 0)) {
        if (mRateDirty) {
            mRate = base;
            mPeriod = 1.0f / mRate;
        }
    } else {
        // A modulation sum of 0.5 multiplies the base rate by 16, and -0.5 divides it by 16.
        mRate = base * std::pow(256.0f, m);
        mPeriod = 1.0f / mRate;
        mRateDirty = true;
    }
    // A stopped or negative rate would give infinite slopes: hold a crawl.
    if (!(mRate >= 1e-6f)) {
        // The negated comparison above is also true for NaN, so that ends up here as well.
        mRate = 1e-6f;
        mPeriod = 1.0f / mRate;
    }
    if (mRate > kMaxRate) {
        mRate = kMaxRate;
        mPeriod = 1.0f / kMaxRate;
    }
    // Comes after both limits so that the slopes are built from the rate really used.
    if (mRateDirty)
        RecomputeSlopes();

    // Seconds per block. At 44.1 kHz and 1 Hz, a 32-sample block moves the sine phase by about 5.9
    // table entries.
    const double dt = kBlock * EngineRate().samplePeriod;
    float sine = 0.0f, saw = 0.0f, square = 0.0f, triangle = 0.0f;
    if (mSineOn > 0) {
        const float size = static_cast<float>(kSineTableSize);
        const float next = mSinePhase + static_cast<float>(dt * mRate * kSineTableSize);
        mSinePhase = next - size * std::trunc(next / size);
        // The read position is the phase times the level; wrapped into the
        // table so a level above 1 (or below 0) never reads past its end.
        float position = std::fmod(mSinePhase * mLevel, size);
        if (position < 0.0f)
            position += size;
        int i = static_cast<int>(position);
        // Adding 8192 to a tiny negative position can round to exactly 8192; with the index held
        // at 8191 the fraction becomes 1 and the guard entry is read.
        if (i >= kSineTableSize)
            i = kSineTableSize - 1;
        const float f = position - static_cast<float>(i);
        const float* table = EngineSineTable();
        sine = table[i] + f * (table[i + 1] - table[i]);
        Fill(mOut[Slot(kSine)], sine);
    }
    if (mRampOn > 0) {
        mRamp -= dt * mDownslope;
        if (!mRising) {
            mTriangle = mRamp;
            if (mRamp < mLowThreshold) {
                mRising = true;
                mSquare = 0.0f;
                // Adding 2 instead of restarting at 1 keeps the overshoot: -1.03 becomes 0.97, so
                // no time is lost at the wrap.
                mRamp += 2.0;
                if (mRecomputeAtWrap) {
                    RecomputeSlopes();
                    mRecomputeAtWrap = false;
                }
            }
        }
        // Not an else: the rise starts in the same block as the wrap. At shape 0.5 the triangle
        // climbs from -1 to 0 while the ramp falls from 1 to 0, then follows the ramp down again.
        if (mRising) {
            mTriangle += dt * mUpslope;
            if (mRamp < mHighThreshold) {
                mTriangle = mRamp;
                mSquare = 1.0f;
                mRising = false;
            }
        }
        if (mSawOn > 0) {
            const float r = static_cast<float>(mRamp);
            // With a scale of 1, unipolar runs from 0 to the level and bipolar from minus the
            // level to plus the level.
            saw = mSawUnipolar ? (r * mSawScale + 1.0f) * 0.5f * mLevel : mLevel * r * mSawScale;
            Fill(mOut[Slot(kSaw)], saw);
        }
        if (mSquareOn > 0) {
            square = mSquareUnipolar ? mSquare * mLevel : (mSquare - 0.5f) * mLevel * 2.0f;
            Fill(mOut[Slot(kSquare)], square);
        }
        if (mTriangleOn > 0) {
            triangle = (static_cast<float>(mTriangle) + 0.5f) * mLevel * 0.8f;
            Fill(mOut[Slot(kTriangle)], triangle);
        }
    }
    Fill(mOut[Slot(kSum)], (mSineOn > 0 ? sine : 0.0f) + saw + square + triangle);
}

// ---------------------------------------------------------------- CTableOsc

int CTableOsc::InitTableOsc(float callRate)
{
    mCallRate = callRate > 0.0f ? callRate : 1.0f;
    mCallPeriod = 1.0f / mCallRate;
    // Any frequency or phase set earlier is lost, so SetFrequency belongs after this call.
    mFrequency = 0.1f;
    mPhase = 0.0f;
    mValue = 0.0f;
    mSine = SineTable();
    mExp = ExpTable();
    mReady = mSine && mExp;
    return mReady ? 0 : 1;
}

void CTableOsc::AdvanceTableOsc(int steps)
{
    if (!mReady || steps <= 0)
        return;
    // The phase is advanced step by step because one large addition would round differently from
    // separate StepTableOsc calls.
    for (int n = 0; n < steps - 1; ++n)
        AdvancePhase();
    StepTableOsc();
}

void CTableOsc::AdvancePhase()
{
    mPhase += static_cast<float>(kSize) * mCallPeriod * mFrequency;
    // A phase between 8191 and 8192 goes below zero here and is brought back below: 8191.5 becomes
    // -0.5, then 8191.5 again. It then interpolates between the last entry and the guard.
    while (mPhase > static_cast<float>(kMask))
        mPhase -= static_cast<float>(kSize);
    if (mPhase < 0.0f)
        mPhase += static_cast<float>(kSize) * std::ceil(-mPhase / kSize);
}

float CTableOsc::StepTableOsc()
{
    if (!mReady)
        return 0.0f;
    AdvancePhase();
    int i = static_cast<int>(mPhase);
    i = std::clamp(i, 0, kMask);
    const float f = mPhase - static_cast<float>(i);
    mValue = (1.0f - f) * mSine[i] + f * mSine[i + 1];
    return mValue;
}

float CTableOsc::ExpOf(float v) const
{
    if (!mReady)
        return 1.0f;
    const float position = std::clamp(v, -1.0f, 1.0f) * 4095.0f + 4095.0f;
    int i = static_cast<int>(position);
    // The last index allowed is 8190, so that i + 1 stays inside a table without a guard. For
    // example v = 0.5 gives position 6142.5 and a result of about 2.
    i = std::clamp(i, 0, kSize - 2);
    const float f = position - static_cast<float>(i);
    return mExp[i] + f * (mExp[i + 1] - mExp[i]);
}

} // namespace Norvane::Orrery
