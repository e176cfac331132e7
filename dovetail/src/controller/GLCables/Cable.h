#pragma once
// The 3-D patch cable of the west-coast screen: a tube along a cubic curve
// between two plugs, each plug drawn from four shared meshes. A plug pushed
// into or pulled out of a jack moves along a short eased path for 500 ms.
//
// Coordinates are viewer units: x and y in the panel plane divided by the
// viewer's width, z the height above the panel in the same unit; drawing
// multiplies by the scale (the viewer's width in pixels). Angles are radians
// in the panel plane; tilts are degrees about the x axis.
//
// Threads: built, moved and plugged on the message thread; stepped, rebuilt
// and drawn in the view's OpenGL pass, which runs while the message thread is
// held. The one exchange that may cross threads, the start of an animation,
// goes through each plug's animating flag under the plug's mutex.
#include "ConnectorMesh.h"

#include "widgets/OpenGLDrawing.h"

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Norvane::DovetailV::GLCables {

using Vec3 = JuceNorvaneLib::GLPoint3;

// The plug's four meshes, read once per viewer and shared read-only by every plug.
struct PlugMeshes {
    ConnectorMesh mMetalRing;
    ConnectorMesh mPlastic;
    ConnectorMesh mMetalConnector;
    ConnectorMesh mBlack;

    // Reads folder + "/ConnectorMetalConnector.obj", "/ConnectorPlastic.obj",
    // "/ConnectorMetalRing.obj" and "/ConnectorBlack.obj"; a file that cannot
    // be read leaves its mesh empty.
    static std::shared_ptr<const PlugMeshes> Load(const std::string& folder);
};

// 50 x 50 x 50 one-byte cells over the space the tubes pass through: a tube
// drawn through cells an earlier tube of the frame occupied is drawn over it.
class OccupancyGrid {
  public:
    static constexpr int kCells = 50;
    static constexpr size_t kSize = static_cast<size_t>(kCells) * kCells * kCells;

    void Clear() { mCells.fill(0); }
    // The cell of a point drawn at scale d, -1 outside the grid.
    static int64_t CellOf(const Vec3& p, float d);
    bool IsSet(int64_t cell) const { return cell >= 0 && mCells[static_cast<size_t>(cell)] != 0; }
    void Set(int64_t cell)
    {
        if (cell >= 0)
            mCells[static_cast<size_t>(cell)] = 1;
    }

  private:
    std::array<uint8_t, kSize> mCells{};
};

// Rotation by tilt degrees about the x axis.
Vec3 RotateTilt(const Vec3& v, float tiltDegrees);

class CablePlug {
  public:
    // The plug offset: from the plug's base to the point that sits in the jack.
    static inline const Vec3 kOffset{0.0f, 0.0f, -0.043f};
    static constexpr float kAnimationMs = 500.0f;

    CablePlug() = default;
    CablePlug(const CablePlug&) = delete;
    CablePlug& operator=(const CablePlug&) = delete;

    // Unplugged, tilted -40 degrees, its jack point 0.12 above position.
    void Init(std::shared_ptr<const PlugMeshes> meshes, const Vec3& position);
    void ComputeTip();
    void ComputeHandle();
    void SetBase(const Vec3& point, float length);
    void SetAnchor(const Vec3& point, float length);
    // Into (plugged) or out of a jack at position with stack index s; a
    // negative angle keeps the current one. A change of plugged state with
    // animate starts the 500 ms animation; otherwise the plug is put there.
    void Plug(bool plugged, bool animate, juce::Point<float> position, int32_t stackIndex, float angle);
    // Pulled out by hand: unplugged at once, no animation.
    void Lift(juce::Point<float> position);
    // One animation step of dt milliseconds (the first after Plug counts 0).
    void Step(float dtMs);
    bool IsAnimating() const;

    void DrawPlug(float scale) const;
    void DrawRing(float scale) const;

    JuceNorvaneLib::GLMaterial mMaterial{juce::Colour(0xFF000000)};
    std::shared_ptr<const PlugMeshes> mMeshes;
    Vec3 mBase;
    Vec3 mAnchor;
    Vec3 mTip;
    Vec3 mHandle;
    float mLength = 0.0f;
    float mAngle = 0.0f;
    float mTilt = -40.0f;
    bool mPlugged = false;
    bool mColoured = false;
    int32_t mStackIndex = 0;
    bool mRingVisible = false;
    bool mRingHovered = false;
    bool mRingRed = true;
    float mElapsed = 0.0f;
    Vec3 mStartAnchor;
    Vec3 mMidPoint;
    Vec3 mTargetAnchor;
    bool mRestart = false;
    float mTargetAngle = 0.0f;
    float mStartAngle = 0.0f;

  private:
    // The jack point of an unplugged plug over a jack at position.
    static Vec3 UnpluggedAnchor(juce::Point<float> position);

    bool mAnimating = false;
    mutable std::mutex mMutex;
};

// One half of the curve: samples, unit tangents and the tube's rings (13
// points each) around them.
struct CurveHalf {
    std::vector<Vec3> mSamples;
    std::vector<Vec3> mTangents;
    std::vector<std::vector<Vec3>> mRings;
};

class Cable {
  public:
    static constexpr int kSamplesPerHalf = 26;
    static constexpr float kTubeRadius = 0.003f;

    // End A plugged without animation at plugPosition with stack index s, at
    // an angle of 75 to 105 degrees drawn from random (0..32767); end B
    // unplugged at end. Both plugs share meshes.
    Cable(std::shared_ptr<const PlugMeshes> meshes, juce::Colour colour, juce::Point<float> start,
          juce::Point<float> end, juce::Point<float> plugPosition, int32_t stackIndex, int32_t random);

    // Advances both plugs' animations to now (nanoseconds of the
    // high-resolution counter); true when the geometry needs rebuilding.
    bool Step();
    bool StepTo(int64_t nowNs);
    void MoveEnd(bool endA, juce::Point<float> position);
    void LiftEnd(bool endA, juce::Point<float> position);
    void PlugEnd(bool endA, juce::Point<float> position, bool animate, int32_t stackIndex, float angle);
    void Recolour(juce::Colour colour);
    bool IsEndANearer(juce::Point<float> position) const;
    // Samples both halves and builds their rings.
    void Rebuild();
    void Draw(float scale, OccupancyGrid& grid) const;
    // The tube of one half: nothing unless every sample has its ring.
    static void DrawTube(const CurveHalf& half, float scale, OccupancyGrid& grid);

    CablePlug& End(bool endA) { return endA ? mEndA : mEndB; }
    const CablePlug& End(bool endA) const { return endA ? mEndA : mEndB; }
    // The distance between the two ends' jack points.
    float Span() const;
    static int64_t NowNs();

    CablePlug mEndA;
    CablePlug mEndB;
    JuceNorvaneLib::GLMaterial mMaterial;
    CurveHalf mHalfA;
    CurveHalf mHalfB;
    bool mNeedsRebuild = false;
    int64_t mLastStepNs = 0;
};

} // namespace Norvane::DovetailV::GLCables
