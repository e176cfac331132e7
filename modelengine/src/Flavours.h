#pragma once
// The three instruments the stand-in engine plays, the name each processor
// registers with, and the roles of their parameter indexes (-1: no such role).
#include <cstdint>

namespace Norvane::ModelEngine {

enum class Flavour : int32_t { kTine = 0, kReed = 1, kClavichord = 2 };

struct FlavourInfo {
    Flavour mFlavour;
    const char* mRegistrationName;
    int32_t mNumbers[3]; // what the registration carries at +0x30/+0x34/+0x38
    uint32_t mTag;       // flavour tag of its packs and blobs
    const char* mPresetMagic;

    int32_t mRate, mBlockSize;
    int32_t mSustain, mBend;
    // The soft pedal (notes struck while it is down sound softer and
    // darker) and the sostenuto pedal (it holds the notes whose keys are
    // down when it goes down).
    int32_t mSoft, mSostenuto;
    int32_t mTuning, mVoices;
    int32_t mVolume, mDynamics;
    int32_t mHardness[3], mHammerNoise;
    int32_t mPickupDistance, mPickupAxis;
    int32_t mWahOn, mWahPedal, mWahSensitivity, mWahRate, mWahDepth;
    int32_t mTremoloOn, mTremoloDepth, mTremoloRate, mTremoloMono;
    int32_t mMute, mMicA, mMicC, mReverbOn;
    // The tine's tonebar resonance and damper distance; the reed's pickup
    // impedance, octave stretching, key-release and pedal noises.
    int32_t mTonebar, mDamper;
    int32_t mImpedance, mStretch, mReleaseNoise, mPedalNoise;
    // First of the five voicing parameters that the engine's own presets
    // (the tine's spectrum profiles, the reed's variations) carry; no
    // processor control drives them.
    int32_t mVoicing;

    float mDefaults[64];
};

const FlavourInfo& InfoOf(Flavour flavour);
// The flavour registered under name; null for an unknown or null name.
const FlavourInfo* FindByRegistrationName(const char* name);

} // namespace Norvane::ModelEngine
