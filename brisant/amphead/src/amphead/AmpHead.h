#pragma once
// The reed piano's guitar-amplifier output path: input gain, drive, a tone
// stack per channel, the cabinet convolver (stereo or mono), a peak limiter,
// the amp reverb and the output volume, on stereo blocks of 32 frames.
// Switched off it only delays by 32 frames, like the cabinet does.
//
// Threads: construct and destroy off the audio thread (the convolvers make
// their FFT plans there). SetControl, SetSampleRate, Clear and Process
// allocate nothing and take no lock; the kernel calls them from its audio
// processing, one at a time.
#include "amphead/CImpulseDSP.h"
#include "amphead/CSVerb.h"
#include "amphead/ToneStack.h"
#include "amphead/fxFatDrive.h"

namespace Norvane::Brisant {

class AmpHead {
  public:
    static constexpr int kBlockSize = 32;

    // The controls, numbered as the kernel's parameters.
    enum Control {
        kAmpOn = 35, // below 0.5: delay only
        kDrive = 36,
        kTreble = 37,
        kMid = 38,
        kBass = 39,
        kCabinetOn = 40,       // above 0.5: the cabinet stage runs
        kCabinetResponse = 41, // response index / 15
        kStereoCabinet = 42,   // above 0.5: one convolver per channel
        kReverb = 43,
        kVolume = 44,
    };
    static constexpr int kFirstControl = kAmpOn;
    static constexpr int kControlCount = 10;

    // A one-pole step towards the target: value ← (k·value + target)·g.
    struct Smoother {
        float value = 0.0f;
        float k = 10.0f;
        float g = 1.0f / 11.0f;
        float Step(float target)
        {
            value = (k * value + target) * g;
            return value;
        }
    };

    AmpHead();
    virtual ~AmpHead() = default;
    AmpHead(const AmpHead&) = delete;
    AmpHead& operator=(const AmpHead&) = delete;

    // Stores a control's target (ids kAmpOn..kVolume; others are ignored).
    // The cabinet response also selects trunc(value·15) on both convolvers.
    void SetControl(int control, float value);
    float GetControl(int control) const;

    // A rate of 0 or less, or not finite, is taken as 44100.
    void SetSampleRate(float rate);
    float GetSampleRate() const { return mSampleRate; }
    // Silences the convolvers, tone stacks and drive.
    void Clear();
    // The smoothed controls take their targets at once, as after a long run.
    void SettleControls();
    // One block of 32 stereo frames; `in` is scratch.
    void Process(float* in[2], float* out[2]);
    // A block skipped while nothing sounds through the head: the controls
    // glide and the limiter's envelope falls as over a block of silence.
    void Idle();
    // The frames over which what the head holds may still sound.
    int32_t MemoryFrames() const;

    CImpulseDSP& GetCabinet(int channel) { return mCabinet[channel == 0 ? 0 : 1]; }
    const CImpulseDSP& GetCabinet(int channel) const { return mCabinet[channel == 0 ? 0 : 1]; }
    const ToneStack& GetToneStack(int channel) const { return mToneStack[channel == 0 ? 0 : 1]; }
    const fxFatDrive& GetDrive() const { return mDrive; }
    const CSVerb& GetReverb() const { return mReverb; }
    const Smoother& GetSmoother(int index) const { return mSmoothers[index]; }
    double GetLimiterEnvelope() const { return mEnvelope; }
    double GetLimiterAttack() const { return mAttack; }
    double GetLimiterRelease() const { return mRelease; }

  private:
    // A control's stored value, 0 when it is not finite.
    float Target(Control c) const;
    // One block's glide of the controls into the drive, tone stacks and reverb.
    void StepControls(float& volume, float& inputGain);

    CImpulseDSP mCabinet[2];
    ToneStack mToneStack[2];
    fxFatDrive mDrive;
    CSVerb mReverb;
    // 1 drive, 2 treble, 3 mid, 4 bass, 8 reverb, 9 volume; the others rest.
    Smoother mSmoothers[10];
    float mControls[kControlCount] = {};
    // The last glide left every smoother where it found it, on these stored
    // controls: while the controls stay these same bits the next glide
    // repeats it, giving the drive, tone stacks and reverb the values they
    // already hold, and a skipped block need not run it.
    bool mControlsSteady = false;
    float mSteadyControls[kControlCount] = {};
    float mSampleRate = 44100.0f;
    double mAttack = 0.0;
    double mRelease = 0.0;
    double mEnvelope = 0.0;
};

} // namespace Norvane::Brisant
