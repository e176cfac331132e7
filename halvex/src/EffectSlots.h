#pragma once
// Stereo effect slots: a "Type" choice among the shared library's effects,
// "Bypass", and each effect module's parameters in a fixed range of the slot.
// InsertFx adds the insert types and a slot-level "Dry/Wet"; AuxFx adds the
// algorithmic reverb.
#include "UnitModule.h"

#include <array>
#include <cstdint>
#include <memory>

namespace Norvane::PalmyreEngine {

class BaseFx : public dsp::UnitModule {
  public:
    enum : uint32_t { kType = 0, kBypass = 1, kBaseParams = 77 };
    enum : uint32_t { kNumTypes = 15 };
    enum : int { kOverdrive = 8, kCompressor = 10, kLimiter = 11, kReverb = 14 };

    ~BaseFx() override;

    int GetCurrentType() const { return mCurrentType; }
    // The module of a type, null for type 0, a type the slot does not hold or
    // one whose module the library does not have yet (it passes the signal).
    dsp::UnitModule* GetModule(int type) const;
    bool Holds(int type) const;

  protected:
    // Builds the slot with `count` parameters: the base ranges, then the
    // ranges of the derived kind, and every module of the kind.
    explicit BaseFx(uint32_t count);

    void OnPrepare(float sampleRate, uint32_t blockSize) override;
    void OnReset() override;
    bool OnProcess(dsp::BlockContext& block) override;
    bool UpdateParameters(dsp::BlockContext& block) override;
    // Copies input channels 0 and 1 to output channels 0 and 1.
    static bool PassThrough(dsp::BlockContext& block);
    void PrepareType(int type);
    bool RunModule(int type, dsp::BlockContext& block);

    int mCurrentType = 0;
    float mRate = 0.0f;
    uint32_t mBlockSize = 32;
    bool mInsert = false;
    bool mAux = false;
    std::array<std::unique_ptr<dsp::UnitModule>, kNumTypes> mModules;
    std::unique_ptr<dsp::UnitModule> mOverdriveRight;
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
