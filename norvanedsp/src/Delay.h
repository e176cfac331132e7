#pragma once
// Two-line stereo delay: free or tempo-synced times, ping-pong and linking,
// a tone-shaped, soft-limited feedback path, and read pointers that glide to a
// new delay instead of jumping.
#include "MappedBlock.h"
#include "ModulesT.h"

#include <array>
#include <vector>

namespace Norvane::dsp {

class Delay : public ModuleParams<12> {
  public:
    static constexpr const char* kModuleId = "delay";
    static constexpr std::array<const char*, 12> kParamNames = {"time1",     "time1sync", "feedback1", "time2",
                                                                "time2sync", "feedback2", "damping",   "midi sync",
                                                                "ping pong", "link",      "phase inv", "dry/wet"};
    enum Param {
        kTime1,
        kTime1Sync,
        kFeedback1,
        kTime2,
        kTime2Sync,
        kFeedback2,
        kDamping,
        kMidiSync,
        kPingPong,
        kLink,
        kPhaseInvert,
        kDryWet
    };
    static constexpr int32_t kLength = 96000;
    static constexpr int32_t kMinDelay = 65;
    // Frames over which a feedback change is ramped, whatever the block size.
    static constexpr int32_t kFeedbackRampFrames = 32;
    // Block length whose glide limits apply to every block.
    static constexpr int32_t kGlideFrames = 32;

    void Open();
    void Init(float) {}
    // Allocates the lines the first time, clears them afterwards.
    void ResetState();
    int32_t Run(const float* const* inputs, float* const* outputs, const RunInfo& info);

    static float SyncDivision(float x);
    static float FreeDelayTime(float x);

    double GetCurrentDelay(int line) const { return mCurrent[line]; }
    float GetFeedbackGain(int line) const { return mGain[line]; }
    float GetSmoothedTempo() const { return mTempo2; }

  private:
    struct Line {
        // Mapped on its own: a delay that never runs holds none of it.
        MappedRing<float> buffer;
        int32_t write = 0;
        int32_t read = 0;
        double accumulator = 0.0;
        float s1 = 0.0f, s2 = 0.0f;
        float lastMix = 0.0f;
    };

    void ControlUpdate();
    static void PlaceReadPointer(Line& line, double delay);

    Line mLine[2];
    double mCurrent[2] = {};
    float mTarget[2] = {};
    float mGain[2] = {};
    float mGainTarget[2] = {};
    float mGainStep[2] = {};
    int32_t mGainFramesLeft[2] = {};
    float mTempo1 = 120.0f, mTempo2 = 120.0f;
    float mEpsilon = 1e-25f;
    float mDivision[2] = {};
    float mFreeDelay[2] = {};
    float mFeedback[2] = {};
    bool mInitialised = false;
    bool mPending = true;
};

} // namespace Norvane::dsp
