#pragma once
// A row of sequencer steps ("step-sequencer"). The steps are slider children
// of the skin element, one per step, each bound to its own step value; the
// sequencer takes over their mouse editing with three tools (0 draw, 1 line,
// 2 erase), colours the playing and the accented steps, stretches a linked
// step up to its neighbour, shades the steps beyond the sequence length and
// draws the middle axis and a fading trail behind the playing step.
//
// Parameters, in order: the sequence length, the playing step, then (with
// "link") one link flag per step, then (with "accent") one accent flag per
// step. Slots: "SelectCurrentTool" (int), "EraseAll", "Randomize".
//
// Message thread only.
#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/SmartComponent.h"
#include "DeclarativeUI/UIBuilder.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Norvane::JuceNorvaneLib {

struct StepSequencerAttribute {
    int32_t mMaxStep = 0;
    int32_t mMinStep = 0;
    juce::Colour mAccentColour{0x00000000u};
    juce::Colour mCurrentColour{0x00000000u};
    juce::Colour mAxisColour{0x00000000u};
    bool mLink = true;
    bool mAccent = true;
    bool mGlowOnAxis = false;
    bool mDrawGradient = true;
    float mGradientAlpha = 0.3f;
};

class StepSequencer : public DeclarativeUI::SmartComponent,
                      public DeclarativeUI::IViewControlled,
                      public DeclarativeUI::ISmartComponentListener {
  public:
    enum Tool : int32_t { kDraw, kLine, kErase };

    // Throws CException for fewer than 2 steps and for a parameter list
    // shorter than the steps' link and accent flags need.
    StepSequencer(const std::string& name, const StepSequencerAttribute& attributes,
                  DeclarativeUI::IParameterControllerGenerator* generator, const std::vector<uint32_t>& paramIds);
    ~StepSequencer() override;

    // "step-sequencer": the parameter list and the attributes above.
    static StepSequencer* Create(DeclarativeUI::XmlNode* node, const std::string& name,
                                 DeclarativeUI::UIBuilder& builder);
    // Throws the attribute readers' CException; "max-step" and "min-step" are required.
    static StepSequencerAttribute ReadAttributes(const DeclarativeUI::XmlNode* node,
                                                 DeclarativeUI::UIBuilderContext& context);

    // Throws CException unless there is one child per step.
    void UpdateAfterChildrenLoading() override;
    void PaintComponent(juce::Graphics& g) override;
    void PaintOverChildren(juce::Graphics& g) override;
    void ResizeSmartComponent() override;
    void UpdateViewFromModel(int32_t paramId) override;

    void onSmartComponentMouseDown(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentMouseUp(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentMouseDrag(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;

    void SelectCurrentTool(int tool);
    void EraseAll();
    void Randomize();

    // The step whose hit range (its left edge to the next step's) holds x.
    int32_t StepAtX(int x) const;
    // Applies the tool in use at a point of the sequencer.
    void ApplyTool(int x, int y);

    int32_t GetTool() const { return mTool; }
    int32_t GetSelectedTool() const { return mSelectedTool; }
    int32_t GetLength() const { return mLength; }
    int32_t GetCurrentStep() const { return mCurrentStep; }
    int32_t GetStepCount() const { return mAttributes.mMaxStep; }
    juce::Colour GetInactiveColour() const { return mInactiveColour; }
    juce::Colour GetStepColour() const { return mStepColour; }
    juce::Colour GetGroupColour() const { return mGroupColour; }
    // The rectangle shaded beyond the length; empty when the length is N.
    juce::Rectangle<int> GetShadedArea() const;
    // The span of the playing step's trail, from its first x to its right edge.
    juce::Range<int> GetTrailSpan() const;

  private:
    void ReadStepParams();
    void UpdateStepSliders();
    void SetStepValue(int32_t step, float value);
    DeclarativeUI::SmartComponent* Step(int32_t i) const;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent*, const juce::MouseEvent&) override {}
    float FlagValue(int32_t position) const;

    StepSequencerAttribute mAttributes;
    std::vector<uint32_t> mParamIds;
    int32_t mLinkFirst = -1;
    int32_t mAccentFirst = -1;
    int32_t mTool = kDraw;
    int32_t mSelectedTool = kDraw;
    int32_t mPressStep = 0;
    float mPressValue = 0.0f;
    int32_t mMouseStep = 0;
    int32_t mLength = 0;
    int32_t mCurrentStep = 0;
    std::vector<float> mLinks;
    std::vector<float> mAccents;
    std::vector<int> mRecordedWidths;
    juce::Colour mGroupColour;
    juce::Colour mStepColour;
    juce::Colour mInactiveColour;
};

} // namespace Norvane::JuceNorvaneLib
