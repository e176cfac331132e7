#pragma once
// The west-coast synthesizer's gravity screen: an OpenGL-drawn component in
// which the user builds a small universe (walls, planets, repellers) that the
// engine's gravity generator uses as a modulation source, aims the
// projectile's launcher and watches the projectile and its trail. No physics
// runs here: the screen meets the engine only through 13 parameters, in the
// skin node's order:
//   0, 1  projectile x (world x / 2) and y            (in)
//   2     one 28-byte body command per edit           (out)
//   3, 4  launcher x / 2 and y                        (both)
//   5, 6  launcher angle / 2 pi and speed mapping     (both)
//   7     projectile running: 1 records the trail     (in)
//   8     the engine's 320-byte body state            (in)
//   9     state request: arms the next value of 8     (in)
//   10    force coefficient: depth of the grid wells  (in)
//   11    on/off (0 shows the veil)                   (in)
//   12    wormhole passage, written back to 0         (both)
//
// Message thread, except RenderOpenGLContent, which runs in the view's
// OpenGL pass while the message thread is held, and reads the bodies, trail
// and wells only there.
#include "GravityBodies.h"
#include "GravityProtocol.h"
#include "ProjectileTrail.h"

#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/SmartComponent.h"

#include <juce_events/juce_events.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace Norvane::DovetailV {

// The gravity screen's look, read from its skin node. Numbers absent from
// the skin keep these defaults: a 1000 ms trail, relative sizes 1, halo
// rings 0.25 x 0.08 wide, one every 600 ms living 2400 ms. Colours absent
// are 0 (transparent).
struct SGravityModulatorAttribute {
    uint32_t mTrailColour = 0;
    float mTrailLife = 1000.0f;
    float mPlanetRelativeSize = 1.0f;
    float mPlanetHaloRelativeSize = 0.25f;
    float mPlanetHaloPeriod = 600.0f;
    float mPlanetHaloTime = 2400.0f;
    uint32_t mPlanetColour = 0;
    float mRepellerRelativeSize = 1.0f;
    float mRepellerHaloRelativeSize = 0.25f;
    float mRepellerHaloPeriod = 600.0f;
    float mRepellerHaloTime = 2400.0f;
    uint32_t mRepellerColour = 0;
};

// One bend of a grid line: the span along the line, signed strength, and the
// radius of the body that made it.
struct GridDent {
    float mStart = 0.0f;
    float mEnd = 0.0f;
    float mStrength = 0.0f;
    float mRadius = 0.0f;
};

class GravityModulator : public JuceNorvaneLib::DeclarativeUI::SmartComponent,
                         public JuceNorvaneLib::DeclarativeUI::IViewControlled,
                         public juce::Timer,
                         public SGravityModulatorAttribute {
  public:
    static constexpr size_t kParamCount = 13;
    static constexpr int kVerticalLines = 29;
    static constexpr int kHorizontalLines = 14;
    static constexpr float kGridDensity = 15.0f;
    static inline const juce::Colour kVeilColour{0xFF222222};
    static inline const juce::Colour kBodyColour{0xFFAAAAAA};
    // The world's ground when the skin gives the screen no background colour.
    static inline const juce::Colour kGroundColour{0xFF101418};

    // Throws CException unless paramIds holds exactly 13 ids.
    GravityModulator(const std::string& name, JuceNorvaneLib::DeclarativeUI::IParameterControllerGenerator* generator,
                     const std::vector<uint32_t>& paramIds, const SGravityModulatorAttribute& look);
    ~GravityModulator() override;

    void mouseMove(const juce::MouseEvent& event) override;
    void mouseExit(const juce::MouseEvent& event) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void RenderOpenGLContent() override;
    void UpdateViewFromModel(int32_t paramId) override;
    void timerCallback() override;

    // The mouse handling at a pixel position (what the juce handlers call).
    void HoverAt(juce::Point<int> pixel);
    void ExitHover();
    void PressAt(juce::Point<int> pixel, bool rightButton);
    void DragTo(juce::Point<int> pixel);
    void Release();
    // One tick of dt milliseconds (the timer measures dt itself).
    void Tick(float dtMs);

    void SendBody(GraphicalMousable* body);
    void ApplyEngineState(const GravityStateRecord& record);
    void AddToolboxBody(int32_t kind);
    void RetireToolboxSpare(int32_t kind, const GraphicalMousable* excluded);
    void RemoveDeadBodies();
    void RebuildGridWells();
    // The displacement of a grid line at t along it.
    static float Displacement(const std::vector<GridDent>& dents, float t, float force);

    // Every point of the bent grid in pixels (component height h), line by
    // line: begin(line), point(x, y) ..., end(). What DrawGrid draws.
    template <typename Begin, typename Point, typename End>
    void ForEachGridPoint(float h, Begin&& begin, Point&& point, End&& end) const
    {
        const float n = std::round(kGridDensity);
        for (int k = 1; k <= kVerticalLines; ++k) {
            const float x0 = static_cast<float>(k) / n;
            const auto& dents = mVertical[static_cast<size_t>(k - 1)];
            begin();
            for (int i = 0; i < 1000; ++i) {
                const float t = static_cast<float>(i) * 0.001f;
                point((x0 + Displacement(dents, t, mForce)) * h, t * h);
            }
            end();
        }
        for (int k = 1; k <= kHorizontalLines; ++k) {
            const float y0 = static_cast<float>(k) / n;
            const auto& dents = mHorizontal[static_cast<size_t>(k - 1)];
            begin();
            for (int i = 0; i < 2000; ++i) {
                const float t = static_cast<float>(i) * 0.001f;
                point(t * h, (y0 + Displacement(dents, t, mForce)) * h);
            }
            end();
        }
    }

    const std::deque<std::unique_ptr<GraphicalMousable>>& GetBodies() const { return mBodies; }
    GraphicalProjectileThrower* GetLauncher() const { return mLauncher; }
    GraphicalMousable* GetActiveBody() const { return mActive; }
    const ProjectileTrail& GetTrail() const { return mTrail; }
    const std::array<std::vector<GridDent>, kVerticalLines>& GetVerticalWells() const { return mVertical; }
    const std::array<std::vector<GridDent>, kHorizontalLines>& GetHorizontalWells() const { return mHorizontal; }
    int GetWellRebuilds() const { return mWellRebuilds; }
    bool IsGridDirty() const { return mGridDirty; }
    bool IsVeilShown() const { return mVeilShown; }
    bool AcceptsState() const { return mAcceptState; }
    float GetForce() const { return mForce; }
    const BodySlotPool& GetSlotPool() const { return mPool; }
    size_t CountKind(int32_t kind) const;

  private:
    uint32_t Id(size_t index) const { return mParamIds[index]; }
    GraphicalMousable* AddPlanetoid(bool planet, bool front);
    void Unhover(GraphicalMousable* body);
    void DrawGrid(float h) const;
    static bool IsPlanetoid(const GraphicalMousable* body)
    {
        return body->mKind == GraphicalMousable::kPlanet || body->mKind == GraphicalMousable::kRepeller;
    }

    std::vector<uint32_t> mParamIds;
    BodySlotPool mPool;
    std::array<std::vector<GridDent>, kVerticalLines> mVertical;
    std::array<std::vector<GridDent>, kHorizontalLines> mHorizontal;
    float mProjectileX = 0.015f;
    float mProjectileY = 0.985f;
    float mForce = 0.0f;
    ProjectileTrail mTrail;
    GraphicalProjectileThrower* mLauncher = nullptr;
    GraphicalMousable* mActive = nullptr;
    int mDragMode = 0;
    bool mVeilShown = false;
    bool mWaitForShowing = true;
    bool mFadingIn = false;
    bool mGridDirty = true;
    bool mDragging = false;
    bool mAcceptState = true;
    float mFadeElapsed = 0.0f;
    std::deque<std::unique_ptr<GraphicalMousable>> mBodies;
    int64_t mLastTick = 0;
    int mWellRebuilds = 0;
    // The engine state last applied.
    std::array<uint8_t, kGravityStateSize> mAppliedState{};
    bool mStateApplied = false;
};

} // namespace Norvane::DovetailV
