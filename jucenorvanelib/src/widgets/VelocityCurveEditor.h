#pragma once
// The velocity curve ("velocitycurveeditor"): a basic curve editor whose
// points (x the incoming velocity, y the resulting one) are stored in pairs
// of parameters quantised to the 128 MIDI velocity steps, with the number of
// points in a discrete parameter. 128 per-note parameters report played
// notes, shown as fading bars standing on the curve at the played velocity.
//
// Parameters, in order: the 128 notes, the point count, then x and y of every
// point; the pairs set the most points the editor holds. Every edit is one
// gesture on the count and point parameters, written without notification.
//
// Message thread only.
#include "DeclarativeUI/IViewControlled.h"
#include "widgets/BasicCurveEditor.h"

#include <juce_events/juce_events.h>

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace Norvane::JuceNorvaneLib {

class VelocityCurveEditor : public BasicCurveEditor, public DeclarativeUI::IViewControlled, public juce::Timer {
  public:
    static constexpr int kNoteCount = 128;
    static constexpr int kCountPosition = 128;
    static constexpr int kFirstPointPosition = 129;
    static constexpr int kFullActivity = 20;
    static constexpr int kFadeMs = 60;

    // Throws CException "Velocity curve editor - Wrong number of curve
    // parameters" unless the ids hold the notes, the count and whole pairs.
    VelocityCurveEditor(const std::string& name, const BasicCurveAttributes& attributes,
                        DeclarativeUI::IParameterControllerGenerator* generator, const std::vector<uint32_t>& paramIds);
    ~VelocityCurveEditor() override;

    static VelocityCurveEditor* Create(DeclarativeUI::XmlNode* node, const std::string& name,
                                       DeclarativeUI::UIBuilder& builder);

    void mouseDown(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void UpdateAfterChildrenLoading() override;
    void PaintComponent(juce::Graphics& g) override;
    void PointDragged(DraggablePoint* point, int index, int x, int y, const juce::MouseEvent& event) override;
    void PointPressed(DraggablePoint* point, int index, int x, int y, const juce::MouseEvent& event) override;
    void PointReleased(DraggablePoint* point, int index, int x, int y) override;
    void UpdateViewFromModel(int32_t paramId) override;
    void timerCallback() override;

    // Writes the count and every point, quantised to 1/127.
    void SendPointsToParameters();

    int GetActivity(int note) const { return mActivity[static_cast<size_t>(note)]; }
    float GetPlayedVelocity(int note) const { return mVelocity[static_cast<size_t>(note)]; }

  private:
    int32_t IdAt(int position) const { return static_cast<int32_t>(mIds[static_cast<size_t>(position)]); }
    float ValueAt(int position);
    void BeginGesture();
    void EndGesture();

    std::vector<uint32_t> mIds;
    std::unordered_map<int32_t, int> mPositionOfId;
    int mPairCount = 0;
    bool mInGesture = false;
    std::array<int, kNoteCount> mActivity{};
    std::array<float, kNoteCount> mVelocity{};
};

} // namespace Norvane::JuceNorvaneLib
