#pragma once
// A note of a test phrase, shared by the VST3 and the VST2 test hosts.
namespace PvHost {

struct Note {
    int mStartFrame = 0;
    int mLengthFrames = 0;
    int mPitch = 60;
    float mVelocity = 0.8f;
};

} // namespace PvHost
