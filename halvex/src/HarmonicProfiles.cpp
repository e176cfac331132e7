/*
 * Turns four shaping parameters into 32 harmonic amplitudes and sums these into one 128-sample
 * cycle, for instrument voices and poly voices alike. A notifier keeps the last positions it was
 * told of and raises an update flag. ComputeProfile then hands the notifier to the store, which
 * reads those positions back, shapes the profile and sums the wave. Setup and an observed voice
 * must come first, since changes are ignored until both are set.
 */
#include "HarmonicProfiles.h"

#include "HarmonicCycles.h"
#include "VoiceParams.h"
#include "math/mapping/PotardMappingUtils.h"

#include <algorithm>
#include <cmath>

namespace Norvane::PalmyreEngine {

namespace {

// Indices watched in a voice's and in a poly voice's parameter set:
// update-needed, centre, spread, bias, boost.
constexpr uint32_t kVoiceWatched[5] = {37, 55, 56, 57, 61};
constexpr uint32_t kPolyWatched[5] = {14, 32, 33, 34, 38};

} // namespace

void HarmonicsProfileNotifier::Setup(HarmonicProfiles* store, uint32_t index, bool poly)
{
    mStore = store;
    mIndex = index;
    mPoly = poly;
}

void HarmonicsProfileNotifier::OnParameterChanged(uint32_t index, float position)
{
    if (!mStore || !mVoice)
        return;
    const uint32_t* watched = mPoly ? kPolyWatched : kVoiceWatched;
    // Same order as the index tables: centre, spread, bias, boost. Entry 0 is null because the
    // update request has no stored value.
    float* values[5] = {nullptr, &mCentre, &mSpread, &mBias, &mBoost};
    if (index == watched[0]) {
        if (position == 1.0f)
            mUpdate = true;
        return;
    }
    for (int i = 1; i < 5; ++i) {
        if (index == watched[i]) {
            // Repeating a position does not ask for a new profile.
            if (*values[i] != position) {
                *values[i] = position;
                mUpdate = true;
            }
            return;
        }
    }
}

void HarmonicsProfileNotifier::ComputeProfile()
{
    const uint32_t limit = mPoly ? kNumPolyVoices : kNumInstrumentVoices;
    if (mStore && mIndex < limit)
        mStore->Compute(mPoly, mIndex, *this);
    // Cleared even when Compute returned early for a poly voice that is not built, so a slot
    // filled later has to be marked again.
    mUpdate = false;
}

HarmonicProfiles::HarmonicProfiles()
    : mCurve(-70.0f, 6.0f, -1, -1,
             MappingTools::GetPotardMapping("BipolarVariableCenterInvPow(0.5,0.921052631578947368)"))
{
    for (uint32_t v = 0; v < kNumInstrumentVoices; ++v)
        mVoiceNotifiers[v].Setup(this, v, false);
    for (uint32_t p = 0; p < kNumPolyVoices; ++p)
        mPolyNotifiers[p].Setup(this, p, true);
}

void HarmonicProfiles::ShapeProfile(Profile& profile, float c, float b, float s, float f) const
{
    const float a = 31.0f * c;
    const int i0 = std::clamp(static_cast<int>(a), 0, static_cast<int>(kNumHarmonics) - 1);
    profile.fill(0.0f);
    if (s != 0.0f) {
        auto bell = [this, a](int i, float w) {
            const float d = static_cast<float>(i) - a;
            const float g = std::exp(-(d * d) / (2.0f * w * w));
            return (mCurve.PositionToValue(g) + 70.0f) / 76.0f;
        };
        // Bias splits the spread between the two sides: b = 0.25 and s = 0.5 give a width of 12
        // below the centre and 4 above. A side of zero width is skipped, as the bell divides by
        // its square.
        const float wL = (1.0f - b) * s * 32.0f;
        if (wL > 0.0f)
            for (int i = i0; i >= 0; --i)
                profile[i] = bell(i, wL);
        const float wR = b * s * 32.0f;
        if (wR > 0.0f)
            for (int i = i0 + 1; i < static_cast<int>(kNumHarmonics); ++i)
                profile[i] = bell(i, wR);
    }
    // The centre may lie between two harmonics (c = 0.5 gives a = 15.5, i0 = 15), so the peak is
    // set to full level here. With no spread it is the only harmonic before the boost.
    profile[i0] = 1.0f;
    profile[0] = std::min(profile[0] + f, 1.0f);
}

void HarmonicProfiles::Compute(bool poly, uint32_t index, const HarmonicsProfileNotifier& notifier)
{
    if (poly && !mPoly[index])
        return;
    Profile& profile = poly ? mPoly[index]->profile : mVoiceProfiles[index];
    ShapeProfile(profile, notifier.GetCentre(), notifier.GetBias(), notifier.GetSpread(), notifier.GetBoost());
    Wave& wave = poly ? mPoly[index]->wave : mVoiceWaves[index];
    // The voice's own cycles, or the built-in sines when it has none (or
    // only silence).
    const float* table = HarmonicCycles::BuiltIn().data();
    size_t count = HarmonicCycles::kTableFloats;
    if (VoiceParams* voice = notifier.GetObservedVoice()) {
        const std::vector<float>& cycles = voice->GetHarmonicCycles();
        if (HarmonicCycles::IsUsable(cycles)) {
            table = cycles.data();
            count = cycles.size();
        }
    }
    HarmonicCycles::SumCycle(table, count, profile.data(), wave.data(), true);
}

} // namespace Norvane::PalmyreEngine
