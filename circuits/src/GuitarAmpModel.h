#pragma once
// Circuit model of a two-channel valve guitar amplifier: input filter, three
// triode stages (closed-form plate solution with cathode network) around the
// tone stack with bright and volume, the spring-reverb send and return, an
// optical tremolo, the master-volume pull, the power section with output
// transformer and loudspeaker, and a microphone on or off the speaker axis.
// Mono in, mono out, at the host rate without oversampling; every network is
// discretised with the bilinear rule (b = 2·fs).
//
// Threads: construction, Setup and destruction off the audio thread and never
// while Process runs; SetSampleRate, Reset, UpdateParameters and Process on
// the audio thread, where they never allocate, lock or wait. The radiation
// FIRs and the microphone delay line are sized for 192 kHz at construction.
// The reverb convolver computes a late tail on the calling thread itself, so
// an offline block needs no mode of its own and the record's offline flag is
// not read.
#include "CircuitControls.h"
#include "SpringResponse.h"
#include "reverb/PartitionedConvolver.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace Norvane::circuits {

class GuitarAmpModel {
  public:
    enum Control {
        kBass,
        kMid,
        kTreble,
        kVolume,
        kBright,
        kReverbLevel,
        kSpeed,
        kIntensity,
        kMvPulled,
        kMasterVolume,
        kOnAxis,
        kNumControls
    };
    static constexpr std::array<const char*, kNumControls> kControlNames = {
        "bass",  "mid",       "treble",   "volume",       "bright", "reverbLevel",
        "speed", "intensity", "mvPulled", "masterVolume", "onAxis"};
    static constexpr int32_t kBlockLength = 32;
    static constexpr int32_t kBlockMask = 31;
    // Rate the radiation FIRs and the delay line are sized for.
    static constexpr float kMaxBufferRate = 192000.0f;
    static constexpr float kSupplyVoltage = 345.0f;
    static constexpr float kDarkLdr = 26469.99f;

    GuitarAmpModel();
    ~GuitarAmpModel();
    GuitarAmpModel(const GuitarAmpModel&) = delete;
    GuitarAmpModel& operator=(const GuitarAmpModel&) = delete;

    // Off the audio thread: builds (or takes the shared) spring response for
    // the rate and gives it to the convolver. False when it cannot be built;
    // the reverb return is then silent at that rate.
    bool Setup(double rate);
    // True while the output is held silent: after a reset until the first
    // input, and once the tail of the last input has passed.
    bool Idle() const { return mOutputGate == 0.0f && mQuietFrames >= IdleAfter(); }
    // Every rate-dependent coefficient, then Reset and a full update.
    void SetSampleRate(float fs) noexcept;
    void Reset() noexcept;
    void UpdateParameters(bool full) noexcept;
    void Process(const float* in, float* out, const CircuitBlock& record) noexcept;

    int BindParameterName(const char* name, const float* source, int32_t id)
    {
        return mControls.Bind(name, source, id);
    }
    float& Control(int i) { return mControls[i]; }

    // Read-outs for tests and measurements.
    float SampleRate() const { return mFs; }
    float SupplyNode(int stage) const { return mSupply[stage]; }
    float WorkingValue(int control) const { return mWork[control]; }
    float TremoloFrequency() const { return mTremoloHz; }
    float LdrResistance() const { return mLdr; }
    float ReverbCoefficient(int index) const; // c1 … c22
    int FirHalfLength(int fir) const { return mFir[fir].n; }
    size_t DelayLineLength() const { return mDelayLength; }
    bool FirRunning(int fir) const;
    bool AngleSetRunning(int set) const;
    bool OffAxisStatesClear() const;
    const SpringResponse* ReverbResponse() const { return mResponse.get(); }
    bool ReverbActive() const { return mReverbActive; }
    // Processor time of the reverb convolver's worker thread, for measurements.
    int64_t ReverbWorkerCpuNanoseconds() { return mConvolver.GetWorkerCpuNanoseconds(); }
    // One triode stage on its own (Vth, its resistance, the supply, the grid
    // and the cathode state): the plate voltage, for tests.
    static float SolveTriodeForTesting(float vth, float rth, float supply, float grid, float cathodeR, float fs,
                                       float& cathodeState);

    struct Triode;
    struct Fir {
        int n = 0;
        int capacity = 0;
        std::vector<float> taps;    // n + 1
        std::vector<float> history; // 4·capacity: the last 2·n inputs, mirrored
        int write = 0;
        float Run(float x) noexcept;
        void Clear() noexcept;
    };
    struct Biquad {
        float k0 = 1.0f, k1 = 0.0f, k2 = 0.0f, k3 = 0.0f, s1 = 0.0f, s2 = 0.0f;
        float Run(float x) noexcept;
        void Clear() noexcept { s1 = s2 = 0.0f; }
        void SetPeak(float width, float gain, float centre, float fs) noexcept;
    };
    struct AngleSet {
        bool on = false;
        Biquad f[2];
        float Run(float x) noexcept { return f[1].Run(f[0].Run(x)); }
        void Clear() noexcept { f[0].Clear(), f[1].Clear(); }
    };

  private:
    // The DC state of every network with the supplies on and no signal: what
    // the circuit settles to once warmed up. It does not depend on the
    // controls, and only the three reverb-mixing states scale with the rate
    // (they are kept divided by it), so one operating point computed at a low
    // rate serves every instance and every rate.
    struct OperatingPoint {
        float cathode[3] = {};
        double u[4] = {};
        float t = 0, d = 0, dPrev = 0, e = 0, ePrev = 0, sa = 0, sb = 0;
        float mixPerHz[3] = {}, m4 = 0;
        float h = 0, lm = 0;
    };
    enum class Power { kWarm, kCold };
    explicit GuitarAmpModel(Power power);
    static const OperatingPoint& SettledOperatingPoint();
    void ClearStates() noexcept;

    void UpdateToneStack(bool bassMid, bool treble, bool volumeBright) noexcept;
    void UpdateReverbMix() noexcept;
    void UpdateAxis(float step) noexcept;
    void ReverbBlock() noexcept;
    float Sample(float x, int32_t position) noexcept;

    BoundControls<kNumControls> mControls{kControlNames};
    float mLast[kNumControls];
    float mTarget[kNumControls] = {};
    float mWork[kNumControls] = {};

    // A cold model starts unpowered after each reset (only the builder of
    // the operating point uses one); a warm one starts at its operating point.
    bool mCold = false;
    // Set by a reset: the next parameter update takes every control at once.
    bool mTakeControlsAtOnce = false;
    float mFs = 0.0f, mB = 0.0f, mStep = 0.0f;
    float mSupplyStep = 0.0f;
    int32_t mPosition = 0;

    // S0
    float mInB0 = 0.0f, mInA1 = 0.0f, mInState = 0.0f;
    // Triodes: supply nodes and cathode states.
    float mSupply[3] = {};
    float mCathode[3] = {};
    float mCathodeE[3] = {}, mCathodeRke[3] = {};
    std::unique_ptr<Triode> mTriode[3];

    // Tone stack, volume and bright.
    double mUA = 0, mUB = 0, mUC = 0, mUD = 0;
    float mT = 0, mD = 0, mDPrev = 0, mE = 0, mEPrev = 0;
    float mSA = 0, mSB = 0;
    float mR1 = 0, mR2 = 0, mR3 = 0;
    float mKO = 0, mKU = 0, mKD = 0, mKE = 0, mKT = 0;
    float mYB = 0, mYX = 0, mYM = 0, mS = 0, mTlo = 0, mGh = 0;
    float mDB = 0, mDelta = 0, mGamma = 0, mD1 = 0, mKappa = 0, mK0 = 0, mTau0 = 0;
    float mF1 = 0, mF2 = 0, mVB[7] = {}, mRV = 1e6f;
    float mVthRow[5] = {}, mYRow[6] = {}, mUARow[6] = {}, mTRow[6] = {}, mDRow[6] = {}, mERow[6] = {};

    // Reverb mixing.
    float mM1 = 0, mM2 = 0, mM3 = 0, mM4 = 0;
    float mC[23] = {};
    float mNu = 0;
    float mRevF1 = 0, mOmega = 0, mG33 = 0, mR33 = 0, mG123 = 0, mR220 = 0;
    alignas(16) float mBlock[kBlockLength] = {};
    // The springs hear the amplifier only while it is played: the send opens
    // at the first input above the noise floor and closes over 10 ms after
    // 50 ms of silence, so what the circuit does on its own (settling after a
    // reset, a change of the controls, the tremolo's tick) never sets them
    // ringing. The output is silent from a reset until the first input, and
    // again (over 10 ms) once the springs' tail has passed after the input
    // stopped: the circuit's own floor does not go on for ever.
    int32_t mQuietFrames = 0;
    float mSendGate = 0.0f;
    float mOutputGate = 0.0f;
    int32_t mGateHold = 2205;
    int32_t mIdleFrames = 2205;
    // Without the springs' return in the mix (its level at 0, gliding
    // nowhere) what they hold is never heard: the amp is idle a quarter of a
    // second after its gate hold, not after their whole response.
    int32_t mDryIdleFrames = 2205;
    int32_t IdleAfter() const
    {
        return mWork[kReverbLevel] == 0.0f && mTarget[kReverbLevel] == 0.0f ? mDryIdleFrames : mIdleFrames;
    }
    float mGateStep = 1.0f / 441.0f;
    dsp::PartitionedConvolver mConvolver;
    std::shared_ptr<const SpringResponse> mResponse;
    float mReverbRate = 0.0f; // last rate seen in a processing record
    bool mReverbActive = false;

    // Tremolo.
    float mPhase = 0, mTremoloHz = 0, mTremoloDrive = 0;
    float mLamp = 0, mL0 = 0, mL1 = 0, mL2 = 0;
    float mLdr = kDarkLdr, mLdrTargetPrev = kDarkLdr;
    float mLdrDark[2] = {}, mLdrBright[2] = {}; // g and (1 − bτ)·g of each direction

    // Stage-3 coupling.
    float mH = 0, mLm = 0;
    float mQ[5] = {}, mRi = 0, mR4 = 0;

    // Power section.
    float mZ[17] = {};
    float mP[22] = {};

    // Radiation and microphone.
    Fir mFir[3];
    std::vector<float> mDelay;
    size_t mDelayLength = 1;
    size_t mDelayWrite = 0, mRead1 = 0, mRead2 = 0;
    float mFraction = 0, mDon = 0, mDoff = 0;
    float mG1 = 0, mG2 = 0, mXPrev = 0;
    AngleSet mSet[3];
    Biquad mPeak[4];
    float mLpB0 = 0, mLpP = 0, mLpS = 0;
    struct Band {
        float b0 = 0, b1 = 0, b2 = 0, a1 = 0, a2 = 0, s1 = 0, s2 = 0;
    } mBand[2];
};

} // namespace Norvane::circuits
