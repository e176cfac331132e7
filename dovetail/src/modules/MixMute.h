#pragma once
// A voice's output mixer of the two gate signals, muted until the voice's key
// pulse first rises above the trigger threshold and faded out again when the
// host's transport stops.
#include "UnitModule.h"

#include <cstdint>

namespace Norvane::DovetailEngine {

class MixMute : public dsp::UnitModule {
  public:
    enum Param : uint32_t { kChanA, kChanB, kChanAModulation, kChanBModulation, kParamCount };

    MixMute();

    bool UpdateParameters(dsp::BlockContext& block) override;

    enum MuteState : int32_t { kFadingIn = 0, kOpen = 1, kFadingOut = 2, kMuted = 3 };
    int32_t GetMuteState() const { return mState; }
    float GetMuteGain() const { return mGain; }
    // True while channel B adds nothing: its gain is zero and its settings
    // hold it there (no glide is under way), so a block run now leaves it
    // closed.
    bool IsChannelBClosed() const
    {
        return mGainB == 0.0f && mParameters[kChanB].value == mB && mParameters[kChanBModulation].value == mBM;
    }
    // The same for channel A.
    bool IsChannelAClosed() const
    {
        return mGainA == 0.0f && mParameters[kChanA].value == mA && mParameters[kChanAModulation].value == mAM;
    }

  protected:
    void OnPrepare(float sampleRate, uint32_t blockSize) override;
    void OnReset() override;
    bool OnProcess(dsp::BlockContext& block) override;

  private:
    float mFadeIn = 0, mFadeOut = 0, mSK = 0, mSM = 0;
    int32_t mState = kMuted;
    float mGain = 0;
    bool mWasPlaying = false;
    float mA = 0, mB = 0, mAM = 0, mBM = 0;
    float mGainA = 0, mGainB = 0;
};

} // namespace Norvane::DovetailEngine
