#include "Flavours.h"

#include "EngineFormat.h"

#include <cstring>

namespace Norvane::ModelEngine {

namespace {

struct Default {
    int32_t mIndex;
    float mValue;
};

template <size_t N> void Fill(FlavourInfo& info, const Default (&values)[N])
{
    for (float& value : info.mDefaults)
        value = 0.0f;
    for (const Default& d : values)
        info.mDefaults[d.mIndex] = d.mValue;
}

// Defaults of the tine piano: a mellow, bell-like tine, pickup close to centre,
// the tonebar and the dampers where the controls' lowest positions put them.
constexpr Default kTineDefaults[] = {
    {43, 44100.0f}, {10, 440.0f}, {41, 32.0f}, {9, 50.0f}, {23, 0.8f}, {24, 1.0f}, {25, 1.25f}, {27, 1.0f},
    {29, 1.0f},     {28, 0.3f},   {18, 0.5f},  {19, 0.0f}, {20, 2.0f}, {21, 0.5f}, {8, 0.5f},   {14, 0.5f},
    {15, 0.5f},     {11, 0.5f},   {30, 0.3f},  {33, 0.0f}, {34, 0.5f}, {35, 0.5f},
    // Voicing: bell partial ratio, its level, its decay, the fundamental's decay, the bark.
    {36, 7.07f},    {37, 1.0f},   {38, 1.0f},  {39, 1.0f}, {40, 0.0f},
};

// Defaults of the reed piano: a warm reed, no tremolo; pickup, load,
// stretching and the mechanism's noises where the controls' lowest positions
// put them.
constexpr Default kReedDefaults[] = {
    {33, 44100.0f}, {34, 32.0f}, {5, 0.0f},  {6, 50.0f}, {19, 0.8f}, {20, 1.0f}, {21, 1.25f},
    {22, 1.0f},     {24, 0.2f},  {23, 0.0f}, {15, 0.5f}, {16, 0.0f}, {17, 2.0f}, {18, 0.5f},
    {11, 0.0f},     {12, 5.0f},  {25, 0.3f}, {26, 0.5f}, {29, -20.0f}, {30, -20.0f}, {8, 0.95f},
    // Voicing: brightness, decay, bark, bite, level trim (dB).
    {36, 1.0f},     {37, 1.0f},  {38, 0.0f}, {39, 0.0f}, {40, 0.0f},
};

// Defaults of the clavichord: both pickups on, mostly the neck one, dry.
constexpr Default kClavichordDefaults[] = {
    {47, 44100.0f}, {49, 32.0f}, {10, 440.0f}, {44, 32.0f}, {8, 0.0f},  {9, 50.0f}, {23, 1.0f},
    {24, 1.0f},     {25, 1.0f},  {27, 1.0f},   {29, 1.0f},  {28, 0.5f}, {18, 0.5f}, {19, 0.0f},
    {20, 2.0f},     {21, 0.5f},  {14, 10.0f},  {15, 5.0f},  {31, 0.7f}, {30, 0.4f}, {11, 1.0f},
    {12, 0.001f},   {32, 1.0f},  {33, 0.25f},  {35, 1.0f},  {41, 0.0f}, {42, 1.5f},
};

FlavourInfo MakeTine()
{
    FlavourInfo info{};
    info.mFlavour = Flavour::kTine;
    info.mRegistrationName = "Corvell V";
    info.mNumbers[0] = 4, info.mNumbers[1] = 46, info.mNumbers[2] = 60;
    info.mTag = kTineTag;
    info.mPresetMagic = kTinePresetMagic;
    info.mRate = 43, info.mBlockSize = -1;
    info.mSustain = 0, info.mBend = 7;
    info.mSoft = -1, info.mSostenuto = -1;
    info.mTuning = 10, info.mVoices = 41;
    info.mVolume = -1, info.mDynamics = 9;
    info.mHardness[0] = 23, info.mHardness[1] = 24, info.mHardness[2] = 25, info.mHammerNoise = 27;
    info.mPickupDistance = 29, info.mPickupAxis = 28;
    info.mWahOn = 17, info.mWahPedal = 18, info.mWahSensitivity = 19, info.mWahRate = 20, info.mWahDepth = 21;
    info.mTremoloOn = -1, info.mTremoloDepth = -1, info.mTremoloRate = -1, info.mTremoloMono = -1;
    info.mMute = -1, info.mMicA = -1, info.mMicC = -1, info.mReverbOn = -1;
    info.mTonebar = 30, info.mDamper = 33;
    info.mImpedance = -1, info.mStretch = -1, info.mReleaseNoise = -1, info.mPedalNoise = -1;
    info.mVoicing = 36;
    Fill(info, kTineDefaults);
    return info;
}

FlavourInfo MakeReed()
{
    FlavourInfo info{};
    info.mFlavour = Flavour::kReed;
    info.mRegistrationName = "Brisant V";
    info.mNumbers[0] = 1, info.mNumbers[1] = 36, info.mNumbers[2] = 60;
    info.mTag = kReedTag;
    info.mPresetMagic = kReedPresetMagic;
    info.mRate = 33, info.mBlockSize = -1;
    info.mSustain = 0, info.mBend = 4;
    info.mSoft = -1, info.mSostenuto = -1;
    info.mTuning = -1, info.mVoices = 34;
    info.mVolume = 5, info.mDynamics = 6;
    info.mHardness[0] = 19, info.mHardness[1] = 20, info.mHardness[2] = 21, info.mHammerNoise = 22;
    info.mPickupDistance = 24, info.mPickupAxis = 23;
    info.mWahOn = 14, info.mWahPedal = 15, info.mWahSensitivity = 16, info.mWahRate = 17, info.mWahDepth = 18;
    // One depth and one rate drive the reed's tremolo and its slight vibrato.
    info.mTremoloOn = -1, info.mTremoloDepth = 11, info.mTremoloRate = 12, info.mTremoloMono = -1;
    info.mMute = -1, info.mMicA = -1, info.mMicC = -1, info.mReverbOn = -1;
    info.mTonebar = -1, info.mDamper = -1;
    info.mImpedance = 25, info.mStretch = 8, info.mReleaseNoise = 29, info.mPedalNoise = 30;
    info.mVoicing = 36;
    Fill(info, kReedDefaults);
    return info;
}

FlavourInfo MakeClavichord()
{
    FlavourInfo info{};
    info.mFlavour = Flavour::kClavichord;
    info.mRegistrationName = "VelmoraProcessor";
    info.mNumbers[0] = 5, info.mNumbers[1] = 50, info.mNumbers[2] = 60;
    info.mTag = kClavichordTag;
    info.mPresetMagic = kClavichordStateMagic;
    info.mRate = 47, info.mBlockSize = 49;
    info.mSustain = 0, info.mBend = 7;
    info.mSoft = 1, info.mSostenuto = 2;
    info.mTuning = 10, info.mVoices = 44;
    info.mVolume = 8, info.mDynamics = 9;
    info.mHardness[0] = 23, info.mHardness[1] = 24, info.mHardness[2] = 25, info.mHammerNoise = 27;
    info.mPickupDistance = 29, info.mPickupAxis = 28;
    info.mWahOn = 17, info.mWahPedal = 18, info.mWahSensitivity = 19, info.mWahRate = 20, info.mWahDepth = 21;
    info.mTremoloOn = 13, info.mTremoloDepth = 14, info.mTremoloRate = 15, info.mTremoloMono = 16;
    info.mMute = 22, info.mMicA = 31, info.mMicC = 30, info.mReverbOn = 40;
    info.mTonebar = -1, info.mDamper = -1;
    info.mImpedance = -1, info.mStretch = -1, info.mReleaseNoise = -1, info.mPedalNoise = -1;
    info.mVoicing = -1;
    Fill(info, kClavichordDefaults);
    return info;
}

const FlavourInfo kInfos[3] = {MakeTine(), MakeReed(), MakeClavichord()};

} // namespace

const FlavourInfo& InfoOf(Flavour flavour)
{
    return kInfos[static_cast<int32_t>(flavour)];
}

const FlavourInfo* FindByRegistrationName(const char* name)
{
    if (!name)
        return nullptr;
    // Names are short: compare within a bound, never past a missing terminator.
    for (const FlavourInfo& info : kInfos)
        if (strncmp(name, info.mRegistrationName, 64) == 0)
            return &info;
    return nullptr;
}

} // namespace Norvane::ModelEngine
