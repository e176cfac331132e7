#pragma once
// Base of every sound-producing or sound-shaping unit: a name, fixed channel
// counts, parameters addressed by index, and prepare / reset / process.
#include "BlockContext.h"

#include <cstdint>
#include <string>

namespace Norvane::dsp {

class Module {
  public:
    Module(std::string name, uint32_t numInputs, uint32_t numOutputs);
    virtual ~Module();

    virtual void Prepare(float sampleRate, uint32_t blockSize);
    virtual void Disconnect() {}
    virtual void Reset();
    virtual bool SetParameter(uint32_t index, float position) = 0;
    virtual float GetParameter(uint32_t index) = 0;
    virtual std::string GetParameterFullName(uint32_t index) = 0;
    virtual bool Process(BlockContext& block);
    virtual uint32_t GetNumInputs() { return mNumInputs; }
    virtual uint32_t GetNumOutputs() { return mNumOutputs; }

    const std::string& GetName() const { return mName; }

  protected:
    virtual void OnPrepare(float sampleRate, uint32_t blockSize) = 0;
    virtual void OnReset() = 0;
    virtual bool OnProcess(BlockContext& block) = 0;

    std::string mName;
    uint32_t mNumInputs = 0;
    uint32_t mNumOutputs = 0;
};

} // namespace Norvane::dsp
