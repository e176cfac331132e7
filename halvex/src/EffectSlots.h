#pragma once
// Stereo effect slots: a "Type" choice among the shared library's effects,
// "Bypass", and each effect module's parameters in a fixed range of the slot.
// InsertFx adds the insert types and a slot-level "Dry/Wet"; AuxFx adds the
// algorithmic reverb.
#include "UnitModule.h"

#include <cstdint>

namespace Norvane::PalmyreEngine {

class BaseFx : public dsp::UnitModule {
  public:
    enum : uint32_t { kType = 0, kBypass = 1, kBaseParams = 77 };
    enum : uint32_t { kNumTypes = 15 };

    int GetCurrentType() const { return mCurrentType; }

  protected:
    // Builds the slot with `count` parameters: the base ranges, then the
    // ranges of the derived kind.
    explicit BaseFx(uint32_t count);

    void OnPrepare(float sampleRate, uint32_t blockSize) override;
    void OnReset() override {}
    bool OnProcess(dsp::BlockContext& block) override;
    bool UpdateParameters(dsp::BlockContext& block) override;
    // Copies input channels 0 and 1 to output channels 0 and 1.
    static bool PassThrough(dsp::BlockContext& block);

    int mCurrentType = 0;
};

class InsertFx : public BaseFx {
  public:
    enum : uint32_t { kDryWet = 115, kNumParams = 116 };
    InsertFx();
};

class AuxFx : public BaseFx {
  public:
    enum : uint32_t { kNumParams = 85 };
    AuxFx();
};

} // namespace Norvane::PalmyreEngine
