#pragma once
// One delay-attack-decay-sustain-release envelope ("adsrenvelope"), drawn from
// up to eleven parameters and edited by dragging four handles. Several of
// them are stacked on one spot of a screen, each with its 1-based "index";
// the slot "adsrenvelope_status" (envelope, status) tells each whether it is
// a background line (0), a dimmed (1) or highlighted (2) companion, or the
// edited envelope (3: glowing, in front, with handles, the only one that
// takes clicks).
//
// Points: 0 the start (never shown), 1 the end of the delay, 2 the peak, 3 the
// sustain level, 4 the end of the release. Each time segment spans at most a
// quarter of the width, through the "attack" parameter's mapping.
//
// Slot "LastPtPositionAsked" (): sends "SendLastPtPosition" (double), the
// right edge of point 4 as a fraction of the parent's width.
//
// Message thread only.
#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/SmartComponent.h"
#include "DeclarativeUI/UIBuilder.h"
#include "math/mapping/Mapping.h"
#include "widgets/DraggablePoint.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Norvane::JuceNorvaneLib {

class ADSREnvelope : public DeclarativeUI::SmartComponent,
                     public DeclarativeUI::IViewControlled,
                     public DraggablePoint::Owner {
  public:
    enum Role {
        kAttack,
        kPeak,
        kDecay,
        kSustain,
        kRelease,
        kDelay,
        kInitialPeak,
        kResidualPeak,
        kFeedbackPhase,
        kPhasePosition,
        kEditedPoint,
        kRoleCount
    };
    static constexpr int kPointCount = 5;

    // The parameter names give the roles (the parameters' own names when
    // there are not as many names as ids). Throws CException without one of
    // attack, peak, decay, sustain and release.
    ADSREnvelope(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                 const std::vector<uint32_t>& paramIds, const std::vector<std::string>& paramNames);
    ~ADSREnvelope() override;

    static ADSREnvelope* Create(DeclarativeUI::UIBuilder& builder, DeclarativeUI::XmlNode* node,
                                const std::string& name);

    void SetStatus(int status);
    void SendLastPointPosition();
    void SetSustainPointImage(const std::string& image) { mSustainPointImage = image; }

    // Pixels from the bottom edge for a level, from the previous point for a
    // time; 0 where the widget or the mapping leaves no room.
    float LevelToPixels(float value) const;
    float TimeToPixels(float value) const;

    void UpdateAfterChildrenLoading() override;
    void ResizeSmartComponent() override;
    void PaintComponent(juce::Graphics& g) override;
    bool hitTest(int x, int y) override;
    void UpdateViewFromModel(int32_t paramId) override;

    void PointDragged(DraggablePoint* point, int index, int x, int y, const juce::MouseEvent& event) override;
    void PointReleased(DraggablePoint* point, int index, int x, int y) override;
    void PointPressed(DraggablePoint* point, int index, int x, int y, const juce::MouseEvent& event) override;

    // ------------------------------------------------------------ settings and reading
    int mIndex = 0;
    bool mUsingRates = false;
    bool mPointOnHover = false;
    bool mDisplaySustainPoint = false;
    bool mStatusToThickness = true;
    juce::Colour mDefaultColour = juce::Colour(0x4C6551D0u);
    juce::Colour mHighlightColour = juce::Colour(0x0000A8FFu);

    int GetStatus() const { return mStatus; }
    DraggablePoint* GetPoint(int point) const;
    juce::Point<int> GetPointCentre(int point) const;
    int32_t GetRoleParamId(int role) const { return mParamTable[static_cast<size_t>(role)]; }
    float GetRoleValue(int role) const { return mValues[static_cast<size_t>(role)]; }
    int HandleSize() const;
    // The marker's centre and diameter; false when none is drawn.
    bool GetPhaseMarker(juce::Point<int>& centre, int& diameter) const;

  private:
    float Scale() const;
    float MappingAtOne() const;
    IParameterController* RoleController(int role);
    void ReadRole(int role);
    void MoveForRole(int role);
    void SetRole(int role, float value);
    bool HasDelayPoint() const;
    juce::Colour Foreground() const;

    int mStatus = 3;
    int mReferenceHeight = 0;
    std::array<int32_t, kRoleCount> mParamTable;
    std::array<float, kRoleCount> mValues{};
    std::array<std::unique_ptr<DraggablePoint>, kPointCount> mPoints;
    MappingTools::Mapping mTimeMapping;
    std::string mSustainPointImage;
    DeclarativeUI::Signal<void(double)> mLastPointSignal;
};

} // namespace Norvane::JuceNorvaneLib
