#pragma once
// The modulation oscillator of a voice: a second, simpler oscillator with three
// waveforms whose outputs modulate the complex oscillator and feed the gates.
#include "CircuitMath.h"
#include "UnitModule.h"

#include <cstdint>

namespace Norvane::DovetailEngine {

// What a block reads and changes apart from the settings: two oscillators
// whose states are equal bit for bit write the same block on the same
// settings and inputs.
struct ModulationOscillatorState {
    float mFs = 44100.0f, mT = 1.0f / 44100.0f;
    float mGIn = 0.0f;
    float mNet[3][2] = {};
    float mEA = 0.0f, mEB = 0.0f, mEC = 0.0f, mED = 0.0f, mIncF = 0.0f, mIncR = 0.0f;
    float mO0 = 0.0f, mO1 = 0.0f, mO2 = 0.0f;
    float mSmooth = 0.0f;
    float mHistory[8] = {};

    float mNG = 0.0f, mNO = 0.0f;
    float mM[9] = {}; // m1..m8 at 1..8
    float mVw = 1.0f;
    float mFA = 1.0f, mFB = 1.0f, mFC = 1.0f, mKK = 0.0f;
    float mF = 1.0f, mFinv = 1.0f, mFc = 0.0f, mFd = 0.0f, mFe = 0.0f;
    int mNetwork = 0;
    float mBScale = 0.9914472f, mBOffset = 0.0f;

    float mKA = 0.0f, mKB = 0.0f, mKC = 0.0f, mKD = 0.0f;
    int mMode = 0;
    float mQ = 0.0f, mVc = 2.9244757f;
    float mAS = 0.0f, mVN = 0.0f, mSO = 0.0f, mW = 2.9244757f;
    float mAmount = 0.0f, mFrequency = 0.0f;

    // The converter's results (node voltage, current, base-emitter voltage)
    // and the core's charging currents.
    ResultCache<2, std::array<float, 3>> mConverter;
    Memo mRiseCurrent, mFallCurrent;

    // Last and filling the struct's last word: no padding byte, whose
    // contents nothing sets, reaches the bitwise comparison.
    bool mPostOn = true;
    bool mRecompute = false;
    bool mRising = false;
    bool mUnused = false;
};

class ModulationOscillator : public dsp::UnitModule, private ModulationOscillatorState {
  public:
    enum Param : uint32_t {
        kFrequencyAmount,
        kFrequencyAmountModulation,
        kFrequencyOffsetIsQuantized,
        kFrequencyOffset,
        kFrequencyOffsetQuantized,
        kFrequencyOffsetModulation,
        kWaveform,
        kWaveformModulation,
        kKeyboard,
        kRange,
        kFine,
        kFineModulation,
        kParamCount
    };

    ModulationOscillator();

    bool UpdateParameters(dsp::BlockContext& block) override;

  protected:
    void OnPrepare(float sampleRate, uint32_t blockSize) override;
    void OnReset() override;
    bool OnProcess(dsp::BlockContext& block) override;

  public:
    static constexpr int kQuantizedSteps = 73;
    static const float kQuantizedFrequency[kQuantizedSteps];

    // Current waveform (0 triangle, 1 square, 2 ramp).
    int GetWaveformMode() const { return mMode; }
    float GetSmoothedFrequency() const { return mFrequency; }
    // True when this oscillator's next block would be, bit for bit, what
    // `other`'s is on the same inputs: the same state, settings and timing,
    // and no setting changed since the last block.
    bool RunsAs(const ModulationOscillator& other) const;
    // Stands where `other` stands after a block that this one would have run
    // the same way (see RunsAs).
    void TakeState(const ModulationOscillator& other);
    // Above 0.5 the nine-tap post-filter runs on output 0.
    float postFilterControl = 1.0f;

  private:
    void Recompute();
    // The nine-tap post-filter over a block of output 0, in place.
    void PostFilter(float* io, uint32_t frames);
    float Waveform(float v, float ph, float n, bool rising) const;
    // The exponential converter and its node for the node's last voltage g
    // and the amplifier's output az: sets mVN and gives the core's current
    // and base-emitter voltage.
    void Convert(float g, float az, float& ic, float& vbe);
};

} // namespace Norvane::DovetailEngine
