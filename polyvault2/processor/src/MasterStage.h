#pragma once
// The master stage of the send-effects processor: the SynthOutput module
// (master volume with DC blocker, optional limiter and soft clipper), the
// SmoothFader output fader and the peak meters.
#include "SendModule.h"

#include <array>
#include <cmath>
#include <cstdint>

namespace Norvane::Polyvault {

// A base to the power of a block's frames, kept for the length it was last
// asked for: the blocks of a stream are mostly one length, and the power is
// dearer than what it scales. Forget() when the base changes.
class FramesPower {
  public:
    float Of(float base, int32_t frames)
    {
        if (frames != mFrames) {
            mFactor = std::pow(base, static_cast<float>(frames));
            mFrames = frames;
        }
        return mFactor;
    }
    void Forget() { mFrames = -1; }

  private:
    float mFactor = 1.0f;
    int32_t mFrames = -1;
};

class SynthOutput {
  public:
    static constexpr const char* kModuleId = "synth-output";
    static constexpr std::array<const char*, 3> kParamNames = {"mastervolume", "limiter", "softclip"};
    enum Param { kMasterVolume, kLimiter, kSoftClip };
    // The processor parameter that the master volume stands for.
    static constexpr int32_t kMasterVolumeId = 215;
    static constexpr float kSilenceDb = -140.0f;

    // Clears values, sources, ids and every state (so the output fades in
    // from silence) and sets the ready flag.
    void Prepare();
    // Clears the DC-blocker and limiter states (the limiter envelope to
    // silence); the smoothed volume takes the volume with the next block.
    void ClearState();
    // As ModuleParameters::Bind, except that the id kept is always 215.
    int32_t BindParameter(const char* name, int32_t id, const float* source);
    bool IsReady() const { return mReady; }
    // In place on the two channels of the master buffer.
    void Process(float* const* channels, const BlockRecord& block);
    // True when a silent block would come out silent and leave nothing but
    // the volume's smoothing and the limiter's falling envelope to move: the
    // blocker's memories are within the silence floor and the limiter pulls
    // nothing.
    bool StateSilent() const;
    // Frames of silence not processed: the volume glides and the limiter's
    // envelope falls as they would have, the blocker's memories rest at 0.
    void Skip(int32_t frames);
    // True when Skip would change nothing, however many frames: the volume
    // has ended its glide, the limiter's envelope (if on) stands at silence
    // and the blocker's memories at 0.
    bool SkipChangesNothing() const;

    const ModuleParameters<3>& Parameters() const { return mParams; }
    float SmoothedGain() const { return mGain; }

  private:
    ModuleParameters<3> mParams;
    float mGain = 0.0f;
    float mPrevInput[2] = {};
    float mPrevOutput[2] = {};
    float mEnvelope = 0.0f;      // dB
    float mGainReduction = 0.0f; // dB
    // The glide's factor over a skipped block's frames.
    FramesPower mGlide;
    bool mSettle = true;
    bool mReady = false;
};

class SmoothFader {
  public:
    static constexpr const char* kModuleId = "smoothFader";
    static constexpr std::array<const char*, 2> kParamNames = {"target", "current"};
    enum Param { kTarget, kCurrent };

    // Points both parameters at the fader's own values, so that they stay put
    // until they are bound elsewhere.
    void BindToOwnValues();
    int32_t BindParameter(const char* name, int32_t id, const float* source);
    // Steps for a full fall from 1 to 0 in 0.3 s and a full rise in 3 ms; the
    // level drops to 0. The fall takes the old sound away gently; the rise only
    // has to keep a sound that is already there from starting with a click.
    void SetSampleRate(float sampleRate);
    void SetLevel(float level)
    {
        mLevel = level;
        mQuietRun = 0;
    }
    // In place on the two channels of the master buffer. While the level is
    // below its target and the signal has been silent (below -80 dBFS) for
    // kQuietRun samples, it is at its target at once: a note that starts after
    // a load or a panic sounds at its level from its first sample.
    void Process(float* const* channels, const BlockRecord& block);
    // Frames of silence (channels within the silence floor), made exact
    // silence: the level moves as Process would move it over them.
    void Skip(float* const* channels, int32_t frames);
    // True when Skip would change nothing but the channels it clears: the
    // level stands at its target and no rise is under way.
    bool SkipChangesNothing() const;

    static constexpr float kFallSeconds = 0.3f;
    static constexpr float kRiseSeconds = 0.003f;
    static constexpr float kSilence = 1e-4f;
    static constexpr int32_t kQuietRun = 16;

    float Level() const { return mLevel; }
    float FallStep() const { return mFallStep; }
    float RiseStep() const { return mRiseStep; }
    const ModuleParameters<2>& Parameters() const { return mParams; }

  private:
    ModuleParameters<2> mParams;
    float mFallStep = 0.0f;
    float mRiseStep = 0.0f;
    float mLevel = 0.0f;
    int32_t mQuietRun = 0; // silent samples in a row while the level rises
};

// Instant rise, exponential fall of 20 dB in 1.7 s.
class PeakMeter {
  public:
    void SetSampleRate(float sampleRate);
    void Process(const float* x, int32_t frames);
    // count meters at once, meter m reading signals[m]: the independent
    // recursions interleave, which a meter on its own cannot do.
    static void ProcessAll(PeakMeter* meters, const float* const* signals, int count, int32_t frames);
    // count meters over frames of silence: each reading falls as it would,
    // and rests at 0 once below the silence floor.
    static void FallAll(PeakMeter* meters, int count, int32_t frames);
    // True when every one of the count meters reads 0 and rests there.
    static bool AllAtRest(const PeakMeter* meters, int count);
    void Publish(float value) { mValue = value; }
    void ClearState() { mState = 0.0f; }

    float Value() const { return mValue; }
    float Coefficient() const { return mK; }

  private:
    float Step(float m, float x) const;

    float mValue = 0.0f; // published reading
    float mK = 0.0f;
    float mDecay = 0.0f;
    float mState = 0.0f;
    // mDecay over a fall's frames.
    FramesPower mFall;
};

} // namespace Norvane::Polyvault
