#pragma once
// One insert-effect slot of the output section ("FX1", "FX2"): 90 parameter
// slots carrying the parameters of every effect type under the effect
// modules' full names, one type active at a time, with a dry/wet mix that
// glides over 40 ms. Every effect is created with the slot and prepared with
// it, so switching the type on the audio thread only prepares the new effect
// again at the same rate and passes its parameters: nothing allocates.
#include "UnitModule.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Norvane::DovetailEngine {

class InsertFx : public dsp::UnitModule {
  public:
    static constexpr uint32_t kType = 0;
    static constexpr uint32_t kActive = 1;
    static constexpr uint32_t kDryWet = 89;
    static constexpr uint32_t kParamCount = 90;
    static constexpr uint32_t kTypeCount = 11;

    // The slot range of an effect type (type 0 has none: count 0).
    struct TypeSlots {
        uint32_t first;
        uint32_t count;
    };
    static TypeSlots GetTypeSlots(uint32_t type);

    // number: 1 or 2, giving the module name "FX1" or "FX2".
    explicit InsertFx(int number);
    ~InsertFx() override;

    bool UpdateParameters(dsp::BlockContext& block) override;

    // The 90 slot names in order; the slots between two effects' ranges
    // carry no parameter and have empty names.
    static std::vector<std::string> SlotNames();

    uint32_t GetCurrentType() const { return mType; }
    bool IsActive() const { return mActive; }
    float GetMix() const { return mMix; }
    // The effect module of a type (the left-channel instance for type 6);
    // null for type 0 and unknown types.
    dsp::UnitModule* GetEffect(uint32_t type) const { return type < kTypeCount ? mEffects[type] : nullptr; }

  protected:
    void OnPrepare(float sampleRate, uint32_t blockSize) override;
    void OnReset() override;
    bool OnProcess(dsp::BlockContext& block) override;

  private:
    void PrepareEffect(uint32_t type);

    static constexpr uint32_t kDriveType = 6;
    std::unique_ptr<dsp::UnitModule> mOwned[kTypeCount + 1];
    dsp::UnitModule* mEffects[kTypeCount] = {};
    dsp::UnitModule* mSecondDrive = nullptr;
    float mRate = 44100.0f;
    uint32_t mPreparedBlock = 512;
    uint32_t mType = 0;
    bool mActive = false;
    float mMix = -1.0f;
};

} // namespace Norvane::DovetailEngine
