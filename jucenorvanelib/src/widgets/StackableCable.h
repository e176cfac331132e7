#pragma once
// Patch jacks for screens whose cables are drawn by a separate cable view
// ("stackable_cableinput", "stackable_cableoutput"). The input takes one
// cable, the output up to "stack-max" cables stacked on it. The cable view
// finds them through IStackableCableIO: it asks whether a jack can take
// another cable, plugs and unplugs cables, counts them, and marks the jacks
// it could drop on (a ring is drawn) and the one under the cable end.
//
// Message thread only.
#include "widgets/CableManager.h"

#include <cstdint>
#include <string>

namespace Norvane::JuceNorvaneLib {

class IStackableCableIO {
  public:
    // Returns the position of the new cable in the jack's stack.
    virtual int32_t AddCable() = 0;
    virtual void RemoveCable() = 0;
    virtual bool CanAddCable() const = 0;
    virtual int32_t GetNbCables() const = 0;

    // Set by the cable view while a cable is dragged: a possible target, and
    // the target under the cable end.
    bool mHighlighted = false;
    bool mHovered = false;

  protected:
    IStackableCableIO() = default;
    IStackableCableIO(const IStackableCableIO&) = default;
    IStackableCableIO& operator=(const IStackableCableIO&) = default;
    ~IStackableCableIO() = default;
};

class StackableCableInput : public CableInput, public IStackableCableIO {
  public:
    StackableCableInput(const std::string& name, int32_t paramId, int32_t secondParamId, int32_t noneIndex,
                        int32_t bypassIndex)
        : CableInput(name, paramId, noneIndex, bypassIndex), mSecondParamId(secondParamId)
    {
    }

    // Element "stackable_cableinput": the first two parameters (-1 for a
    // missing second one), "none-index" and "bypass-index".
    static StackableCableInput* Create(DeclarativeUI::XmlNode* node, const std::string& name,
                                       DeclarativeUI::UIBuilder& builder);

    int32_t AddCable() override;
    void RemoveCable() override;
    bool CanAddCable() const override { return mFree; }
    int32_t GetNbCables() const override { return mFree ? 0 : 1; }

    void PaintComponent(juce::Graphics& g) override;

    bool mFree = true;
    int32_t mSecondParamId;
};

class StackableCableOutput : public CableOutput, public IStackableCableIO {
  public:
    StackableCableOutput(const std::string& name, std::string outTarget, juce::Colour cableColour, int32_t stackMax)
        : CableOutput(name, std::move(outTarget), cableColour), mStackMax(stackMax)
    {
    }

    // Element "stackable_cableoutput": "out-target" (required), "stack-max"
    // (an expression, 1 when absent) and "cable-color".
    static StackableCableOutput* Create(DeclarativeUI::XmlNode* node, const std::string& name,
                                        DeclarativeUI::UIBuilder& builder);

    int32_t AddCable() override { return mCableCount++; }
    // Never below zero, whatever the cable view asks.
    void RemoveCable() override;
    bool CanAddCable() const override { return mCableCount < mStackMax; }
    int32_t GetNbCables() const override { return mCableCount; }

    void PaintComponent(juce::Graphics& g) override;

    int32_t mCableCount = 0;
    int32_t mStackMax;
};

} // namespace Norvane::JuceNorvaneLib
