#pragma once
// A user-drawn curve of a fixed number of samples in -1 ... 1, stored in one
// data parameter of 32-bit floats, typically a modulation shape.
//
// CurveSmallView ("curve-small-view") shows it read-only, optionally in
// steps, with a fading trail behind the engine's play position and faint
// after-images of where each voice has been. CurveEditor ("curve-editor")
// also draws on it with seven tools (pen, line, exponential ramp, sine,
// noise, square, eraser), previews a tool's result before writing it, and
// keeps undo and redo histories of whole curves (slots "SetActive", "Undo",
// "Redo"). The editor works on its own copy of the samples and writes the
// curve only through the parameter's controller.
//
// Bound parameters play roles by their skin titles: "Curve" (required),
// "Tracking", "Remanence", "Quantization", "Active".
//
// Message thread only.
#include "DeclarativeUI/IDrawableComponent.h"
#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/SmartComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace Norvane::JuceNorvaneLib {

namespace DeclarativeUI {
class UIBuilder;
}

class CurveSmallView : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled {
  public:
    static constexpr int kVoices = 32;
    static constexpr int kQuantisationBase = 48;
    // A role without a parameter. Internal parameters have bit 31 set, so a
    // bound role's id may read as negative.
    static constexpr int32_t kNoParam = -1;

    CurveSmallView(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                   const std::vector<uint32_t>& paramIds, const std::vector<std::string>& paramNames,
                   juce::Colour colour);
    ~CurveSmallView() override;

    static CurveSmallView* Create(DeclarativeUI::XmlNode* node, const std::string& name,
                                  DeclarativeUI::UIBuilder& builder);

    // Throws CException without a "Curve" parameter.
    void UpdateAfterChildrenLoading() override;
    // The curve drawn again at the new size (the window's scale).
    void ResizeSmartComponent() override;
    // Draws the curve as it stands.
    void InitAfterAllGUILoaded(DeclarativeUI::SmartComponent* rootView) override;
    void PaintComponent(juce::Graphics& g) override;
    void UpdateViewFromModel(int32_t paramId) override;

    bool IsCurveParamDataValid();
    void UpdateRemanence();
    void UpdateTracking();

    int GetSampleCount() const { return mSampleCount; }
    int GetSteps() const { return mSteps; }
    // The sample read in place of sample i under the quantisation.
    int QuantisedIndex(int i) const;
    int ValueToY(float value) const;
    const juce::Path& GetCurvePath() const { return mCurvePath; }
    const std::vector<int32_t>& GetAges() const { return mAges; }
    int GetPlayIndex() const { return mPlayIndex; }
    bool IsActive() const { return mActive; }
    const std::vector<float>& GetSamples() const { return mSamples; }

  protected:
    // Reads the curve parameter into the samples; false for invalid data.
    bool LoadSamples();
    void UpdateQuantisation();
    float QuantisedSample(int i) const;

    int32_t mCurveId = kNoParam;
    int32_t mTrackingId = kNoParam;
    int32_t mRemanenceId = kNoParam;
    int32_t mQuantizationId = kNoParam;
    int32_t mActiveId = kNoParam;
    juce::Colour mColour;
    juce::Colour mBrightColour;
    int32_t mSampleCount = 0;
    float mHalf = 0.0f;
    int32_t mHistoryLength = 0;
    int32_t mSteps = 0;
    std::vector<int32_t> mAges;
    int32_t mPlayIndex = 0;
    int32_t mDirection = 0;
    bool mActive = true;
    int32_t mReferenceHeight = 1;
    juce::Path mCurvePath;
    juce::Path mDotsPath;
    std::vector<juce::Path> mRemanencePaths;
    juce::ColourGradient mTrackingGradient;
    std::vector<float> mSamples;
};

class CurveEditor : public CurveSmallView, public DeclarativeUI::IDrawableComponent {
  public:
    enum Tool { kPen = 0, kLine, kExponentialRamp, kSine, kNoise, kSquare, kEraser, kRampDrawn };

    CurveEditor(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                const std::vector<uint32_t>& paramIds, const std::vector<std::string>& paramNames, juce::Colour colour,
                float glowSize, float alphaValue);
    ~CurveEditor() override;

    static CurveEditor* Create(DeclarativeUI::XmlNode* node, const std::string& name,
                               DeclarativeUI::UIBuilder& builder);

    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void UpdateAfterChildrenLoading() override;
    void PaintComponent(juce::Graphics& g) override;
    void ResizeSmartComponent() override;
    void UpdateViewFromModel(int32_t paramId) override;

    void SetTool(int tool) { mTool = tool; }
    int GetTool() const { return mTool; }
    void PushUndoState();
    void Undo();
    void Redo();

    size_t GetUndoCount() const { return mUndo.size(); }
    size_t GetRedoCount() const { return mRedo.size(); }
    const std::vector<float>& GetScratch() const { return mScratch; }
    const juce::Path& GetPreviewPath() const { return mPreviewPath; }
    const juce::Path& GetFillPath() const { return mFillPath; }
    // The range's first and last sample index.
    int RangeLeft() const;
    int RangeRight() const;

  private:
    struct Range {
        float mLeftX = 0.0f;
        float mRightX = 0.0f;
        float mLeftY = 0.0f;
        float mRightY = 0.0f;
    };

    juce::Point<float> Normalised(juce::Point<float> position) const;
    int NearestIndex(float x) const;
    void SetRange(juce::Point<float> a, juce::Point<float> b);
    void RunTool(juce::Point<float> point);
    // Writes values along the line from a to b into the samples.
    void WriteLine(juce::Point<float> a, juce::Point<float> b, std::vector<float>& into, bool zero);
    void SendCurve();
    void RebuildEditorPaths();
    bool IsRangeTool() const { return mTool >= kLine && mTool <= kSquare; }

    int32_t mTool = kPen;
    float mGlowSize;
    float mAlphaValue;
    juce::Colour mPreviewColour = juce::Colour(0xffff00ff);
    float mCurvature = 1.0f;
    int32_t mNoiseSeed = 0;
    juce::Point<float> mPressPoint;
    juce::Point<float> mLastPoint;
    Range mRange;
    std::vector<float> mScratch;
    std::deque<std::vector<float>> mUndo;
    std::deque<std::vector<float>> mRedo;
    juce::Path mFillPath;
    juce::Path mPreviewPath;
    bool mReady = false;
    bool mPenActive = false;
    bool mReplaying = false;
    bool mPreviewActive = false;
    bool mInGesture = false;
};

} // namespace Norvane::JuceNorvaneLib
