#pragma once
// Harmonic profiles of the harmonic-wave mode: per instrument voice and per
// poly voice, 32 harmonic amplitudes shaped by "EvoCenter", "EvoSpread",
// "EvoBias" and "EvoFundBoost", and the 128-sample waveform built from them.
#include "ModuleObserver.h"
#include "ParameterIds.h"
#include "math/mapping/Mapping.h"

#include <array>
#include <cstdint>

namespace Norvane::PalmyreEngine {

class VoiceParams;
class HarmonicProfiles;

inline constexpr uint32_t kHarmonicWaveSamples = 128;

// The profile of one poly voice and the wave summed from it. Each poly voice
// holds its own (PolyVoice::harmonics), so only the poly voices built take
// room for them.
struct PolyHarmonics {
    std::array<float, kNumHarmonics> profile{};
    std::array<float, kHarmonicWaveSamples> wave{};
};

// Watches a parameter set and marks its profile for recomputation when one of
// the four shaping parameters (or "HarmonicProfileUpdateNeeded") changes.
class HarmonicsProfileNotifier : public dsp::IModuleObserver {
  public:
    void OnParameterChanged(uint32_t index, float position) override;
    virtual void ComputeProfile();

    void Setup(HarmonicProfiles* store, uint32_t index, bool poly);
    void SetObservedVoice(VoiceParams* voice) { mVoice = voice; }
    VoiceParams* GetObservedVoice() const { return mVoice; }
    bool NeedsUpdate() const { return mUpdate; }
    void ClearUpdate() { mUpdate = false; }
    void MarkUpdate() { mUpdate = true; }
    float GetCentre() const { return mCentre; }
    float GetBias() const { return mBias; }
    float GetSpread() const { return mSpread; }
    float GetBoost() const { return mBoost; }

  private:
    HarmonicProfiles* mStore = nullptr;
    VoiceParams* mVoice = nullptr;
    float mCentre = 0.0f;
    float mBias = 0.5f;
    float mSpread = 0.5f;
    float mBoost = 0.0f;
    bool mUpdate = true;
    bool mPoly = false;
    uint32_t mIndex = 0;
};

using MonoHarmonicsProfileNotifier = HarmonicsProfileNotifier;
using PolyVoiceHarmonicsProfileNotifier = HarmonicsProfileNotifier;

class HarmonicProfiles {
  public:
    static constexpr uint32_t kWaveSamples = kHarmonicWaveSamples;
    using Profile = std::array<float, kNumHarmonics>;
    using Wave = std::array<float, kWaveSamples>;

    HarmonicProfiles();
    HarmonicProfiles(const HarmonicProfiles&) = delete;
    HarmonicProfiles& operator=(const HarmonicProfiles&) = delete;

    // Bell-shaped spread of energy around the centre harmonic 31 x c.
    void ShapeProfile(Profile& profile, float centre, float bias, float spread, float boost) const;

    Profile& VoiceProfile(uint32_t voice) { return mVoiceProfiles[voice]; }
    // A poly voice's profile and wave: only while it is built (see SetPolyHarmonics).
    Profile& PolyProfile(uint32_t poly) { return mPoly[poly]->profile; }
    Wave& VoiceWave(uint32_t voice) { return mVoiceWaves[voice]; }
    Wave& PolyWave(uint32_t poly) { return mPoly[poly]->wave; }
    // Where a poly voice keeps its profile and wave; null once it is
    // given up (its profile is then not computed). Audio thread, or while no
    // block runs.
    void SetPolyHarmonics(uint32_t poly, PolyHarmonics* harmonics) { mPoly[poly] = harmonics; }
    MonoHarmonicsProfileNotifier& VoiceNotifier(uint32_t voice) { return mVoiceNotifiers[voice]; }
    PolyVoiceHarmonicsProfileNotifier& PolyNotifier(uint32_t poly) { return mPolyNotifiers[poly]; }
    std::array<float, kNumHarmonics>& Feedback() { return mFeedback; }

    // Rebuilds the profile (and, with the cycle synthesis, the waveform) of a
    // voice or poly voice from the values its notifier holds.
    void Compute(bool poly, uint32_t index, const HarmonicsProfileNotifier& notifier);

  private:
    std::array<Profile, kNumInstrumentVoices> mVoiceProfiles{};
    std::array<MonoHarmonicsProfileNotifier, kNumInstrumentVoices> mVoiceNotifiers;
    std::array<Wave, kNumInstrumentVoices> mVoiceWaves{};
    std::array<PolyHarmonics*, kNumPolyVoices> mPoly{};
    std::array<PolyVoiceHarmonicsProfileNotifier, kNumPolyVoices> mPolyNotifiers;
    MappingTools::Mapping mCurve;
    std::array<float, kNumHarmonics> mFeedback{};
};

} // namespace Norvane::PalmyreEngine
