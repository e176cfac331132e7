#pragma once
// The records of the patch-cable simulation: the physics shared by every cable
// of one cable editor, and one mass point of a cable's chain. Lengths are
// pixels of the editor's coordinates (y downward), times seconds.
//
// Message thread only.

namespace Norvane::JuceNorvaneLib {

class Cable;

// One per cable editor, shared by its cables (not owned by them). The editor
// fills it from its skin attributes and keeps the pointer position current.
struct CablePhysics {
    double mGravity = 500.0;
    // Kept for the editor's attribute of that name; the simulation damps
    // through mAirDamping only.
    double mSpringDamping = 2.0;
    double mAirDamping = 0.04;
    double mSpringStrength = 15.0;
    double mDeltaTime = 0.01;
    double mMass = 0.01;
    // The pointer pushes the cables aside; when false they fade under it instead.
    bool mFingerActive = true;
    double mFingerX = -40.0;
    double mFingerY = -40.0;
    // Strength of the push, and the distance under which a cable fades.
    double mFingerStrength = 50.0;
    // Scale of the push radius.
    double mFingerSize = 20.0;
    double mCableTension = 1.3;
    // A depth projection of the pointer distance; kept at 0, the simulation
    // does not read them.
    double mPerspectiveFactor = 0.0;
    double mPerspectiveCentreX = 0.0;
    double mPerspectiveCentreY = 0.0;
};

struct CablePoint {
    double mExtraForceX = 0.0;
    double mExtraForceY = 0.0;
    double mGravityWeight = 1.0;
    double mX = 0.0;
    double mY = 0.0;
    double mVelocityX = 0.0;
    double mVelocityY = 0.0;
    double mMass = 0.0;
    // 0 for a point too light to simulate: it stays where it is.
    double mInverseMass = 0.0;
    bool mMovable = true;
    CablePoint* mPrevious = nullptr;
    CablePoint* mNext = nullptr;
    Cable* mOwner = nullptr;
};

} // namespace Norvane::JuceNorvaneLib
