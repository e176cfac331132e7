#pragma once
// The module with named parameters that nearly every concrete module derives
// from: parameter slots with their curves, one changed flag per parameter, and
// the block timing (sample rate, block size, ramp step) that smoothing reads.
#include "Module.h"
#include "ModuleParameter.h"

#include <vector>

namespace Norvane::dsp {

class UnitModule : public Module {
  public:
    UnitModule(std::string name, uint32_t numInputs, uint32_t numOutputs, const std::vector<std::string>& names);
    // Takes over prepared parameters; two inputs and two outputs.
    UnitModule(std::string name, std::vector<ModuleParameter>&& parameters);
    // Takes over prepared parameters, with the given channel counts.
    UnitModule(std::string name, uint32_t numInputs, uint32_t numOutputs, std::vector<ModuleParameter>&& parameters);
    UnitModule(UnitModule&& other) noexcept;
    ~UnitModule() override;

    void Prepare(float sampleRate, uint32_t blockSize) override;
    void Reset() override;
    bool SetParameter(uint32_t index, float position) override;
    float GetParameter(uint32_t index) override;
    std::string GetParameterFullName(uint32_t index) override;
    bool Process(BlockContext& block) override;

    virtual bool UpdateParameters(BlockContext& block) = 0;
    virtual void SetSampleRate(float sampleRate);
    virtual void SetBlockSize(uint32_t frames);

    // Stores a value without its curve; returns the parameter's changed flag.
    // Inline: generators write their outputs this way every block.
    bool SetValue(uint32_t index, float value)
    {
        float& stored = mParameters[index].value;
        const bool flag = mChanged[index] != 0 || stored != value;
        stored = value;
        mChanged[index] = flag ? 1 : 0;
        mAnyChanged = mAnyChanged || flag;
        return flag;
    }
    // Moves current toward target by at most the ramp step; a negative current
    // (no value yet) jumps to the target.
    float Slew(float current, float target) const;

    uint32_t GetNumParameters() const { return static_cast<uint32_t>(mParameters.size()); }
    const ModuleParameter& GetParameterSlot(uint32_t index) const { return mParameters[index]; }
    ModuleParameter& GetParameterSlot(uint32_t index) { return mParameters[index]; }
    bool IsChanged(uint32_t index) const { return mChanged[index] != 0; }
    // True while some parameter's changed flag is up.
    bool AnyChanged() const { return mAnyChanged; }
    float GetSampleRate() const { return mSampleRate; }
    uint32_t GetBlockSize() const { return mBlockSize; }
    float GetRampStep() const { return mRampStep; }
    float GetRampTime() const { return mRampTime; }

  protected:
    void SetAllChanged(uint8_t flag);
    // Raises one parameter's changed flag.
    void MarkChanged(uint32_t index)
    {
        mChanged[index] = 1;
        mAnyChanged = true;
    }

    std::vector<ModuleParameter> mParameters;
    std::vector<uint8_t> mChanged;
    // Up from the first flag raised to the next clearing of them all, so that
    // a block with nothing changed asks no flag. Flags are raised through
    // SetParameter, SetValue, SetAllChanged or MarkChanged, never directly.
    bool mAnyChanged = false;
    float mRampTime = 0.05f;
    uint32_t mBlockSize = 0;
    float mRampStep = 0.0f;
    float mSampleRate = 0.0f;
};

} // namespace Norvane::dsp
