#pragma once
// The FM screen's delay-attack-decay-sustain-release editor ("operondadsr"):
// six points placed from the parameters (0 start, 1 end of delay, 2 attack
// peak, 3 end of decay, 4 end of sustain at three quarters of the width, 5
// end of release), of which 1, 2, 3 and 5 are dragged; decay and release
// drawn on an Exp(-5) curve, the playing voice's place as a dot, and the
// multi-segment editor's four statuses through the slot
// "adsrenvelope_status" (envelope, status).
// Each time parameter (0..1 standing for 0..30 s) takes at most a quarter of
// the width, on a scale that is linear between the breakpoints 0, 0.05,
// 0.15, 0.3, 1.5, 3, 6, 15 and 30 seconds (an eighth each).
// Roles by exact parameter name: "attack", "peak", "decay", "sustain",
// "release" (required), "delay", "feedback_current_phase",
// "feedback_phase_position", "edited_point".
// Message thread only.
#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/SmartComponent.h"
#include "DeclarativeUI/UIBuilder.h"
#include "widgets/DraggablePoint.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Norvane::MappingTools {
class IPotardMapping;
}

namespace Norvane::Operon {

namespace UI = Norvane::JuceNorvaneLib::DeclarativeUI;

class OperonDadsr : public UI::SmartComponent,
                    public UI::IViewControlled,
                    public JuceNorvaneLib::DraggablePoint::Owner {
  public:
    static constexpr const char* kElementName = "operondadsr";
    enum Role { kAttack, kPeak, kDecay, kSustain, kRelease, kDelay, kPhase, kPhasePosition, kEditedPoint, kRoles };
    static constexpr int kPoints = 6;

    // Throws CException when one of the five required roles is missing.
    OperonDadsr(const std::string& name, UI::IParameterControllerGenerator* generator, const std::vector<uint32_t>& ids,
                const std::vector<std::string>& names);
    ~OperonDadsr() override;
    static OperonDadsr* Create(UI::XmlNode* node, const std::string& name, UI::UIBuilder& builder);

    // The horizontal fraction of a quarter width of a time value (0 outside 0..1).
    static float TimePosition(float value);
    // The time value of a fraction of a quarter width (clamped to 0..1).
    static float TimeValue(float fraction);

    void SetStatus(int status);
    bool hitTest(int x, int y) override;
    void UpdateAfterChildrenLoading() override;
    void ResizeSmartComponent() override;
    void PaintComponent(juce::Graphics& g) override;
    void UpdateViewFromModel(int32_t paramId) override;
    void PointDragged(JuceNorvaneLib::DraggablePoint* point, int index, int x, int y,
                      const juce::MouseEvent& event) override;
    void PointPressed(JuceNorvaneLib::DraggablePoint* point, int index, int x, int y,
                      const juce::MouseEvent& event) override;

    int GetStatus() const { return mStatus; }
    JuceNorvaneLib::DraggablePoint* GetPoint(int point) const;
    juce::Point<int> PointCentre(int point) const;
    // The pixels of a full level: the height less half a point, so a full
    // peak shows its point whole under the top edge. Times are measured from
    // x 0 in quarters of the whole width; the start, the end of the delay and
    // the end of the release sit on the bottom edge.
    float LevelRange() const;
    int32_t RoleId(Role role) const { return mRoles[role]; }

    juce::Colour mDefaultColour{juce::Colour(0x6551D0).withAlpha(0.3f)};
    juce::Colour mHighlightColour{0x0000A8FFu};
    int mIndex = -1;

  private:
    void Place();
    juce::Path BuildPath() const;
    void AddCurve(juce::Path& path, juce::Point<float> a, juce::Point<float> b) const;
    void Write(Role role, float value);

    int mReferenceHeight = 0;
    int mStatus = 3;
    std::array<int32_t, kRoles> mRoles{};
    std::array<float, kRoles> mGeometry{};
    std::array<std::unique_ptr<JuceNorvaneLib::DraggablePoint>, kPoints> mPoints;
    const MappingTools::IPotardMapping* mCurve = nullptr;
};

} // namespace Norvane::Operon
