#pragma once
// The first-order circuits at the head and the tail of the tine piano's
// effect chain: the tone circuit (volume pot and tone network), the
// volume-and-bass-boost filter, and the clipper's DC-blocking input stage.
//
// Each filter computes y = c0·x + s, s ← c1·x − p·y; the owner keeps one state
// per channel and calls Update at the first sample of every 32.
#include "CircuitControls.h"

#include <array>
#include <cstdint>

namespace Norvane::circuits {

// Calls update() at each of the next `frames` samples at which a filter's
// Process would update its coefficients (every (mask + 1)th position), and
// moves the position past them.
template <class Update> void UpdatesOver(int32_t& position, int32_t frames, int32_t mask, Update update)
{
    const auto first = static_cast<int32_t>((0u - static_cast<uint32_t>(position)) & static_cast<uint32_t>(mask));
    for (int32_t i = first; i < frames; i += mask + 1)
        update();
    position = static_cast<int32_t>(static_cast<uint32_t>(position) + static_cast<uint32_t>(frames));
}

// H(s) = volume·(10000 + 100·ct·(1 − ct)·s)/(15000 + ct·(150 − 125·ct)·s) with
// ct = 1 − Vt(tone), bilinear at b = 2·fs: its DC gain is 2/3 of the volume at
// every tone.
class ToneCircuitFilter {
  public:
    enum Control { kVolume, kTone, kNumControls };
    static constexpr std::array<const char*, kNumControls> kControlNames = {"volume", "tone"};
    static constexpr int32_t kBlockMask = 31;

    ToneCircuitFilter();

    // Rate constants, controls bound to themselves, a full update. No allocation.
    // The next Process starts at the controls' values without gliding.
    void SetSampleRate(float fs) noexcept;
    // Recomputes the coefficients: only what changed, everything when `full`.
    void Update(bool full) noexcept;
    // Filters `frames` samples with the given state, updating the coefficients
    // at every 32nd sample (after refreshing the bound controls).
    void Process(const float* in, float* out, int32_t frames, float& state) noexcept;
    // What Process makes of `frames` zeros with a state at zero, without the
    // samples: the output is zeros and the state stays at zero, so only the
    // controls and their glide move on, at the same samples.
    void SkipZeros(int32_t frames) noexcept;

    int BindParameterName(const char* name, const float* source, int32_t id)
    {
        return mControls.Bind(name, source, id);
    }
    float& Control(int i) { return mControls[i]; }
    bool RefreshControls() noexcept { return mControls.Refresh(); }

    float C0() const { return mC0; }
    float C1() const { return mC1; }
    float P() const { return mP; }
    float WorkingVolume() const { return mVolume; }
    float WorkingTone() const { return mTone; }
    float ToneTarget() const { return mToneTarget; }

  private:
    // The glides start where the controls stand: a first note is not faded in.
    void Start() noexcept;

    BoundControls<kNumControls> mControls{kControlNames};
    float mLastVolume = -1.0f, mLastTone = -1.0f;
    float mStep = 0.0f, mK1 = 0.0f, mK2 = 0.0f, mK3 = 0.0f;
    float mVolumeTarget = 0.0f, mToneTarget = 1.0f;
    float mVolume = 0.0f, mTone = 1.0f;
    bool mStarted = false; // a Process has run since the rate was set
    float mQ0 = 0.0f, mQ1 = 0.0f;
    float mC0 = 0.0f, mC1 = 0.0f, mP = 0.0f;
    int32_t mPosition = 0;
};

// Volume pot and a bass-boost low shelf: H(s) = Vt(volume)·(s + G·wc)/(s + wc)
// with wc = 2π·160 Hz and a low-frequency gain G from 1 (bass 0) to 4 (bass 1),
// bilinear at b = 2·fs; both controls glide at 320/fs per 32 samples.
class VolumeBassToneFilter {
  public:
    enum Control { kVolume, kBass, kNumControls };
    static constexpr std::array<const char*, kNumControls> kControlNames = {"volume", "bass"};
    static constexpr int32_t kBlockMask = 31;

    VolumeBassToneFilter();

    void SetSampleRate(float fs) noexcept;
    void Update(bool full) noexcept;
    void Process(const float* in, float* out, int32_t frames, float& state) noexcept;
    // As ToneCircuitFilter::SkipZeros.
    void SkipZeros(int32_t frames) noexcept;

    int BindParameterName(const char* name, const float* source, int32_t id)
    {
        return mControls.Bind(name, source, id);
    }
    float& Control(int i) { return mControls[i]; }
    bool RefreshControls() noexcept { return mControls.Refresh(); }

    float C0() const { return mC0; }
    float C1() const { return mC1; }
    float P() const { return mP; }
    // Low-frequency gain G of a bass position.
    static float BassGain(float bass);

  private:
    void Start() noexcept;

    BoundControls<kNumControls> mControls{kControlNames};
    float mLastVolume = -1.0f, mLastBass = -1.0f;
    float mStep = 0.0f, mB = 0.0f, mWc = 0.0f;
    float mVolumeTarget = 0.0f, mBassTarget = 1.0f;
    float mVolume = 0.0f, mBass = 1.0f;
    bool mStarted = false; // a Process has run since the rate was set
    float mC0 = 0.0f, mC1 = 0.0f, mP = 0.0f;
    int32_t mPosition = 0;
};

// First-order high-pass at 20 Hz ahead of the clipper's saturation:
// v = g·x, y = v + s, s ← −(c·y + v); the chain then takes S(7·y)/7.
class SoftClipper {
  public:
    void SetSampleRate(float fs) noexcept;
    float G() const { return mG; }
    float C() const { return mC; }
    // Filters and saturates `frames` samples with the given state.
    void Process(const float* in, float* out, int32_t frames, float& state) const noexcept;

  private:
    float mG = 1.0f, mC = -1.0f;
};

} // namespace Norvane::circuits
