#pragma once
// The bipolar multi-point envelope editor of the skins ("multipointenvelopeditor").
// Each point is one 8-byte data parameter (X then Y as two floats), each
// segment one tension parameter, and the number of points the parameter named
// "EnvelopLastActivePointIndex". The horizontal axis stands for 40 seconds:
// while the pointer moves over the editor, the labels "<name>_XLabel" and
// "<name>_YLabel" of the parent show the time and the value under it, and a
// cursor started by the trigger parameter crosses the width in 40 seconds,
// its time shown in "<name>_CursorLabel".
//
// The parameter list: max-points point parameters, then one tension parameter
// per segment, then one more parameter that the segments leave out.
//
// Message thread only.
#include "DeclarativeUI/IViewControlled.h"
#include "widgets/IMultiPointEnvelopeEditor.h"

#include <juce_events/juce_events.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Norvane::JuceNorvaneLib {

class MultiPointEnvelopEditor : public IMultiPointEnvelopeEditor,
                                public DeclarativeUI::IViewControlled,
                                public juce::Timer {
  public:
    static constexpr float kSeconds = 40.0f;

    MultiPointEnvelopEditor(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                            const std::vector<uint32_t>& paramIds);
    ~MultiPointEnvelopEditor() override;

    // "multipointenvelopeditor"; throws std::logic_error for a parameter list
    // that cannot hold the points and segments, CException for a skin error.
    static MultiPointEnvelopEditor* Create(DeclarativeUI::XmlNode* node, const std::string& name,
                                           DeclarativeUI::UIBuilder& builder);

    // "12.500 s" from 10 seconds up, "8000 ms" below.
    static std::string TimeText(float seconds);

    // ------------------------------------------------------------ model
    int GetModelPointCount() override;
    float GetModelPointX(int point) override;
    float GetModelPointY(int point) override;
    float GetModelSegmentTension(int segment) override;
    float PixelToX(int x, int previousPoint) override;
    float PixelToY(int y) override;
    void SendPointToParams(int point) override;
    void SendPointCountToParam() override;
    void SendSegmentTensionToParam(int segment) override;
    void InitFromXml(const DeclarativeUI::ParametersAttributes* parameters, const DeclarativeUI::XmlNode* node,
                     DeclarativeUI::UIBuilderContext& context) override;
    void UpdatePointPosition(int point) override;
    void OnPointChanged(int point) override;

    void UpdateAfterChildrenLoading() override;
    void PaintComponent(juce::Graphics& g) override;
    void mouseMove(const juce::MouseEvent& event) override;
    void UpdateViewFromModel(int32_t paramId) override;
    void timerCallback() override;

    float GetCursorPosition() const { return mCursorPosition; }
    void SetTriggerParamId(int32_t paramId) { mTriggerParamId = paramId; }
    DeclarativeUI::SmartComponent* GetXLabel() const { return mXLabel; }
    DeclarativeUI::SmartComponent* GetYLabel() const { return mYLabel; }
    DeclarativeUI::SmartComponent* GetCursorLabel() const { return mCursorLabel; }
    int32_t GetPointCountParamId() const { return mPointCountParamId; }
    const std::vector<int32_t>& GetPointParamIds() const { return mPointParamIds; }
    const std::vector<int32_t>& GetSegmentParamIds() const { return mSegmentParamIds; }

  private:
    // The point's two floats; 0 for a value shorter than 8 bytes or without data.
    juce::Point<float> ReadPoint(int point);
    float Value(int32_t paramId);
    void FindLabels();

    DeclarativeUI::SmartComponent* mXLabel = nullptr;
    DeclarativeUI::SmartComponent* mYLabel = nullptr;
    DeclarativeUI::SmartComponent* mCursorLabel = nullptr;
    int32_t mTriggerParamId = 0;
    juce::Colour mCursorColour = juce::Colour(127, 0, 0);
    int32_t mCursorWidth = 4;
    float mCursorRate = 50.0f;
    float mCursorPosition = -1.0f;
    std::vector<int32_t> mPointParamIds;
    std::vector<int32_t> mSegmentParamIds;
    int32_t mPointCountParamId = 0;
};

} // namespace Norvane::JuceNorvaneLib
