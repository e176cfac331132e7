#include "Instance.h"

#include "EngineFormat.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace Norvane::ModelEngine {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr float kSilence = 1.0e-5f; // -100 dB: a voice below it is freed

// Copies a text into a fixed field, always terminated.
template <size_t N> void CopyText(char (&to)[N], const char* from)
{
    size_t i = 0;
    for (; from && from[i] && i + 1 < N; ++i)
        to[i] = from[i];
    to[i] = 0;
}

float Clamp(float v, float lo, float hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

// A smooth odd saturation, exact 1 beyond |u| = 3.
inline float Soft(float u)
{
    if (u > 3.0f)
        return 1.0f;
    if (u < -3.0f)
        return -1.0f;
    const float u2 = u * u;
    return u * (27.0f + u2) / (27.0f + 9.0f * u2);
}

// One block of a trapezoidal state-variable filter over x: gw is the
// prewarped gain tan(pi fc / rate), k its damping (1/Q); band and low carry the
// filter's states from block to block. out(v1, v2, in) gives each output
// sample from the band and low outputs and the input sample.
template <typename Out>
void RunStateVariable(float* x, int32_t frames, float gw, float k, float& band, float& low, Out out)
{
    const float a1 = 1.0f / (1.0f + gw * (gw + k)), a2 = gw * a1, a3 = gw * a2;
    float ic1 = band, ic2 = low; // in registers while the block runs
    for (int32_t i = 0; i < frames; ++i) {
        const float v3 = x[i] - ic2;
        const float v1 = a1 * ic1 + a2 * v3;
        const float v2 = ic2 + a2 * ic1 + a3 * v3;
        ic1 = 2.0f * v1 - ic1;
        ic2 = 2.0f * v2 - ic2;
        x[i] = out(v1, v2, x[i]);
    }
    band = ic1, low = ic2;
}

// Whether every sample of both channels is a positive zero (the bits, so a
// negative zero or a NaN counts as sound).
inline bool ZeroBits(const float* left, const float* right, int32_t frames)
{
    uint32_t any = 0;
    for (int32_t i = 0; i < frames; ++i) {
        uint32_t l = 0, r = 0;
        std::memcpy(&l, left + i, sizeof(l));
        std::memcpy(&r, right + i, sizeof(r));
        any |= l | r;
    }
    return any == 0;
}

// A state-variable filter whose states are zero gives zeros for zeros in and
// keeps zero states (positive zeros, as running it leaves them): such a block
// need not run, nor its coefficients be worked out.
inline bool FilterRests(const float* left, const float* right, int32_t frames, float (&band)[2], float (&low)[2],
                        bool silent)
{
    if (band[0] != 0.0f || band[1] != 0.0f || low[0] != 0.0f || low[1] != 0.0f ||
        (!silent && !ZeroBits(left, right, frames)))
        return false;
    band[0] = band[1] = low[0] = low[1] = 0.0f;
    return true;
}

// The rate the clavichord's string was voiced at.
constexpr double kStringVoicingRate = 48000.0;

inline float NextNoise(uint32_t& state)
{
    state = state * 196314165u + 907633515u;
    return float(int32_t(state)) * (1.0f / 2147483648.0f);
}

// Keeps the floating-point control of the caller; flushes denormals meanwhile.
class DenormalGuard {
  public:
    DenormalGuard()
    {
#if defined(__SSE__)
        mSaved = _mm_getcsr();
        _mm_setcsr(mSaved | 0x8040);
#endif
    }
    ~DenormalGuard()
    {
#if defined(__SSE__)
        _mm_setcsr(mSaved);
#endif
    }

  private:
    unsigned int mSaved = 0;
};

} // namespace

void TraceRing::Push(int32_t type, const char* id, const char* message)
{
    const uint32_t write = mWrite.load(std::memory_order_relaxed);
    if (write - mRead.load(std::memory_order_acquire) >= kSize)
        return; // full: the oldest traces are kept
    PendingTrace& slot = mSlots[write % kSize];
    slot.mType = type;
    CopyText(slot.mId, id);
    CopyText(slot.mMessage, message);
    mWrite.store(write + 1, std::memory_order_release);
}

bool TraceRing::Pop(PendingTrace& out)
{
    const uint32_t read = mRead.load(std::memory_order_relaxed);
    if (read == mWrite.load(std::memory_order_acquire))
        return false;
    out = mSlots[read % kSize];
    mRead.store(read + 1, std::memory_order_release);
    return true;
}

Instance::Instance(const FlavourInfo& info, VleTraceCallback trace) : mInfo(info), mTrace(trace)
{
    std::memcpy(mParams, info.mDefaults, sizeof(mParams));
    if (info.mFlavour == Flavour::kClavichord) {
        mStringMemory = Norvane::MappedBlock<float>(size_t(kMaxVoices) * kStringLength);
        for (int32_t v = 0; v < kMaxVoices; ++v)
            mVoices[v].mLine = mStringMemory.get() + size_t(v) * kStringLength;
    }
    // Reverb lines for the largest rate; lengths in seconds, the right side a little longer.
    static constexpr double kCombSeconds[kCombs] = {0.0297, 0.0371, 0.0411, 0.0437};
    static constexpr double kAllPassSeconds[kAllPasses] = {0.0050, 0.0017};
    size_t total = 0;
    for (int32_t side = 0; side < 2; ++side) {
        for (int32_t c = 0; c < kCombs; ++c)
            total += size_t(std::ceil((kCombSeconds[c] + 0.0011 * side) * kMaxRate)) + 1;
        for (int32_t a = 0; a < kAllPasses; ++a)
            total += size_t(std::ceil((kAllPassSeconds[a] + 0.0003 * side) * kMaxRate)) + 1;
    }
    mReverbMemory = new float[total]();
    mReverbSize = total;
    float* at = mReverbMemory;
    for (int32_t side = 0; side < 2; ++side) {
        for (int32_t c = 0; c < kCombs; ++c) {
            mComb[side][c] = at;
            at += size_t(std::ceil((kCombSeconds[c] + 0.0011 * side) * kMaxRate)) + 1;
        }
        for (int32_t a = 0; a < kAllPasses; ++a) {
            mAllPass[side][a] = at;
            at += size_t(std::ceil((kAllPassSeconds[a] + 0.0003 * side) * kMaxRate)) + 1;
        }
    }
    mControlsDirty = true;
    UpdateControls();
}

Instance::~Instance()
{
    delete[] mReverbMemory;
}

double Instance::Rate() const
{
    return Clamp(mParams[mInfo.mRate], float(kMinRate), float(kMaxRate));
}

int32_t Instance::PoolSize() const
{
    const float voices = Clamp(mParams[mInfo.mVoices], 1.0f, float(kMaxVoices));
    return int32_t(std::lround(voices));
}

int32_t Instance::SetAudioFormat(const VleMessageBlock& block)
{
    if (block.mInt30 < kMinRate || block.mInt30 > kMaxRate || block.mInt34 != 2 || block.mInt40 < 1 ||
        block.mInt40 > kVleMaxFrames)
        return 1;
    Stop();
    mParams[mInfo.mRate] = float(block.mInt30);
    mControlsDirty = true;
    return kVleAccepted;
}

int32_t Instance::GetParameter(VleMessageBlock& block) const
{
    if (block.mInt30 < 0 || block.mInt30 >= kVleParameterCount) {
        block.mValue = 0.0f;
        return 1;
    }
    block.mValue = mParams[block.mInt30];
    return kVleAccepted;
}

void Instance::SetValue(int32_t index, float value)
{
    const float old = mParams[index];
    mParams[index] = value;
    mControlsDirty = true;
    const bool rose = old > 0.5f && value <= 0.5f;
    // The sostenuto pedal catches the notes that ring as it goes down (their
    // keys are down, or the sustain pedal holds them), and lets them go as it
    // rises.
    if (index == mInfo.mSostenuto && old <= 0.5f && value > 0.5f)
        for (Voice& voice : mVoices)
            voice.mCaught = voice.mState == Voice::kHeld || voice.mState == Voice::kSustained;
    if ((index == mInfo.mSustain || index == mInfo.mSostenuto) && rose) {
        for (Voice& voice : mVoices) {
            if (index == mInfo.mSostenuto)
                voice.mCaught = false;
            if (voice.mState == Voice::kSustained && !HeldByPedal(voice))
                ReleaseVoice(voice, 0.0);
        }
    }
    // The pedal's mechanism thumps when it goes down and when it comes up.
    if (index == mInfo.mSustain && mInfo.mPedalNoise >= 0 && (old > 0.5f) != (value > 0.5f))
        mPedalNoise = 0.01f * std::pow(10.0f, Clamp(mParams[mInfo.mPedalNoise], -20.0f, 25.0f) / 20.0f);
}

int32_t Instance::SetParameter(const VleMessageBlock& block)
{
    if (block.mInt30 < 0 || block.mInt30 >= kVleParameterCount || !std::isfinite(block.mValue))
        return 1;
    SetValue(block.mInt30, block.mValue);
    return kVleAccepted;
}

int32_t Instance::LoadPreset(const VleMessageBlock& block)
{
    const auto* data = static_cast<const uint8_t*>(block.mPointer0);
    const int32_t size = block.mInt30;
    const int32_t flag = block.mInt34;
    FormatHeader header{};
    const char* fault = nullptr;
    if (flag != 0 && flag != 1)
        fault = "unknown load flag";
    else if (!data || size < int32_t(kHeaderSize))
        fault = "blob too short";
    else if (!ReadHeader(data, size_t(size), header))
        fault = "blob shorter than its pairs";
    else if (!SameMagic(header.mMagic, mInfo.mPresetMagic) || header.mTag != mInfo.mTag)
        fault = "bad magic";
    for (uint32_t i = 0; !fault && i < header.mCount; ++i) {
        int32_t index;
        float value;
        ReadPair(data, i, index, value);
        if (index < 0 || index >= kVleParameterCount)
            fault = "parameter index out of range";
        else if (!std::isfinite(value))
            fault = "parameter value not finite";
    }
    if (fault) {
        mTraces.Push(2, "LoadPreset", fault);
        return 1;
    }
    if (flag == 0) {
        // The defaults, but the rate and block size stay those of the format.
        const float rate = mParams[mInfo.mRate];
        const float blockSize = mInfo.mBlockSize >= 0 ? mParams[mInfo.mBlockSize] : 0.0f;
        for (int32_t i = 0; i < kVleParameterCount; ++i)
            SetValue(i, mInfo.mDefaults[i]);
        mParams[mInfo.mRate] = rate;
        if (mInfo.mBlockSize >= 0)
            mParams[mInfo.mBlockSize] = blockSize;
    }
    for (uint32_t i = 0; i < header.mCount; ++i) {
        int32_t index;
        float value;
        ReadPair(data, i, index, value);
        SetValue(index, value);
    }
    return kVleAccepted;
}

void Instance::ReleaseVoice(Voice& voice, double seconds)
{
    if (voice.mState == Voice::kFree)
        return;
    if (seconds <= 0.0) {
        seconds = mInfo.mFlavour == Flavour::kTine ? 0.06 : (mInfo.mFlavour == Flavour::kReed ? 0.05 : 0.03);
        // Dampers set further from the tines take longer to stop them.
        if (mInfo.mDamper >= 0)
            seconds *= 1.0 + 5.0 * Clamp(mParams[mInfo.mDamper], 0.0f, 1.0f);
        // The key coming back knocks, at a level of its own relative to the note.
        if (mInfo.mReleaseNoise >= 0 && voice.mState != Voice::kReleased)
            voice.mReleaseNoise =
                voice.mAmplitude * 0.05f * std::pow(10.0f, Clamp(mParams[mInfo.mReleaseNoise], -20.0f, 25.0f) / 20.0f);
    }
    voice.mState = Voice::kReleased;
    voice.mReleaseTau = voice.mReleaseTau > 0.0 ? std::min(voice.mReleaseTau, seconds) : seconds;
}

void Instance::StartVoice(Voice& voice, int32_t note, float velocity)
{
    if (voice.mState == Voice::kFree)
        ++mActive;
    const float v = Clamp(velocity, 0.0f, 1.0f);
    // Hammer hardness across the dynamics: piano, mezzo, forte.
    const float p = Param(mInfo.mHardness[0], 1.0f), m = Param(mInfo.mHardness[1], 1.0f),
                f = Param(mInfo.mHardness[2], 1.0f);
    const float hardness = Clamp(v < 0.5f ? p + (m - p) * v * 2.0f : m + (f - m) * (v - 0.5f) * 2.0f, 0.0f, 2.0f);
    // Levels leave headroom for ten-note chords at full velocity (the tine's processor adds 12 dB).
    const float base = mInfo.mFlavour == Flavour::kTine ? 0.035f : (mInfo.mFlavour == Flavour::kReed ? 0.1f : 0.3f);
    voice.mState = Voice::kHeld;
    voice.mNote = note;
    voice.mVelocity = v;
    voice.mAge = ++mAgeCounter;
    // Under the soft pedal a note sounds 6 dB softer and darker.
    const bool soft = PedalDown(mInfo.mSoft);
    voice.mAmplitude = base * std::pow(v, mGamma) * (soft ? 0.5f : 1.0f);
    voice.mBright = Clamp(0.15f + 0.45f * v * hardness, 0.0f, 1.0f) * (soft ? 0.7f : 1.0f);
    voice.mCaught = false;
    voice.mEnvelope = 1.0;
    voice.mRelease = 1.0;
    voice.mReleaseTau = 0.0;
    voice.mX1 = 1.0, voice.mY1 = 0.0, voice.mX2 = 1.0, voice.mY2 = 0.0;
    voice.mPartial = 1.0;
    voice.mStrike = 1.0;
    voice.mClick = 0.35f * Clamp(Param(mInfo.mHammerNoise, 1.0f), 0.0f, 3.0f) * (0.3f + 0.7f * v);
    voice.mClickState = 0.0f;
    // The same key struck alike sounds alike: the noise of its strike depends
    // on the key alone.
    voice.mNoise = 0x9E3779B9u ^ (uint32_t(note) * 2654435761u);
    voice.mLevel = voice.mAmplitude;
    voice.mLoop = 0.0f;
    voice.mExciteState = 0.0f;
    voice.mReleaseNoise = voice.mReleaseNoiseState = 0.0f;
    voice.mBite = 1.0f;
    // A harder hammer, and a harder blow, sets more of the reed's upper
    // harmonics sounding at the strike.
    voice.mHammerAttack = Clamp(v * hardness / 1.2f, 0.0f, 1.0f);
    voice.mWrite = 0;
    voice.mExcite = 0;
    if (voice.mLine)
        voice.mExcite = -1; // the string is cleared and plucked at its first chunk, when the rate is known
}

int32_t Instance::NoteOn(int32_t note, float velocity)
{
    if (note < 0 || note > 127 || !std::isfinite(velocity) || velocity < 0.0f || velocity > 1.0f)
        return 1;
    if (velocity == 0.0f)
        return NoteOff(note);
    if (mControlsDirty)
        UpdateControls();
    // A key struck again takes a voice of its own: the old one is damped, or
    // rings on under the sustain or sostenuto pedal until the pedal is lifted.
    for (Voice& voice : mVoices) {
        if (voice.mState == Voice::kFree || voice.mState == Voice::kReleased || voice.mNote != note)
            continue;
        if (HeldByPedal(voice))
            voice.mState = Voice::kSustained;
        else
            ReleaseVoice(voice, 0.02);
    }
    const int32_t pool = PoolSize();
    Voice* chosen = nullptr;
    for (int32_t i = 0; i < pool && !chosen; ++i)
        if (mVoices[i].mState == Voice::kFree)
            chosen = &mVoices[i];
    if (!chosen) {
        // The quietest voice of the pool; the oldest among equals.
        for (int32_t i = 0; i < pool; ++i) {
            Voice& voice = mVoices[i];
            if (!chosen || voice.mLevel < chosen->mLevel ||
                (voice.mLevel == chosen->mLevel && voice.mAge < chosen->mAge))
                chosen = &voice;
        }
    }
    StartVoice(*chosen, note, velocity);
    return kVleAccepted;
}

int32_t Instance::NoteOff(int32_t note)
{
    if (note < 0 || note > 127)
        return 1;
    for (Voice& voice : mVoices) {
        if (voice.mState != Voice::kHeld || voice.mNote != note)
            continue;
        if (HeldByPedal(voice))
            voice.mState = Voice::kSustained;
        else
            ReleaseVoice(voice, 0.0);
    }
    return kVleAccepted;
}

void Instance::Stop()
{
    for (Voice& voice : mVoices) {
        voice.mState = Voice::kFree;
        voice.mLevel = 0.0f;
    }
    mActive = 0;
    mWahLow[0] = mWahLow[1] = mWahBand[0] = mWahBand[1] = mWahFollow = 0.0f;
    mLoadLow[0] = mLoadLow[1] = mLoadBand[0] = mLoadBand[1] = 0.0f;
    mPedalNoise = mPedalState = 0.0f;
    mDcIn[0] = mDcIn[1] = mDcOut[0] = mDcOut[1] = 0.0f;
    if (mReverbTail) {
        std::memset(mReverbMemory, 0, sizeof(float) * mReverbSize);
        for (int32_t side = 0; side < 2; ++side)
            for (int32_t c = 0; c < kCombs; ++c)
                mCombFilter[side][c] = 0.0f;
        mReverbTail = false;
    }
}

void Instance::Damp()
{
    for (Voice& voice : mVoices)
        ReleaseVoice(voice, 0.008);
}

void Instance::UpdateControls()
{
    mControlsDirty = false;
    const double rate = Rate();
    if (rate != mRate) {
        mRate = rate;
        // Reverb lengths follow the rate inside the lines sized for the largest one.
        static constexpr double kCombSeconds[kCombs] = {0.0297, 0.0371, 0.0411, 0.0437};
        static constexpr double kAllPassSeconds[kAllPasses] = {0.0050, 0.0017};
        for (int32_t side = 0; side < 2; ++side) {
            for (int32_t c = 0; c < kCombs; ++c) {
                mCombLength[side][c] = std::max(1, int32_t((kCombSeconds[c] + 0.0011 * side) * rate));
                mCombPos[side][c] %= mCombLength[side][c];
            }
            for (int32_t a = 0; a < kAllPasses; ++a) {
                mAllPassLength[side][a] = std::max(1, int32_t((kAllPassSeconds[a] + 0.0003 * side) * rate));
                mAllPassPos[side][a] %= mAllPassLength[side][a];
            }
        }
    }
    mTuning = mInfo.mTuning >= 0 ? Clamp(mParams[mInfo.mTuning], 400.0f, 480.0f) : 440.0;
    mBendRatio = std::exp2(Clamp(mParams[mInfo.mBend], -200.0f, 200.0f) / 1200.0);
    mGain = mInfo.mVolume >= 0 ? std::pow(10.0f, Clamp(mParams[mInfo.mVolume], -96.0f, 12.0f) / 20.0f) : 1.0f;
    mGamma = 0.4f + Clamp(mParams[mInfo.mDynamics], 1.0f, 100.0f) / 50.0f;
}

int32_t Instance::Render(const VleMessageBlock& block)
{
    float* const* channels = static_cast<float* const*>(block.mPointer0);
    const int32_t frames = block.mInt30;
    if (!channels || frames < 1 || frames > kVleMaxFrames)
        return 1;
    float* left = channels[0];
    float* right = channels[1];
    if (!left || !right)
        return 1;
    DenormalGuard guard;
    for (int32_t done = 0; done < frames; done += kControlFrames) {
        const int32_t n = std::min(kControlFrames, frames - done);
        RenderChunk(left + done, right + done, n);
    }
    return kVleAccepted;
}

void Instance::RenderChunk(float* left, float* right, int32_t frames)
{
    std::memset(left, 0, sizeof(float) * size_t(frames));
    std::memset(right, 0, sizeof(float) * size_t(frames));
    if (mControlsDirty)
        UpdateControls();
    bool silent = true;
    if (mActive > 0) {
        for (Voice& voice : mVoices) {
            if (voice.mState == Voice::kFree)
                continue;
            silent = false;
            switch (mInfo.mFlavour) {
            case Flavour::kTine:
                RenderTine(voice, left, right, frames);
                break;
            case Flavour::kReed:
                RenderReed(voice, left, right, frames);
                break;
            case Flavour::kClavichord:
                RenderClavichord(voice, left, right, frames);
                break;
            }
            if (voice.mLevel < kSilence && voice.mClick < kSilence && voice.mReleaseNoise < kSilence &&
                voice.mExcite == 0) {
                voice.mState = Voice::kFree;
                --mActive;
            }
        }
    }
    Effects(left, right, frames, silent);
}

namespace {

// Per-sample factor of an exponential decay of `seconds` (time constant).
inline double DecayStep(double seconds, double rate)
{
    return std::exp(-1.0 / (seconds * rate));
}

// Gain at w (radians per sample) of the string's loop low-pass y += a (x - y).
inline double LoopLowPassGain(double a, double w)
{
    const double b = 1.0 - a;
    return a / std::sqrt(1.0 - 2.0 * b * std::cos(w) + b * b);
}

// The coefficient a whose loop low-pass has the gain (below 1) at w.
inline double LoopLowPassFor(double gain, double w)
{
    // a² = G²(1 - 2b cos w + b²) with b = 1 - a, a quadratic in b; its root in [0, 1).
    const double g2 = gain * gain;
    const double p = 1.0 - g2 * std::cos(w), q = 1.0 - g2;
    const double b = (p - std::sqrt(std::max(0.0, p * p - q * q))) / q;
    return std::clamp(1.0 - b, 0.0, 1.0);
}

} // namespace

void Instance::RenderTine(Voice& voice, float* left, float* right, int32_t frames)
{
    const double f = mTuning * std::exp2((voice.mNote - 69) / 12.0) * mBendRatio;
    const double w = 2.0 * kPi * std::min(f, 0.49 * mRate) / mRate;
    const double c1 = std::cos(w), s1 = std::sin(w);
    // The voicing of the spectrum profile: the bell partial's ratio, level and
    // decay, the fundamental's decay, and a second harmonic (bark).
    const int32_t v0 = mInfo.mVoicing;
    const double f2 = f * Clamp(Param(v0, 7.07f), 2.0f, 12.0f);
    const bool partialOn = f2 < 0.45 * mRate;
    const double w2 = partialOn ? 2.0 * kPi * f2 / mRate : 0.0;
    const double c2 = std::cos(w2), s2 = std::sin(w2);
    // The tonebar takes up the tine's motion at its fundamental: more
    // resonance, a stronger fundamental that rings longer.
    const double tonebar = 1.0 + 1.2 * (Clamp(Param(mInfo.mTonebar, 0.3f), 0.3f, 1.245f) - 0.3f);
    const double fundamental = 1.0 + 0.8 * (tonebar - 1.0) / 1.2;
    // Low tines ring longer; the partial dies within a few tens of milliseconds.
    const double tau = std::clamp(4.0 * std::exp2(-(voice.mNote - 60) / 24.0), 0.6, 9.0) * tonebar *
                       Clamp(Param(v0 + 3, 1.0f), 0.25f, 4.0f);
    const double dEnv = DecayStep(tau, mRate);
    const double dPartial =
        DecayStep((0.025 + 0.02 * (1.0 - voice.mBright)) * Clamp(Param(v0 + 2, 1.0f), 0.25f, 4.0f), mRate);
    const double dRelease = voice.mReleaseTau > 0.0 ? DecayStep(voice.mReleaseTau, mRate) : 1.0;
    // The knock rings for about 10 ms: long enough for its level to be heard.
    const float dClick = float(DecayStep(0.01, mRate));
    const float partialGain =
        partialOn ? (0.25f + 0.9f * voice.mBright) * Clamp(Param(v0 + 1, 1.0f), 0.0f, 4.0f) : 0.0f;
    const float bark = Clamp(Param(v0 + 4, 0.0f), 0.0f, 1.0f);
    // The strike: a harder hammer (and a harder blow) sets the tine's upper
    // modes ringing, a series of harmonics of ratio r falling off by r^k
    // that dies within about a tenth of a second. Its top harmonic stays
    // 60 dB down by 0.45 of the rate.
    const double bright = voice.mBright;
    const double strikeRatio =
        std::min(0.2 + 0.65 * bright, std::pow(0.001, std::min(f, 0.45 * mRate) / (0.45 * mRate)));
    // The voicing's partial level says how readily the upper modes speak.
    const double strikeGain =
        0.9 * bright * bright * (1.0 - strikeRatio) * Clamp(Param(v0 + 1, 1.0f), 0.0f, 2.0f);
    const double dStrike = DecayStep(0.04 + 0.1 * bright, mRate);
    // Pickup: closer means more drive; the axis offsets the tine from the
    // pole. A harder blow swings the tine further, deeper into the pickup's
    // curve: more overtones with velocity, and far more with the pickup near.
    const float drive = 1.2f / Clamp(Param(mInfo.mPickupDistance, 1.0f), 0.2f, 2.0f);
    const float offset = 0.6f * Clamp(Param(mInfo.mPickupAxis, 0.3f), 0.0f, 1.0f);
    const float rest = Soft(drive * offset);
    const float swing = 0.06f * (0.5f + 2.5f * voice.mVelocity);
    const float norm = 1.0f / (drive * swing);
    const float amp = voice.mAmplitude;
    const float pan = 0.5f + 0.3f * (voice.mNote - 64) / 64.0f;
    const float gl = std::sqrt(1.0f - pan), gr = std::sqrt(pan);
    double x1 = voice.mX1, y1 = voice.mY1, x2 = voice.mX2, y2 = voice.mY2;
    double env = voice.mEnvelope, partial = voice.mPartial, release = voice.mRelease, strike = voice.mStrike;
    float click = voice.mClick, clickState = voice.mClickState;
    uint32_t noise = voice.mNoise;
    const double r = strikeRatio, onePlusR2 = 1.0 + strikeRatio * strikeRatio;
    for (int32_t i = 0; i < frames; ++i) {
        const double nx1 = x1 * c1 - y1 * s1;
        y1 = x1 * s1 + y1 * c1;
        x1 = nx1;
        const double nx2 = x2 * c2 - y2 * s2;
        y2 = x2 * s2 + y2 * c2;
        x2 = nx2;
        env *= dEnv;
        partial *= dPartial;
        strike *= dStrike;
        release *= dRelease;
        // The hammer's knock: low-passed noise, short, heard beside the tine.
        clickState += 0.3f * (NextNoise(noise) - clickState);
        const float burst = clickState * click * 2.5f;
        click *= dClick;
        // sum over k of r^k sin(k theta), theta the fundamental's phase
        const double harmonics = r * y1 / (onePlusR2 - 2.0 * r * x1);
        const float tine = float((fundamental * y1 + bark * 2.0 * x1 * y1) * env + partialGain * y2 * partial +
                                 strikeGain * harmonics * strike * env) *
                           swing;
        const float out = ((Soft(drive * (tine + offset)) - rest) * norm + burst) * amp * float(release);
        left[i] += out * gl;
        right[i] += out * gr;
    }
    // Keep the phasors on the unit circle.
    const double r1 = 1.0 / std::sqrt(x1 * x1 + y1 * y1), r2 = 1.0 / std::sqrt(x2 * x2 + y2 * y2);
    voice.mX1 = x1 * r1, voice.mY1 = y1 * r1, voice.mX2 = x2 * r2, voice.mY2 = y2 * r2;
    voice.mEnvelope = env, voice.mPartial = partial, voice.mRelease = release, voice.mStrike = strike;
    voice.mClick = click, voice.mClickState = clickState, voice.mNoise = noise;
    voice.mLevel = float(env * release) * amp;
}

void Instance::RenderReed(Voice& voice, float* left, float* right, int32_t frames)
{
    // The engine-side vibrato: a few cents, on the tremolo's rate.
    const float depth = Clamp(Param(mInfo.mTremoloDepth, 0.0f), 0.0f, 1.0f);
    const double vibrato = std::exp2(depth * 0.08 * std::sin(mLfoPhase) / 12.0);
    // Stretched octaves: from the middle of the keyboard up sharp, down flat,
    // up to 5 cents an octave at full stretch.
    const double stretch = 2.5 * (Clamp(Param(mInfo.mStretch, 0.95f), 0.95f, 3.0f) - 0.95f);
    const double cents = stretch * (voice.mNote - 64) / 12.0;
    const double f = 440.0 * std::exp2((voice.mNote - 69) / 12.0 + cents / 1200.0) * mBendRatio * vibrato;
    const double w = 2.0 * kPi * std::min(f, 0.49 * mRate) / mRate;
    const double c1 = std::cos(w), s1 = std::sin(w);
    // Odd harmonics of a near-triangle, brighter with velocity and hardness, under the Nyquist limit.
    // The variation's voicing: brightness, decay, bark (even harmonics), the
    // bite of the attack (upper harmonics for the first tens of milliseconds)
    // and a level trim.
    const int32_t v0 = mInfo.mVoicing;
    const float voicedBright = Clamp(Param(v0, 1.0f), 0.25f, 2.0f);
    const float bite = Clamp(Param(v0 + 3, 0.0f), 0.0f, 2.0f) * voice.mBite;
    float weights[6];
    int32_t count = 0;
    const float held = Clamp((0.35f + 0.6f * voice.mBright) * voicedBright, 0.05f, 0.98f);
    // For the first tens of milliseconds the hammer's strike lets the
    // harmonics fall off more slowly, from the triangle's 1/h^2 towards 1/h
    // and nearly flat in tilt for the hardest blow, and they settle to the
    // reed's own tilt. The strike's harmonics share the held tone's peak
    // rather than adding to it: a harder hammer sounds brighter, not louder.
    const float attack = voice.mHammerAttack;
    const float bright = held + (std::max(held, 0.92f) - held) * attack;
    const float falloff = 2.0f - 0.8f * attack;
    float tilt = 1.0f, heldTilt = 1.0f, sum = 0.0f, heldSum = 0.0f;
    for (int32_t k = 0; k < 6; ++k) {
        const int32_t h = 2 * k + 1;
        if (f * h >= 0.45 * mRate)
            break;
        const float voiced = (k == 0 ? 1.0f : 2.5f) * (k >= 3 ? 1.0f + 3.0f * bite : 1.0f);
        weights[k] = ((k & 1) ? -1.0f : 1.0f) * tilt / std::pow(float(h), falloff) * voiced;
        sum += std::fabs(weights[k]);
        heldSum += heldTilt / float(h * h) * voiced;
        tilt *= bright;
        heldTilt *= held;
        ++count;
    }
    for (int32_t k = 0; k < count; ++k)
        weights[k] *= heldSum / sum;
    voice.mBite *= float(std::exp(-double(frames) / (0.03 * mRate)));
    voice.mHammerAttack *= float(std::exp(-double(frames) / (0.06 * mRate)));
    const float barkLevel = Clamp(Param(v0 + 2, 0.0f), 0.0f, 1.0f);
    const float trim = std::pow(10.0f, Clamp(Param(v0 + 4, 0.0f), -12.0f, 12.0f) / 20.0f);
    // The pickup: a reed swinging past it closer is heard louder, and off its
    // axis unevenly (even harmonics).
    const float distance = Clamp(Param(mInfo.mPickupDistance, 0.2f), 0.2f, 2.0f);
    const float drive = 0.05f / distance;
    const float offset = 1.2f * Clamp(Param(mInfo.mPickupAxis, 0.0f), 0.0f, 1.0f);
    const float rest = Soft(offset);
    const float slope = (Soft(offset + 1e-3f) - Soft(offset - 1e-3f)) / 2e-3f;
    const float pickup = std::pow(0.2f / distance, 0.35f) / (drive * std::max(slope, 0.05f));
    const float dReleaseNoise = float(DecayStep(0.01, mRate));
    const double tau =
        std::clamp(3.0 * std::exp2(-(voice.mNote - 60) / 24.0), 0.5, 7.0) * Clamp(Param(v0 + 1, 1.0f), 0.25f, 4.0f);
    const double dEnv = DecayStep(tau, mRate);
    const double dRelease = voice.mReleaseTau > 0.0 ? DecayStep(voice.mReleaseTau, mRate) : 1.0;
    const float dClick = float(DecayStep(0.002, mRate));
    const float amp = voice.mAmplitude;
    // Low keys a little to the left, high keys to the right.
    const float pan = 0.5f + 0.2f * (voice.mNote - 64) / 64.0f;
    const float gl = std::sqrt(1.0f - pan) * 1.4142f, gr = std::sqrt(pan) * 1.4142f;
    double x1 = voice.mX1, y1 = voice.mY1, env = voice.mEnvelope, release = voice.mRelease;
    float click = voice.mClick;
    float knock = voice.mReleaseNoise, knockState = voice.mReleaseNoiseState;
    uint32_t noise = voice.mNoise;
    for (int32_t i = 0; i < frames; ++i) {
        const double nx1 = x1 * c1 - y1 * s1;
        y1 = x1 * s1 + y1 * c1;
        x1 = nx1;
        env *= dEnv;
        release *= dRelease;
        // sin(h w t) by the Chebyshev recurrence from sin and cos of the fundamental.
        const float c = float(x1);
        float previous = 0.0f, current = float(y1), sum = 0.0f;
        for (int32_t k = 0; k < count; ++k) {
            sum += weights[k] * current;
            const float next = 2.0f * c * current - previous;
            previous = current;
            current = 2.0f * c * next - previous;
            previous = next;
        }
        sum += barkLevel * 2.0f * c * float(y1);
        const float n = NextNoise(noise) * click * 0.15f;
        click *= dClick;
        const float reed = sum * float(env) + n;
        const float heard = (Soft(drive * reed + offset) - rest) * pickup;
        // The knock: a dull thud of low-passed noise.
        knockState += 0.15f * (NextNoise(noise) - knockState);
        const float thud = knockState * knock * 4.0f;
        knock *= dReleaseNoise;
        const float out = heard * amp * trim * float(release) + thud * trim;
        left[i] += out * gl;
        right[i] += out * gr;
    }
    const double r1 = 1.0 / std::sqrt(x1 * x1 + y1 * y1);
    voice.mX1 = x1 * r1, voice.mY1 = y1 * r1;
    voice.mEnvelope = env, voice.mRelease = release, voice.mClick = click, voice.mNoise = noise;
    voice.mReleaseNoise = knock, voice.mReleaseNoiseState = knockState;
    voice.mLevel = float(env * release) * amp;
}

void Instance::RenderClavichord(Voice& voice, float* left, float* right, int32_t frames)
{
    const double f = mTuning * std::exp2((voice.mNote - 69) / 12.0) * mBendRatio;
    double period = mRate / f;
    // Strings below what the line holds sound octaves higher.
    while (period > kStringLength - 4)
        period *= 0.5;
    // Keys above what the rate carries keep the shortest string it holds.
    period = std::max(period, 3.0);
    const double w = 2.0 * kPi / period;
    const float mute = Clamp(Param(mInfo.mMute, 0.0f), 0.0f, 1.0f);
    double t60 = std::clamp(7.0 * std::exp2(-(voice.mNote - 48) / 20.0), 0.4, 12.0) * (1.0 - 0.9 * mute);
    if (voice.mReleaseTau > 0.0)
        t60 = std::min(t60, voice.mReleaseTau * 6.9);
    // The loss of one trip round the string at its fundamental, so that the
    // fundamental falls 60 dB in t60 whatever the pitch. The loop low-pass
    // takes its share first (brighter strings for harder tangents and
    // stronger notes); a high string, which makes many more trips a second,
    // has its low-pass opened until it takes at most half the loss, and a
    // flat gain below 1 takes the rest.
    const double tripGain = std::pow(10.0, -3.0 / (t60 * (mRate / period)));
    // The loop low-pass was voiced at 48 kHz: at another rate its pole keeps
    // the same time constant, so that a harmonic loses what it loses there
    // on each trip and the string keeps its colour.
    double a = 0.18 + 0.8 * voice.mBright;
    if (mRate != kStringVoicingRate)
        a = 1.0 - std::pow(1.0 - a, kStringVoicingRate / mRate);
    double lowPassGain = LoopLowPassGain(a, w);
    if (lowPassGain < std::sqrt(tripGain)) {
        a = LoopLowPassFor(std::sqrt(tripGain), w);
        lowPassGain = LoopLowPassGain(a, w);
    }
    const float g = float(std::min(tripGain / lowPassGain, std::sqrt(tripGain)));
    const double loopDelay = std::atan2((1.0 - a) * std::sin(w), 1.0 - (1.0 - a) * std::cos(w)) / w;
    const double delay = std::max(2.0, period - loopDelay);
    // The fraction of the delay by a first-order all-pass, tuned to give it
    // exactly at the fundamental: a linear interpolation would lose up to
    // 1 % a trip at the top of the keyboard, more than the string itself.
    const int32_t whole = int32_t(delay - 0.5);
    const double d = delay - whole; // 0.5 to 1.5
    double eta = std::sin((1.0 - d) * w * 0.5) / std::sin((1.0 + d) * w * 0.5);
    if (!(std::fabs(eta) < 0.9))
        eta = (1.0 - d) / (1.0 + d); // the low-frequency design, stable everywhere
    if (voice.mExcite < 0) {
        // A pluck: one period of noise, darker for soft notes, fed into a silent string.
        std::memset(voice.mLine, 0, sizeof(float) * kStringLength);
        voice.mExcite = std::max(1, int32_t(period));
        voice.mLoop = voice.mAllPassIn = voice.mAllPassOut = 0.0f;
        voice.mExciteDrawn = 0;
        voice.mExciteTime = 0.0;
        voice.mExciteState = voice.mExcitePrevious = 0.0f;
        voice.mThumpNoise = voice.mNoise ^ 0x5BD1E995u;
    }
    // The period of noise is drawn and filtered at the voicing rate and read
    // at this one between its draws, so every rate plucks the string with the
    // same sound (a draw for each sample of this rate gave another noise,
    // another set of harmonics and another level at each rate).
    const double exciteStep = kStringVoicingRate / mRate;
    const float exciteBright = 0.1f + 0.85f * voice.mBright;
    // Two pickups along the string, mic A near its end, mic C further in: each
    // hears the two travelling waves that meet under it, a comb whose notches
    // follow the pickup's place.
    const float micA = Clamp(Param(mInfo.mMicA, 0.7f), -1.0f, 1.0f);
    const float micC = Clamp(Param(mInfo.mMicC, 0.4f), -1.0f, 1.0f);
    const float norm = 0.5f / std::max(0.5f, std::fabs(micA) + std::fabs(micC));
    const int32_t tapA = std::max(1, int32_t(delay * 0.12)), tapC = std::max(1, int32_t(delay * 0.4));
    const float amp = voice.mAmplitude;
    float* line = voice.mLine;
    int32_t write = voice.mWrite;
    float loop = voice.mLoop, es = voice.mExciteState, esPrevious = voice.mExcitePrevious, peak = 0.0f;
    int32_t drawn = voice.mExciteDrawn;
    double exciteTime = voice.mExciteTime;
    uint32_t thumpNoise = voice.mThumpNoise;
    float apIn = voice.mAllPassIn, apOut = voice.mAllPassOut;
    int32_t excite = voice.mExcite;
    uint32_t noise = voice.mNoise;
    float click = voice.mClick;
    const float dClick = float(DecayStep(0.001, mRate));
    for (int32_t i = 0; i < frames; ++i) {
        int32_t r0 = write - whole;
        if (r0 < 0)
            r0 += kStringLength;
        const float x = line[r0];
        const float y = float(eta) * (x - apOut) + apIn;
        apIn = x;
        apOut = y;
        loop += float(a) * (y - loop);
        float in = g * loop;
        if (excite > 0) {
            exciteTime += exciteStep;
            while (drawn < exciteTime) {
                esPrevious = es;
                es += exciteBright * (NextNoise(noise) - es);
                NextNoise(noise); // the draw the thump once took between two of the string's
                ++drawn;
            }
            in += amp * (es - (es - esPrevious) * float(drawn - exciteTime));
            --excite;
        }
        line[write] = in;
        int32_t ia = write - tapA, ic = write - tapC;
        if (ia < 0)
            ia += kStringLength;
        if (ic < 0)
            ic += kStringLength;
        const float thump = NextNoise(thumpNoise) * click * 0.02f;
        click *= dClick;
        const float pa = in - line[ia], pc = in - line[ic];
        left[i] += (micA * pa + 0.4f * micC * pc) * norm + thump;
        right[i] += (micC * pc + 0.4f * micA * pa) * norm + thump;
        peak = std::max(peak, std::fabs(in));
        if (++write == kStringLength)
            write = 0;
    }
    voice.mWrite = write, voice.mLoop = loop, voice.mExciteState = es, voice.mExcite = excite;
    voice.mExcitePrevious = esPrevious, voice.mExciteDrawn = drawn, voice.mExciteTime = exciteTime;
    voice.mThumpNoise = thumpNoise;
    voice.mAllPassIn = apIn, voice.mAllPassOut = apOut;
    voice.mNoise = noise, voice.mClick = click;
    voice.mLevel = peak;
}

void Instance::Effects(float* left, float* right, int32_t frames, bool silent)
{
    const double seconds = frames / mRate;
    // Tremolo: the reed's on its depth and rate; the clavichord's when switched on.
    float depth = 0.0f, lfoRate = 0.0f;
    bool mono = false;
    if (mInfo.mFlavour == Flavour::kReed) {
        depth = Clamp(Param(mInfo.mTremoloDepth, 0.0f), 0.0f, 1.0f);
        lfoRate = Clamp(Param(mInfo.mTremoloRate, 5.0f), 0.05f, 20.0f);
    } else if (mInfo.mTremoloOn >= 0 && mParams[mInfo.mTremoloOn] > 0.5f) {
        depth = Clamp(mParams[mInfo.mTremoloDepth] / 50.0f, 0.0f, 1.0f);
        lfoRate = Clamp(mParams[mInfo.mTremoloRate], 0.05f, 20.0f);
        mono = mParams[mInfo.mTremoloMono] > 0.5f;
    }
    const double phase0 = mLfoPhase;
    mLfoPhase = std::fmod(mLfoPhase + 2.0 * kPi * lfoRate * seconds, 2.0 * kPi);
    if (depth > 0.0f && mActive > 0) {
        const float s0 = float(std::sin(phase0)), s1 = float(std::sin(phase0 + 2.0 * kPi * lfoRate * seconds));
        for (int32_t i = 0; i < frames; ++i) {
            const float s = s0 + (s1 - s0) * (float(i) / float(frames));
            left[i] *= 1.0f - depth * 0.5f * (1.0f + s);
            right[i] *= 1.0f - depth * 0.5f * (1.0f + (mono ? s : -s));
        }
    }

    // The plucked strings carry a little offset: a 10 Hz high-pass keeps it out.
    const bool dcSettled =
        std::fabs(mDcIn[0]) + std::fabs(mDcOut[0]) + std::fabs(mDcIn[1]) + std::fabs(mDcOut[1]) < 1e-9f;
    if (mInfo.mFlavour == Flavour::kClavichord && (mActive > 0 || !dcSettled)) {
        const float r = float(1.0 - 2.0 * kPi * 10.0 / mRate);
        float* io[2] = {left, right};
        for (int32_t side = 0; side < 2; ++side) {
            float x1 = mDcIn[side], y1 = mDcOut[side];
            float* x = io[side];
            for (int32_t i = 0; i < frames; ++i) {
                const float y = x[i] - x1 + r * y1;
                x1 = x[i];
                x[i] = y1 = y;
            }
            mDcIn[side] = x1, mDcOut[side] = y1;
        }
        silent = false;
    }

    // Wah: a resonant band-pass swept by the pedal, by the playing level and by its LFO.
    if (mInfo.mWahOn >= 0 && mParams[mInfo.mWahOn] > 0.5f) {
        const float pedal = Clamp(mParams[mInfo.mWahPedal], 0.0f, 1.0f);
        const float rawSense = std::fabs(mParams[mInfo.mWahSensitivity]);
        const float sense = Clamp(rawSense > 1.0f ? rawSense / 32.0f : rawSense, 0.0f, 1.0f);
        const float wahRate = Clamp(mParams[mInfo.mWahRate], 0.0f, 20.0f);
        const float wahDepth = Clamp(mParams[mInfo.mWahDepth], 0.0f, 1.0f);
        float level = 0.0f;
        for (int32_t i = 0; i < frames && !silent; ++i)
            level = std::max(level, std::fabs(left[i]) + std::fabs(right[i]));
        mWahFollow += (level - mWahFollow) * (level > mWahFollow ? 0.5f : 0.05f);
        mWahLfoPhase = std::fmod(mWahLfoPhase + 2.0 * kPi * wahRate * seconds, 2.0 * kPi);
        if (!FilterRests(left, right, frames, mWahBand, mWahLow, silent)) {
            silent = false;
            const float lfo = wahRate > 0.0f ? 0.5f * wahDepth * float(std::sin(mWahLfoPhase)) : 0.0f;
            const float position = Clamp(pedal + sense * Clamp(mWahFollow * 4.0f, 0.0f, 1.0f) + lfo, 0.0f, 1.0f);
            const double fc = std::min(400.0 * std::exp2(3.0 * position), 0.45 * mRate);
            const float gw = float(std::tan(kPi * fc / mRate));
            const float k = 0.25f; // a Q of 4
            float* io[2] = {left, right};
            for (int32_t side = 0; side < 2; ++side)
                RunStateVariable(io[side], frames, gw, k, mWahBand[side], mWahLow[side],
                                 [k](float v1, float, float in) { return 1.5f * k * v1 + 0.15f * in; });
        }
    }

    // Reverb of the clavichord: four damped combs and two all-passes per side.
    if (mInfo.mReverbOn >= 0 && mParams[mInfo.mReverbOn] > 0.5f) {
        mReverbTail = true;
        silent = false;
        const float duration = Clamp(mParams[42], 0.1f, 5.0f);
        const float wet = 0.25f * Clamp(std::pow(10.0f, Clamp(mParams[41], -50.0f, 50.0f) / 40.0f), 0.0f, 4.0f);
        float* io[2] = {left, right};
        float feedback[kCombs];
        float dry[kControlFrames];
        for (int32_t i = 0; i < frames; ++i)
            dry[i] = (left[i] + right[i]) * 0.5f * 0.3f;
        for (int32_t side = 0; side < 2; ++side) {
            for (int32_t c = 0; c < kCombs; ++c)
                feedback[c] = float(std::pow(10.0, -3.0 * mCombLength[side][c] / (mRate * duration)));
            float* x = io[side];
            for (int32_t i = 0; i < frames; ++i) {
                const float in = dry[i];
                float sum = 0.0f;
                for (int32_t c = 0; c < kCombs; ++c) {
                    float* line = mComb[side][c];
                    int32_t& pos = mCombPos[side][c];
                    const float y = line[pos];
                    mCombFilter[side][c] += 0.3f * (y - mCombFilter[side][c]);
                    line[pos] = in + feedback[c] * mCombFilter[side][c];
                    if (++pos >= mCombLength[side][c])
                        pos = 0;
                    sum += y;
                }
                for (int32_t ap = 0; ap < kAllPasses; ++ap) {
                    float* line = mAllPass[side][ap];
                    int32_t& pos = mAllPassPos[side][ap];
                    const float buffered = line[pos];
                    line[pos] = sum + 0.5f * buffered;
                    sum = buffered - 0.5f * sum;
                    if (++pos >= mAllPassLength[side][ap])
                        pos = 0;
                }
                x[i] += wet * sum;
            }
        }
    }

    if (mInfo.mFlavour == Flavour::kReed) {
        // The pickup's load: its coil and the input it feeds form a resonant
        // low-pass that falls in frequency as the impedance rises.
        if (!FilterRests(left, right, frames, mLoadBand, mLoadLow, silent)) {
            silent = false;
            const float impedance = Clamp(Param(mInfo.mImpedance, 0.3f), 0.3f, 1.245f);
            const double fc = std::min(16000.0 * std::pow(0.3 / impedance, 1.6), 0.45 * mRate);
            const float gw = float(std::tan(kPi * fc / mRate));
            const float k = 1.1f; // a Q of about 0.9
            float* io[2] = {left, right};
            for (int32_t side = 0; side < 2; ++side) {
                float& ic1 = mLoadBand[side];
                float& ic2 = mLoadLow[side];
                RunStateVariable(io[side], frames, gw, k, ic1, ic2, [](float, float v2, float) { return v2; });
                if (std::fabs(ic1) + std::fabs(ic2) < 1e-15f)
                    ic1 = ic2 = 0.0f;
            }
        }
        // The pedal's thump: low-passed noise dying in about 30 ms.
        if (mPedalNoise > kSilence * 0.01f) {
            silent = false;
            const float d = float(DecayStep(0.03, mRate));
            for (int32_t i = 0; i < frames; ++i) {
                mPedalState += 0.05f * (NextNoise(mPedalSeed) - mPedalState);
                const float thump = mPedalState * mPedalNoise * 6.0f;
                left[i] += thump;
                right[i] += thump;
                mPedalNoise *= d;
            }
        } else {
            mPedalNoise = 0.0f;
        }
    }

    // Zeros times the gain (a finite positive number) stay zeros.
    if (mGain != 1.0f && !silent)
        for (int32_t i = 0; i < frames; ++i)
            left[i] *= mGain, right[i] *= mGain;
}

} // namespace Norvane::ModelEngine
