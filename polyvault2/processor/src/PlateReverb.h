#pragma once
// The plate reverb of the send buses ("dattoro-reverb"): a pre-delay stage and
// four feedback combs feed four input diffusers and a figure-of-eight tank (two
// halves of decay-diffusion allpasses, delays and a damping low-pass), read by
// seven output taps per side. Every delay length is in samples at 44100 Hz and
// does not follow the sample rate. The work is done in groups of four frames:
// every loop is at least four samples long, so the lanes of a group never
// depend on each other inside a loop.
#include "MappedBlock.h"
#include "SendModule.h"

#include <array>
#include <cstdint>
#include <vector>

namespace Norvane::Polyvault {

// Four consecutive samples.
typedef float Quad __attribute__((vector_size(16)));

// A delay element moved four samples at a time: reading returns the group at
// the position, writing stores a group there and advances (read before write
// gives a delay of exactly the length; a length of 0 gives one group).
class QuadDelayLine {
  public:
    static constexpr uint32_t kCapacity = 131072;

    // Rounded down to a multiple of 4, at most kCapacity.
    static uint32_t RoundLength(uint32_t samples);

    // Allocates the buffer for `capacity` samples (at least one group) when
    // it holds another size (never on the audio thread), clears what the
    // length uses, position 0.
    void Init(uint32_t length, float gain, uint32_t capacity);
    // The first `samples` samples back to 0.
    void Clear(uint32_t samples);
    // A new length; the position is kept and wraps after its next write.
    void SetLength(uint32_t length) { mLength = length; }

    Quad Read() const;
    // The group written last (the one before the position).
    Quad Newest() const;
    void Write(Quad q);
    // The sample `back` samples before `position`, wrapped once.
    float Tap(uint32_t position, int32_t back) const;
    // Where the position will be after the next write.
    uint32_t NextPosition() const;

    uint32_t Position() const { return mPosition; }
    uint32_t Length() const { return mLength; }
    float Gain() const { return mGain; }

  private:
    // Mapped on its own: a reverb that never runs holds none of its lines,
    // and a short pre-delay only the part it uses.
    Norvane::MappedRing<float> mBuffer;
    uint32_t mPosition = 0;
    uint32_t mLength = 0;
    float mGain = 0.0f;
};

class PlateReverb final : public ISendModule {
  public:
    static constexpr std::array<const char*, 8> kParamNames = {"in gain", "damping",  "brightness", "diffusion",
                                                               "decay",   "feedback", "time",       "dry/wet"};
    enum Param { kInGain, kDamping, kBrightness, kDiffusion, kDecay, kFeedback, kTime, kDryWet };

    enum Element {
        kDiffuser1,
        kDiffuser2,
        kDiffuser3,
        kDiffuser4,
        kLeftA1,
        kLeftD1,
        kLeftA2,
        kLeftD2,
        kRightA1,
        kRightD1,
        kRightA2,
        kRightD2,
        kComb1,
        kComb2,
        kComb3,
        kComb4,
        kPreDelay,
        kElementCount
    };

    int32_t BindParameter(const char* name, int32_t id, const float* source) override
    {
        return mParams.Bind(kParamNames, name, id, source);
    }
    // Clears the parameters, sets the ready flag and initialises (allocates
    // the buffers the first time).
    void Prepare() override;
    // Initialisation again: silence, buffers kept.
    void Reset() override { Init(); }
    bool IsReady() const override { return mReady; }
    // Any number of frames: a group that a call leaves incomplete is finished
    // by the next call, and the frames it already output are those the whole
    // group gives (the wet signal of a group never depends on its own input).
    void Process(const float* const* inputs, float* const* outputs, const BlockRecord& block) override;
    // Every element's length end to end: the longest way a sound can take
    // through the plate before it comes out.
    int64_t QuietFramesBeforeSleep(float sampleRate) const override;
    // The groups the frames make, counted as silent ones: the in-gain's
    // smoothing and the group in progress move on as processing would.
    void Skip(int32_t frames) override;

    const ModuleParameters<8>& Parameters() const { return mParams; }
    const QuadDelayLine& Line(Element e) const { return mLines[e]; }

  private:
    void Init();
    // Derived quantities from the pulled values; a longer pre-delay clears it.
    void MapParameters();
    // One whole group: every state moves on; wet left and right come out.
    void RunGroup(const float* inL, const float* inR, float* wetL, float* wetR);
    // The output taps, with the tank's positions moved on by `advance` groups (0
    // or 1), scaled by the in-gain.
    void Taps(bool advance, float gain, float* wetL, float* wetR) const;
    // The in-gain after the smoothing step due at the next group.
    float NextInGain() const;
    void Mix(const float* inL, const float* inR, const float* wetL, const float* wetR, int first, int count,
             float* outL, float* outR) const;

    ModuleParameters<8> mParams;
    std::array<QuadDelayLine, kElementCount> mLines;
    float mInGain = 0.0f; // pulled target of the smoothed in-gain
    float mInGainSmoothed = 0.0f;
    float mBandwidth = 0.0f;
    float mDamping = 0.0f;
    float mDecay = 0.0f;
    float mDryWet = 0.0f;
    float mBandwidthState = 0.0f;
    float mDampLeftState = 0.0f;
    float mDampRightState = 0.0f;
    float mPreFeedback = 0.0f;
    float mPreDiffusion = 0.0f;
    // Frames of the group in progress and their inputs.
    int mPending = 0;
    float mPendingL[4] = {};
    float mPendingR[4] = {};
    // Groups since initialisation; the in-gain steps every eight (32 frames).
    uint32_t mGroups = 0;
    bool mReady = false;
};

} // namespace Norvane::Polyvault
