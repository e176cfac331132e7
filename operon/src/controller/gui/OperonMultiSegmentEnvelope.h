#pragma once
// The FM screen's multi-segment envelope editor ("operonmultisegment"): the
// parameter-bound multi-point editor with durations instead of positions
// (the first point stands a ring radius inside the left edge, point i at the
// previous point's centre plus its duration times the width less that inset
// on each side, so the envelope may run past the right edge), plus
// - a loop made of a start and an end point, shown by two draggable pins
//   while "Display Sust Point" is on; otherwise the end index is the sustain
//   point, ringed in the pin colour. Signal "LastPtPositionAsked" (double):
//   the right edge of the last point as a fraction of the width;
// - "Edited Rate": the edited point's duration, the next point keeping its
//   place;
// - "Bipolar Mode", refused (written back as 0) while "unipolar-only" holds;
// - four display statuses set through the slot "Status" (envelope, status):
//   0 behind its siblings, greyed, no points; 1 and 2 shown in the display or
//   highlight colour, no points; 3 editable with the pins.
// Roles are found by name: "Sustain Point", "Loop Start", "Display Sust
// Point", "Edited Rate", "Bipolar Mode". Index parameters carry
// index / (max-points - 1); every write of this class is clamped to 0..1.
// Message thread only.
#include "widgets/BasicMultiPointEnvelopEditor.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Norvane::Operon {

namespace UI = Norvane::JuceNorvaneLib::DeclarativeUI;

class OperonMultiSegmentEnvelope : public JuceNorvaneLib::BasicMultiPointEnvelopEditor {
  public:
    static constexpr const char* kElementName = "operonmultisegment";

    // A loop pin: 0 the start (its left edge on the start point), 1 the end
    // (its right edge on the end point).
    class LooperPin : public UI::SmartComponent {
      public:
        LooperPin(const std::string& name, OperonMultiSegmentEnvelope& owner, int index);
        void mouseDown(const juce::MouseEvent& event) override;
        void mouseDrag(const juce::MouseEvent& event) override;
        void mouseUp(const juce::MouseEvent& event) override;
        int GetIndex() const { return mIndex; }

      private:
        OperonMultiSegmentEnvelope& mOwner;
        int mIndex;
        int mDownX = 0;
    };

    OperonMultiSegmentEnvelope(const std::string& name, UI::IParameterControllerGenerator* generator,
                               const std::vector<uint32_t>& paramIds);
    ~OperonMultiSegmentEnvelope() override;

    static OperonMultiSegmentEnvelope* Create(UI::XmlNode* node, const std::string& name, UI::UIBuilder& builder);

    void InitFromXml(const UI::ParametersAttributes* parameters, const UI::XmlNode* node,
                     UI::UIBuilderContext& context) override;
    void UpdateAfterChildrenLoading() override;
    void ResizeSmartComponent() override;
    void PaintOverChildren(juce::Graphics& g) override;
    void UpdateViewFromModel(int32_t paramId) override;

    float PixelToX(int x, int previousPoint) override;
    int PointXToPixel(int point) override;
    int ClampPointX(int point, int x, bool keepLastInside) override;
    void UpdatePointPosition(int point) override;
    void SendPointToParams(int point) override;
    void SetSelectedPoint(int point, bool sendEdited) override;
    int AddPoint(int x, int y, float leftTension, float rightTension, bool notify) override;
    void RemovePoint(int point, bool notify) override;
    void OnPointChanged(int point) override;
    void PointDoubleClicked(JuceNorvaneLib::DraggablePoint* point, int index, const juce::MouseEvent& event) override;

    void SetStatus(int status);
    void SetLoopDisplay(bool on);
    // Makes inner point i the sustain point (loop end); other indices are ignored.
    virtual void SetSustainPoint(int point, bool notify);
    // The "Sustain Point" parameter changed.
    virtual void LoopEndChanged();
    // Pin gestures (the pins' mouse handlers call them).
    void PinPressed(int pin);
    void PinReleased(int pin);
    void DragPin(int pin, int x);

    // ------------------------------------------------------------ reading
    int GetStatus() const { return mStatus; }
    int GetLoopStart() const { return mLoop[0]; }
    int GetLoopEnd() const { return mLoop[1]; }
    bool IsLoopDisplay() const { return mLoopDisplay; }
    bool IsUnipolarOnly() const { return mUnipolarOnly; }
    int GetIndex() const { return mIndex; }
    LooperPin* GetPin(int pin) const { return pin == 0 || pin == 1 ? mPins[static_cast<size_t>(pin)].get() : nullptr; }
    float Duration(int point) const { return mPointX.at(static_cast<size_t>(point)); }
    float FillAlpha() const { return mFillAlpha; }
    juce::Colour SegmentColour() const { return mSegmentColour; }
    bool IsGlowing() const { return mGlow; }
    bool IsFilled() const { return mDrawAlpha; }
    // The points' rings show whole: the first point stands this far inside
    // the left edge (the ring radius, as the vertical margin).
    int InsetX() const { return VerticalMargin(); }
    // The point ringed as the sustain point; -1 when none is.
    int GetSustainMarkedPoint() const { return mSustainMarked; }

  protected:
    void WriteIndex(int32_t bindingIndex, int index);
    int IndexValue(int32_t bindingIndex);
    // The value of the binding as the editor uses it ("Edited Rate").
    virtual float ReadParamValue(int32_t bindingIndex) { return ValueAt(bindingIndex); }
    // A duration of 1 spans the width less an inset on each side.
    int LayoutWidth() const { return std::max((mLayoutWidth > 0 ? mLayoutWidth : getWidth()) - 2 * InsetX(), 1); }
    void SendEditedRateToParam();
    void EditedRateChanged();
    void PlacePin(int pin);
    void MarkSustain(int point);
    bool Showing() const { return isShowing() || mTreatAsShowing; }

    int32_t mEditedRateIndex = -1;
    int32_t mBipolarModeIndex = -1;
    int32_t mLoopStartIndex = -1;
    int32_t mSustainIndex = -1;
    int32_t mDisplaySustainIndex = -1;
    int mLayoutWidth = 0;
    bool mUnipolarOnly = true;
    int mIndex = 1;
    int mStatus = 3;
    juce::Colour mSegmentColourCopy = JuceNorvaneLib::NoColour;
    juce::Colour mDisplayColour = JuceNorvaneLib::NoColour;
    juce::Colour mHighlightColour = JuceNorvaneLib::NoColour;
    juce::Colour mPinColour;
    juce::Colour mLoopColour;
    UI::Signal<void(double)> mLastPtPositionAsked;
    std::array<std::unique_ptr<LooperPin>, 2> mPins;
    int mDraggedPin = -1;
    int mPinDownX = 0;
    float mPinHeightRatio = 0.1f;
    float mPinAspect = 0.1f;
    std::array<int, 2> mLoop{0, 1};
    bool mLoopDisplay = false;
    int mSustainMarked = -1;
    bool mInEditedRate = false;

  public:
    // Tests run the editor unmapped: the rate parameter then still edits.
    bool mTreatAsShowing = false;
};

} // namespace Norvane::Operon
