#pragma once
// Four voltage knobs and four pads: the selected pad's knob becomes the preset
// voltage and, optionally, a transposition of the keyboard.
#include "UnitModule.h"

#include <cstdint>

namespace Norvane::DovetailEngine {

class KeyboardPreset : public dsp::UnitModule {
  public:
    enum Param : uint32_t {
        kKnob1,
        kKnob1Modulation,
        kKnob2,
        kKnob2Modulation,
        kKnob3,
        kKnob3Modulation,
        kKnob4,
        kKnob4Modulation,
        kPad,
        kPadModulation,
        kAddToMain,
        kAddToMainVoltageToKeyboard,
        kLedOut,
        kParamCount
    };

    KeyboardPreset();

    bool UpdateParameters(dsp::BlockContext& block) override;

    // Its output stood at its target through the last block: the next one
    // without a change writes the same.
    bool Rests() const { return mRests; }

  protected:
    void OnPrepare(float sampleRate, uint32_t blockSize) override;
    void OnReset() override;
    bool OnProcess(dsp::BlockContext& block) override;

  private:
    float mSlewStep = 0.0f;
    float mPreviousPad = -1.0f;
    float mOutput = 0.0f;
    bool mRests = false;
};

} // namespace Norvane::DovetailEngine
